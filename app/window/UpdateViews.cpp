// The main window's database update: the web-update component, its four pages and
// the message that starts an update from another copy.
#include <windows.h>
#include <commctrl.h>

#include "app/common/CoreIni.h"
#include "WindowText.h"
#include "GapSentence.h"
#include "MainForm.h"
#include "app/update/UpdateSteps.h"
#include "app/update/WebUpdate.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "resource.h"

void TVarnokelMainForm::CreateWebUpdate() {
  clWebUpdate = std::make_unique<TWebUpdate>();
  clWebUpdate->SetUpdateDir(GetDataFolder());
  clWebUpdate->AppFolder = GetAppFolder();
  ConfigureWebUpdate(*clWebUpdate, GetCoreIniPath());
  clWebUpdate->OnDownloadProgress = [this](int, int64_t Downloaded, int64_t Total) {
    clWebUpdateDownloadProgress(Downloaded, Total);
  };
  clWebUpdate->OnRunUpdate = [this](const std::vector<std::wstring>&, bool, bool&, TUpdateResult&, std::wstring&) {
    clWebUpdateRunUpdate();
  };
  clWebUpdate->OnNoUpdatesFound = [this] { clWebUpdateNoUpdatesFound(); };
  clWebUpdate->OnError = [this](int, const std::wstring&, int) { clWebUpdateError(); };
  // The run ends with the hand-over of the archive to the next database open, and only
  // then is the update recorded; an archive that is none fails the run.
  clWebUpdate->OnProcessCompleted = [](TUpdateResult& Result, std::wstring& Error) {
    TOptions Options;
    if (!TakeOverUpdate(Options, Error)) Result = urError;
  };
}

void TVarnokelMainForm::CreateUpdatePages() {
  PlaceLinkInGap(PageControl(kPageUpdateMain, IDC_CLICKTOUPDATELABEL),
                 PageControl(kPageUpdateMain, IDC_STARTINETUPDATELABEL));
  SendDlgItemMessageW(FPages[kPageUpdateProgress], IDC_UPDATEPROGRESSBAR, PBM_SETRANGE32, 0, 100);
}

bool TVarnokelMainForm::OnUpdateCommand(int Id) {
  switch (Id) {
    case IDC_STARTINETUPDATELABEL: StartInetUpdateLabelClick(); return true;
    case IDC_CHANGEUPDATESETTINGSLABEL: ChangeUpdateSettingsLabelClick(); return true;
    case IDC_UPDATECANCELBUTTON: UpdateCancelButtonClick(); return true;
  }
  return false;
}

void TVarnokelMainForm::StartInetUpdateLabelClick() {
  clWebUpdate->Start();  // does nothing while a run is busy
  ShowPage(kPageUpdateProgress);
}

void TVarnokelMainForm::UpdateCancelButtonClick() {
  clWebUpdate->Stop();
  ShowPage(kPageUpdateMain);
}

void TVarnokelMainForm::ClearUpdateProgress() {
  SetText(kPageUpdateProgress, IDC_UPDATELOGMEMO, L"");
  SendDlgItemMessageW(FPages[kPageUpdateProgress], IDC_UPDATEPROGRESSBAR, PBM_SETPOS, 0, 0);
}

void TVarnokelMainForm::clWebUpdateDownloadProgress(int64_t Downloaded, int64_t Total) {
  const int Percent = UpdateProgressPercent(Downloaded, Total);
  SendDlgItemMessageW(FPages[kPageUpdateProgress], IDC_UPDATEPROGRESSBAR, PBM_SETPOS, Percent, 0);
  // The log holds one line that follows the progress: a first line, or the last line
  // replaced when the text changed.
  const std::wstring Line = UpdateProgressText(Percent);
  const std::wstring Log = WindowText(PageControl(kPageUpdateProgress, IDC_UPDATELOGMEMO));
  const size_t LastStart = Log.rfind(L'\n') == std::wstring::npos ? 0 : Log.rfind(L'\n') + 1;
  if (!Log.empty() && Log.substr(LastStart) == Line) return;
  SetText(kPageUpdateProgress, IDC_UPDATELOGMEMO, Log.substr(0, LastStart) + Line);
}

void TVarnokelMainForm::clWebUpdateRunUpdate() { ShowPage(kPageUpdateSuccess); }

void TVarnokelMainForm::clWebUpdateNoUpdatesFound() { ShowPage(kPageUpdateSuccess); }

void TVarnokelMainForm::clWebUpdateError() { ShowPage(kPageUpdateFailed); }
