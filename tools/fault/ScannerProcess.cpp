/*
 * Runs a program as a child process and lets the caller time it, wait for it, suspend it, kill it
 * or find its main window. Start comes first, since it sets the process handle, the process id and
 * the start time the other methods work from. RunToEnd puts these together for one complete run
 * with a time limit.
 */
#include "ScannerProcess.h"

#include <tlhelp32.h>

#include "app/common/CommandLine.h"

namespace {

double Frequency() {
  static const double Value = [] {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return static_cast<double>(F.QuadPart);
  }();
  return Value;
}

struct TFindWindow {
  DWORD ProcessId;
  HWND Found;
};

BOOL CALLBACK FindMainWindow(HWND Window, LPARAM Param) {
  auto* Find = reinterpret_cast<TFindWindow*>(Param);
  DWORD Owner = 0;
  GetWindowThreadProcessId(Window, &Owner);
  wchar_t Class[64] = L"";
  GetClassNameW(Window, Class, 64);
  // The class alone is not enough, since another running copy can have a window of the same class.
  if (Owner == Find->ProcessId && lstrcmpW(Class, kMainWindowClass) == 0) {
    Find->Found = Window;
    return FALSE;
  }
  return TRUE;
}

// Wine finishes a killed copy's system call already in the kernel within this.
constexpr DWORD kSettleMs = 20;

}  // namespace

TScannerProcess::~TScannerProcess() {
  if (Running()) Kill();
}

bool TScannerProcess::Start() {
  std::wstring Command = L"\"" + FProgram + L"\"" + (FArguments.empty() ? L"" : L" " + FArguments);
  // FProgram needs its folder in it: without a backslash the whole name would be taken as the
  // working folder.
  const std::wstring Folder = FProgram.substr(0, FProgram.find_last_of(L'\\'));
  STARTUPINFOW Startup{sizeof(Startup)};
  PROCESS_INFORMATION Info{};
  // Wine now and then fails a start with an internal error while many processes start and
  // end beside it (seen in a full parallel test run); that says nothing of the scanner, so
  // such a start is tried again.
  for (int Try = 0;; ++Try) {
    if (CreateProcessW(FProgram.c_str(), &Command[0], nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(), &Startup,
                       &Info))
      break;
    // Three tries at most, 200 ms apart; another error gives up at once.
    if (GetLastError() != ERROR_INTERNAL_ERROR || Try == 2) return false;
    Sleep(200);
  }
  QueryPerformanceCounter(&FStarted);
  CloseHandle(Info.hThread);
  FProcess.Attach(Info.hProcess);
  FProcessId = Info.dwProcessId;
  return true;
}

DWORD TScannerProcess::ExitCode() const {
  DWORD Code = STILL_ACTIVE;
  GetExitCodeProcess(FProcess, &Code);
  return Code;
}

double TScannerProcess::Elapsed() const {
  LARGE_INTEGER Now;
  QueryPerformanceCounter(&Now);
  return (Now.QuadPart - FStarted.QuadPart) * 1000.0 / Frequency();
}

// Ms counts from this call, the result from Start: called at 300 with Ms 500, it gives up after
// 800 and may return 420.
double TScannerProcess::WaitFor(const std::function<bool()>& Done, DWORD Ms) const {
  const double Until = Elapsed() + Ms;
  for (;;) {
    if (Done()) return Elapsed();
    // Done is asked once more, because it may have come true between the last poll and the end of
    // the process.
    if (Wait(1) || Elapsed() > Until) return Done() ? Elapsed() : -1;
  }
}

bool TScannerProcess::Kill() {
  // The process may end by itself between the two calls, so the exit code is compared as well
  // after the wait.
  const bool Landed = Running() && TerminateProcess(FProcess, kKilledExitCode);
  WaitForSingleObject(FProcess, INFINITE);
  Sleep(kSettleMs);
  return Landed && ExitCode() == kKilledExitCode;
}

namespace {

// Calls Act on every thread of the process Pid; true when there was one and Act held for each.
bool ForEachThread(DWORD Pid, DWORD (*Act)(HANDLE)) {
  NWindows::CHandle Snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 Entry{sizeof(Entry)};
  if (!Snapshot || !Thread32First(Snapshot, &Entry)) return false;
  bool Any = false, All = true;
  do {
    if (Entry.th32OwnerProcessID != Pid) continue;
    NWindows::CHandle Thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, Entry.th32ThreadID));
    Any = true;
    // Both calls return the earlier suspend count, or -1 on failure. One failure does not stop the
    // loop, so the remaining threads are still handled.
    All &= Thread && Act(Thread) != static_cast<DWORD>(-1);
  } while (Thread32Next(Snapshot, &Entry));
  return Any && All;
}

}  // namespace

// Suspensions add up, so each Hold needs its own LetGo. A thread created after the snapshot is not
// held.
bool TScannerProcess::Hold() { return ForEachThread(FProcessId, [](HANDLE Thread) { return SuspendThread(Thread); }); }

bool TScannerProcess::LetGo() { return ForEachThread(FProcessId, [](HANDLE Thread) { return ResumeThread(Thread); }); }

HWND TScannerProcess::MainWindow() const {
  TFindWindow Find{FProcessId, nullptr};
  EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&Find));
  return Find.Found;
}

bool RunToEnd(const std::wstring& Program, DWORD TimeoutMs, DWORD& Code, bool& Windowed) {
  TScannerProcess Copy(Program);
  Windowed = false;
  Code = STILL_ACTIVE;
  if (!Copy.Start()) return false;
  while (!Copy.Wait(20)) {
    // The close request is posted once, to the first main window seen. On a timeout Code stays
    // STILL_ACTIVE, though the copy has been killed.
    if (!Windowed)
      if (HWND Window = Copy.MainWindow()) {
        Windowed = true;
        PostMessageW(Window, WM_CLOSE, 0, 0);
      }
    if (Copy.Elapsed() > TimeoutMs) {
      Copy.Kill();
      return false;
    }
  }
  Code = Copy.ExitCode();
  return true;
}
