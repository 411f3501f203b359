#include "db/Database.h"

#include <windows.h>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/Trim.h"
#include "base/WholeFile.h"
#include "db/EncryptedDatabase.h"
#include "db/PageCipher.h"
#include "db/StatementAbort.h"
#include "db/ZipReader.h"

const wchar_t kDatabaseFileName[] = L"database.db";
const wchar_t kDownloadedUpdateFileName[] = L"dbaseup.db";
const wchar_t kPendingUpdateFileName[] = L"dbaseup_run.db";
const wchar_t kTempDatabaseFileName[] = L"tempfile.db";

sqlite3* DatabaseConnection = nullptr;
bool DatabaseOpened = false;
std::recursive_mutex DatabaseLock;

namespace {

const char kUpdateEntryName[] = "database.db";
// Far more threats than any signature database knows, far fewer than overflow a sum.
const int kMaxKnownThreats = 10000000;

std::wstring DataFile(const wchar_t* Name) { return GetDataFolder() + Name; }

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
  // The number of known threats: a negative or absurdly large number is no count.
  if (!TryTextToInt(TrimControls(Text), Count) || Count < 0 || Count > kMaxKnownThreats) {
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
  WatchStatementAbort(DatabaseConnection);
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
  TSQLiteConnection Image;
  int rc;
  if (IsPlainDatabaseHeader(Bytes.data(), Bytes.size())) {
    rc = OpenDatabaseImage(Image, Bytes);
    SecureZeroMemory(&Bytes[0], Bytes.size());
  } else {
    // No plain database: it may arrive encrypted with the key already. Read through
    // the key into memory, it takes the same road as a plain one from here. One that
    // does not read is left for the check before installing, which drops it.
    DWORD Error;
    const bool Written = WriteWholeFile(Temp, Bytes, Error);
    SecureZeroMemory(&Bytes[0], Bytes.size());
    if (!Written) {
      Log(L"DB tempfile open failed " + IntText(SQLITE_CANTOPEN));
      return false;
    }
    rc = OpenEncryptedImage(Image, Temp, Password.Text());
    if (rc != SQLITE_OK) {
      Log(L"DB tempfile rekey failed " + IntText(rc));
      return false;
    }
  }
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
  // One swap over the old file: a process killed at any moment leaves the old or the
  // new database, and a database another scanner keeps open is not replaced at all.
  DWORD Error;
  if (!SwapInFile(Source, Dest, Error))
    LogFmt(L"CopyFile failed %s Src: %s Dest: %s", FormatErrorCode(Error), Source, Dest);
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

int CountRows(const std::wstring& Table) {
  TSQLiteStatement Stmt(DatabaseConnection, L"SELECT count(*) FROM " + Table);
  return Stmt.Step() ? Stmt.ColumnInt(0) : 0;
}

int GetRowCount(const std::wstring& Table) {
  if (!DatabaseConnection) return 0;
  try {
    return CountRows(Table);
  } catch (const ESQLite3& E) {
    // Only a progress total hangs on it; the reading that follows fails for itself.
    Log(L"Row count of " + Table + L" failed: " + E.Message());
    return 0;
  }
}
