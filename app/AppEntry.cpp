#include "AppEntry.h"

#include "app/common/AppTexts.h"
#include "app/common/CommandLine.h"
#include "app/passes/ListFile.h"
#include "app/window/HTMLHelp.h"
#include "app/window/MainForm.h"
#include "app/passes/Passes.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "app/passes/SolveList.h"
#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/FileExists.h"
#include "base/FilesBeside.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "db/Database.h"
#include "items/HostsScanProduct.h"
#include "items/ScanProductsList.h"
#include "system/FileUtils.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"
#include "win/FindFile.h"
#include "win/Mutex.h"

namespace {

// How long shutdown waits for stopped scans to let go of the database.
constexpr DWORD kStoppedScanWaitMs = 10000;

const wchar_t kWindowMutexName[] = L"Local\\VarnokelScannerWindow";
// How long a start waits for the window another start is making.
constexpr DWORD kWindowWaitMs = 30000;

// True when this start may make the window: it now holds the window's name, and no
// window of a copy that did not take it is open.
bool TakeWindowName(NWindows::CMutex& Name) {
  if (!Name.Create(kWindowMutexName)) return !FindWindowW(kMainWindowClass, nullptr);
  return Name.Lock(0) && !FindWindowW(kMainWindowClass, nullptr);
}

// The window that the start holding the window's name makes or has made; nullptr when
// none appears in time (that start failed or ended).
HWND WaitForMainWindow() {
  const DWORD Start = GetTickCount();
  do {
    if (HWND Open = FindWindowW(kMainWindowClass, nullptr)) return Open;
    Sleep(50);
  } while (GetTickCount() - Start < kWindowWaitMs);
  Log(L"No scanner window appeared; the switches are dropped");
  return nullptr;
}

// The passes, in the order a start looks for their lists.
struct TPassRoad {
  const wchar_t* List;
  DWORD (*Run)();
};
const TPassRoad kPassRoads[] = {{kSolveListName, &RunSolvePass}, {kRestoreListName, &RunRestorePass}};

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

void TakePackageData(const std::wstring& PackageData, const std::wstring& DataFolder) {
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Entry;
  for (bool More = Find.FindFirst(PackageData + L"*", Entry); More; More = Find.FindNext(Entry)) {
    if (NWindows::CFindFile::IsFolder(Entry)) continue;
    const std::wstring To = DataFolder + Entry.cFileName;
    if (FileExists(To)) continue;
    // Copied into a new file beside its place and renamed in through its handle: a copy
    // cut short never passes for the file, and nothing another user put beside it is
    // written through or renamed in. It keeps the package file's time: a database's time
    // is that of the archive it came from, and a download made before this start is
    // newer than the package's database.
    std::string Bytes;
    NWindows::CHandle Copy;
    std::wstring CopyName;
    DWORD Error;
    if (ReadWholeFile(PackageData + Entry.cFileName, Bytes, Error))
      Error = WriteFileBeside(To, kCopySuffix, Bytes, Copy, CopyName);
    if (Error == ERROR_SUCCESS &&
        !(SetFileTime(Copy, nullptr, nullptr, &Entry.ftLastWriteTime) && RenameOpenFile(Copy, To))) {
      Error = GetLastError();
      DeleteOpenFile(Copy);
    }
    if (Error != ERROR_SUCCESS) {
      Log(L"Package file not taken into the data folder: " + To + L" " + FormatErrorCode(Error));
      continue;
    }
    Log(L"Package file taken into the data folder: " + To);
  }
}

void InitApplication() {
  InitAppFolders(GetSharedDataFolder());
  InitLogFromRegistry();
  InitExceptionLog();
  // A package unzipped and started as it is finds its database all the same.
  TakePackageData(GetAppFolder() + L"data\\", GetDataFolder());
  TOptions Options;
  LoadLanguage(Options);
  // The count of a pending archive is recorded once its database is in place, from the
  // very archive the open applied (the update recorded it when it took the archive over,
  // after the same check).
  bool UpdateInstalled = false;
  int InstalledCount = -1;
  OpenDatabase(&UpdateInstalled, &InstalledCount);
  if (UpdateInstalled && InstalledCount >= 0) Options.SetOption(L"KnownSpywares", InstalledCount);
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
  // A waiting list is carried out first, whatever the arguments, and its pass ends the
  // start. What stands at a list's name and was not taken, and a pass that could not
  // run, do not stop the start: it goes on to the next list, or to its window, so
  // another user cannot keep the program from opening or a scheduled job from running.
  // The exit code keeps what the passes say, for a window that started this copy.
  DWORD PassCode = 0;
  for (const TPassRoad& Road : kPassRoads) {
    if (!PendingListExists(GetDataFolder() + Road.List)) continue;
    const DWORD Code = Road.Run();
    PassCode |= Code;
    if (!(Code & (kPassRefused | kPassNotRun))) {
      FinalizeApplication();
      return static_cast<int>(PassCode);
    }
    if (Code & kPassNotRun) break;  // the next list's pass cannot run either
  }
  if (HasSwitch(Args, kPassOnlySwitch)) {
    FinalizeApplication();
    return static_cast<int>(PassCode);
  }
  // What writers that ended half way left in the data folder goes (a pass clears the
  // hosts folder as well).
  ClearSwapLeftovers(GetDataFolder());
  // One scanner window, however many starts race: the window's name is taken before the
  // window is made, and a start that finds it taken hands its switches to that window.
  NWindows::CMutex WindowName;
  if (!TakeWindowName(WindowName)) {
    if (HWND Open = WaitForMainWindow()) ForwardToWindow(Open, Args);
    return static_cast<int>(PassCode);
  }
  int Code = 0;
  {
    std::unique_ptr<TVarnokelMainForm> Form = TVarnokelMainForm::Create(Instance, Args);
    if (!Form) {
      Log(L"The main window could not be created: " + FormatErrorCode(GetLastError()));
      Code = 1;
    } else {
      if (PassCode & kPassNotRun) Form->ShowNotice(LangText(txtChangesWaiting));
      Code = RunMessageLoop(*Form);
    }
  }
  FinalizeApplication();
  return Code;
}
