// vnkfault: the fault runs of the solve, the undo, the database update and the settings
// file. A developer tool and a short bounded check in CI; Windows console program,
// driven by tools/fault/fault.sh in a Wine prefix of its own.
//
//   vnkfault --program EXE --vnkdb EXE --schema SQL [--small-drive D:] [--seed N]
//            [--short] [--runs N] [--only NAME,...] [--step K] [--kill-ms MS]
//            [--big-mb N] [--out DIR] [--verbose]
//
// Each run plants items of every kind (Planted.h) with the user's own things beside
// them, lists the items in solve.dat as the window does, runs the real program's passes
// and strikes them with a fault (Scenarios.h): a kill at a random moment of the solve
// or the undo pass, the data folder on a nearly full drive, a kill while the pending
// database update is applied, a newer update handed over while an older one is applied
// (and a second start with it), a kill or a full drive while the window's start saves
// options.ini (a file of some 300 keys, PlantedSettings.h). Then the user's recovery
// (start the program again, undo everything it lists) and the check: every planted
// thing exactly as planted, every update neither lost nor broken, every key of the
// settings as planted (the one the start saves old or new). Per scenario it prints the
// runs, how many faults struck where they were aimed (mid-pass, a full drive,
// mid-apply, mid-save), the runs with losses and every loss with its seed and step;
// --only NAME --seed N --step K --kill-ms MS replays one run (the same order of items
// and the kill at the same moment, MS after the pass took its list or, for the update
// and the settings, after the start; how far the program got by then is the machine's
// own timing). The long run (without --short) goes on until each scenario's count of
// faults struck (the counts of kScenarios: 100 kills per pass landed mid-pass, every
// fill level met the drive twice, 30 kills mid-apply, 30 mid-save); --short is the few
// runs CI makes; --runs N sets the number of runs of each scenario.
// Exit code 0 when nothing was lost, 1 after a loss, 2 on a setup error, 77 when
// every chosen scenario had to be skipped.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Databases.h"
#include "FileShape.h"
#include "Planted.h"
#include "Scenarios.h"
#include "World.h"
#include "base/CodePage.h"
#include "items/ItemClasses.h"
#include "win/FindFile.h"
#include "win/RegKey.h"

namespace {

constexpr int kSkipped = 77;
// The lines of a run's losses or left-overs that are printed.
constexpr size_t kShownLines = 10;

// Output is UTF-8 whatever the console's code page: paths of the planted set are not
// all ASCII.
void Print(const wchar_t* Format, ...) {
  std::vector<wchar_t> Text(1024);
  for (;;) {
    va_list Args;
    va_start(Args, Format);
    const int N = _vsnwprintf(Text.data(), Text.size() - 1, Format, Args);
    va_end(Args);
    if (N >= 0 && static_cast<size_t>(N) < Text.size() - 1) {
      const std::string Bytes = ToUtf8(std::wstring(Text.data(), static_cast<size_t>(N)));
      fwrite(Bytes.data(), 1, Bytes.size(), stdout);
      return;
    }
    Text.resize(Text.size() * 4);
  }
}

struct TOptions {
  std::wstring Program, Vnkdb, Schema, SmallDrive, Out;
  uint64_t Seed = 1;
  bool Short = false, Verbose = false;
  int Runs = 0;  // 0: the scenario's own count
  int Step = 0;  // 0: every step
  double KillMs = -1;
  std::vector<std::wstring> Only;
  uint64_t BigMB = 40;
};

int Usage() {
  Print(
           L"usage: vnkfault --program EXE --vnkdb EXE --schema SQL [--small-drive D:] [--seed N]\n"
           L"                [--short] [--runs N] [--only NAME,...] [--step K] [--kill-ms MS] [--big-mb N] [--out DIR]\n"
           L"                [--verbose]\n"
           L"scenarios:");
  for (size_t i = 0; i < kScenarioCount; ++i) Print(L" %ls", kScenarios[i].Name);
  Print(L"\n");
  return 2;
}

std::vector<std::wstring> SplitList(const std::wstring& Text) {
  std::vector<std::wstring> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t Comma = Text.find(L',', Start);
    Parts.push_back(Text.substr(Start, Comma - Start));
    if (Comma == std::wstring::npos) return Parts;
    Start = Comma + 1;
  }
}

bool ParseArgs(int argc, wchar_t** argv, TOptions& O) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring A = argv[i];
    auto Next = [&](std::wstring& Value) {
      if (i + 1 >= argc) return false;
      Value = argv[++i];
      return true;
    };
    std::wstring V;
    if (A == L"--short") O.Short = true;
    else if (A == L"--verbose") O.Verbose = true;
    else if (A == L"--program" && Next(O.Program)) continue;
    else if (A == L"--vnkdb" && Next(O.Vnkdb)) continue;
    else if (A == L"--schema" && Next(O.Schema)) continue;
    else if (A == L"--small-drive" && Next(O.SmallDrive)) continue;
    else if (A == L"--out" && Next(O.Out)) continue;
    else if (A == L"--only" && Next(V)) O.Only = SplitList(V);
    else if (A == L"--seed" && Next(V)) O.Seed = _wcstoui64(V.c_str(), nullptr, 10);
    else if (A == L"--runs" && Next(V)) O.Runs = _wtoi(V.c_str());
    else if (A == L"--step" && Next(V)) O.Step = _wtoi(V.c_str());
    else if (A == L"--kill-ms" && Next(V)) O.KillMs = _wtof(V.c_str());
    else if (A == L"--big-mb" && Next(V)) O.BigMB = _wcstoui64(V.c_str(), nullptr, 10);
    else return false;
  }
  return !O.Program.empty() && !O.Vnkdb.empty() && !O.Schema.empty();
}

bool Chosen(const TOptions& O, const TScenario& S) {
  if (O.Only.empty()) return true;
  for (const std::wstring& Name : O.Only)
    if (Name == S.Name) return true;
  return false;
}

// A run's own seed: the same seed, scenario and step always draw the same run.
uint64_t RunSeed(uint64_t Seed, size_t Scenario, int Step) {
  uint64_t X = Seed * 0x9E3779B97F4A7C15ull + Scenario * 0xBF58476D1CE4E5B9ull + static_cast<uint64_t>(Step);
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
  return X ^ (X >> 31);
}

// The same left-over in several runs differs only by process ids, codes and the
// random part of a temporary name: a run of hexadecimal digits with a digit in it.
std::wstring WithoutNumbers(const std::wstring& Text) {
  std::wstring Out;
  for (size_t i = 0; i < Text.size();) {
    size_t End = i;
    bool Digit = false;
    while (End < Text.size() && iswxdigit(Text[End])) Digit |= iswdigit(Text[End++]) != 0;
    if (End > i && Digit) {
      Out += L'#';
      i = End;
    } else if (End > i) {
      Out.append(Text, i, End - i);
      i = End;
    } else {
      Out += Text[i++];
    }
  }
  return Out;
}

struct TTally {
  int Runs = 0, Struck = 0, LossRuns = 0, Losses = 0, LeftRuns = 0, Errors = 0;
  bool Skipped = false;
  std::wstring SkipReason;
  std::map<std::wstring, int> Leftovers;
};

// Keeps the evidence of a run with a loss in the output folder: the data folder's
// state after the fault and at the end.
void KeepEvidence(const TOptions& O, const TCampaign& C, const TScenario& S, int Step) {
  if (O.Out.empty()) return;
  C.World.SaveEvidence(C.Evidence, L"end");
  const std::wstring Target = O.Out + L"\\" + S.Name + L"-" + std::to_wstring(Step);
  MakeFolders(Target);
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Find;
  if (Find.FindFirst(C.Evidence + L"\\*", Data)) {
    do {
      if (!NWindows::CFindFile::IsFolder(Data))
        CopyFileW((C.Evidence + L"\\" + Data.cFileName).c_str(), (Target + L"\\" + Data.cFileName).c_str(), FALSE);
    } while (Find.FindNext(Data));
  }
  Print(L"  evidence: %ls\n", Target.c_str());
}

void RunScenario(const TOptions& O, TCampaign& C, size_t Index, TTally& T) {
  const TScenario& S = kScenarios[Index];
  std::wstring Why;
  if (S.NeedsSmallDrive && C.SmallDrive.empty()) {
    T.Skipped = true;
    T.SkipReason = L"no small drive: fault.sh could not mount one (see its line above)";
  } else if (!S.Prepare(C, Why)) {
    T.Skipped = true;
    T.SkipReason = Why;
  }
  if (T.Skipped) {
    Print(L"SKIPPED %ls: %ls\n", S.Name, T.SkipReason.c_str());
    return;
  }
  // --runs and --short give a number of runs; the long run goes on until enough faults
  // struck where they were aimed.
  const int Runs = O.Runs ? O.Runs : O.Short ? S.ShortRuns : 3 * S.LongStruck;
  const int Target = O.Runs || O.Short ? 0 : S.LongStruck;
  for (int Step = 1; Step <= Runs && (!Target || T.Struck < Target); ++Step) {
    if (O.Step && Step != O.Step) continue;
    std::mt19937_64 Rng(RunSeed(O.Seed, Index, Step));
    if (GetFileAttributesW(C.Evidence.c_str()) != INVALID_FILE_ATTRIBUTES) RemovePath(C.Evidence);
    ++T.Runs;
    TRunResult R;
    try {
      R = S.Step(C, Rng, Step);
    } catch (const std::exception& E) {
      ++T.Errors;
      Print(L"ERROR %ls step %d (seed %llu): %ls\n", S.Name, Step, static_cast<unsigned long long>(O.Seed),
              FromUtf8(E.what()).c_str());
      fflush(stdout);
      continue;
    }
    T.Struck += R.Struck;
    if (!R.Leftovers.empty()) ++T.LeftRuns;
    std::set<std::wstring> Kinds;
    for (const std::wstring& Left : R.Leftovers) Kinds.insert(WithoutNumbers(Left));
    for (const std::wstring& Kind : Kinds) ++T.Leftovers[Kind];
    if (O.Verbose)
      Print(L"  %ls step %d: %ls; %zu lost, %zu left\n", S.Name, Step, R.Note.c_str(), R.Losses.size(),
              R.Leftovers.size());
    if (!R.Losses.empty()) {
      ++T.LossRuns;
      T.Losses += static_cast<int>(R.Losses.size());
    }
    // Every loss is told; with --verbose the left-overs of each run too.
    const bool Lost = !R.Losses.empty();
    if (Lost || (O.Verbose && !R.Leftovers.empty())) {
      Print(L"%ls %ls step %d (seed %llu): %ls\n", Lost ? L"LOSS" : L"LEFT", S.Name, Step,
            static_cast<unsigned long long>(O.Seed), R.Note.c_str());
      // A lost settings file is hundreds of lines alike: the first few say enough.
      const std::vector<std::wstring>& Lines = Lost ? R.Losses : R.Leftovers;
      for (size_t i = 0; i < Lines.size() && i < kShownLines; ++i) Print(L"  - %ls\n", Lines[i].c_str());
      if (Lines.size() > kShownLines) Print(L"  - and %zu more\n", Lines.size() - kShownLines);
      Print(L"  replay: tools/fault/fault.sh --only %ls --seed %llu --step %d%ls\n", S.Name,
            static_cast<unsigned long long>(O.Seed), Step,
            R.KillMs < 0 ? L"" : (L" --kill-ms " + std::to_wstring(static_cast<long long>(R.KillMs + 0.5))).c_str());
      KeepEvidence(O, C, S, Step);
    }
    fflush(stdout);
  }
  C.PlaceDataFolder(false);
}

void Report(const std::vector<std::pair<const TScenario*, TTally>>& Tallies) {
  Print(L"\n%-15ls %5ls %7ls %-14ls %11ls %6ls %10ls\n", L"scenario", L"runs", L"struck", L"(counts)", L"runs w/loss",
          L"losses", L"left-overs");
  for (const auto& Entry : Tallies) {
    const TTally& T = Entry.second;
    if (T.Skipped) {
      Print(L"%-15ls skipped: %ls\n", Entry.first->Name, T.SkipReason.c_str());
      continue;
    }
    Print(L"%-15ls %5d %7d %-14ls %11d %6d %10d%ls\n", Entry.first->Name, T.Runs, T.Struck, Entry.first->Struck,
            T.LossRuns, T.Losses, T.LeftRuns, T.Errors ? (L"  errors: " + std::to_wstring(T.Errors)).c_str() : L"");
  }
  for (const auto& Entry : Tallies)
    for (const auto& Left : Entry.second.Leftovers)
      Print(L"left-over in %ls, %d runs: %ls\n", Entry.first->Name, Left.second, Left.first.c_str());
}

// The program logs to Varnokel.exe.log in the data folder while this key exists; a
// run with a loss keeps its log.
void SwitchDebugLogOn() {
  NWindows::CKey Key;
  Key.Create(HKEY_LOCAL_MACHINE, L"Software\\Varnokel\\DebugMode");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  TOptions O;
  if (!ParseArgs(argc, argv, O)) return Usage();
  for (const std::wstring& Name : O.Only) {
    bool Known = false;
    for (size_t i = 0; i < kScenarioCount; ++i) Known |= Name == kScenarios[i].Name;
    if (!Known) return Usage();
  }
  RegisterScanProductClasses();
  SwitchDebugLogOn();

  TPlantOptions PlantOptions;
  PlantOptions.BigFileBytes = O.BigMB << 20;
  const TPlantedSet Set(PlantOptions);
  TWorld World(O.Program, Set);
  TCampaign Campaign{World};
  Campaign.SmallDrive = O.SmallDrive;
  Campaign.Vnkdb = O.Vnkdb;
  Campaign.Schema = O.Schema;
  Campaign.KillMs = O.KillMs;
  Campaign.Work = L"C:\\VnkFaultWork";
  Campaign.Evidence = Campaign.Work + L"\\evidence";
  std::wstring Error;
  try {
    MakeFolders(Campaign.Work);
    if (!BuildDatabases(O.Vnkdb, O.Schema, Campaign.Work, Set, Campaign.Databases, Error)) {
      Print(L"vnkfault: %ls\n", Error.c_str());
      return 2;
    }
  } catch (const std::exception& E) {
    Print(L"vnkfault: %ls\n", FromUtf8(E.what()).c_str());
    return 2;
  }
  Print(L"vnkfault: seed %llu, %ls run; %zu planted things, %zu of them items, %ls of files; data folder %ls; "
          L"small drive %ls\n",
          static_cast<unsigned long long>(O.Seed), O.Short ? L"short" : L"long", Set.Things().size(), Set.ItemCount(),
          SizeText(Set.Bytes()).c_str(), World.DataFolder().c_str(), O.SmallDrive.empty() ? L"none" : O.SmallDrive.c_str());
  fflush(stdout);

  std::vector<std::pair<const TScenario*, TTally>> Tallies;
  for (size_t i = 0; i < kScenarioCount; ++i) {
    if (!Chosen(O, kScenarios[i])) continue;
    TTally Tally;
    try {
      RunScenario(O, Campaign, i, Tally);
    } catch (const std::exception& E) {
      ++Tally.Errors;
      Print(L"ERROR %ls: %ls\n", kScenarios[i].Name, FromUtf8(E.what()).c_str());
    }
    Tallies.emplace_back(&kScenarios[i], Tally);
  }
  Report(Tallies);

  bool AllSkipped = true, Lost = false, Errors = false;
  for (const auto& Entry : Tallies) {
    AllSkipped &= Entry.second.Skipped;
    Lost |= Entry.second.Losses > 0;
    Errors |= Entry.second.Errors > 0;
  }
  if (Errors) return 2;
  if (Lost) return 1;
  return AllSkipped && !Tallies.empty() ? kSkipped : 0;
}
