#include "db/Database.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/FileExists.h"
#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/ProcessGone.h"
#include "base/Trim.h"
#include "base/WholeFile.h"
#include "db/EncryptedDatabase.h"
#include "db/PageCipher.h"
#include "db/StatementAbort.h"
#include "db/UpdateLock.h"
#include "db/ZipReader.h"
#include "win/Handle.h"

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

TUpdateStepObserver UpdateStepObserver = nullptr;
DWORD UpdateLockWaitMs = kUpdateLockWaitMs;

void ReachedUpdateStep(const char* Step) {
  if (UpdateStepObserver) UpdateStepObserver(Step);
}

// A database's time is the time of the archive it came from (its own last write time: a
// later download is newer), kept as database.db's last write time, so that an archive
// older than the database in place is known as such.
bool ReadWriteTime(const std::wstring& Path, FILETIME& Time) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Data)) return false;
  Time = Data.ftLastWriteTime;
  return true;
}

// Gives the open file File the last write time of the file From; false when it cannot.
bool TakeWriteTime(HANDLE File, const std::wstring& From) {
  FILETIME Time;
  return ReadWriteTime(From, Time) && SetFileTime(File, nullptr, nullptr, &Time);
}

// Whether the archive ArchivePath is older than the database in place.
bool OlderThanDatabase(const std::wstring& ArchivePath) {
  FILETIME Archive, Database;
  return ReadWriteTime(ArchivePath, Archive) && ReadWriteTime(DataFile(kDatabaseFileName), Database) &&
         CompareFileTime(&Archive, &Database) < 0;
}

// A database waiting in tempfile.db replaces database.db only once it has shown that
// it opens with the key, has the schema and is intact; otherwise it is dropped. True
// when it is in place.
bool InstallTempDatabase(const std::string& Password) {
  std::wstring Temp = DataFile(kTempDatabaseFileName);
  if (!CheckEncryptedDatabase(Temp, Password)) {
    Log(L"DB tempfile check failed File: " + Temp);
    DeleteFileLogged(Temp);
    return false;
  }
  return MoveFileByCopy(Temp, DataFile(kDatabaseFileName));
}

// A copy of an archive's entry that arrived encrypted, for the reading through the key
// (which needs a file): in the temporary folder, gone with the object.
class TScratchFile {
public:
  TScratchFile() {
    wchar_t Folder[MAX_PATH + 1], Name[MAX_PATH + 1];
    const DWORD Length = GetTempPathW(MAX_PATH + 1, Folder);
    if (Length && Length <= MAX_PATH && GetTempFileNameW(Folder, L"vnk", 0, Name)) FPath = Name;
  }
  ~TScratchFile() {
    if (!FPath.empty()) DeleteFileW(FPath.c_str());
  }
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath;
};

// The database of an update archive, opened in memory and proved as the start proves
// the installed one. False with the reason in Error; Unusable then tells whether the
// archive can never be applied (or only could not be read now).
bool OpenUpdateImage(const std::wstring& ArchivePath, const std::string& Password, TSQLiteConnection& Image,
                     std::wstring& Error, bool& Unusable) {
  // An archive that cannot be opened just now (another program holds it) is tried
  // again at the next start: only what it holds can make it unusable.
  if (!NWindows::CHandle(CreateFileW(ArchivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr))) {
    Error = L"Update file not readable now: " + FormatErrorCode(GetLastError()) + L" File: " + ArchivePath;
    Unusable = false;
    return false;
  }
  Unusable = true;
  // The entry is extracted into memory: the plain database never touches the disk.
  std::string Bytes;
  {
    TZipReader Zip;
    if (!Zip.Open(ArchivePath) || !Zip.Extract(kUpdateEntryName, Password, Bytes)) {
      Error = L"Extract update failed: " + Zip.Error();
      return false;
    }
  }
  int rc;
  if (IsPlainDatabaseHeader(Bytes.data(), Bytes.size())) {
    rc = OpenDatabaseImage(Image, Bytes);
  } else {
    // No plain database: it may arrive encrypted with the key already. Read through
    // the key into memory, it takes the same road as a plain one from here.
    TScratchFile Scratch;
    DWORD WriteError = ERROR_PATH_NOT_FOUND;
    if (Scratch.Path().empty() || !WriteWholeFile(Scratch.Path(), Bytes, WriteError)) {
      Error = L"Update database not readable now: " + FormatErrorCode(WriteError);
      Unusable = false;
      SecureZeroMemory(&Bytes[0], Bytes.size());
      return false;
    }
    rc = OpenEncryptedImage(Image, Scratch.Path(), Password);
  }
  SecureZeroMemory(&Bytes[0], Bytes.size());
  // Out of memory or a read that failed says nothing about the archive.
  if ((rc & 0xFF) == SQLITE_NOMEM || (rc & 0xFF) == SQLITE_IOERR || (rc & 0xFF) == SQLITE_CANTOPEN) Unusable = false;
  if (rc != SQLITE_OK || !CheckSignatureDatabase(Image)) {
    Error = L"Update database check failed" + (rc != SQLITE_OK ? L" " + IntText(rc) : std::wstring()) + L" File: " +
            ArchivePath;
    return false;
  }
  return true;
}

void DeleteArchive(const std::wstring& ArchivePath) {
  if (!DeleteFileW(ArchivePath.c_str()))
    LogFmt(L"DB update DeleteFile failed %s Name: %s", FormatErrorCode(GetLastError()), ArchivePath);
}

// How the apply of one archive went: its database is in place (the caller deletes the
// archive), it can never be applied (deleted), or it could not be applied now (it stays).
enum class TApplyOutcome { Installed, Unusable, NotNow };

TApplyOutcome ApplyArchive(const std::wstring& ArchivePath) {
  if (!FileExists(ArchivePath)) {
    Log(L"Update file not found: " + ArchivePath);
    return TApplyOutcome::NotNow;
  }
  // A newer database never gives way to an older one.
  if (OlderThanDatabase(ArchivePath)) {
    Log(L"Update archive older than the database in place, dropped: " + ArchivePath);
    DeleteArchive(ArchivePath);
    return TApplyOutcome::Unusable;
  }
  TPassword Password;
  // tempfile.db, held from its making until it is dated (EncryptDatabaseInto).
  NWindows::CHandle Written;
  {
    TSQLiteConnection Image;
    std::wstring Error;
    bool Unusable;
    if (!OpenUpdateImage(ArchivePath, Password.Text(), Image, Error, Unusable)) {
      Log(Error);
      if (!Unusable) return TApplyOutcome::NotNow;
      DeleteArchive(ArchivePath);
      return TApplyOutcome::Unusable;
    }
    ReachedUpdateStep("extracted");
    // Indexed before encryption, so the encrypted file is written once, in one piece.
    CreateIndexes(Image);
    int rc = EncryptDatabaseInto(Image, DataFile(kTempDatabaseFileName), Password.Text(), &Written);
    if (rc != SQLITE_OK) {
      Log(L"DB tempfile rekey failed " + IntText(rc));
      return TApplyOutcome::NotNow;
    }
    rc = Image.Close();
    if (rc != SQLITE_OK) Log(L"DB tempfile close failed " + IntText(rc));
  }
  const std::wstring Temp = DataFile(kTempDatabaseFileName);
  if (!TakeWriteTime(Written, ArchivePath)) {
    Log(L"DB tempfile not dated as its archive " + FormatErrorCode(GetLastError()));
    Written.Close();
    DeleteFileLogged(Temp);
    return TApplyOutcome::NotNow;
  }
  Written.Close();
  ReachedUpdateStep("written");
  if (!InstallTempDatabase(Password.Text())) return TApplyOutcome::NotNow;
  ReachedUpdateStep("installed");
  return TApplyOutcome::Installed;
}

// ---- the pending archive, claimed before it is applied
//
// The window hands a newer archive over onto dbaseup_run.db whenever a download is done,
// also while a start applies the older one. So the apply first takes the archive under
// a name of its own, "dbaseup_run.db.<pid>-<random>.vnkapply" (drawn anew where something
// stands: base/FilesBeside.h), and removes only that: a hand-over that comes later finds
// dbaseup_run.db free and waits for the next start. A claim that outlives its process is
// an apply that was cut short; the next start takes it on.

// The claims of applies that ended before they were done, newest archive (by its own
// time: a later download is newer) first. A claim whose process id another copy of this
// program has meanwhile counts as still being applied: it waits until that copy ends.
// One under this process's id is an earlier process's: this one holds a claim only
// while it applies.
std::vector<TPidMadeFile> EndedClaims() {
  std::vector<TPidMadeFile> Claims;
  for (const TPidMadeFile& Claim : PidMadeFilesBeside(DataFile(kPendingUpdateFileName), kClaimedSuffix))
    if (Claim.Pid == GetCurrentProcessId() || HasProgramCopyEnded(Claim.Pid)) Claims.push_back(Claim);
  std::sort(Claims.begin(), Claims.end(), [](const TPidMadeFile& A, const TPidMadeFile& B) {
    return CompareFileTime(&A.Written, &B.Written) > 0;
  });
  return Claims;
}

// The archive the next apply takes: dbaseup_run.db, handed over after every claim was
// made, else the newest claim of an apply cut short; empty when none waits.
std::wstring NextArchive() {
  const std::wstring Pending = DataFile(kPendingUpdateFileName);
  if (FileExists(Pending)) return Pending;
  const std::vector<TPidMadeFile> Claims = EndedClaims();
  return Claims.empty() ? std::wstring() : Claims.front().Path;
}

// An archive that could not be applied now goes back to dbaseup_run.db for the next
// start, unless a newer one was handed over meanwhile: then it is outdated and goes.
void ReleaseClaim(const std::wstring& Claim) {
  const std::wstring Pending = DataFile(kPendingUpdateFileName);
  if (MoveFileExW(Claim.c_str(), Pending.c_str(), MOVEFILE_WRITE_THROUGH)) return;
  const DWORD Error = GetLastError();
  if (Error == ERROR_ALREADY_EXISTS || Error == ERROR_FILE_EXISTS)
    DeleteArchive(Claim);
  else
    LogFmt(L"DB update claim not given back %s Name: %s", FormatErrorCode(Error), Claim);
}

// Applies the newest archive waiting; one that can never be applied is deleted and the
// next newest is tried. True when a database was put in place, Count then the number in
// its archive's comment (-1 when it is no count). The claims of older archives go once a
// newer one is in place.
bool ApplyPendingUpdate(int& Count) {
  for (std::wstring Source = NextArchive(); !Source.empty(); Source = NextArchive()) {
    std::wstring Claim;
    const DWORD Claimed = MoveToNameBeside(Source, DataFile(kPendingUpdateFileName), kClaimedSuffix, Claim);
    if (Claimed != ERROR_SUCCESS) {
      LogFmt(L"DB update claim failed %s Name: %s", FormatErrorCode(Claimed), Source);
      return false;
    }
    ReachedUpdateStep("claimed");
    if (!ReadUpdateArchiveCount(Claim, Count)) Count = -1;
    switch (ApplyArchive(Claim)) {
      case TApplyOutcome::Installed:
        // The older claims before this one: a start killed in between takes on this
        // archive again, never an older one over it.
        for (const TPidMadeFile& Older : EndedClaims())
          if (_wcsicmp(Older.Path.c_str(), Claim.c_str()) != 0) DeleteArchive(Older.Path);
        DeleteArchive(Claim);
        return true;
      case TApplyOutcome::NotNow:
        ReleaseClaim(Claim);
        return false;
      case TApplyOutcome::Unusable:
        // One that could not even be deleted would be taken again and again.
        if (FileExists(Claim)) return false;
        break;
    }
  }
  return false;
}

// A plain database.db is replaced by an encrypted copy made beside it.
void EncryptPlainDatabase(const std::string& Password) {
  std::wstring Db = DataFile(kDatabaseFileName);
  std::wstring Temp = DataFile(kTempDatabaseFileName);
  // A database still waiting in tempfile.db (database.db could not be replaced) is
  // not overwritten: it goes in first at the next start.
  if (!IsPlainDatabaseFile(Db) || FileExists(Temp)) return;
  TSQLiteConnection Plain;
  NWindows::CHandle Written;
  int rc = Plain.Open(ToUtf8(Db), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (rc == SQLITE_OK) rc = EncryptDatabaseInto(Plain, Temp, Password, &Written);
  Plain.Close();
  if (rc != SQLITE_OK) {
    Log(L"DB encrypt failed " + IntText(rc) + L" File: " + Db);
    return;
  }
  // The same database: as old as it was.
  if (!TakeWriteTime(Written, Db)) {
    Log(L"DB tempfile not dated as the plain database " + FormatErrorCode(GetLastError()));
    Written.Close();
    DeleteFileLogged(Temp);
    return;
  }
  Written.Close();
  InstallTempDatabase(Password);
}

int ReadUpdateCount(const std::wstring& Path) {
  int Count = 0;
  return ReadUpdateArchiveCount(Path, Count) ? Count : 0;
}

// Whether a start has something to change in the database files, or another start is
// changing them: an archive waiting or claimed (also by a start still applying it, whose
// end this one waits for rather than open the database it is replacing), a tempfile.db,
// a plain database.db. Only then does a start take the update lock, so that a lock
// someone keeps holds up no start with nothing to apply.
bool DatabaseFilesToChange() {
  const std::wstring Pending = DataFile(kPendingUpdateFileName);
  return FileExists(Pending) || !PidMadeFilesBeside(Pending, kClaimedSuffix).empty() ||
         FileExists(DataFile(kTempDatabaseFileName)) || IsPlainDatabaseFile(DataFile(kDatabaseFileName));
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

bool UpdateRunExists() { return !NextArchive().empty(); }

int GetPendingUpdateCount() {
  const std::wstring Next = NextArchive();
  return ReadUpdateCount(Next.empty() ? DataFile(kPendingUpdateFileName) : Next);
}

int GetDownloadedUpdateCount() { return ReadUpdateCount(DataFile(kDownloadedUpdateFileName)); }

bool OpenDatabase(bool* UpdateInstalled, int* InstalledCount) {
  if (UpdateInstalled) *UpdateInstalled = false;
  if (InstalledCount) *InstalledCount = -1;
  std::lock_guard<std::recursive_mutex> Guard(DatabaseLock);
  // The open database cannot be replaced under its readers: a pending archive waits
  // for the next start.
  if (DatabaseOpened) return true;
  // A connection whose close failed (statements still prepared on it) goes first; a
  // second connection in its place would leave it open for good.
  if (DatabaseConnection && !CloseDatabase()) return false;
  TPassword Password;
  if (DatabaseFilesToChange()) {
    // One start at a time changes the database files; one that cannot have the lock in
    // time opens the database as it is, and what waits waits for a later start. Once
    // the lock is held, what there is to do is read again: another start may have done it.
    TUpdateLock Lock;
    const TUpdateLock::TTake Take = Lock.Take(GetDataFolder(), UpdateLockWaitMs);
    if (Take == TUpdateLock::TTake::Busy) Log(L"Database files left as they are: another start holds the update lock");
    if (Take == TUpdateLock::TTake::Taken) {
      // A pending archive makes tempfile.db anew; without one, a tempfile.db left by an
      // earlier start whose swap failed goes in now.
      if (UpdateRunExists()) {
        int Count = -1;
        const bool Installed = ApplyPendingUpdate(Count);
        if (UpdateInstalled) *UpdateInstalled = Installed;
        if (InstalledCount && Installed) *InstalledCount = Count;
      } else if (FileExists(DataFile(kTempDatabaseFileName))) {
        InstallTempDatabase(Password.Text());
      }
      EncryptPlainDatabase(Password.Text());
    }
  }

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

bool CheckUpdateArchive(const std::wstring& Path, int& Count, std::wstring& Error) {
  if (!ReadUpdateArchiveCount(Path, Count)) {
    Error = L"no update archive with a count of threats";
    return false;
  }
  TPassword Password;
  TSQLiteConnection Image;
  bool Unusable;
  return OpenUpdateImage(Path, Password.Text(), Image, Error, Unusable);
}

bool ApplyDatabaseUpdate(const std::wstring& ArchivePath) {
  if (ApplyArchive(ArchivePath) != TApplyOutcome::Installed) return false;
  DeleteArchive(ArchivePath);
  return true;
}

bool MoveFileByCopy(const std::wstring& Source, const std::wstring& Dest) {
  // One swap over the old file: a process killed at any moment leaves the old or the
  // new database, and a database another scanner keeps open is not replaced at all.
  DWORD Error;
  if (SwapInFile(Source, Dest, Error)) return true;
  LogFmt(L"CopyFile failed %s Src: %s Dest: %s", FormatErrorCode(Error), Source, Dest);
  return false;
}

void SetUpdateStepObserver(TUpdateStepObserver Observer) { UpdateStepObserver = Observer; }

void SetUpdateLockWait(DWORD Ms) { UpdateLockWaitMs = Ms; }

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
