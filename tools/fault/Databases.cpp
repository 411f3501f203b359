/*
 * Builds the signature databases of the fault runs by feeding generated SQL to vnkdb, and later
 * tells which of them a file holds. Each update's SQL repeats the rows of the one before it and
 * adds a marker record, and IdentifyDatabase reads the highest marker id back. PlaceUpdate needs
 * the Archive and Record that BuildDatabases fills in, and RecordClaimsUpdate looks for the name
 * and version that RecordOf wrote. The ids 9000 and 9001 thus stand both in the SQL rows and in
 * the query, and must change together.
 */
#include "Databases.h"

#include "FileShape.h"
#include "Planted.h"
#include "World.h"
#include "app/update/UpdateAuthenticity.h"
#include "app/update/UpdateInfo.h"
#include "base/CodePage.h"
#include "base/WholeFile.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"

namespace {

// The newer database: one more threat record, and enough rows that applying it takes
// a while (its encryption writes a few MB), so kills land inside the apply.
const char kUpdateRows[] =
    "INSERT INTO SPYWARE_NAME_CATEGORY (id, name, category, severity) VALUES (9000, 'VnkFault.Update', 'Adware', 0);\n"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)\n"
    "INSERT INTO MD5 (checksum, not_include, spyware_id) SELECT printf('%032X', i), 0, 9000 FROM n;\n";
// The newer one still: one more threat record.
const char kNewerRows[] =
    "INSERT INTO SPYWARE_NAME_CATEGORY (id, name, category, severity) VALUES (9001, 'VnkFault.Newer', 'Adware', 0);\n";
// Must stay in a form ParseTimeStamp accepts: RecordClaimsUpdate parses it, and would answer false
// for every record otherwise.
const wchar_t kUpdateVersion[] = L"2031-05-06T07:08:09";
// The name the record gives the archive; PlaceUpdate stores the file itself under
// kPendingUpdateFileName.
const wchar_t kArchiveName[] = L"dbaseup.db";
const wchar_t kRecordName[] = L"lastupdate.xml";

bool Write(const std::wstring& Path, const std::string& Bytes, std::wstring& Error) {
  DWORD Code;
  if (WriteWholeFile(Path, Bytes, Code)) return true;
  Error = L"cannot write " + Path;
  return false;
}

// Runs a developer tool to its end; its exit code, or -1 when it could not be started.
int RunTool(const std::wstring& CommandLine) {
  // CreateProcessW may write into its command line buffer, so it gets a modifiable copy rather
  // than the caller's constant string.
  std::wstring Command = CommandLine;
  STARTUPINFOW Startup{sizeof(Startup)};
  PROCESS_INFORMATION Info{};
  if (!CreateProcessW(nullptr, &Command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Info)) return -1;
  CloseHandle(Info.hThread);
  // Waits without a time limit, so a tool that hangs also hangs the build of the databases.
  WaitForSingleObject(Info.hProcess, INFINITE);
  DWORD Code = 0;
  GetExitCodeProcess(Info.hProcess, &Code);
  CloseHandle(Info.hProcess);
  return static_cast<int>(Code);
}

// Only the program's path is quoted here; callers must quote the paths inside Args. A tool that
// did not start (-1) and one that returned a nonzero code are reported alike.
bool RunVnkdb(const std::wstring& Vnkdb, const std::wstring& Args, std::wstring& Error) {
  if (RunTool(L"\"" + Vnkdb + L"\" " + Args) == 0) return true;
  Error = L"vnkdb " + Args + L" failed";
  return false;
}

// lastupdate.xml as the web update writes it once it has the archive.
std::string RecordOf(const std::string& Archive) {
  TUpdateItem Item;
  Item.Url = kArchiveName;
  Item.LocalFile = kArchiveName;
  // Size and hash are taken from the archive's actual bytes, so the record matches the file it
  // describes.
  Item.Size = std::to_wstring(Archive.size());
  Item.Version = kUpdateVersion;
  Item.UpdateDate = L"2031-05-06";
  Item.ContentType = L"application/octet-stream";
  Item.Terminate = L"0";
  Item.Sha256 = HexText(Sha256(Archive));
  Item.Description = L"Signature database";
  return UpdateInfoXml({Item});
}

}  // namespace

namespace {

// The SQL of the sample database with the planted set's rows and Rows.
bool WriteSql(const std::wstring& Schema, const TPlantedSet& Set, const std::string& Rows, const std::wstring& Path,
              std::wstring& Error) {
  std::string Sql;
  DWORD Code;
  if (!ReadWholeFile(Schema, Sql, Code)) {
    Error = L"cannot read " + Schema;
    return false;
  }
  // Rows come last because they insert into tables that the schema's SQL creates. The line break
  // keeps the first planted statement off the schema's last line when that file ends without one.
  return Write(Path, Sql + "\n" + Set.SignatureSql() + Rows, Error);
}

// An update archive made by vnkdb from the SQL file Sql.
bool BuildArchive(const std::wstring& Vnkdb, const std::wstring& Sql, const std::wstring& Plain,
                  const std::wstring& Archive, std::wstring& Error) {
  // The archive step reads the plain database the first step writes; when the first fails, the
  // second is not run and Error keeps the first message.
  return RunVnkdb(Vnkdb, L"plain --sql \"" + Sql + L"\" --out \"" + Plain + L"\"", Error) &&
         RunVnkdb(Vnkdb, L"archive --db \"" + Plain + L"\" --count 8 --out \"" + Archive + L"\"", Error);
}

}  // namespace

bool BuildDatabases(const std::wstring& Vnkdb, const std::wstring& Schema, const std::wstring& Work,
                    const TPlantedSet& Set, TDatabases& Out, std::wstring& Error) {
  const std::wstring CurrentSql = Work + L"\\planted.sql", UpdateSql = Work + L"\\update.sql";
  Out.Current = Work + L"\\planted.db";
  Out.Archive = Work + L"\\dbaseup.db";
  // The chain stops at the first failure. Out.Current and Out.Archive are already set by then, so
  // the paths mean something only when the function returns true.
  if (!WriteSql(Schema, Set, "", CurrentSql, Error) || !WriteSql(Schema, Set, kUpdateRows, UpdateSql, Error) ||
      !RunVnkdb(Vnkdb, L"build --sql \"" + CurrentSql + L"\" --out \"" + Out.Current + L"\"", Error) ||
      !BuildArchive(Vnkdb, UpdateSql, Work + L"\\update-plain.db", Out.Archive, Error))
    return false;
  std::string Archive;
  DWORD Code;
  if (!ReadWholeFile(Out.Archive, Archive, Code)) {
    Error = L"cannot read " + Out.Archive;
    return false;
  }
  Out.Record = RecordOf(Archive);
  return true;
}

bool BuildNewerArchive(const std::wstring& Vnkdb, const std::wstring& Schema, const std::wstring& Work,
                       const TPlantedSet& Set, TDatabases& Out, std::wstring& Error) {
  const std::wstring Sql = Work + L"\\newer.sql", Archive = Work + L"\\dbaseup-newer.db";
  // Holds the rows of both updates, so the highest marker in this database is 9001 while 9000 is
  // there too.
  if (!WriteSql(Schema, Set, std::string(kUpdateRows) + kNewerRows, Sql, Error) ||
      !BuildArchive(Vnkdb, Sql, Work + L"\\newer-plain.db", Archive, Error))
    return false;
  Out.Newer = Archive;
  return true;
}

TDatabaseState IdentifyDatabase(const std::wstring& Path, const std::wstring& Scratch) {
  if (GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES) return TDatabaseState::Missing;
  // A file that exists but cannot be copied counts as Broken, not Missing.
  if (!CopyFileW(Path.c_str(), Scratch.c_str(), FALSE)) return TDatabaseState::Broken;
  const std::string Key = DatabasePassword();
  // Stays Broken unless the check, the opening, the query and its first row all succeed.
  TDatabaseState State = TDatabaseState::Broken;
  if (CheckEncryptedDatabase(Scratch, Key)) {
    TSQLiteConnection Db;
    sqlite3_stmt* Query = nullptr;
    // The highest of the update's records it holds tells which one it is.
    if (OpenEncryptedDatabase(Db, Scratch, Key) == SQLITE_OK &&
        sqlite3_prepare_v2(Db, "SELECT max(id) FROM SPYWARE_NAME_CATEGORY WHERE id IN (9000, 9001)", -1, &Query,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(Query) == SQLITE_ROW) {
      // max() over no matching rows still returns one row, holding NULL, which reads as 0 and so
      // means Old. With 9000 and 9001 both present it gives 9001, hence Newer.
      const int Highest = sqlite3_column_int(Query, 0);
      State = Highest == 9001 ? TDatabaseState::Newer : Highest == 9000 ? TDatabaseState::New : TDatabaseState::Old;
    }
    sqlite3_finalize(Query);
  }
  // Comes after the block that holds Db, so the connection is out of scope before its file is
  // deleted.
  DeleteFileW(Scratch.c_str());
  return State;
}

const wchar_t* DatabaseStateText(TDatabaseState State) {
  switch (State) {
    case TDatabaseState::Missing: return L"missing";
    case TDatabaseState::Broken: return L"broken";
    case TDatabaseState::Old: return L"the old database";
    case TDatabaseState::New: return L"the new database";
    case TDatabaseState::Newer: return L"the newer database";
  }
  return L"";
}

void PlaceUpdate(const TWorld& World, const TDatabases& Databases) {
  DWORD Code;
  // The archive goes first: if its copy fails, no record is written that speaks of it.
  if (!CopyFileW(Databases.Archive.c_str(), World.DataFile(kPendingUpdateFileName).c_str(), FALSE) ||
      !WriteWholeFile(World.DataFile(kRecordName), Databases.Record, Code))
    throw std::runtime_error("cannot place the update");
}

bool RecordClaimsUpdate(const TWorld& World) {
  std::string Xml;
  DWORD Code;
  std::vector<TUpdateItem> Items;
  std::wstring Error;
  uint64_t Ours = 0, Recorded = 0;
  // A record that is missing, unreadable or not parsable claims nothing.
  if (!ReadWholeFile(World.DataFile(kRecordName), Xml, Code) || !ParseUpdateInfo(Xml, Items, Error) ||
      !ParseTimeStamp(kUpdateVersion, Ours))
    return false;
  // A later version counts as well as an equal one, so a record already replaced by a newer
  // update's still answers true.
  for (const TUpdateItem& Item : Items)
    if (_wcsicmp(Item.LocalFile.c_str(), kArchiveName) == 0 && ParseTimeStamp(Item.Version, Recorded) && Recorded >= Ours)
      return true;
  return false;
}
