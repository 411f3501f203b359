#include "ScanTestSupport.h"

#include <shlobj.h>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "areas/Md5.h"

namespace vnktest {

bool OpenSchemaDatabase(const std::string& RowsSql) {
  CloseDatabase();
  const std::wstring Path = GetDataFolder() + L"database.db";
  DeleteFileW(Path.c_str());
  sqlite3* Db = nullptr;
  if (sqlite3_open16(Path.c_str(), &Db) != SQLITE_OK) return false;
  const std::string Schema =
      "CREATE TABLE SPYWARE_NAME_CATEGORY (id INTEGER, name TEXT, category TEXT, severity INTEGER);"
      "CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);"
      "CREATE INDEX MD5_Index ON MD5 (checksum);"
      "CREATE TABLE FILE_VIEW (name TEXT, folder_name TEXT, spyware_id INTEGER);"
      "CREATE TABLE FOLDER (name TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE REG_KEY (key TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE CLSID (clsid TEXT, spyware_id INTEGER);"
      "CREATE TABLE REG_VALUE_VIEW (key TEXT, value TEXT, spyware_id INTEGER, deletable INTEGER);"
      "CREATE TABLE STARTUP_N (value TEXT, file_name TEXT, program_name TEXT);"
      "CREATE TABLE COOKIE (cookie TEXT, spyware_id INTEGER);"
      "CREATE TABLE HOST (ip TEXT, host TEXT, spyware_id INTEGER);";
  const bool Built = sqlite3_exec(Db, (Schema + RowsSql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(Db);
  return Built && OpenDatabase();
}

bool OpenTestDatabase(const std::vector<TMd5Row>& Rows) {
  std::string Sql;
  std::vector<int> Ids;
  for (const TMd5Row& Row : Rows) {
    Sql += "INSERT INTO MD5 VALUES ('" + Narrow(Row.Checksum) + "', " + std::to_string(Row.NotInclude) + ", " +
           std::to_string(Row.SpywareId) + ");";
    Ids.push_back(Row.SpywareId);
  }
  for (int Id : Ids)
    Sql += "INSERT INTO SPYWARE_NAME_CATEGORY SELECT " + std::to_string(Id) + ", 'Threat " + std::to_string(Id) +
           "', 'Adware', 2 WHERE NOT EXISTS (SELECT 1 FROM SPYWARE_NAME_CATEGORY WHERE id = " + std::to_string(Id) +
           ");";
  return OpenSchemaDatabase(Sql);
}

void CloseTestDatabase() { CloseDatabase(); }

bool PumpUntil(const std::function<bool()>& Done, DWORD Milliseconds) {
  const ULONGLONG End = GetTickCount64() + Milliseconds;
  while (!Done()) {
    if (GetTickCount64() > End) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
  }
  return true;
}

void MakeFile(const std::wstring& Path, const std::string& Bytes) {
  const std::wstring Folder = Path.substr(0, Path.find_last_of(L'\\'));
  SHCreateDirectoryExW(nullptr, Folder.c_str(), nullptr);
  WriteFileBytes(Path, Bytes);
}

std::wstring Md5Of(const std::string& Bytes) {
  std::wstring Hex;
  MD5OfBuffer(Bytes.data(), Bytes.size(), Hex);
  return Hex;
}

std::vector<std::string> ReadLogLines() { return SplitLines(ReadFileBytes(GetLogFileName())); }

}  // namespace vnktest
