// vnkfuzz: mutation runs for every parser of outside input, in-process. A developer
// tool and a short bounded check in CI; Windows console program.
//
//   vnkfuzz [--iterations N] [--seconds S] [--seed N] [--only NAME,...] [--hang-ms MS]
//           [--out DIR]
//   vnkfuzz --replay FILE --only NAME
//
// Each parser gets its seed inputs as they are, then mutations of them, from a
// generator started by --seed (default 1) and the parser's name: the same command
// feeds the same inputs (the cipher's and the encrypted archive's seeds carry random
// nonces; what a problem input was is in its saved file). A run stops per parser
// after N inputs or S seconds, whichever comes first (without either: 1000 inputs).
// Per parser it prints the inputs fed, crashes (a C++ exception, or a fault, which
// ends the run at once), findings (a plainly wrong result), hangs (inputs slower than
// --hang-ms, default 5000) and the slowest input. Every crash, finding and hang input
// is saved in DIR (default vnkfuzz-out) for --replay. Exit code 0 only when nothing
// was found; 3 after a fault; 4 when one input ran past 20 hang limits.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "FuzzFiles.h"
#include "Mutator.h"
#include "Targets.h"
#include "base/CodePage.h"
#include "base/WholeFile.h"

namespace {

struct TOptions {
  uint64_t Iterations = 0;  // 0: 1000, or no limit when Seconds is given
  double Seconds = 0;       // 0: no time limit
  uint64_t Seed = 1;
  std::vector<std::string> Only;
  DWORD HangMs = 5000;
  std::wstring Out = L"vnkfuzz-out";
  std::wstring Replay;
};

double Now() {
  static const double Frequency = [] {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return static_cast<double>(F.QuadPart);
  }();
  LARGE_INTEGER C;
  QueryPerformanceCounter(&C);
  return static_cast<double>(C.QuadPart) / Frequency;
}

// What is being fed right now, for the fault handler and the watchdog. The input is
// only read while Busy is set, and Busy is cleared before the input goes away.
struct TCurrent {
  std::atomic<bool> Busy{false};
  std::atomic<double> Started{0};
  std::atomic<bool> Reported{false};
  const char* Target = "";
  uint64_t Index = 0;
  const std::string* Input = nullptr;
};
TCurrent Current;
// Taken to end a feed (Busy cleared) and to save a hanging feed's input.
std::mutex InputLock;
std::wstring OutFolder;
DWORD HangMs = 5000;

// Saves an input for --replay; the file's name, or empty.
std::wstring SaveInput(const char* Target, const char* Kind, uint64_t Index, const std::string& Input) {
  CreateDirectoryW(OutFolder.c_str(), nullptr);
  std::wstring Path =
      OutFolder + L"\\" + FromUtf8(Target) + L"-" + FromUtf8(Kind) + L"-" + std::to_wstring(Index) + L".bin";
  return WriteInputFile(Path, Input) ? Path : std::wstring();
}

// A fault cannot be survived in-process: the input is saved, the run reported, and
// the process ends (an unhandled fault would wait in the debugger for good).
[[noreturn]] void EndWithFault(const EXCEPTION_RECORD* Record) {
  static std::atomic<bool> Once{false};
  if (Once.exchange(true)) TerminateProcess(GetCurrentProcess(), 3);
  char Line[256];
  wsprintfA(Line, "CRASH %s input %lu: fault %08lX at %p\r\n", Current.Target, static_cast<unsigned long>(Current.Index),
            static_cast<unsigned long>(Record->ExceptionCode), Record->ExceptionAddress);
  DWORD Written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), Line, lstrlenA(Line), &Written, nullptr);
  if (Current.Busy && Current.Input) SaveInput(Current.Target, "crash", Current.Index, *Current.Input);
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) {
  }
}

bool IsOwnCode(const void* Address) {
  static const std::pair<ULONG_PTR, ULONG_PTR> Range = [] {
    auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(GetModuleHandleW(nullptr));
    auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(Dos) + Dos->e_lfanew);
    return std::make_pair(reinterpret_cast<ULONG_PTR>(Dos), reinterpret_cast<ULONG_PTR>(Dos) + Nt->OptionalHeader.SizeOfImage);
  }();
  ULONG_PTR A = reinterpret_cast<ULONG_PTR>(Address);
  return A >= Range.first && A < Range.second;
}

// Faults in our own code are never handled further up (no SEH frames in it); those
// in system code may be handled there, so only unhandled ones count.
LONG CALLBACK OwnFault(PEXCEPTION_POINTERS Info) {
  const EXCEPTION_RECORD* Record = Info->ExceptionRecord;
  if ((Record->ExceptionCode & 0xC0000000u) == 0xC0000000u && IsOwnCode(Record->ExceptionAddress))
    EndWithFault(Record);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI UnhandledFault(PEXCEPTION_POINTERS Info) { EndWithFault(Info->ExceptionRecord); }

// Reports an input that takes too long while it still runs, and ends a run that one
// input would keep busy for good.
void Watchdog() {
  for (;;) {
    Sleep(100);
    if (!Current.Busy) continue;
    const double Elapsed = (Now() - Current.Started) * 1000;
    if (Elapsed > HangMs && !Current.Reported.exchange(true)) {
      printf("HANG? %s input %llu still running after %.0f ms\n", Current.Target,
             static_cast<unsigned long long>(Current.Index), Elapsed);
      fflush(stdout);
    }
    if (Elapsed <= 20.0 * HangMs) continue;
    // Held, the feed cannot end and free its input while the input is saved.
    std::lock_guard<std::mutex> Hold(InputLock);
    const double Held = (Now() - Current.Started) * 1000;  // the same feed still?
    if (Current.Busy && Held > 20.0 * HangMs) {
      printf("HANG %s input %llu: stopped after %.0f ms\n", Current.Target,
             static_cast<unsigned long long>(Current.Index), Held);
      SaveInput(Current.Target, "hang", Current.Index, *Current.Input);
      fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 4);
    }
  }
}

struct TTally {
  uint64_t Inputs = 0, Crashes = 0, Findings = 0, Hangs = 0;
  double Slowest = -1, Total = 0;
  uint64_t SlowestIndex = 0;
  size_t SlowestSize = 0;
};

// Feeds one input; the problem found, if any, is printed and the input saved.
void FeedOne(const TFuzzTarget& T, const TFuzzPlace& Place, uint64_t Index, const std::string& Input, TTally& Tally) {
  Current.Index = Index;
  Current.Input = &Input;
  Current.Reported = false;
  Current.Started = Now();
  Current.Busy = true;
  std::string Finding;
  bool Crashed = false;  // an exception no caller of the parser expects
  try {
    Finding = T.Feed(Input, Place);
  } catch (const std::exception& E) {
    Finding = std::string("exception: ") + E.what();
    Crashed = true;
  } catch (...) {
    Finding = "exception of no known type";
    Crashed = true;
  }
  const double Elapsed = (Now() - Current.Started) * 1000;
  {
    std::lock_guard<std::mutex> Hold(InputLock);
    Current.Busy = false;
  }
  ++Tally.Inputs;
  Tally.Total += Elapsed;
  if (Elapsed > Tally.Slowest) {
    Tally.Slowest = Elapsed;
    Tally.SlowestIndex = Index;
    Tally.SlowestSize = Input.size();
  }
  if (Elapsed > HangMs) {
    ++Tally.Hangs;
    std::wstring File = SaveInput(T.Name, "hang", Index, Input);
    printf("HANG %s input %llu: %.0f ms, %zu bytes -> %s\n", T.Name, static_cast<unsigned long long>(Index), Elapsed,
           Input.size(), ToUtf8(File).c_str());
  }
  if (!Finding.empty()) {
    ++(Crashed ? Tally.Crashes : Tally.Findings);
    std::wstring File = SaveInput(T.Name, Crashed ? "crash" : "finding", Index, Input);
    printf("%s %s input %llu: %s -> %s\n", Crashed ? "CRASH" : "FINDING", T.Name,
           static_cast<unsigned long long>(Index), Finding.c_str(), ToUtf8(File).c_str());
  }
}

bool Wanted(const TOptions& O, const char* Name) {
  if (O.Only.empty()) return true;
  for (const std::string& N : O.Only)
    if (N == Name) return true;
  return false;
}

// A scratch folder of this run for the parsers that read files.
std::wstring MakeScratchFolder() {
  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  std::wstring Folder = std::wstring(Temp) + L"vnkfuzz-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(Folder.c_str(), nullptr);
  return Folder;
}

void RemoveScratchFolder(const std::wstring& Folder) {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + L"*").c_str(), &Data);
  if (Find != INVALID_HANDLE_VALUE) {
    do {
      if (!(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((Folder + Data.cFileName).c_str());
    } while (FindNextFileW(Find, &Data));
    FindClose(Find);
  }
  RemoveDirectoryW(Folder.c_str());
}

int Usage() {
  fprintf(stderr,
          "usage:\n"
          "  vnkfuzz [--iterations N] [--seconds S] [--seed N] [--only NAME,...] [--hang-ms MS] [--out DIR]\n"
          "  vnkfuzz --replay FILE --only NAME\n"
          "parsers:");
  for (const TFuzzTarget& T : FuzzTargets()) fprintf(stderr, " %s", T.Name);
  fprintf(stderr, "\n");
  return 2;
}

bool ParseArgs(int argc, wchar_t** argv, TOptions& O) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring Name = argv[i];
    if (i + 1 >= argc) return false;
    const std::wstring Value = argv[++i];
    if (Name == L"--iterations") {
      O.Iterations = _wcstoui64(Value.c_str(), nullptr, 10);
    } else if (Name == L"--seconds") {
      O.Seconds = _wtof(Value.c_str());
    } else if (Name == L"--seed") {
      O.Seed = _wcstoui64(Value.c_str(), nullptr, 10);
    } else if (Name == L"--only") {
      std::string List = ToUtf8(Value);
      for (size_t Start = 0; Start <= List.size();) {
        size_t End = List.find(',', Start);
        if (End == std::string::npos) End = List.size();
        if (End > Start) O.Only.push_back(List.substr(Start, End - Start));
        Start = End + 1;
      }
    } else if (Name == L"--hang-ms") {
      O.HangMs = static_cast<DWORD>(_wtoi(Value.c_str()));
    } else if (Name == L"--out") {
      O.Out = Value;
    } else if (Name == L"--replay") {
      O.Replay = Value;
    } else {
      return false;
    }
  }
  if (O.Iterations == 0) O.Iterations = O.Seconds > 0 ? ~0ull : 1000;
  for (const std::string& N : O.Only) {
    bool Known = false;
    for (const TFuzzTarget& T : FuzzTargets()) Known = Known || N == T.Name;
    if (!Known) return false;
  }
  return O.HangMs > 0 && (O.Replay.empty() || O.Only.size() == 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  TOptions O;
  if (!ParseArgs(argc, argv, O)) return Usage();
  OutFolder = O.Out;
  HangMs = O.HangMs;
  AddVectoredExceptionHandler(1, OwnFault);
  SetUnhandledExceptionFilter(UnhandledFault);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::thread(Watchdog).detach();

  TFuzzPlace Place{MakeScratchFolder()};
  uint64_t Problems = 0;
  if (!O.Replay.empty()) {
    std::string Input;
    DWORD Error;
    if (!ReadWholeFile(O.Replay, Input, Error)) {
      fprintf(stderr, "vnkfuzz: cannot read %s\n", ToUtf8(O.Replay).c_str());
      return 2;
    }
    for (const TFuzzTarget& T : FuzzTargets()) {
      if (!Wanted(O, T.Name)) continue;
      Current.Target = T.Name;
      T.Seeds(Place);  // some parsers learn what a good input is from their seeds
      TTally Tally;
      FeedOne(T, Place, 0, Input, Tally);
      printf("%s replay: %zu bytes, %.2f ms, %s\n", T.Name, Input.size(), Tally.Slowest,
             Tally.Crashes + Tally.Findings + Tally.Hangs ? "problem" : "fine");
      Problems += Tally.Crashes + Tally.Findings + Tally.Hangs;
    }
  } else {
    printf("vnkfuzz seed=%llu\n", static_cast<unsigned long long>(O.Seed));
    for (const TFuzzTarget& T : FuzzTargets()) {
      if (!Wanted(O, T.Name)) continue;
      Current.Target = T.Name;
      TMutator Mutator(StreamSeed(O.Seed, T.Name), T.Seeds(Place), T.MaxInput);
      TTally Tally;
      const double Start = Now();
      for (uint64_t i = 0; i < O.Iterations; ++i) {
        if (O.Seconds > 0 && Now() - Start > O.Seconds) break;
        const std::string Input = i < Mutator.Seeds().size() ? Mutator.Seeds()[i] : Mutator.Next();
        FeedOne(T, Place, i, Input, Tally);
      }
      printf("%-12s inputs=%llu crashes=%llu findings=%llu hangs=%llu slowest=%.2f ms (input %llu, %zu bytes) "
             "mean=%.3f ms\n",
             T.Name, static_cast<unsigned long long>(Tally.Inputs), static_cast<unsigned long long>(Tally.Crashes),
             static_cast<unsigned long long>(Tally.Findings), static_cast<unsigned long long>(Tally.Hangs),
             Tally.Slowest, static_cast<unsigned long long>(Tally.SlowestIndex), Tally.SlowestSize,
             Tally.Inputs ? Tally.Total / Tally.Inputs : 0.0);
      fflush(stdout);
      Problems += Tally.Crashes + Tally.Findings + Tally.Hangs;
    }
  }
  RemoveScratchFolder(Place.Folder);
  return Problems ? 1 : 0;
}
