#include "ElevatedCopy.h"

#include "ListFile.h"
#include "Passes.h"
#include "base/AppFolders.h"
#include "system/Elevation.h"
#include "system/Restart.h"

bool TElevatedCopy::Start(const wchar_t* ListName, const std::string& List, uint32_t Count, bool Restore,
                          std::function<void(DWORD, bool)> OnEnded) {
  if (Running()) return false;
  const std::wstring FileName = GetDataFolder() + ListName;
  // Without the report the window could not tell which items the copy carried out.
  if (!FReport.Create(Count)) return false;
  if (!WriteListFile(FileName, List)) {
    FReport.Close();
    return false;
  }
  NWindows::CHandle Process;
  if (!RunElevated(GetModuleFileNameString(), &Process)) {
    // The user declined elevation or the start failed: nothing is carried out later
    // without being asked again.
    DeleteFileW(FileName.c_str());
    FReport.Close();
    return false;
  }
  std::unique_ptr<TProcessWatch> Watch;
  if (Process) Watch = std::make_unique<TProcessWatch>(std::move(Process), FWindow, FMessage);
  if (Watch && Watch->Watching()) {
    FWatch = std::move(Watch);
    FRestores = Restore;
    FOnEnded = std::move(OnEnded);
  } else if (Restore) {
    FBackupsUnknown = true;
  }
  if (OnChanged) OnChanged();
  return true;
}

void TElevatedCopy::Ended(TProcessWatch* Watch) {
  if (!FWatch || FWatch.get() != Watch) return;
  DWORD Code = 0;
  const bool Known = FWatch->GetExitCode(Code);
  if (Known && (Code & kPassNeedRestart)) SetNeedRestart();
  FWatch.reset();
  const auto OnEnded = std::move(FOnEnded);
  FOnEnded = nullptr;
  if (OnEnded) OnEnded(Code, Known);
  FReport.Close();
  if (OnChanged) OnChanged();
}

bool MayHaveLeft(DWORD ExitCode, bool CodeKnown) { return !CodeKnown || (ExitCode & ~kPassNeedRestart) != 0; }

std::wstring WhyText(const TPassSlot& Slot) {
  // A slot the copy never reached: it ended first, and the list waits for the next start.
  if (Slot.State == 0) return FailReasonText(TFailReason::Stopped);
  return FailReasonText(static_cast<TFailReason>(Slot.Reason));
}
