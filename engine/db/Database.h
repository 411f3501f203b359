#pragma once
// The signature database: database.db in the data folder, pages encrypted with the
// database key, read through one process-wide connection on which every detector
// prepares its statements. Updates arrive as password-protected ZIP archives holding
// a plain database.db, with the number of known threats in the archive comment.
#include <windows.h>

#include <mutex>
#include <string>

#include "base/DataFolderNames.h"  // the names of database.db, dbaseup.db, dbaseup_run.db, tempfile.db
#include "db/ESQLite3.h"
#include "db/SQLiteStatement.h"
#include "sqlite3.h"

// The one connection: empty until OpenDatabase succeeds, empty again after a failed
// open or a successful CloseDatabase. Serialized SQLite: opened on the main thread,
// used by the scan thread.
extern sqlite3* DatabaseConnection;
// True after a successful OpenDatabase until CloseDatabase.
extern bool DatabaseOpened;
// Serializes OpenDatabase (applying an update and opening); nothing else takes it.
extern std::recursive_mutex DatabaseLock;

// Applies the pending archive (unless a database is open already: then it waits for the
// next start), else installs a checked tempfile.db; opens database.db with the database
// key (a plain database.db is replaced by an encrypted copy first) and proves key and
// schema. True when DatabaseConnection is ready; its statements then stop when the
// stepping thread's abort poll says so (db/StatementAbort.h). UpdateInstalled, when
// given, tells whether a pending archive's database was put in place, InstalledCount
// the threat count in that archive's comment (-1: none put in place, or no count).
//
// The pending archive is the newest waiting: dbaseup_run.db, else one that an apply cut
// short had claimed. The apply claims it first, under "dbaseup_run.db.<pid>.vnkapply",
// and removes only that, so an archive handed over meanwhile waits for the next start;
// one that could not be applied now goes back to dbaseup_run.db, unless a newer one is
// there; claims of older archives go once a newer one is in place. One start at a time
// changes the database files (db/UpdateLock.h); a start that cannot have the lock in
// time leaves them as they are, and one with nothing to change does not wait for it.
// An archive older than the database in place (by its own last write time, which the
// database it makes keeps) is dropped.
bool OpenDatabase(bool* UpdateInstalled = nullptr, int* InstalledCount = nullptr);
// Clears DatabaseOpened and closes the connection; True when it closed (or was empty).
bool CloseDatabase();

// Whether an archive waits for the next database open: dbaseup_run.db, or the claim of
// an apply that was cut short.
bool UpdateRunExists();
// The threat count in the comment of the pending archive (the one the next open takes)
// / of dbaseup.db; 0 when the archive is missing, is no ZIP file or its comment is no
// number from 0 to 10,000,000. Never raises.
int GetPendingUpdateCount();
int GetDownloadedUpdateCount();
// The threat count in the comment of the update archive Path; false (logged) when it
// is no readable ZIP file or its comment is no number.
bool ReadUpdateArchiveCount(const std::wstring& Path, int& Count);

// Opens the database of the update archive Path as applying it will, and proves it as
// the start proves the installed one: the comment is a count (Count), the entry
// "database.db" extracts with the key, is a database (plain, or encrypted with the
// key), has the table COOKIE and passes quick_check. False with the reason in Error.
bool CheckUpdateArchive(const std::wstring& Path, int& Count, std::wstring& Error);

// Turns an update archive into an encrypted, indexed tempfile.db and puts that in place
// of database.db; the archive is deleted only then, so a process ended at any moment
// leaves the new database, or the old one with the archive still waiting. An archive
// that can never be applied (damaged, wrong key, no signature database, older than the
// database in place) is deleted as well; one that could not be applied now (a full
// disk, database.db in use) waits for the next start. True when the new database is in
// place.
bool ApplyDatabaseUpdate(const std::wstring& ArchivePath);
// Puts Source in place of Dest in one step (the old or the new file, never a mix)
// and so removes Source; false (logged) when Source stays for the next start.
bool MoveFileByCopy(const std::wstring& Source, const std::wstring& Dest);

// Tests that end the process between the steps of the apply set one: it is called with
// "claimed" (the pending archive taken under the apply's own name, by OpenDatabase),
// "extracted" (the archive's database read into memory), "written" (the encrypted
// tempfile.db complete) and "installed" (database.db replaced, the archive not yet
// deleted). By default nothing is called.
using TUpdateStepObserver = void (*)(const char* Step);
void SetUpdateStepObserver(TUpdateStepObserver Observer);
// How long OpenDatabase waits while another start holds the update lock: long enough for
// the apply of a large update, short enough that a start held up by a lock someone keeps
// still opens its window soon. Tests set a shorter wait.
constexpr DWORD kUpdateLockWaitMs = 30000;
void SetUpdateLockWait(DWORD Ms);

void CreateIndexes(sqlite3* Connection);
void CreateMD5Index(sqlite3* Connection);
// True when "SELECT <Column> FROM <Table>" can be prepared on Connection.
bool CanSelect(sqlite3* Connection, const std::wstring& Table, const std::wstring& Column);
// "SELECT count(*) FROM <Table>" on DatabaseConnection; raises ESQLite3 when the
// table is missing or cannot be read (a damaged page), or no database is open.
int CountRows(const std::wstring& Table);
// CountRows for a progress total: 0 when no database is open, and 0 with a log line
// when the count fails.
int GetRowCount(const std::wstring& Table);

// The database key (setting DatabasePassword, section "SYSTEM" of core.dll beside the
// program, as 8-bit text): ZIP password of the update archives and key of the page
// encryption. Never logged or shown.
std::string DatabasePassword();
// Replaces the key for this process (developer tool and tests); an empty text goes
// back to the setting.
void SetDatabasePassword(const std::string& Password);
