#pragma once
// The data folder's own names: every file and folder the programs keep there, and the
// forms of the names they make beside a file while they work on it. The data folder is
// writable by every user of the computer, so what may stand under one of these names is
// decided here, once: the web update stores no download under any of them (a file the
// next start trusts, carries out or renames in would come from the update host
// unchecked), and the start's clearing of what ended processes left takes its forms
// from the same rows, so the two cannot drift apart. A new name of the data folder is a
// row of DataFolderOwnNames() (DataFolderNames.cpp).
#include <string>
#include <vector>

// The files and the folder of the data folder.
extern const wchar_t kOptionsFileName[];          // "options.ini"
extern const wchar_t kBackupsIniName[];           // "backups.ini"
extern const wchar_t kBackupFolderName[];         // "backuped"
extern const wchar_t kSolveListName[];            // "solve.dat"
extern const wchar_t kRestoreListName[];          // "restore.dat"
extern const wchar_t kUpdateNowFileName[];        // "update.now": the service starts an update
extern const wchar_t kScanNowFileName[];          // "scan.now": the service starts a scan
extern const wchar_t kDatabaseFileName[];         // "database.db"
extern const wchar_t kTempDatabaseFileName[];     // "tempfile.db"
extern const wchar_t kPendingUpdateFileName[];    // "dbaseup_run.db"
extern const wchar_t kUpdateRecordFileName[];     // "lastupdate.xml"
extern const wchar_t kUpdateInfoFileName[];       // "webupdate.xml"
// The one name of the data folder's own that the web update writes: the archive it
// downloads, which is checked before it is handed over as dbaseup_run.db.
extern const wchar_t kDownloadedUpdateFileName[];  // "dbaseup.db"

// The forms of names made beside a file "<name>" while a process works on it:
// "<name>.<pid>.<suffix>", or "<name>.<pid>-<random>.<suffix>" where another user must not
// foresee it (base/FilesBeside.h: new contents, checked copies, what is set aside).
extern const wchar_t kNewSuffix[];      // "vnknew": new contents, swapped in by one rename
extern const wchar_t kCopySuffix[];     // "vnkcopy": a copy checked before it is swapped in
extern const wchar_t kTakenSuffix[];    // "taken": a list the elevated copy took
extern const wchar_t kClaimedSuffix[];  // "vnkapply": an update archive being applied
extern const wchar_t kAsideSuffix[];    // "vnkaside": what stood at a name of the product's and was
                                        // not what the product keeps there
// A program's log: "<program file name>.log".
extern const wchar_t kLogSuffix[];  // ".log"

// How a row names its files.
enum class TNameForm {
  Whole,     // Text itself
  Pattern,   // Text, in which "*" stands for any run of characters
  PidMade,   // "<name>.<pid>[-<random>].<Text>", as ParsePidName reads it
  TempFile,  // "<Text><one to four hexadecimal digits>.tmp", a name GetTempFileNameW gives
};

// What becomes of a file under the name once no process works on it any more.
enum class TLeftover {
  Kept,        // the product's own: only its own code writes, takes or removes it
  Recovered,   // new contents: renamed in when the file they were for is missing, else
               // deleted (ClearSwapLeftovers)
  Cleared,     // deleted once its maker has ended (ClearSwapLeftovers)
  CarriedOut,  // work its maker did not finish, which the next start finishes: a taken
               // list (the next pass), a claimed archive (the next database open)
};

struct TOwnName {
  std::wstring Text;
  TNameForm Form;
  TLeftover Leftover;
};

// Every row; the names of the data folder, compared without regard to letter case.
const std::vector<TOwnName>& DataFolderOwnNames();
// Whether FileName (a name without folder) fits Row.
bool FitsOwnName(const TOwnName& Row, const std::wstring& FileName);
// Whether FileName fits any row: a name of the data folder's own.
bool IsDataFolderOwnName(const std::wstring& FileName);
// A "<Path>.<pid>.<Suffix>" name of this process.
std::wstring PidMadeName(const std::wstring& Path, const wchar_t* Suffix);
