#include "db/Database.h"

#include <windows.h>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/Trim.h"
#include "db/EncryptedDatabase.h"
#include "db/PageCipher.h"
#include "db/ZipReader.h"
#include "win/Handle.h"

const wchar_t kDatabaseFileName[] = L"database.db";
const wchar_t kDownloadedUpdateFileName[] = L"dbaseup.db";
const wchar_t kPendingUpdateFileName[] = L"dbaseup_run.db";
const wchar_t kTempDatabaseFileName[] = L"tempfile.db";

sqlite3* DatabaseConnection = nullptr;
bool DatabaseOpened = false;
std::recursive_mutex DatabaseLock;

namespace {

const char kUpdateEntryName[] = "database.db";

std::wstring DataFile(const wchar_t* Name) { return GetDataFolder() + Name; }

bool FileExists(const std::wstring& Path) {
  DWORD Attr = GetFileAttributesW(Path.c_str());
  return Attr != INVALID_FILE_ATTRIBUTES && !(Attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring IntText(int Value) { return std::to_wstring(Value); }

// The key lives in memory only for the operation that needs it.
class TPassword {
public:
  TPassword() : FText(DatabasePassword()) {}
  ~TPassword() { SecureZeroMemory(&FText[0], FText.size()); }
  const std::string& Text() const { return FText; }

private:
  std::string FText;
};

void DeleteFileLogged(const std::wstring& Path) {
  if (!DeleteFileW(Path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    LogFmt(L"DeleteFile failed %s Name: %s", FormatErrorCode(GetLastError()), Path);
}

bool WriteWholeFile(const std::wstring& Path, const std::string& Bytes) {
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD Written = 0;
  bool Ok = File && WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
            Written == Bytes.size() && FlushFileBuffers(File);
  if (!Ok) {
    File.Close();
    DeleteFileW(Path.c_str());
  }
  return Ok;
}

// A database waiting in tempfile.db replaces database.db only once it has shown that
// it opens with the key, has the schema and is intact; otherwise it is dropped.
void InstallTempDatabase(const std::string& Password) {
  std::wstring Temp = DataFile(kTempDatabaseFileName);
  if (!CheckEncryptedDatabase(Temp, Password)) {
    Log(L"DB tempfile check failed File: " + Temp);
    DeleteFileLogged(Temp);
    return;
  }
  MoveFileByCopy(Temp, DataFile(kDatabaseFileName));
}

// A plain database.db is replaced by an encrypted copy made beside it.
void EncryptPlainDatabase(const std::string& Password) {
  std::wstring Db = DataFile(kDatabaseFileName);
  std::wstring Temp = DataFile(kTempDatabaseFileName);
  // A database still waiting in tempfile.db (database.db could not be replaced) is
  // not overwritten: it goes in first at the next start.
  if (!IsPlainDatabaseFile(Db) || FileExists(Temp)) return;
  TSQLiteConnection Plain;
  int rc = Plain.Open(ToUtf8(Db), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (rc == SQLITE_OK) rc = EncryptDatabaseInto(Plain, Temp, Password);
  Plain.Close();
  if (rc != SQLITE_OK) {
    Log(L"DB encrypt failed " + IntText(rc) + L" File: " + Db);
    return;
  }
  InstallTempDatabase(Password);
}

int ReadUpdateCount(const wchar_t* FileName) {
  int Count = 0;
  return ReadUpdateArchiveCount(DataFile(FileName), Count) ? Count : 0;
}

}  // namespace

bool ReadUpdateArchiveCount(const std::wstring& Path, int& Count) {
  TZipReader Zip;
  std::string Comment;
  if (!Zip.Open(Path) || !Zip.ReadComment(Comment)) {
    Log(L"Update archive unreadable: " + Zip.Error() + L" file: " + Path);
    return false;
  }
  const std::wstring Text = FromCodePage(Comment, CP_ACP);
  if (!TryTextToInt(TrimControls(Text), Count)) {
    Log(L"Invalid update archieve comment: " + Text + L" file: " + Path);
    return false;
  }
  return true;
}

bool UpdateRunExists() { return FileExists(DataFile(kPendingUpdateFileName)); }

int GetPendingUpdateCount() { return ReadUpdateCount(kPendingUpdateFileName); }

int GetDownloadedUpdateCount() { return ReadUpdateCount(kDownloadedUpdateFileName); }

bool OpenDatabase() {
  bool Pending = UpdateRunExists();
  std::lock_guard<std::recursive_mutex> Guard(DatabaseLock);
  if (Pending) Pending = ApplyDatabaseUpdate(DataFile(kPendingUpdateFileName));
  if (DatabaseOpened) return true;  // the new database waits in tempfile.db for the next start
  // A connection whose close failed (statements still prepared on it) goes first; a
  // second connection in its place would leave it open for good.
  if (DatabaseConnection && !CloseDatabase()) return false;
  TPassword Password;
  if (Pending || FileExists(DataFile(kTempDatabaseFileName))) InstallTempDatabase(Password.Text());
  EncryptPlainDatabase(Password.Text());

  std::wstring Path = DataFile(kDatabaseFileName);
  TSQLiteConnection Db;
  int rc = OpenEncryptedDatabase(Db, Path, Password.Text());
  // A file that does not decrypt (wrong key, foreign or damaged) fails the proof of
  // key and schema below, which logs nothing; other failures of the open are logged.
  if (rc != SQLITE_OK && rc != SQLITE_NOTADB) Log(L"DB open failed " + IntText(rc) + L" File: " + Path);
  // Reading the schema needs the right key and a database with the table COOKIE.
  if (rc != SQLITE_OK || !CanSelect(Db, L"COOKIE", L"cookie")) return false;
  DatabaseConnection = Db.Detach();
  DatabaseOpened = true;
  return true;
}

bool CloseDatabase() {
  DatabaseOpened = false;
  if (!DatabaseConnection) return true;
  int rc = sqlite3_close(DatabaseConnection);
  if (rc != SQLITE_OK) {
    Log(L"CloseDB failed " + IntText(rc));
    return false;
  }
  DatabaseConnection = nullptr;
  return true;
}

bool ApplyDatabaseUpdate(const std::wstring& ArchivePath) {
  if (!FileExists(ArchivePath)) {
    Log(L"Update file not found: " + ArchivePath);
    return false;
  }
  TPassword Password;
  // The entry is extracted into memory: the plain database never touches the disk.
  std::string Bytes;
  bool Extracted;
  {
    TZipReader Zip;
    Extracted = Zip.Open(ArchivePath) && Zip.Extract(kUpdateEntryName, Password.Text(), Bytes);
    if (!Extracted) Log(L"Extract update failed: " + Zip.Error());
  }
  if (!DeleteFileW(ArchivePath.c_str()))
    LogFmt(L"DB update DeleteFile failed %s Name: %s", FormatErrorCode(GetLastError()), ArchivePath);
  if (!Extracted) return false;

  std::wstring Temp = DataFile(kTempDatabaseFileName);
  if (!IsPlainDatabaseHeader(Bytes.data(), Bytes.size())) {
    // No plain database: it may arrive encrypted with the key already. It is kept as
    // it is, and the check before installing decides.
    bool Written = WriteWholeFile(Temp, Bytes);
    SecureZeroMemory(&Bytes[0], Bytes.size());
    if (!Written) {
      Log(L"DB tempfile open failed " + IntText(SQLITE_CANTOPEN));
      return false;
    }
    Log(L"DB tempfile rekey failed " + IntText(SQLITE_NOTADB));
    return false;
  }
  TSQLiteConnection Image;
  int rc = OpenDatabaseImage(Image, Bytes);
  SecureZeroMemory(&Bytes[0], Bytes.size());
  if (rc != SQLITE_OK) {
    Log(L"DB tempfile open failed " + IntText(rc));
    return false;
  }
  // Indexed before encryption, so the encrypted file is written once, in one piece.
  CreateIndexes(Image);
  rc = EncryptDatabaseInto(Image, Temp, Password.Text());
  if (rc != SQLITE_OK) {
    Log(L"DB tempfile rekey failed " + IntText(rc));
    return false;
  }
  rc = Image.Close();
  if (rc != SQLITE_OK) Log(L"DB tempfile close failed " + IntText(rc));
  return true;
}

void MoveFileByCopy(const std::wstring& Source, const std::wstring& Dest) {
  // One rename over the old file: a process killed at any moment leaves the old or
  // the new database, and a database in use is not replaced at all.
  if (!MoveFileExW(Source.c_str(), Dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    LogFmt(L"CopyFile failed %s Src: %s Dest: %s", FormatErrorCode(GetLastError()), Source, Dest);
}

void CreateIndexes(sqlite3* Connection) { CreateMD5Index(Connection); }

void CreateMD5Index(sqlite3* Connection) {
  sqlite3_stmt* Stmt = nullptr;
  int rc = sqlite3_prepare_v2(Connection, "CREATE INDEX MD5_Index ON MD5 (checksum);", -1, &Stmt, nullptr);
  if (rc != SQLITE_OK) {
    Log(L"CreateMD5Index prepare failed " + IntText(rc));
    return;
  }
  rc = sqlite3_step(Stmt);
  if (rc != SQLITE_DONE) Log(L"CreateMD5Index step failed " + IntText(rc));
  rc = sqlite3_finalize(Stmt);
  if (rc != SQLITE_OK) Log(L"CreateMD5Index finalize failed " + IntText(rc));
}

bool CanSelect(sqlite3* Connection, const std::wstring& Table, const std::wstring& Column) {
  if (!Connection) return false;
  std::wstring Sql = L"SELECT " + Column + L" FROM " + Table;
  sqlite3_stmt* Stmt = nullptr;
  int rc = sqlite3_prepare16_v2(Connection, Sql.c_str(), -1, &Stmt, nullptr);
  sqlite3_finalize(Stmt);
  return rc == SQLITE_OK;
}

int GetRowCount(const std::wstring& Table) {
  if (!DatabaseConnection) return 0;
  std::wstring Sql = L"SELECT count(*) FROM " + Table;
  sqlite3_stmt* Stmt = nullptr;
  int Count = 0;
  if (sqlite3_prepare16_v2(DatabaseConnection, Sql.c_str(), -1, &Stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(Stmt) == SQLITE_ROW)
    Count = sqlite3_column_int(Stmt, 0);
  sqlite3_finalize(Stmt);
  return Count;
}
