// vnkpassbench: the elevated copy's solve and undo passes over many file items, by the
// real program as processes, the way the window hands them over. Plants ITEMS files
// whose digests a signature database lists, writes solve.dat as the window does, runs
// the program to its end, then lists the store as the Restore page does, undoes one
// entry, and undoes all the rest; prints each step's time and checks that every file
// went into the store and came back byte for byte.
//
//   vnkpassbench --program EXE --vnkdb EXE --schema SQL [--items N] [--size BYTES]
//
// Windows console program; tools/passbench/pass-bench.sh runs it in a Wine prefix of
// its own. It empties the data folder and the store's records of that prefix.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../fault/ScannerProcess.h"
#include "app/passes/ListFile.h"
#include "app/passes/SolveList.h"
#include "areas/Md5.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "backup/FolderTree.h"
#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/WholeFile.h"
#include "items/FileProduct.h"
#include "system/SpecialFolders.h"

namespace {

const wchar_t kItemsFolder[] = L"C:\\vnkpassbench";
// A pass of 5,000 items ends in well under this; main's took far longer.
constexpr DWORD kPassTimeoutMs = 3 * 60 * 60 * 1000;

struct TArgs {
  std::wstring Program, Vnkdb, Schema;
  int Items = 5000;
  int Size = 1024;
};

// Milliseconds; the steps measured take from tens of milliseconds to minutes.
double Now() { return static_cast<double>(GetTickCount64()); }

[[noreturn]] void Die(const std::wstring& Why) {
  fprintf(stderr, "vnkpassbench: %s\n", ToUtf8(Why).c_str());
  exit(2);
}

std::wstring ItemPath(int I) { return std::wstring(kItemsFolder) + L"\\item-" + std::to_wstring(I) + L".bin"; }

// Item I's bytes: its number first, so every digest differs.
std::string ItemBytes(int I, int Size) {
  std::string Bytes = "vnkpassbench item " + std::to_string(I) + "\n";
  Bytes.resize(static_cast<size_t>(std::max<int>(Size, static_cast<int>(Bytes.size()))), static_cast<char>('a' + I % 26));
  return Bytes;
}

void Remove(const std::wstring& Path) {
  unsigned long Error;
  if (!DeleteFileOrTree(Path, Error)) Die(L"cannot remove " + Path + L": " + std::to_wstring(Error));
}

// A data folder and store of nothing but the database, and the planted files.
void Plant(const TArgs& A, const std::wstring& Data) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, BackupRecordsKey().c_str());
  Remove(Data + L"backuped");
  for (const wchar_t* Name : {L"backups.ini", L"solve.dat", L"restore.dat", L"Varnokel.exe.log"})
    DeleteFileW((Data + Name).c_str());
  Remove(kItemsFolder);
  if (!CreateDirectoryW(kItemsFolder, nullptr)) Die(L"cannot make the items' folder");
  std::string Sql;
  DWORD Error;
  if (!ReadWholeFile(A.Schema, Sql, Error)) Die(L"cannot read " + A.Schema);
  Sql += "\nINSERT INTO SPYWARE_NAME_CATEGORY (id, name, category, severity) VALUES (9100, 'VnkPassBench', 'Adware', 1);\n";
  for (int I = 0; I < A.Items; ++I) {
    const std::string Bytes = ItemBytes(I, A.Size);
    if (!WriteWholeFile(ItemPath(I), Bytes, Error)) Die(L"cannot plant " + ItemPath(I));
    std::wstring Md5;
    MD5OfBuffer(Bytes.data(), Bytes.size(), Md5);
    Sql += "INSERT INTO MD5 VALUES ('" + ToUtf8(Md5) + "', 0, 9100);\n";
  }
  const std::wstring SqlFile = Data + L"passbench.sql";
  if (!WriteWholeFile(SqlFile, Sql, Error)) Die(L"cannot write " + SqlFile);
  std::wstring Command = L"\"" + A.Vnkdb + L"\" build --sql \"" + SqlFile + L"\" --out \"" + Data + L"database.db\"";
  STARTUPINFOW Startup{sizeof(Startup)};
  PROCESS_INFORMATION Info{};
  if (!CreateProcessW(nullptr, &Command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Info))
    Die(L"cannot start vnkdb");
  CloseHandle(Info.hThread);
  WaitForSingleObject(Info.hProcess, INFINITE);
  DWORD Code = 1;
  GetExitCodeProcess(Info.hProcess, &Code);
  CloseHandle(Info.hProcess);
  DeleteFileW(SqlFile.c_str());
  if (Code != 0) Die(L"vnkdb build failed");
}

// Runs the program on the list waiting in the data folder; the seconds it took.
double RunPass(const TArgs& A) {
  const double From = Now();
  DWORD Code;
  bool Windowed;
  if (!RunToEnd(A.Program, kPassTimeoutMs, Code, Windowed)) Die(L"the pass did not end");
  if (Windowed) Die(L"the program opened its window: it found no list");
  if (Code != 0) fprintf(stderr, "vnkpassbench: the pass ended with %lu\n", Code);
  return (Now() - From) / 1000;
}

int Back(const TArgs& A) {
  int Count = 0;
  for (int I = 0; I < A.Items; ++I) {
    std::string Bytes;
    DWORD Error;
    Count += ReadWholeFile(ItemPath(I), Bytes, Error) && Bytes == ItemBytes(I, A.Size);
  }
  return Count;
}

TArgs ParseArgs(int Argc, wchar_t** Argv) {
  TArgs A;
  for (int I = 1; I < Argc; ++I) {
    const std::wstring Arg = Argv[I];
    const bool HasValue = I + 1 < Argc;
    if (Arg == L"--program" && HasValue) A.Program = Argv[++I];
    else if (Arg == L"--vnkdb" && HasValue) A.Vnkdb = Argv[++I];
    else if (Arg == L"--schema" && HasValue) A.Schema = Argv[++I];
    else if (Arg == L"--items" && HasValue) A.Items = _wtoi(Argv[++I]);
    else if (Arg == L"--size" && HasValue) A.Size = _wtoi(Argv[++I]);
    else Die(L"unknown argument " + Arg);
  }
  if (A.Program.empty() || A.Vnkdb.empty() || A.Schema.empty() || A.Items < 2)
    Die(L"usage: vnkpassbench --program EXE --vnkdb EXE --schema SQL [--items N] [--size BYTES]");
  return A;
}

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
  const TArgs A = ParseArgs(Argc, Argv);
  const std::wstring Data = GetSharedDataFolder();
  SetDataFolder(Data);
  printf("%d file items of %d bytes; data folder %s\n", A.Items, A.Size, ToUtf8(Data).c_str());
  fflush(stdout);
  double From = Now();
  Plant(A, Data);
  printf("planted and listed in the database in %.1f s\n", (Now() - From) / 1000);

  std::string List;
  for (int I = 0; I < A.Items; ++I) WriteItemImage(List, TFileProduct(ItemPath(I)));
  if (!WriteListFile(Data + kSolveListName, List)) Die(L"cannot write solve.dat");
  const double Solve = RunPass(A);
  const int Removed = A.Items - Back(A);
  printf("solve pass:      %8.1f s  (%d of %d items removed, %.1f items/s)\n", Solve, Removed, A.Items, Removed / Solve);
  fflush(stdout);

  // The Restore page's listing: every entry's code and description.
  From = Now();
  std::vector<int> Codes;
  size_t Chars = 0;
  {
    TBackupsManager Store;
    Codes = Store.EntryCodes();
    for (int Code : Codes) Chars += Store.GetEntryString(Code, L"Desc").size();
  }
  printf("listing:         %8.3f s  (%zu entries, %zu characters of descriptions)\n", (Now() - From) / 1000,
         Codes.size(), Chars);
  if (Codes.size() != static_cast<size_t>(Removed)) printf("  the store lists %zu entries for %d removed items\n", Codes.size(), Removed);
  if (Codes.empty()) Die(L"nothing to undo");

  // Undo of one entry from the middle, then of all the rest from the last up, as the
  // page writes its list.
  const int One = Codes[Codes.size() / 2];
  if (!WriteListFile(Data + kRestoreListName, EncodeRestoreList({One}))) Die(L"cannot write restore.dat");
  const double UndoOne = RunPass(A);
  printf("undo of one:     %8.1f s  (%d of %d items back)\n", UndoOne, Back(A), A.Items);
  fflush(stdout);

  std::vector<int32_t> Rest;
  for (size_t I = Codes.size(); I-- > 0;)
    if (Codes[I] != One) Rest.push_back(Codes[I]);
  if (!WriteListFile(Data + kRestoreListName, EncodeRestoreList(Rest))) Die(L"cannot write restore.dat");
  const double UndoAll = RunPass(A);
  const int Back_ = Back(A);
  const int Left = TBackupsManager().BackupsCount();
  printf("undo of the rest:%8.1f s  (%d of %d items back, %d entries left)\n", UndoAll, Back_, A.Items, Left);
  return Back_ == A.Items && Left == 0 ? 0 : 1;
}
