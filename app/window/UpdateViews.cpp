// The database update's pages: the web-update component, its four pages and what it
// tells them.
#include "UpdateViews.h"

#include <commctrl.h>

#include "GapSentence.h"
#include "WindowText.h"
#include "app/common/CoreIni.h"
#include "app/update/UpdateSteps.h"
#include "app/update/WebUpdate.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "resource.h"

namespace {

// Several captions here, such as the success and failure texts, are the whole message of their
// page; the update's events only choose which page is shown.
const TCaptionRow kCaptions[] = {
    {IDD_UPDATEMAIN, {IDC_PAGEHEADING, L"UpdateMainTitleLabel"}},
    {IDD_UPDATEMAIN, {IDC_UPDATEWIZARDLABEL, L"UpdateWizardLabel"}},
    {IDD_UPDATEMAIN, {IDC_CLICKTOUPDATELABEL, L"ClickToUpdateLabel"}},
    {IDD_UPDATEMAIN, {IDC_STARTINETUPDATELABEL, L"StartInetUpdateLabel"}},
    {IDD_UPDATEMAIN, {IDC_CHANGEUPDATESETTINGSLABEL, L"ChangeUpdateSettingsLabel"}},
    {IDD_UPDATEPROGRESS, {IDC_PAGEHEADING, L"UpdateProgressTitleLabel"}},
    {IDD_UPDATEPROGRESS, {IDC_UPDATEWELCOMELABEL, L"UpdateWelcomeLabel"}},
    {IDD_UPDATEPROGRESS, {IDC_UPDATECANCELBUTTON, L"UpdateCancelButton"}},
    {IDD_UPDATESUCCESS, {IDC_PAGEHEADING, L"UpdateSuccessTitleLabel"}},
    {IDD_UPDATESUCCESS, {IDC_UPDATEUPTODATELABEL, L"UpdateUpToDateLabel"}},
    {IDD_UPDATEFAILED, {IDC_PAGEHEADING, L"UpdateFailedTitleLabel"}},
    {IDD_UPDATEFAILED, {IDC_UPDATEADVICELABEL, L"UpdateAdviceLabel"}},
    {IDD_UPDATEFAILED, {IDC_BEFORECONTACTINGLABEL, L"BeforeContactingLabel"}},
    {IDD_UPDATEFAILED, {IDC_CHECKCONNECTIONLABEL, L"CheckConnectionLabel"}},
    {IDD_UPDATEFAILED, {IDC_CHECKFIREWALLLABEL, L"CheckFirewallLabel"}},
};

const TPlaceRow kPlaces[] = {
    {IDD_UPDATEMAIN, IDC_UPDATEWIZARDLABEL, 28, 52, 490, 16},
    {IDD_UPDATEMAIN, IDC_CLICKTOUPDATELABEL, 28, 88, 490, 16},
    {IDD_UPDATEMAIN, IDC_CHANGEUPDATESETTINGSLABEL, 28, 124, 200, 16},
    {IDD_UPDATEPROGRESS, IDC_UPDATEWELCOMELABEL, 28, 52, 490, 16},
    {IDD_UPDATEPROGRESS, IDC_UPDATEPROGRESSBAR, 28, 80, 482, 16},
    {IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO, 28, 106, 482, 300},
    {IDD_UPDATEPROGRESS, IDC_UPDATECANCELBUTTON, 420, 416, 90, 26},
    {IDD_UPDATESUCCESS, IDC_UPDATEUPTODATELABEL, 28, 52, 490, 16},
    {IDD_UPDATEFAILED, IDC_UPDATEADVICELABEL, 28, 52, 490, 32},
    {IDD_UPDATEFAILED, IDC_BEFORECONTACTINGLABEL, 28, 100, 490, 16},
    {IDD_UPDATEFAILED, IDC_CHECKCONNECTIONLABEL, 44, 124, 466, 16},
    {IDD_UPDATEFAILED, IDC_CHECKFIREWALLLABEL, 44, 148, 466, 48},
};

}  // namespace

// The component exists from construction on, but its handlers write to page controls, so a run may
// start only once the pages have been created.
TUpdateViews::TUpdateViews(TPageHost& Host) : TPageView(Host) { CreateWebUpdate(); }

// A run of the update ends first: its events come to these pages.
TUpdateViews::~TUpdateViews() { clWebUpdate.reset(); }

// Most handlers capture this and pass the event on to a method of the same name, dropping the
// arguments the pages do not show. The component must therefore not outlive the view, which the
// destructor ensures by resetting it first.
void TUpdateViews::CreateWebUpdate() {
  clWebUpdate = std::make_unique<TWebUpdate>();
  clWebUpdate->SetUpdateDir(GetDataFolder());
  clWebUpdate->AppFolder = GetAppFolder();
  ConfigureWebUpdate(*clWebUpdate, GetCoreIniPath());
  clWebUpdate->OnDownloadProgress = [this](int, int64_t Downloaded, int64_t Total) {
    clWebUpdateDownloadProgress(Downloaded, Total);
  };
  // Only shows the success page; the by-reference results are left as the component set them.
  clWebUpdate->OnRunUpdate = [this](const std::vector<std::wstring>&, bool, bool&, TUpdateResult&, std::wstring&) {
    clWebUpdateRunUpdate();
  };
  clWebUpdate->OnNoUpdatesFound = [this] { clWebUpdateNoUpdatesFound(); };
  clWebUpdate->OnError = [this](int, const std::wstring&, int) { clWebUpdateError(); };
  // The run ends with the hand-over of the archive to the next database open, and only
  // then is the update recorded; an archive that is none fails the run.
  clWebUpdate->OnProcessCompleted = [](TUpdateResult& Result, std::wstring& Error) {
    TOptions Options;
    // TakeOverUpdate fills in Error itself, so a failure only needs the result changed here.
    if (!TakeOverUpdate(Options, Error)) Result = urError;
  };
}

void TUpdateViews::Create() {
  PlaceControls(kPlaces);
  TranslateCaptions(kCaptions);
  // Comes after placing and translating, so that the label whose gap takes the link already has
  // its final position and wording.
  PlaceLinkInGap(Host.PageControl(IDD_UPDATEMAIN, IDC_CLICKTOUPDATELABEL),
                 Host.PageControl(IDD_UPDATEMAIN, IDC_STARTINETUPDATELABEL));
  // The range matches the percentage that is later sent as the bar's position.
  SendMessageW(Host.PageControl(IDD_UPDATEPROGRESS, IDC_UPDATEPROGRESSBAR), PBM_SETRANGE32, 0, 100);
}

bool TUpdateViews::OnCommand(int Id, int Code) {
  if (Code != 0) return false;
  switch (Id) {
    case IDC_STARTINETUPDATELABEL: StartInetUpdateLabelClick(); return true;
    case IDC_UPDATECANCELBUTTON: UpdateCancelButtonClick(); return true;
  }
  return false;
}

// Clears what the previous run left behind each time the progress page comes up; the other pages
// keep no state between runs.
void TUpdateViews::PageShown(int Template) {
  if (Template == IDD_UPDATEPROGRESS) ClearUpdateProgress();
}

void TUpdateViews::StartInetUpdateLabelClick() {
  clWebUpdate->Start();  // does nothing while a run is busy
  Host.ShowPage(IDD_UPDATEPROGRESS);
}

// The run is stopped before the page changes, and the user is back where a new one can be started.
void TUpdateViews::UpdateCancelButtonClick() {
  clWebUpdate->Stop();
  Host.ShowPage(IDD_UPDATEMAIN);
}

void TUpdateViews::ClearUpdateProgress() {
  Host.SetText(IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO, L"");
  SendMessageW(Host.PageControl(IDD_UPDATEPROGRESS, IDC_UPDATEPROGRESSBAR), PBM_SETPOS, 0, 0);
}

// Turns the byte counts into one percentage that drives both the bar and the log text, so the two
// agree.
void TUpdateViews::clWebUpdateDownloadProgress(int64_t Downloaded, int64_t Total) {
  const int Percent = UpdateProgressPercent(Downloaded, Total);
  SendMessageW(Host.PageControl(IDD_UPDATEPROGRESS, IDC_UPDATEPROGRESSBAR), PBM_SETPOS, Percent, 0);
  // The log holds one line that follows the progress: a first line, or the last line
  // replaced when the text changed.
  const std::wstring Line = UpdateProgressText(Percent);
  const std::wstring Log = WindowText(Host.PageControl(IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO));
  // Start of the last line: one past the last line feed, or 0 if there is none. For a log of
  // "ab\n10" it is 3, so the part kept below is "ab\n", line break included.
  const size_t LastStart = Log.rfind(L'\n') == std::wstring::npos ? 0 : Log.rfind(L'\n') + 1;
  // Many progress events fall within the same percentage; returning here spares the log a rewrite
  // with identical text.
  if (!Log.empty() && Log.substr(LastStart) == Line) return;
  Host.SetText(IDD_UPDATEPROGRESS, IDC_UPDATELOGMEMO, Log.substr(0, LastStart) + Line);
}

void TUpdateViews::clWebUpdateRunUpdate() { Host.ShowPage(IDD_UPDATESUCCESS); }

// Finding nothing new counts as success, so this ends on the same page as a completed update.
void TUpdateViews::clWebUpdateNoUpdatesFound() { Host.ShowPage(IDD_UPDATESUCCESS); }

// The error's code and text are not passed on; the failure page shows the same fixed advice for
// every error.
void TUpdateViews::clWebUpdateError() { Host.ShowPage(IDD_UPDATEFAILED); }
