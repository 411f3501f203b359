#pragma once
// The Help, Tools and Get support pages: the web links of core.dll, the maker's other
// tools, the articles, the local help file and the about box.
#include <windows.h>
#include <commctrl.h>

#include "PageView.h"

class THelpViews : public TPageView {
public:
  explicit THelpViews(TPageHost& Host) : TPageView(Host) {}
  ~THelpViews() override;
  void Create() override;
  bool OnCommand(int Id, int Code) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& Draw) override;

  void ActionHelpContentExecute();
  void ActionHowTosTutorialVideosExecute();
  void ActionHomePageExecute();
  void ActionMoreFreeToolsExecute();
  void ActionCheckforUpdatesExecute();
  void ActionContactTechnicalSupportExecute();
  void ActionAboutExecute();
  // F1: the local help's introduction, or a notice why it cannot be opened.
  void ShowLocalHelp();

private:
  HIMAGELIST FHelpImages = nullptr;
};
