// vnkshots: shows every page of the scanner window and its dialogs one after another,
// for tools/screenshots/screenshots.sh to take a picture of each. For every picture it
// writes "<name>.ready" (holding the window's rectangle on the screen) into the
// output folder and waits until the script has written "<name>.done".
//
//   vnkshots OUTPUT_FOLDER DATABASE FIXTURE_FOLDER [DESCRIPTIONS]
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/common/AppTexts.h"
#include "app/common/CommandLine.h"
#include "app/passes/PassReport.h"
#include "app/passes/Passes.h"
#include "app/passes/SolveList.h"
#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "app/window/HTMLHelp.h"
#include "app/window/MainForm.h"
#include "areas/ScanAreas.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "backup/StrictIni.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "db/Database.h"
#include "items/ItemClasses.h"
#include "items/ScanProductsList.h"
#include "app/window/SettingsResource.h"
#include "app/window/resource.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "system/Elevation.h"
#include "system/PathMacros.h"

namespace {

std::wstring gOutput;

void Pump(DWORD Ms) {
  const ULONGLONG End = GetTickCount64() + Ms;
  while (GetTickCount64() < End) {
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void PumpUntil(const std::function<bool()>& Done) {
  while (!Done()) Pump(50);
}

// The Restore page once the store is read.
void OpenRestorePage(TVarnokelMainForm& Form) {
  Form.RestoreLabelClick();
  PumpUntil([&] { return IsWindowEnabled(Form.PageControl(IDD_RESTORE, IDC_UNDOBUTTON)) != FALSE; });
}

bool Exists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Hands the window's rectangle to the script and waits for its picture.
void Shoot(HWND Window, const std::wstring& Name) {
  Pump(400);
  RECT R;
  GetWindowRect(Window, &R);
  char Text[128];
  const int Len = snprintf(Text, sizeof(Text), "%ldx%ld+%ld+%ld\n", R.right - R.left, R.bottom - R.top, R.left, R.top);
  const std::wstring Ready = gOutput + Name + L".ready", Done = gOutput + Name + L".done";
  HANDLE File = CreateFileW((Ready + L".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD Written;
  WriteFile(File, Text, Len, &Written, nullptr);
  CloseHandle(File);
  MoveFileW((Ready + L".tmp").c_str(), Ready.c_str());
  while (!Exists(Done)) Pump(100);
  DeleteFileW(Done.c_str());
}

// Plays the elevated copy for the pictures after a solve and an undo: the real pass, run
// here, carries out the list the window wrote and fills in its report; a program that
// ends at once with the pass's exit code stands for the copy's process. gBeforePass
// changes what the pass finds first, so that it leaves something.
std::function<void()> gBeforePass;

BOOL WINAPI RunPassHere(SHELLEXECUTEINFOW* Info) {
  if (gBeforePass) gBeforePass();
  gBeforePass = nullptr;
  const DWORD Code = Exists(GetDataFolder() + kSolveListName) ? RunSolvePass() : RunRestorePass();
  std::wstring Cmd = L"cmd.exe /c exit " + std::to_wstring(Code);
  STARTUPINFOW Si{sizeof(Si)};
  PROCESS_INFORMATION Pi{};
  if (!CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Si, &Pi))
    return FALSE;
  CloseHandle(Pi.hThread);
  Info->hProcess = Pi.hProcess;
  return TRUE;
}

// Plays an elevated copy that is still at work: a process held until the pictures of
// the pages meanwhile are taken (gHeldPass ends it).
HANDLE gHeldPass = nullptr;

BOOL WINAPI HoldPass(SHELLEXECUTEINFOW* Info) {
  std::wstring Cmd = L"cmd.exe";
  STARTUPINFOW Si{sizeof(Si)};
  PROCESS_INFORMATION Pi{};
  if (!CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr,
                      &Si, &Pi))
    return FALSE;
  CloseHandle(Pi.hThread);
  DuplicateHandle(GetCurrentProcess(), Pi.hProcess, GetCurrentProcess(), &gHeldPass, 0, FALSE, DUPLICATE_SAME_ACCESS);
  Info->hProcess = Pi.hProcess;
  return TRUE;
}

// Copies the fixture files into Folder, made afresh: the solve takes them away.
void CopyFixtures(const std::wstring& Fixtures, const std::wstring& Folder) {
  SHCreateDirectoryExW(nullptr, Folder.c_str(), nullptr);
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Fixtures + L"*.bin").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return;
  do {
    CopyFileW((Fixtures + Data.cFileName).c_str(), (Folder + Data.cFileName).c_str(), FALSE);
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
}

// Shows a modal dialog that Open starts, lets Prepare act on it, takes its picture and
// closes it with Close.
void ShootDialog(const std::wstring& Name, const std::function<void()>& Open, WPARAM Close,
                 std::function<void(HWND)> Prepare = nullptr) {
  static std::wstring PendingName;
  static WPARAM PendingClose;
  static std::function<void(HWND)> PendingPrepare;
  PendingName = Name;
  PendingClose = Close;
  PendingPrepare = std::move(Prepare);
  // The dialog runs its own message loop; a timer of this thread finds it there.
  SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR Timer, DWORD) {
    HWND Dialog = nullptr;
    DWORD Pid = GetCurrentProcessId();
    for (HWND W = FindWindowW(L"#32770", nullptr); W; W = FindWindowExW(nullptr, W, L"#32770", nullptr)) {
      DWORD Owner;
      GetWindowThreadProcessId(W, &Owner);
      if (Owner == Pid && IsWindowVisible(W)) Dialog = W;
    }
    if (!Dialog) return;
    KillTimer(nullptr, Timer);
    if (PendingPrepare) PendingPrepare(Dialog);
    Shoot(Dialog, PendingName);
    PostMessageW(Dialog, WM_COMMAND, PendingClose, 0);
  });
  Open();
}

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
  if (Argc < 4) {
    fwprintf(stderr, L"usage: vnkshots OUTPUT_FOLDER DATABASE FIXTURE_FOLDER\n");
    return 2;
  }
  gOutput = IncludeTrailingBackslash(Argv[1]);
  const std::wstring Fixtures = IncludeTrailingBackslash(Argv[3]);

  // A data folder of its own with the sample database, a few backups and scan
  // settings that walk the fixture files.
  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  const std::wstring Data = std::wstring(Temp) + L"vnkshots\\";
  // Each run starts from an empty data folder (no last scan, no store) and no records
  // of the store (in this tool's own prefix), so its pages show the same every time.
  SHFILEOPSTRUCTW Remove{};
  const std::wstring Previous = Data + L'\0';
  Remove.wFunc = FO_DELETE;
  Remove.pFrom = Previous.c_str();
  Remove.fFlags = FOF_NO_UI;
  SHFileOperationW(&Remove);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
  SetDataFolder(Data);
  CopyFileW(Argv[2], (Data + L"database.db").c_str(), FALSE);
  if (Argc > 4) CopyFileW(Argv[4], (Data + L"descs_1033.ini").c_str(), FALSE);
  TOptions Options;
  Options.SetOption(L"FirstRun", false);
  Options.SetOption(L"LastRemind", Now());
  Options.SetOption(L"LastUpdate", Now() - 3);
  Options.SetOption(L"KnownSpywares", 6);
  for (const TScanArea& Area : ScanAreas()) Options.SetOption(Area.Key, Area.Flag == &TScanSettings::Files);
  Options.SetOption(L"ScanMode", 2);
  Options.SetOption(L"ScanRegion", 3);
  {
    TBackupsManager Entries;
    for (const wchar_t* Desc : {L"C:\\Program Files\\VnkTest\\toolbar.dll", L"Unwanted hosts file entry "
                                L"0.0.0.0 -> ads.vnk-test.invalid",
                                L"HKEY_CURRENT_USER\\Software\\VnkTest\\Tracker"}) {
      Entries.NewEntry(L"TFileProduct", Desc);
      Entries.CommitEntry({});
    }
  }
  OpenDatabase();
  CreateResultsController();
  InitPathMacros();
  RegisterScanProductClasses();

  std::unique_ptr<TVarnokelMainForm> Form = TVarnokelMainForm::Create(GetModuleHandleW(nullptr), {});
  HWND Window = Form->Handle();
  Shoot(Window, L"00-welcome");

  // The Scan page while scanning (a scan of a large folder, long enough for its
  // picture), then with the results of the fixture files, one threat opened.
  // The scan link stores what the Customize page shows first, so the page takes the
  // folder too.
  const auto ScanFolder = [&](const std::wstring& Folder) {
    TOptions Settings;
    TScanPathes Pathes;
    Pathes.AddPath(Folder);
    Pathes.Save(Settings, L"");
    Form->LoadScanScanSettingsToControls();
  };
  ScanFolder(L"Z:\\usr\\");
  Form->ScanLabelClick();
  Shoot(Window, L"01-scan-first-tick");
  Pump(2100);
  Shoot(Window, L"01-scan-progress");
  Form->StopScan();
  ScanFolder(Fixtures);
  Form->ScanLabelClick();
  PumpUntil([] { return !gScanManager; });
  TResultsTree& Tree = gResultsController->Tree();
  if (!Tree.Roots().empty()) {
    Tree.SetExpanded(Tree.Roots()[0].get(), true);
    Tree.ToggleCheck(Tree.Roots()[0]->Children[0].get());
    Form->UpdateCheckedCountLabel();
  }
  Form->ResultsView().Refresh();
  Shoot(Window, L"01-scan-results");

  // The pictures of the other pages, named as ever.
  struct TShot {
    int Page;
    const wchar_t* Name;
  };
  const TShot Shots[] = {
      {IDD_CUSTOMIZE, L"02-customize"},       {IDD_RESTORE, L"03-restore"},
      {IDD_UPDATEMAIN, L"04-update-main"},    {IDD_UPDATEPROGRESS, L"05-update-progress"},
      {IDD_UPDATESUCCESS, L"06-update-success"}, {IDD_UPDATEFAILED, L"07-update-failed"},
      {IDD_TOOLS, L"08-tools"},               {IDD_GETSUPPORT, L"09-get-support"},
      {IDD_DETECTIONDETAILS, L"10-detection-details"}, {IDD_SCANSCHEDULE, L"11-scan-schedule"},
      {IDD_UPDATESETTINGS, L"12-update-settings"}, {IDD_HELP, L"13-help"},
  };
  for (const TShot& Shot : Shots) {
    const int Page = Shot.Page;
    // Pages that load their settings are opened as a person opens them.
    if (Page == IDD_RESTORE)
      OpenRestorePage(*Form);
    else if (Page == IDD_CUSTOMIZE)
      Form->CustomizeLabelClick();
    else if (Page == IDD_SCANSCHEDULE)
      Form->ConfigureSchedulerLabelClick();
    else if (Page == IDD_UPDATESETTINGS)
      Form->ChangeUpdateSettingsLabelClick();
    else if (Page == IDD_DETECTIONDETAILS && !Tree.Roots().empty())
      Form->ShowDetailsPage(Tree.Roots()[0]->Data.Spyware);
    else
      Form->ShowPage(Page);
    Shoot(Window, Shot.Name);
  }

  // The tray menu's captions are set as it opens; the menu itself is drawn by the
  // system. The dialogs: the update reminder, the report's save dialog, the about box
  // and the custom scan area.
  Form->ShowPage(IDD_SCAN);
  ShootDialog(L"20-dialog-reminder",
              [] {
                const std::wstring Text = LangText(txtDatabaseOutOfDate) + L"\n\r" + LangText(txtDoYouWantToUpdate);
                MessageBoxW(nullptr, Text.c_str(), L"Warning", MB_YESNO | MB_ICONWARNING);
              },
              IDNO);
  ShootDialog(L"21-dialog-export", [&] { Form->ExportResults(); }, IDCANCEL);
  ShootDialog(L"22-dialog-about", [&] { Form->ActionAboutExecute(); }, IDOK);
  // The custom scan area with one folder of drive C: the drive shows partly checked;
  // opened, the folder checked and its siblings not.
  {
    TOptions Settings;
    Settings.SetOption(L"ScanRegion", 3);
    TScanPathes Pathes;
    Pathes.AddPath(L"C:\\windows\\");
    Pathes.Save(Settings, L"");
  }
  Form->CustomizeLabelClick();
  ShootDialog(L"23-dialog-area", [&] { Form->SelectCustomScanLabelClick(); }, IDCANCEL, [](HWND Dialog) {
    HWND Tree = GetDlgItem(Dialog, IDC_FILESTREEVIEW);
    for (HTREEITEM Item = TreeView_GetRoot(Tree); Item; Item = TreeView_GetNextSibling(Tree, Item)) {
      wchar_t Text[8] = L"";
      TVITEMW Data{};
      Data.mask = TVIF_TEXT;
      Data.hItem = Item;
      Data.pszText = Text;
      Data.cchTextMax = 8;
      TreeView_GetItem(Tree, &Data);
      if (wcscmp(Text, L"C:") == 0) TreeView_Expand(Tree, Item, TVE_EXPAND);
    }
    // The pointer rests on the tree, as when the user looks at it: the hint shows.
    RECT R;
    GetWindowRect(Tree, &R);
    SetCursorPos(R.left + 60, R.top + 30);
    Pump(1200);
  });

  // F1 without a help file says so (the program's folder here has none).
  SetHelpFile(GetAppFolder() + L"help.chm");
  ShootDialog(L"24-dialog-no-help", [&] { Form->FormKeyDown(VK_F1); }, IDOK);

  // A solve whose pass leaves two items (one no longer what the scan found, one gone):
  // their rows come back with the reason.
  // Outside the data folder, which the solve check keeps out of every solve.
  const std::wstring Copies = std::wstring(Temp) + L"vnkshots-files\\";
  CopyFixtures(Fixtures, Copies);
  CopyFileW((Copies + L"vnk-test-adware.bin").c_str(), (Copies + L"vnk-test-adware-2.bin").c_str(), FALSE);
  ScanFolder(Copies);
  Form->ScanLabelClick();
  PumpUntil([] { return !gScanManager; });

  // While the copy solves (one item done): the progress line says that no scan starts,
  // and the Restore page that issues are being solved. Then the same scan again.
  SetShellExecuteExFunc(HoldPass);
  Form->SolveLabelClick();
  PumpUntil([&] { return !Form->ElevatedCopyStarting(); });
  if (gHeldPass) {
    {
      TPassReport Report;
      if (Report.Open()) Report.Set(0, {1, 0, 0});
    }
    Shoot(Window, L"23-scan-solving");
    Form->RestoreLabelClick();
    PumpUntil([&] {
      wchar_t Text[256] = L"";
      GetWindowTextW(Form->PageControl(IDD_RESTORE, IDC_RESTOREDESCLABEL), Text, 256);
      return LangText(txtReadingChanges) != Text;
    });
    Shoot(Window, L"23-restore-solving");
    TerminateProcess(gHeldPass, kPassItemsLeft);
    CloseHandle(gHeldPass);
    PumpUntil([&] { return !Form->ElevatedCopyRunning(); });
    DeleteFileW((GetDataFolder() + kSolveListName).c_str());
  }
  Form->ScanLabelClick();
  PumpUntil([] { return !gScanManager; });
  SetShellExecuteExFunc(RunPassHere);
  gBeforePass = [&] {
    HANDLE File = CreateFileW((Copies + L"vnk-test-trojan.bin").c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              0, nullptr);
    DWORD Written;
    WriteFile(File, "changed", 7, &Written, nullptr);
    CloseHandle(File);
    DeleteFileW((Copies + L"vnk-test-adware-2.bin").c_str());
  };
  Form->SolveLabelClick();
  PumpUntil([&] { return !Form->ElevatedCopyRunning(); });
  for (const auto& Threat : Tree.Roots()) Tree.SetExpanded(Threat.get(), true);
  Form->ResultsView().Refresh();
  Shoot(Window, L"23-scan-partial-solve");

  // An undo of two entries, one of them edited by another user: it is kept, with the reason.
  {
    TBackupsManager Entries;
    const std::vector<int> Codes = Entries.EntryCodes();
    if (!Codes.empty()) {
      TStrictIni Ini;
      DWORD Error;
      Ini.LoadFromFile(TBackupsManager::IniFileName(), Error);
      Ini.WriteString(std::to_wstring(Codes.back()), L"FilePath", L"C:\\windows\\system32\\vnk-planted.dll");
      Ini.SaveToFile(TBackupsManager::IniFileName(), Error);
    }
  }
  OpenRestorePage(*Form);
  HWND Backups = Form->PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX);
  // Checked as from the keyboard: the row that has the focus, and Space.
  for (int Row = ListView_GetItemCount(Backups) - 2; Row < ListView_GetItemCount(Backups); ++Row) {
    ListView_SetItemState(Backups, Row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SendMessageW(Backups, WM_KEYDOWN, VK_SPACE, 0);
  }
  Form->UndoButtonClick();
  PumpUntil([&] { return !Form->ElevatedCopyRunning(); });
  PumpUntil([&] { return IsWindowEnabled(Form->PageControl(IDD_RESTORE, IDC_UNDOBUTTON)) != FALSE; });
  Shoot(Window, L"24-restore-kept");
  SetShellExecuteExFunc(nullptr);

  // A scan without the signature database says so.
  CloseDatabase();
  MoveFileW((Data + L"database.db").c_str(), (Data + L"database.db.aside").c_str());
  Form->ScanLabelClick();
  Shoot(Window, L"25-scan-no-database");

  Form.reset();
  WaitForStoppedScans(5000);
  FinalizeApplication();
  return 0;
}
