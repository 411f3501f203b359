#include "ElevatedCopy.h"

#include <objbase.h>

#include "ListFile.h"
#include "Passes.h"
#include "app/common/AppTexts.h"
#include "base/AppFolders.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "system/Elevation.h"
#include "system/Restart.h"

namespace {

// How often the window looks at the running copy's report.
constexpr UINT kProgressIntervalMs = 250;

}  // namespace

// One elevated start, shared by the window and the thread that asks the system.
struct TElevatedCopy::TStart {
  uint64_t Number = 0;
  std::wstring ListFile;
  bool Started = false;
  NWindows::CHandle Process;
};

TElevatedCopy::~TElevatedCopy() {
  // The system may still be asking the user; what the thread does then reaches no one.
  if (FStartThread.joinable()) FStartThread.detach();
}

std::wstring ListNotWrittenText(const std::wstring& FileName, DWORD Error) {
  const bool Full = Error == ERROR_DISK_FULL || Error == ERROR_HANDLE_DISK_FULL;
  return Format(LangText(Full ? txtListNotWrittenDiskFull : txtListNotWritten), FileName, FormatErrorCode(Error));
}

bool TElevatedCopy::Start(const wchar_t* ListName, const std::string& List, uint32_t Count, bool Restore,
                          TEvents Events) {
  FWhyNotStarted.clear();
  if (Running()) return false;
  const std::wstring FileName = GetDataFolder() + ListName;
  // Without the report the window could not tell which items the copy carried out.
  DWORD Error;
  if (!FReport.Create(Count, Error)) {
    FWhyNotStarted = Format(LangText(txtPassReportNotMade), FormatErrorCode(Error));
    return false;
  }
  if (!WriteListFile(FileName, List, &Error)) {
    FWhyNotStarted = ListNotWrittenText(FileName, Error);
    FReport.Close();
    return false;
  }
  FStart = std::make_shared<TStart>();
  FStart->Number = ++FLastStart;
  FStart->ListFile = FileName;
  FRestores = Restore;
  FEvents = std::move(Events);
  if (FStartThread.joinable()) FStartThread.join();
  FStartThread = std::thread([Start = FStart, Window = FWindow, Message = FStartedMessage] {
    // The shell wants an apartment on the thread that asks it.
    const HRESULT Com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    Start->Started = RunElevated(GetModuleFileNameString(), &Start->Process, kPassOnlySwitch);
    if (SUCCEEDED(Com)) CoUninitialize();
    PostMessageW(Window, Message, static_cast<WPARAM>(Start->Number), 0);
  });
  if (OnChanged) OnChanged();
  return true;
}

void TElevatedCopy::Started(WPARAM Number) {
  if (!FStart || FStart->Number != Number) return;
  FStartThread.join();
  const std::shared_ptr<TStart> Start = std::move(FStart);
  if (!Start->Started) {
    // The user declined elevation or the start failed: nothing is carried out later
    // without being asked again.
    DeleteFileW(Start->ListFile.c_str());
    FReport.Close();
    FEvents = TEvents();
    if (OnChanged) OnChanged();
    return;
  }
  std::unique_ptr<TProcessWatch> Watch;
  if (Start->Process) Watch = std::make_unique<TProcessWatch>(std::move(Start->Process), FWindow, FEndedMessage);
  if (Watch && Watch->Watching()) {
    FWatch = std::move(Watch);
    FShownDone = 0;
    SetTimer(FWindow, kProgressTimer, kProgressIntervalMs, nullptr);
  } else if (FRestores) {
    FBackupsUnknown = true;
  }
  if (FEvents.OnStarted) FEvents.OnStarted();
  if (!FWatch) FEvents = TEvents();
  if (OnChanged) OnChanged();
}

void TElevatedCopy::Ended(TProcessWatch* Watch) {
  if (!FWatch || FWatch.get() != Watch) return;
  DWORD Code = 0;
  const bool Known = FWatch->GetExitCode(Code);
  if (Known && (Code & kPassNeedRestart)) SetNeedRestart();
  FWatch.reset();
  KillTimer(FWindow, kProgressTimer);
  const TEvents Events = std::move(FEvents);
  FEvents = TEvents();
  if (Events.OnEnded) Events.OnEnded(Code, Known);
  FReport.Close();
  if (OnChanged) OnChanged();
}

void TElevatedCopy::ShowProgress() {
  if (!FWatch || !FEvents.OnProgress) return;
  // The count only ever grows; the page is told only when it did.
  const uint32_t Done = FReport.Filled();
  if (Done == FShownDone) return;
  FShownDone = Done;
  FEvents.OnProgress(Done);
}

bool MayHaveLeft(DWORD ExitCode, bool CodeKnown) { return !CodeKnown || (ExitCode & ~kPassNeedRestart) != 0; }

std::wstring WhyText(const TPassSlot& Slot) {
  // A slot the copy never reached: it ended first, and the list waits for the next start.
  if (Slot.State == 0) return FailReasonText(TFailReason::Stopped);
  return FailReasonText(static_cast<TFailReason>(Slot.Reason));
}
