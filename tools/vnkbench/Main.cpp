// vnkbench: runs the product's real scan manager with the file area only, as a custom
// deep scan of the given folders, and prints what it found and how fast it went. A
// developer tool (Windows console program, run under Wine); tests and the throughput
// script rely on exactly this command line:
//
//   vnkbench scan --db DB [--key TEXT] --path DIR [--path DIR ...] [--max-size MB]
//                 [--data-folder DIR]
//
// Output: one line per found item, "FOUND<TAB>class<TAB>threat<TAB>description", then
// "files=N bytes=B seconds=S items=K". Exit code 0 after a scan that did not fail.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AppFolders.h"
#include "Options.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"
#include "items/Spyware.h"
#include "scan/FilesScanAlgorithm.h"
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
           L"[--data-folder DIR]\n");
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || std::wstring(argv[1]) != L"scan") return Usage();
  std::wstring DbPath, Key, DataFolder;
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
    } else {
      return Usage();
    }
  }
  if (DbPath.empty() || Settings->Pathes.empty()) return Usage();

  InitAppFolders(DataFolder.empty() ? GetCommonDocumentsDir() + L"\\Varnokel" : DataFolder);
  InitPathMacros();
  if (!OpenSignatures(DbPath, HasKey ? Narrow(Key) : DatabasePassword()))
    return Fail(L"cannot open the signature database " + DbPath);

  Settings->Files = true;
  Settings->MaxFileSize = MaxSize;
  Settings->scanType = L"deep";
  Settings->Recursive = true;

  // The file area alone: the known file paths area shares its settings flag.
  auto Manager = TScanManager::Create(
      {{&TScanSettings::Files, [] { return std::unique_ptr<TScanAlgorithm>(std::make_unique<TFilesScanAlgorithm>()); }}});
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

  wchar_t Line[160];
  swprintf(Line, 160, L"files=%llu bytes=%llu seconds=%.3f items=%d\n", Outcome.FilesScanned, Outcome.BytesHashed,
           Seconds, Items);
  Print(Line);
  fflush(stdout);
  CloseDatabase();
  if (Outcome.Failed) return Fail(L"scan failed: " + Outcome.FailReason);
  return 0;
}
