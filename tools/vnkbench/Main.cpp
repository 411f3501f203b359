// vnkbench: runs the product's real scan manager with the file area (or the areas named
// by --areas, each by its settings key), as a custom deep scan of the given folders,
// and prints what it found and how fast it went. A developer tool (Windows console
// program, run under Wine); tests and the benchmark scripts rely on exactly this
// command line:
//
//   vnkbench scan --db DB [--key TEXT] --path DIR [--path DIR ...] [--max-size MB]
//                 [--data-folder DIR] [--areas KEY[,KEY...]]
//   vnkbench filecost --path DIR [--db DB] [--key TEXT] [--rounds N]
//
// filecost times each step of reading the files of one folder (FileCost.cpp).
//
// KEY: an area's settings key, as the rows of engine/areas/ScanAreas.cpp name them
// ("ScanFiles", "ScanHosts" ...). Without --areas only the file area runs; with it the
// areas of those keys run as in the product (ScanFiles: the known file paths area too).
//
// Output: one line per found item, "FOUND<TAB>class<TAB>threat<TAB>description", then
// "files=N bytes=B seconds=S items=K peak_mb=M" (M: the process's peak working set).
// Exit code 0 after a scan that did not fail.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/AppFolders.h"
#include "base/Options.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"
#include "items/Spyware.h"
#include "FileCost.h"
#include "areas/files/FilesScanAlgorithm.h"
#include "areas/ScanAreas.h"
#include "scan/ScanManager.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"

namespace {

void Print(const std::wstring& Text) {
  const int Size = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Utf8(static_cast<size_t>(Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), &Utf8[0], Size, nullptr, nullptr);
  fwrite(Utf8.data(), 1, Utf8.size(), stdout);
}

int Usage() {
  fwprintf(stderr,
           L"usage: vnkbench scan --db DB [--key TEXT] --path DIR [--path DIR ...] [--max-size MB] "
           L"[--data-folder DIR] [--areas KEY[,KEY...]]\n"
           L"       vnkbench filecost --path DIR [--db DB] [--key TEXT] [--rounds N]\n");
  return 2;
}

int Fail(const std::wstring& Text) {
  fwprintf(stderr, L"vnkbench: %ls\n", Text.c_str());
  return 1;
}

std::string Narrow(const std::wstring& Text) {
  std::string Result;
  for (wchar_t C : Text) Result += static_cast<char>(C);
  return Result;
}

// The given file as the process's signature database, without touching the data folder.
bool OpenSignatures(const std::wstring& Path, const std::string& Password) {
  TSQLiteConnection Db;
  if (OpenEncryptedDatabase(Db, Path, Password) != SQLITE_OK) return false;
  if (!CanSelect(Db, L"COOKIE", L"cookie")) return false;
  DatabaseConnection = Db.Detach();
  DatabaseOpened = true;
  return true;
}

// Switches on the areas named by their settings keys ("ScanFiles,ScanHosts"); false
// for a key that names no area.
bool SelectAreas(const std::wstring& Keys, TScanSettings& Settings) {
  for (size_t Start = 0; Start <= Keys.size();) {
    size_t End = Keys.find(L',', Start);
    if (End == std::wstring::npos) End = Keys.size();
    const std::wstring Key = Keys.substr(Start, End - Start);
    bool Known = false;
    for (const TScanArea& Area : ScanAreas())
      if (Key == Area.Key) {
        Settings.*Area.Flag = true;
        Known = true;
      }
    if (!Known) return false;
    Start = End + 1;
  }
  return true;
}

}  // namespace

// vnkbench filecost --path DIR [--db DB] [--key TEXT] [--rounds N]
int FileCostCommand(int argc, wchar_t** argv) {
  std::wstring Path, DbPath, Key;
  bool HasKey = false;
  int Rounds = 3;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::wstring Name = argv[i], Value = argv[i + 1];
    if (Name == L"--path") {
      Path = Value;
    } else if (Name == L"--db") {
      DbPath = Value;
    } else if (Name == L"--key") {
      Key = Value;
      HasKey = true;
    } else if (Name == L"--rounds") {
      if (!TryTextToInt(Value, Rounds) || Rounds < 1) return Usage();
    } else {
      return Usage();
    }
  }
  if (Path.empty() || argc % 2 != 0) return Usage();
  if (!DbPath.empty() && !OpenSignatures(DbPath, HasKey ? Narrow(Key) : DatabasePassword()))
    return Fail(L"cannot open the signature database " + DbPath);
  const int Code = FileCost(Path, Rounds);
  CloseDatabase();
  return Code;
}

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wstring(argv[1]) == L"filecost") return FileCostCommand(argc, argv);
  if (argc < 2 || std::wstring(argv[1]) != L"scan") return Usage();
  std::wstring DbPath, Key, DataFolder, AreaKeys;
  bool HasKey = false;
  int MaxSize = 12;
  auto Settings = std::make_unique<TScanSettings>();
  for (int i = 2; i < argc; ++i) {
    const std::wstring Name = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::wstring Value = argv[++i];
    if (Name == L"--db") {
      DbPath = Value;
    } else if (Name == L"--key") {
      Key = Value;
      HasKey = true;
    } else if (Name == L"--path") {
      if (!Value.empty()) Settings->Pathes.push_back(TScanPath{Value, std::nullopt});
    } else if (Name == L"--max-size") {
      if (!TryTextToInt(Value, MaxSize)) return Usage();
    } else if (Name == L"--data-folder") {
      DataFolder = Value;
    } else if (Name == L"--areas") {
      AreaKeys = Value;
    } else {
      return Usage();
    }
  }
  const std::wstring Selected = AreaKeys.empty() ? AreaKey(&TScanSettings::Files) : AreaKeys;
  if (DbPath.empty() || Settings->Pathes.empty() || !SelectAreas(Selected, *Settings)) return Usage();

  InitAppFolders(DataFolder.empty() ? GetCommonDocumentsDir() + L"\\Varnokel" : DataFolder);
  InitPathMacros();
  if (!OpenSignatures(DbPath, HasKey ? Narrow(Key) : DatabasePassword()))
    return Fail(L"cannot open the signature database " + DbPath);

  Settings->MaxFileSize = MaxSize;
  Settings->scanType = L"deep";
  Settings->Recursive = true;

  // Without --areas the file area alone (the known file paths area shares its settings
  // flag); with it the product's own table of areas, each switched by its key.
  auto Manager = AreaKeys.empty() ? TScanManager::Create({{AreaKey(&TScanSettings::Files), &TScanSettings::Files,
                                                           MakeScanAlgorithm<TFilesScanAlgorithm>}})
                                  : TScanManager::Create(ScanAreas());
  int Items = 0;
  bool Done = false;
  TScanOutcome Outcome;
  Manager->SetOnFound([&](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware> Spyware) {
    ++Items;
    Print(L"FOUND\t" + Item->ClassName() + L"\t" + (Spyware ? Spyware->Name() : std::wstring()) + L"\t" +
          Item->GetDescription() + L"\n");
  });
  Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome& Result) {
    Outcome = Result;
    Done = true;
  });

  LARGE_INTEGER Frequency, Begin, End;
  QueryPerformanceFrequency(&Frequency);
  QueryPerformanceCounter(&Begin);
  if (!Manager->Start(std::move(Settings))) return Fail(L"cannot start the scan");
  MSG Msg;
  while (!Done && GetMessageW(&Msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
  QueryPerformanceCounter(&End);
  Manager->WaitFor(INFINITE);
  const double Seconds = static_cast<double>(End.QuadPart - Begin.QuadPart) / Frequency.QuadPart;

  // The process's peak memory, scan and all: the file scan must keep it bounded.
  PROCESS_MEMORY_COUNTERS Memory = {};
  Memory.cb = sizeof(Memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &Memory, sizeof(Memory));
  wchar_t Line[200];
  swprintf(Line, 200, L"files=%llu bytes=%llu seconds=%.3f items=%d peak_mb=%.1f\n", Outcome.FilesScanned,
           Outcome.BytesHashed, Seconds, Items, Memory.PeakWorkingSetSize / 1048576.0);
  Print(Line);
  fflush(stdout);
  CloseDatabase();
  if (Outcome.Failed) return Fail(L"scan failed: " + Outcome.FailReason);
  return 0;
}
