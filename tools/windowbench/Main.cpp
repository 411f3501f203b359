// vnkwindowbench: the real main window with a large backup store and a large solve,
// driven through its controls, while a second thread keeps asking the window for an
// answer. Three rounds, each timed from the click to the moment the page shows the
// outcome, with the longest wait anyone had for the window meanwhile:
//  - open: the Restore page with ENTRIES entries in backups.ini;
//  - undo1: one of them checked and undone, the elevated copy's end, the page with the
//    rest of the store again;
//  - undo: all the rest checked and undone, the elevated copy's end, the page again;
//  - solve: ITEMS found items (under THREATS threats) checked and solved, the elevated
//    copy's end (LEFT percent of the items left by it, so their rows come back), the
//    Scan page again.
// The elevated copy is this program started again through the real elevated start; it
// plays the pass (its report filled in over PASS_MS, the undone entries taken out of
// backups.ini in one rewrite), so the window's side is measured whatever the store's
// own speed.
//
//   vnkwindowbench [--entries N] [--items N] [--threats N] [--left PERCENT] [--pass-ms MS]
//                  (defaults 5000, 5000 under 50 threats, 50, 3000)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/passes/PassReport.h"
#include "app/passes/SolveList.h"
#include "BenchClock.h"
#include "app/results/ResultsController.h"
#include "app/window/MainForm.h"
#include "app/window/resource.h"
#include "backup/BackupsManager.h"
#include "backup/StrictIni.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "items/FileProduct.h"
#include "items/ItemOutcome.h"
#include "items/Spyware.h"

namespace {

const wchar_t kPassVariable[] = L"VNK_WINDOWBENCH_PASS";

// ---- the elevated copy's stand-in ----

// Fills the window's report slot by slot over PassMs; a restore takes the listed entries
// out of backups.ini at the end, a solve leaves every item whose position is in Left.
int PlayPass(const std::wstring& Folder, int PassMs, int LeftPercent) {
  SetDataFolder(Folder);
  TPassReport Report;
  if (!Report.Open()) return 4;
  const uint32_t Count = Report.Count();
  const bool Restore = GetFileAttributesW((Folder + kRestoreListName).c_str()) != INVALID_FILE_ATTRIBUTES;
  std::string List;
  DWORD Error;
  ReadWholeFile(Folder + (Restore ? kRestoreListName : kSolveListName), List, Error);
  DeleteFileW((Folder + (Restore ? kRestoreListName : kSolveListName)).c_str());
  const LARGE_INTEGER Start = Tick();
  bool AnyLeft = false;
  for (uint32_t I = 0; I < Count; ++I) {
    const double Due = static_cast<double>(PassMs) * I / std::max<uint32_t>(Count, 1);
    const double Now = Ms(Start, Tick());
    if (Due > Now) Sleep(static_cast<DWORD>(Due - Now));
    TPassSlot Slot;
    if (Restore) {
      Slot.State = static_cast<uint32_t>(TRestoreState::Restored);
    } else if (static_cast<int>(I % 100) < LeftPercent) {
      Slot = SlotOf(SolveFailed(TFailReason::NoRoom, ERROR_DISK_FULL));
      AnyLeft = true;
    } else {
      Slot.State = static_cast<uint32_t>(TSolveState::Solved);
    }
    Report.Set(I, Slot);
  }
  if (Restore) {
    TRestoreAction Action;
    std::vector<int32_t> Codes;
    TStrictIni Ini;
    if (DecodeRestoreList(List, Action, Codes) &&
        Ini.LoadFromFile(TBackupsManager::IniFileName(), Error) == TStrictIni::TLoad::Loaded) {
      for (int32_t Code : Codes) Ini.EraseSection(std::to_wstring(Code));
      Ini.SaveToFile(TBackupsManager::IniFileName(), Error);
    }
  }
  return AnyLeft ? 1 : 0;
}

// ---- the window's side ----

// Someone asking the window for an answer all the time, in the two ways a window is
// asked: a message sent to it, which the system hands over whenever the main thread
// waits for anything, and a message posted to it (as a click is), which only its
// message loop takes. Each round reads the waits of its own span.
class TProbe {
public:
  static constexpr UINT kPosted = WM_APP + 0x300;

  explicit TProbe(HWND Window) : FWindow(Window), FThread([this] { Run(); }) {}
  ~TProbe() {
    FStop = true;
    SetEvent(FAnswered);
    FThread.join();
    CloseHandle(FAnswered);
  }
  void StartRound() {
    std::lock_guard<std::mutex> Lock(FMutex);
    FSent.clear();
    FPosted.clear();
    FRoundStart = Tick();
    FLongest = 0;
    FLongestAt = 0;
  }
  // When, from the round's start, the longest wait began.
  double LongestAt() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FLongestAt;
  }
  std::vector<double> Sent() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FSent;
  }
  std::vector<double> Posted() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FPosted;
  }
  // The message loop took the posted ask.
  void Answered() { SetEvent(FAnswered); }

private:
  void Record(std::vector<double>& Waits, LARGE_INTEGER Asked) {
    const double Wait = Ms(Asked, Tick());
    std::lock_guard<std::mutex> Lock(FMutex);
    Waits.push_back(Wait);
    if (Wait > FLongest) {
      FLongest = Wait;
      FLongestAt = Ms(FRoundStart, Asked);
    }
  }
  void Run() {
    while (!FStop) {
      LARGE_INTEGER Asked = Tick();
      DWORD_PTR Result;
      SendMessageTimeoutW(FWindow, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &Result);
      Record(FSent, Asked);
      Sleep(2);
      Asked = Tick();
      ResetEvent(FAnswered);
      if (PostMessageW(FWindow, kPosted, 0, 0)) {
        WaitForSingleObject(FAnswered, 600000);
        if (!FStop) Record(FPosted, Asked);
      }
      Sleep(2);
    }
  }

  HWND FWindow;
  HANDLE FAnswered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<double> FSent, FPosted;
  LARGE_INTEGER FRoundStart = Tick();
  double FLongest = 0, FLongestAt = 0;
  std::thread FThread;
};

TProbe* gProbe = nullptr;

// Runs the window's messages as the program's loop does until Done; false after
// TimeoutMs.
bool PumpUntil(TVarnokelMainForm& Form, const std::function<bool()>& Done, DWORD TimeoutMs = 600000) {
  const ULONGLONG End = GetTickCount64() + TimeoutMs;
  while (!Done()) {
    if (GetTickCount64() > End) return false;
    MSG Msg;
    if (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      if (Msg.message == TProbe::kPosted) {
        if (gProbe) gProbe->Answered();
        continue;
      }
      if (Form.PreTranslateMessage(Msg)) continue;
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

void PumpFor(TVarnokelMainForm& Form, DWORD Milliseconds) {
  const ULONGLONG End = GetTickCount64() + Milliseconds;
  PumpUntil(Form, [&] { return GetTickCount64() > End; });
}

// A click as the mouse makes it, on a link or a button.
void Click(HWND Control) {
  SendMessageW(Control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(Control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// A row's check box toggled from the keyboard: the row gets the focus, then Space.
void CheckRow(HWND List, int Row) {
  ListView_SetItemState(List, Row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  SendMessageW(List, WM_KEYDOWN, VK_SPACE, 0);
}

void Report(TVarnokelMainForm& Form, const wchar_t* Round, double Handler, double Shown, TProbe& Probe,
            const wchar_t* What) {
  // An ask still waiting is answered now and counts.
  PumpFor(Form, 300);
  const std::vector<double> Sent = Probe.Sent(), Posted = Probe.Posted();
  const auto Longest = [](const std::vector<double>& Waits) {
    return Waits.empty() ? 0.0 : *std::max_element(Waits.begin(), Waits.end());
  };
  wprintf(L"%-6ls click handled in %.0f ms, %ls after %.0f ms\n", Round, Handler, What, Shown);
  wprintf(L"       window's answer, sent: %zu asks, median %.1f ms, 99%% %.1f ms, longest %.1f ms; "
          L"posted: %zu asks, median %.1f ms, 99%% %.1f ms, longest %.1f ms; the longest wait from %.0f ms on\n",
          Sent.size(), Percentile(Sent, 0.5), Percentile(Sent, 0.99), Longest(Sent), Posted.size(),
          Percentile(Posted, 0.5), Percentile(Posted, 0.99), Longest(Posted), Probe.LongestAt());
  fflush(stdout);
}

void WriteStore(int Entries) {
  TStrictIni Ini;
  for (int I = 0; I < Entries; ++I) {
    const std::wstring Code = std::to_wstring(I);
    const std::wstring Path = L"C:\\Bench\\folder" + std::to_wstring(I % 50) + L"\\file" + Code + L".exe";
    Ini.WriteString(Code, L"Type", L"TFileProduct");
    Ini.WriteString(Code, L"Desc", L"File: " + Path);
    Ini.WriteString(Code, L"FilePath", Path);
    Ini.WriteString(Code, L"BackupFolder", Code);
  }
  DWORD Error;
  if (!Ini.SaveToFile(TBackupsManager::IniFileName(), Error)) wprintf(L"backups.ini not written: %lu\n", Error);
}

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
  int Entries = 5000, Items = 5000, Threats = 50, LeftPercent = 50, PassMs = 3000;
  for (int I = 1; I + 1 < Argc; I += 2) {
    const std::wstring Name = Argv[I];
    const int Value = _wtoi(Argv[I + 1]);
    if (Name == L"--entries") Entries = Value;
    else if (Name == L"--items") Items = Value;
    else if (Name == L"--threats") Threats = std::max(1, Value);
    else if (Name == L"--left") LeftPercent = Value;
    else if (Name == L"--pass-ms") PassMs = Value;
  }
  wchar_t Pass[MAX_PATH];
  if (GetEnvironmentVariableW(kPassVariable, Pass, MAX_PATH)) {
    wchar_t Timing[64] = L"";
    GetEnvironmentVariableW(L"VNK_WINDOWBENCH_TIMING", Timing, 64);
    swscanf(Timing, L"%d %d", &PassMs, &LeftPercent);
    return PlayPass(Pass, PassMs, LeftPercent);
  }

  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  const std::wstring Folder = std::wstring(Temp) + L"vnkwindowbench\\";
  CreateDirectoryW(Folder.c_str(), nullptr);
  SetDataFolder(Folder);
  DeleteFileW((Folder + kSolveListName).c_str());
  DeleteFileW((Folder + kRestoreListName).c_str());
  TOptions().SetOption(L"FirstRun", false);
  TOptions().SetOption(L"LastRemind", Now());
  SetEnvironmentVariableW(kPassVariable, Folder.c_str());
  SetEnvironmentVariableW(L"VNK_WINDOWBENCH_TIMING",
                          (std::to_wstring(PassMs) + L" " + std::to_wstring(LeftPercent)).c_str());
  WriteStore(Entries);
  CreateResultsController();
  std::unique_ptr<TVarnokelMainForm> Form = TVarnokelMainForm::Create(GetModuleHandleW(nullptr), {});
  if (!Form) return 2;
  PumpFor(*Form, 500);
  TProbe Probe(Form->Handle());
  gProbe = &Probe;
  HWND List = Form->PageControl(IDD_RESTORE, IDC_BACKUPSLISTBOX);
  HWND Undo = Form->PageControl(IDD_RESTORE, IDC_UNDOBUTTON);
  const auto Rows = [&] { return ListView_GetItemCount(List); };

  LARGE_INTEGER Start;
  double Handler;
  bool Done;
  if (Entries > 0) {
    // open
    Probe.StartRound();
    Start = Tick();
    Click(Form->LeftLink(IDC_RESTORELABEL));
    Handler = Ms(Start, Tick());
    Done = PumpUntil(*Form, [&] { return Rows() == Entries && IsWindowEnabled(Undo); });
    Report(*Form, L"open", Handler, Ms(Start, Tick()), Probe, Done ? L"all rows shown" : L"NOT all rows shown");

    // undo one: the page shows the rest of the store again
    CheckRow(List, 0);
    PumpFor(*Form, 300);
    Probe.StartRound();
    Start = Tick();
    SendMessageW(Undo, BM_CLICK, 0, 0);
    Handler = Ms(Start, Tick());
    Done = PumpUntil(*Form,
                     [&] { return !Form->ElevatedCopyRunning() && Rows() == Entries - 1 && IsWindowEnabled(Undo); });
    Report(*Form, L"undo1", Handler, Ms(Start, Tick()), Probe, Done ? L"the rest of the store shown" : L"NOT the rest");

    // undo all the rest
    for (int Row = 0; Row < Entries - 1; ++Row) CheckRow(List, Row);
    if (ListView_GetCheckState(List, Entries - 2) == 0) wprintf(L"the rows could not be checked\n");
    PumpFor(*Form, 300);
    Probe.StartRound();
    Start = Tick();
    SendMessageW(Undo, BM_CLICK, 0, 0);
    Handler = Ms(Start, Tick());
    Done = PumpUntil(*Form, [&] { return !Form->ElevatedCopyRunning() && Rows() == 0 && IsWindowEnabled(Undo); });
    Report(*Form, L"undo", Handler, Ms(Start, Tick()), Probe,
           Done ? L"the emptied store shown" : L"NOT the emptied store");
  }
  if (Items > 0) {
    // solve
    for (int I = 0; I < Items; ++I) {
      const std::wstring Threat = std::to_wstring(I % Threats);
      const std::wstring Path = L"C:\\Bench\\folder" + Threat + L"\\file" + std::to_wstring(I) + L".exe";
      gResultsController->AddResult(std::make_unique<TFileProduct>(Path),
                                    std::make_shared<TSpyware>(L"VnkBench.Threat" + Threat, L"Adware", 1));
    }
    Form->ShowPage(IDD_SCAN);
    Form->CheckAll();
    PumpFor(*Form, 500);
    const int Left = Items / 100 * LeftPercent + std::min(Items % 100, LeftPercent);
    Probe.StartRound();
    Start = Tick();
    Click(Form->PageControl(IDD_SCAN, IDC_SOLVELABEL));
    Handler = Ms(Start, Tick());
    Done = PumpUntil(*Form, [&] {
      return !Form->ElevatedCopyRunning() && gResultsController->ResultsCount() == Left &&
             IsWindowEnabled(Form->PageControl(IDD_SCAN, IDC_SOLVELABEL));
    });
    Report(*Form, L"solve", Handler, Ms(Start, Tick()), Probe, Done ? L"the rows left shown" : L"NOT the rows left");
  }
  gProbe = nullptr;
  Form.reset();
  FreeResultsController();
  return 0;
}
