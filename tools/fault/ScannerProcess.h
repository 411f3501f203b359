#pragma once
// The real scanner as a process of its own: the program file, with no arguments (a
// plain start) or with those given (the elevated copy the window starts carries
// -pass_only).
#include <windows.h>

#include <functional>
#include <string>

#include "win/Handle.h"

// The exit code a killed copy is left with; no pass ends with it by itself.
constexpr DWORD kKilledExitCode = 0xDEAD;

class TScannerProcess {
public:
  explicit TScannerProcess(std::wstring Program, std::wstring Arguments = std::wstring())
      : FProgram(std::move(Program)), FArguments(std::move(Arguments)) {}
  // A copy still running is ended, so no run leaks into the next.
  ~TScannerProcess();
  TScannerProcess(const TScannerProcess&) = delete;
  TScannerProcess& operator=(const TScannerProcess&) = delete;

  bool Start();
  bool Running() const { return FProcess && WaitForSingleObject(FProcess, 0) == WAIT_TIMEOUT; }
  // True when it ended within Ms.
  bool Wait(DWORD Ms) const { return WaitForSingleObject(FProcess, Ms) == WAIT_OBJECT_0; }
  DWORD ExitCode() const;
  // Milliseconds since Start.
  double Elapsed() const;
  // Polls every millisecond until Done() says so or the copy has ended, for at most
  // Ms; the milliseconds since Start at that moment, or -1 when Done() never said so.
  double WaitFor(const std::function<bool()>& Done, DWORD Ms) const;

  // Ends it at once, as a crash, a power cut of the program or "End task" would. The
  // Wine server carries out TerminateProcess: it marks the process dead and stops each
  // of its threads with a signal at its next instruction (measured: a copy writing a
  // file in a loop writes nothing after the wait returns, 0.2 ms after the call). A
  // short settle afterwards lets a system call already inside the kernel finish, so
  // nothing of the killed copy overlaps the next start. True when the copy was still
  // running, so the kill landed.
  bool Kill();

  // Holds every thread of it, as a busy computer holds a process up for a while, and
  // lets them go on again. True when every thread was held (let go).
  bool Hold();
  bool LetGo();

  // Its main window, once it shows one.
  HWND MainWindow() const;

private:
  std::wstring FProgram, FArguments;
  NWindows::CHandle FProcess;
  DWORD FProcessId = 0;
  LARGE_INTEGER FStarted{};
};

// A plain start as the user makes it, run to its end: a list left waiting is carried
// out by the pass; when it opens its window instead (no list waits), the window is
// closed as the user would close it. False when the copy did not end in time (it is
// killed then); Code gets its exit code, Windowed whether it showed its window.
bool RunToEnd(const std::wstring& Program, DWORD TimeoutMs, DWORD& Code, bool& Windowed);
