#pragma once
// The four pages of the online database update (start, progress, success, failure)
// over the web-update component, whose events come to them.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "PageView.h"

class TWebUpdate;

class TUpdateViews : public TPageView {
public:
  explicit TUpdateViews(TPageHost& Host);
  ~TUpdateViews() override;
  void Create() override;
  bool OnCommand(int Id, int Code) override;
  void PageShown(int Template) override;

  void StartInetUpdateLabelClick();
  void UpdateCancelButtonClick();
  TWebUpdate& WebUpdate() { return *clWebUpdate; }

private:
  void CreateWebUpdate();
  void ClearUpdateProgress();
  void clWebUpdateDownloadProgress(int64_t Downloaded, int64_t Total);
  void clWebUpdateRunUpdate();
  void clWebUpdateNoUpdatesFound();
  void clWebUpdateError();

  std::unique_ptr<TWebUpdate> clWebUpdate;
};
