#pragma once
// The welcome page: the three ways to begin (pictures and links that do what the
// strip's links do) and the status lines of the last scan, the last update and the
// database.
#include <windows.h>
#include <commctrl.h>

#include "PageView.h"

class TStatusView : public TPageView {
public:
  explicit TStatusView(TPageHost& Host) : TPageView(Host) {}
  ~TStatusView() override;
  void Create() override;
  bool OnCommand(int Id, int Code) override;
  void PageShown(int Template) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& Draw) override;
  // The status lines as the settings hold them now.
  void ShowStatus();
  void ShowLastScan();

private:
  HIMAGELIST FWelcomeImages = nullptr;
};
