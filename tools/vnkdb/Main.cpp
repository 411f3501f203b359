// vnkdb: builds signature databases and update archives, and runs the product's own
// open sequence on a data folder. A developer tool; Windows console program.
//
//   vnkdb plain   --sql FILE --out DB
//   vnkdb build   --sql FILE --out DB [--key TEXT]
//   vnkdb archive --db DB --count N --out ARCHIVE [--key TEXT] [--stored]
//   vnkdb open    --data-folder DIR [--key TEXT]
//
// Without --key the product's key. archive: the entry "database.db" holds DB's bytes,
// deflated and encrypted with the key (--stored: neither), and the archive comment
// is N as given. open: prints opened=0|1, pending=N and, when opened, one line per
// schema table: TABLE=rows, TABLE=missing, or TABLE=error <message> when the table
// cannot be read (a damaged page); exit code 0 only when opened and no table failed.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "ZipWriter.h"
#include "db/CryptVfs.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"

namespace {

// Every table the detectors read.
const wchar_t* const kSchemaTables[] = {L"SPYWARE_NAME_CATEGORY", L"MD5", L"FILE_VIEW", L"FOLDER", L"REG_KEY",
                                        L"CLSID", L"REG_VALUE_VIEW", L"STARTUP_N", L"COOKIE", L"HOST"};

struct TArgs {
  std::wstring Command;
  std::map<std::wstring, std::wstring> Values;
  bool Has(const wchar_t* Name) const { return Values.count(Name) != 0; }
  std::wstring Get(const wchar_t* Name) const {
    auto It = Values.find(Name);
    return It == Values.end() ? std::wstring() : It->second;
  }
};

int Usage() {
  fwprintf(stderr,
           L"usage:\n"
           L"  vnkdb plain   --sql FILE --out DB\n"
           L"  vnkdb build   --sql FILE --out DB [--key TEXT]\n"
           L"  vnkdb archive --db DB --count N --out ARCHIVE [--key TEXT] [--stored]\n"
           L"  vnkdb open    --data-folder DIR [--key TEXT]\n");
  return 2;
}

int Fail(const std::wstring& Text) {
  fwprintf(stderr, L"vnkdb: %ls\n", Text.c_str());
  return 1;
}

// Keys and comments are 8-bit text in the system code page, as the product reads them.
std::string ToAnsi(const std::wstring& Text) { return ToCodePage(Text, CP_ACP); }

// Without --key the product's key (the setting, or its default).
std::string Key(const TArgs& Args) { return Args.Has(L"--key") ? ToAnsi(Args.Get(L"--key")) : DatabasePassword(); }

int RunScript(sqlite3* Db, const std::wstring& SqlFile) {
  std::string Sql;
  DWORD ReadError;
  if (!ReadWholeFile(SqlFile, Sql, ReadError)) return Fail(L"cannot read " + SqlFile);
  char* Error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
    std::wstring Text = FromUtf8(Error ? Error : "");
    sqlite3_free(Error);
    return Fail(SqlFile + L": " + Text);
  }
  return 0;
}

int Plain(const TArgs& Args) {
  std::wstring Out = Args.Get(L"--out");
  DeleteFileW(Out.c_str());
  TSQLiteConnection Db;
  if (Db.Open(ToUtf8(Out), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) return Fail(L"cannot create " + Out);
  return RunScript(Db, Args.Get(L"--sql"));
}

int Build(const TArgs& Args) {
  std::wstring Out = Args.Get(L"--out");
  TSQLiteConnection Db;
  if (Db.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI) != SQLITE_OK)
    return Fail(L"no memory database");
  if (int rc = RunScript(Db, Args.Get(L"--sql"))) return rc;
  // A shipped database carries the index an update would give it.
  CreateIndexes(Db);
  // Written beside the target and moved over it, so a build never leaves half a file.
  const std::wstring Temp = NameBeside(Out, kNewSuffix);
  int rc = EncryptDatabaseInto(Db, Temp, Key(Args));
  if (rc != SQLITE_OK) return Fail(L"encryption failed: " + std::to_wstring(rc));
  DWORD Error;
  if (!SwapInFile(Temp, Out, Error)) {
    DeleteFileW(Temp.c_str());
    return Fail(L"cannot write " + Out + L": " + FormatErrorCode(Error));
  }
  return 0;
}

int Archive(const TArgs& Args) {
  std::string Bytes;
  DWORD Error;
  if (!ReadWholeFile(Args.Get(L"--db"), Bytes, Error)) return Fail(L"cannot read " + Args.Get(L"--db"));
  std::wstring Out = Args.Get(L"--out");
  DeleteFileW(Out.c_str());
  TZipWriter Zip;
  if (!Zip.Create(Out) || !Zip.AddEntry("database.db", Bytes, Args.Has(L"--stored") ? std::string() : Key(Args)) ||
      !Zip.Close(ToAnsi(Args.Get(L"--count"))))
    return Fail(L"cannot write " + Out);
  return 0;
}

int Open(const TArgs& Args) {
  SetDataFolder(Args.Get(L"--data-folder"));
  InitLogFromRegistry();
  if (Args.Has(L"--key")) SetDatabasePassword(Key(Args));
  // The count of the archive waiting, read before the open applies it.
  int Pending = UpdateRunExists() ? GetPendingUpdateCount() : 0;
  bool Opened = OpenDatabase();
  wprintf(L"opened=%d\npending=%d\n", Opened ? 1 : 0, Pending);
  bool TablesRead = true;
  for (const wchar_t* Table : kSchemaTables) {
    if (!Opened) break;
    if (!CanSelect(DatabaseConnection, Table, L"count(*)")) {
      wprintf(L"%ls=missing\n", Table);
      continue;
    }
    // count(*) walks a whole tree of the table (its own or an index): damage there shows.
    try {
      wprintf(L"%ls=%d\n", Table, CountRows(Table));
    } catch (const ESQLite3& E) {
      wprintf(L"%ls=error %ls\n", Table, E.Message().c_str());
      TablesRead = false;
    }
  }
  CloseDatabase();
  return Opened && TablesRead ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  TArgs Args;
  Args.Command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::wstring Name = argv[i];
    if (Name.compare(0, 2, L"--") != 0) return Usage();
    if (Name == L"--stored") {
      Args.Values[Name] = L"";
    } else if (i + 1 < argc) {
      Args.Values[Name] = argv[++i];
    } else {
      return Usage();
    }
  }
  struct TCommand {
    const wchar_t* Name;
    int (*Run)(const TArgs&);
    const wchar_t* Required[3];
  };
  static const TCommand kCommands[] = {
      {L"plain", Plain, {L"--sql", L"--out", nullptr}},
      {L"build", Build, {L"--sql", L"--out", nullptr}},
      {L"archive", Archive, {L"--db", L"--count", L"--out"}},
      {L"open", Open, {L"--data-folder", nullptr, nullptr}},
  };
  for (const TCommand& C : kCommands) {
    if (Args.Command != C.Name) continue;
    for (const wchar_t* Name : C.Required)
      if (Name && !Args.Has(Name)) return Usage();
    return C.Run(Args);
  }
  return Usage();
}
