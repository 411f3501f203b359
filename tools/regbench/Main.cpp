// vnkregbench: times the registry areas and the known file paths area on a registry
// and a signature database of its own making. A developer tool; Windows console program.
//
//   vnkregbench [--values N] [--run-key]
//
// Makes N values in one Run-type key below HKCU\Software\VarnokelBench\<unique>, a
// database whose REG_VALUE_VIEW lists all of them, whose REG_KEY lists N keys (every
// tenth one present) and whose CLSID and FILE_VIEW tables hold N rows each, all of one
// threat that counts as found. Prints one line per area and removes what it made.
// With --run-key the N values are made in the user's real Run key instead (run it in
// a Wine prefix of its own): the process area, timed last, reads the Run-type values
// when it starts.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/AppFolders.h"
#include "db/Database.h"
#include "areas/filepathes/FilePathesAlgorithm.h"
#include "areas/processes/ProcessesScanAlgorithm.h"
#include "areas/regkeys/RegKeyScanAlgorithm.h"
#include "areas/regvalues/RegValueScanAlgorithm.h"
#include "items/IntSet.h"
#include "items/ScanProduct.h"
#include "items/Spyware.h"
#include "scan/ScanSettings.h"
#include "system/PathMacros.h"
#include "win/RegKey.h"

namespace {

std::string Utf8(const std::wstring& Text) {
  int Len = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string Out(Len > 0 ? Len - 1 : 0, '\0');
  if (Len > 1) WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, &Out[0], Len, nullptr, nullptr);
  return Out;
}

double Seconds() {
  LARGE_INTEGER F, C;
  QueryPerformanceFrequency(&F);
  QueryPerformanceCounter(&C);
  return double(C.QuadPart) / double(F.QuadPart);
}

// Runs one area as the scan manager does and prints its time and its number of finds.
void TimeArea(const char* Name, TScanAlgorithm& Area, TScanSettings& Settings, TIntSet& Found, int Rows) {
  int Finds = 0;
  Area.OnFound = [&Finds](std::unique_ptr<TScanProduct>, std::shared_ptr<TSpyware>) { ++Finds; };
  Area.OnProgress = [](const std::wstring&, const std::wstring&, int64_t) {};
  Area.OnAbort = [] { return false; };
  const double Start = Seconds();
  Area.Prepare({Settings, Found});
  Area.Processor()->Work();
  printf("area=%s rows=%d found=%d seconds=%.3f\n", Name, Rows, Finds, Seconds() - Start);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int Count = 10000;
  bool RealRunKey = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring Arg = argv[i];
    if (Arg == L"--values" && i + 1 < argc)
      Count = _wtoi(argv[++i]);
    else if (Arg == L"--run-key")
      RealRunKey = true;
    else
      Count = 0;
  }
  if (Count <= 0) {
    fprintf(stderr, "usage: vnkregbench [--values N] [--run-key]\n");
    return 2;
  }

  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  const std::wstring Unique = L"vnkregbench" + std::to_wstring(GetCurrentProcessId());
  const std::wstring DataFolder = IncludeTrailingBackslash(Temp) + Unique + L"\\";
  CreateDirectoryW(DataFolder.c_str(), nullptr);
  SetDataFolder(DataFolder);
  InitPathMacros();

  const std::wstring Base = L"Software\\VarnokelBench\\" + Unique;
  const std::wstring Run =
      (RealRunKey ? L"" : Base + L"\\") + L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring ValuePrefix = L"VarnokelBench" + std::to_wstring(GetCurrentProcessId()) + L"_";
  {
    NWindows::CKey Key;
    if (Key.Create(HKEY_CURRENT_USER, Run) != ERROR_SUCCESS) {
      fprintf(stderr, "vnkregbench: cannot create the registry fixture\n");
      return 1;
    }
    for (int i = 0; i < Count; ++i)
      Key.SetString(ValuePrefix + std::to_wstring(i), L"C:\\Program Files\\Bench\\prog" + std::to_wstring(i) + L".exe");
    for (int i = 0; i < Count; i += 10) {
      NWindows::CKey Sub;
      Sub.Create(HKEY_CURRENT_USER, Base + L"\\Key" + std::to_wstring(i));
    }
  }

  std::string Sql =
      "BEGIN;"
      "CREATE TABLE SPYWARE_NAME_CATEGORY (id INTEGER, name TEXT, category TEXT, severity INTEGER);"
      "INSERT INTO SPYWARE_NAME_CATEGORY VALUES (1, 'Bench threat', 'Adware', 2);"
      "CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);"
      "CREATE TABLE COOKIE (cookie TEXT);"
      "CREATE TABLE FILE_VIEW (name TEXT, folder_name TEXT, spyware_id INTEGER);"
      "CREATE TABLE REG_KEY (key TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE CLSID (clsid TEXT, spyware_id INTEGER);"
      "CREATE TABLE REG_VALUE_VIEW (key TEXT, value TEXT, spyware_id INTEGER, deletable INTEGER);";
  const std::string RunText = Utf8(Run), BaseText = Utf8(Base), DataText = Utf8(DataFolder);
  for (int i = 0; i < Count; ++i) {
    const std::string N = std::to_string(i);
    Sql += "INSERT INTO REG_VALUE_VIEW VALUES ('" + RunText + "', '" + Utf8(ValuePrefix) + N + "', 1, 1);";
    Sql += "INSERT INTO REG_KEY VALUES ('" + BaseText + "\\Key" + N + "', 1, 1);";
    char Guid[64];
    snprintf(Guid, sizeof(Guid), "{%08X-0000-4000-8000-00000000BE7C}", i);
    Sql += std::string("INSERT INTO CLSID VALUES ('") + Guid + "', 1);";
    Sql += "INSERT INTO FILE_VIEW VALUES ('prog" + N + ".exe', '" + DataText + "sub" + std::to_string(i % 100) + "', 1);";
  }
  Sql += "COMMIT;";
  sqlite3* Db = nullptr;
  bool Built = sqlite3_open16((DataFolder + L"database.db").c_str(), &Db) == SQLITE_OK &&
               sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(Db);
  int Result = 1;
  if (!Built || !OpenDatabase()) {
    fprintf(stderr, "vnkregbench: cannot build the database\n");
  } else {
    TScanSettings Settings;
    Settings.Pathes.push_back({DataFolder, std::nullopt});
    TIntSet Found(1024);
    Found.Add(1);
    try {
      TFilePathesScanAlgorithm Paths;
      TimeArea("KnownPaths", Paths, Settings, Found, Count);
      TRegKeyScanAlgorithm Keys;
      TimeArea("RegKeys+CLSID", Keys, Settings, Found, 2 * Count);
      TRegValueScanAlgorithm Values;
      TimeArea("RegValues", Values, Settings, Found, Count);
      TProcessesScanAlgorithm Processes;
      TimeArea("Processes", Processes, Settings, Found, 0);
      Result = 0;
    } catch (const std::exception& E) {
      fprintf(stderr, "vnkregbench: %s\n", E.what());
    }
    CloseDatabase();
  }

  if (RealRunKey) {
    NWindows::CKey Key;
    if (Key.Open(HKEY_CURRENT_USER, Run, KEY_SET_VALUE) == ERROR_SUCCESS)
      for (int i = 0; i < Count; ++i) Key.DeleteValue(ValuePrefix + std::to_wstring(i));
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, Base.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, Base.c_str());
  DeleteFileW((DataFolder + L"database.db").c_str());
  RemoveDirectoryW(DataFolder.c_str());
  return Result;
}
