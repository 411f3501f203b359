#include "AppEntry.h"

#include "CommandLine.h"
#include "HTMLHelp.h"
#include "MainForm.h"
#include "Passes.h"
#include "ResultsController.h"
#include "ScanControl.h"
#include "SolveList.h"
#include "base/AppFolders.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "db/Database.h"
#include "items/ScanProductClasses.h"
#include "items/ScanProductsList.h"
#include "system/FileUtils.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

namespace {

// How long shutdown waits for stopped scans to let go of the database.
constexpr DWORD kStoppedScanWaitMs = 10000;

int RunMessageLoop(TVarnokelMainForm& Form) {
  MSG Msg;
  BOOL Got;
  while ((Got = GetMessageW(&Msg, nullptr, 0, 0)) != 0) {
    if (Got == -1) break;
    if (Form.PreTranslateMessage(Msg)) continue;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  return static_cast<int>(Msg.wParam);
}

}  // namespace

void InitApplication() {
  InitAppFolders(GetSharedDataFolder());
  InitLogFromRegistry();
  InitExceptionLog();
  TOptions Options;
  LoadLanguage(Options);
  // The count of a pending archive is read before the open applies (and removes) it,
  // and recorded only once its database is in place: an archive that fails leaves
  // the count of the database still in use.
  const int PendingCount = UpdateRunExists() ? GetPendingUpdateCount() : -1;
  bool UpdateInstalled = false;
  OpenDatabase(&UpdateInstalled);
  if (UpdateInstalled && PendingCount >= 0) Options.SetOption(L"KnownSpywares", PendingCount);
  CreateResultsController();
  InitPathMacros();
  RegisterScanProductClasses();
  SetHelpFile(GetAppFolder() + L"help.chm");
}

void FinalizeApplication() {
  WaitForStoppedScans(kStoppedScanWaitMs);
  FreeResultsController();
  FreeScanProductClasses();
  CloseDatabase();
}

int RunVarnokel(HINSTANCE Instance, const std::vector<std::wstring>& Args) {
  InitApplication();
  if (FileExistsNoFloppy(GetDataFolder() + kSolveListName)) {
    const DWORD Code = RunSolvePass();
    FinalizeApplication();
    return static_cast<int>(Code);
  }
  if (FileExistsNoFloppy(GetDataFolder() + kRestoreListName)) {
    const DWORD Code = RunRestorePass();
    FinalizeApplication();
    return static_cast<int>(Code);
  }
  if (HWND Open = FindWindowW(kMainWindowClass, nullptr)) {
    ForwardToWindow(Open, Args);
    return 0;
  }
  int Code = 0;
  {
    std::unique_ptr<TVarnokelMainForm> Form = TVarnokelMainForm::Create(Instance, Args);
    if (!Form) {
      Log(L"The main window could not be created: " + FormatErrorCode(GetLastError()));
      Code = 1;
    } else {
      Code = RunMessageLoop(*Form);
    }
  }
  FinalizeApplication();
  return Code;
}
