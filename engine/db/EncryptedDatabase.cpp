#include "db/EncryptedDatabase.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "db/CryptVfs.h"
#include "db/Database.h"
#include "db/PageCipher.h"
#include "win/Handle.h"

int OpenEncryptedDatabase(TSQLiteConnection& Db, const std::wstring& Path, const std::string& Password,
                          bool Writable) {
  RegisterCryptVfs();
  TCryptVfsKey Key(Password);
  int Flags = SQLITE_OPEN_URI | (Writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  int rc = Db.Open(Key.Uri(Path), Flags);
  // A reader keeps its lock, so its page cache stays valid from one statement to the
  // next instead of being checked against the file (a read and a decryption of page 1
  // plus two lock calls) before every lookup. Nobody writes an opened file in place:
  // updates replace it by a rename, which the open file blocks anyway.
  if (rc == SQLITE_OK && !Writable) rc = ExecSql(Db, "PRAGMA locking_mode=EXCLUSIVE");
  // Every page read from the file costs a read call and a decryption; a page cache
  // that can hold a whole signature database pays that once per page. It grows only
  // with the pages actually read.
  if (rc == SQLITE_OK && !Writable) rc = ExecSql(Db, "PRAGMA cache_size=-131072");
  if (rc != SQLITE_OK) Db.Close();
  return rc;
}

int OpenDatabaseImage(TSQLiteConnection& Db, const std::string& Bytes) {
  int rc = Db.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI);
  if (rc != SQLITE_OK) return rc;
  unsigned char* Image = static_cast<unsigned char*>(sqlite3_malloc64(Bytes.size()));
  if (!Image) return SQLITE_NOMEM;
  memcpy(Image, Bytes.data(), Bytes.size());
  rc = sqlite3_deserialize(Db, "main", Image, Bytes.size(), Bytes.size(),
                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) Db.Close();
  return rc;
}

int OpenEncryptedImage(TSQLiteConnection& Db, const std::wstring& Path, const std::string& Password) {
  // Checked first: the copy below reads a page that does not decrypt as zeros.
  if (!CheckEncryptedDatabase(Path, Password)) return SQLITE_NOTADB;
  sqlite3_int64 Size = 0;
  unsigned char* Pages = nullptr;
  {
    TSQLiteConnection File;
    int rc = OpenEncryptedDatabase(File, Path, Password);
    if (rc != SQLITE_OK) return rc;
    Pages = sqlite3_serialize(File, "main", &Size, 0);
  }
  if (!Pages) return SQLITE_NOMEM;
  int rc = Db.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI);
  if (rc != SQLITE_OK) {
    sqlite3_free(Pages);
    return rc;
  }
  // Handed over: freed with the connection, also when this fails.
  rc = sqlite3_deserialize(Db, "main", Pages, Size, Size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) Db.Close();
  return rc;
}

namespace {

// What stands at Path goes: a plain file of one link (a copy an earlier start left) is
// deleted through its handle; anything else (a hard link, a link, a folder another user
// put there) is set aside as itself, never followed.
void ClearName(const std::wstring& Path) {
  NWindows::CHandle Standing(CreateFileW(Path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!Standing && GetLastError() == ERROR_FILE_NOT_FOUND) return;
  if (Standing && IsPlainWithOneLink(Standing, Path) && DeleteOpenFile(Standing)) return;
  Standing.Close();
  SetAside(Path, Path);
}

// Makes Dest a new empty file, held in Held. SQLite opens the file of the copy by its
// name, which another user may prepare in the data folder, so the file is made only
// where nothing stands and proven a plain file with one link; held without sharing
// deletion, it cannot be taken away and replaced while SQLite writes it (SQLite shares
// reading and writing, and so does this handle). The system's error.
DWORD MakeHeldFile(const std::wstring& Dest, NWindows::CHandle& Held) {
  ClearName(Dest);
  Held.Attach(CreateFileW(Dest.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!Held) return GetLastError();
  if (IsPlainWithOneLink(Held)) return ERROR_SUCCESS;
  Held.Close();
  ClearName(Dest);
  return ERROR_FILE_EXISTS;
}

}  // namespace

int EncryptDatabaseInto(sqlite3* Source, const std::wstring& Dest, const std::string& Password,
                        NWindows::CHandle* Held) {
  RegisterCryptVfs();
  NWindows::CHandle Made;
  const DWORD Error = MakeHeldFile(Dest, Made);
  if (Error != ERROR_SUCCESS) {
    LogFmt(L"Cannot make %s: %s", Dest, FormatErrorCode(Error));
    return SQLITE_CANTOPEN;
  }
  // Room at the end of every page of the copy for the nonce and the tag.
  int Reserve = TPageCipher::kReserveBytes;
  int rc = sqlite3_file_control(Source, "main", SQLITE_FCNTL_RESERVE_BYTES, &Reserve);
  if (rc == SQLITE_OK) {
    TCryptVfsKey Key(Password);
    sqlite3_stmt* Stmt = nullptr;
    // Into the empty file made above, which VACUUM INTO takes as a new one.
    rc = sqlite3_prepare_v2(Source, "VACUUM INTO ?", -1, &Stmt, nullptr);
    if (rc == SQLITE_OK) {
      std::string Uri = Key.Uri(Dest);
      sqlite3_bind_text(Stmt, 1, Uri.c_str(), static_cast<int>(Uri.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(Stmt);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(Stmt);
  }
  if (rc != SQLITE_OK) {
    Made.Close();
    ClearName(Dest);
  } else if (Held) {
    *Held = std::move(Made);
  }
  return rc;
}

// Every table the areas read, with the columns they read. An archive missing one would
// install and then fail every scan of that area, so it is refused before it replaces a
// working database.
const struct {
  const wchar_t* Table;
  const wchar_t* Columns;
} kSignatureTables[] = {
    {L"SPYWARE_NAME_CATEGORY", L"id, name, category, severity"},
    {L"MD5", L"checksum, not_include, spyware_id"},
    {L"FILE_VIEW", L"name, folder_name, spyware_id"},
    {L"FOLDER", L"name, spyware_id, deletable"},
    {L"REG_KEY", L"\"key\", spyware_id, deletable"},
    {L"CLSID", L"clsid, spyware_id"},
    {L"REG_VALUE_VIEW", L"\"key\", value, spyware_id, deletable"},
    {L"STARTUP_N", L"value, file_name, program_name"},
    {L"COOKIE", L"cookie"},
    {L"HOST", L"ip, host, spyware_id"},
};

bool CheckSignatureDatabase(sqlite3* Db) {
  for (const auto& T : kSignatureTables)
    if (!CanSelect(Db, T.Table, T.Columns)) return false;
  sqlite3_stmt* Stmt = nullptr;
  bool Ok = sqlite3_prepare_v2(Db, "PRAGMA quick_check", -1, &Stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(Stmt) == SQLITE_ROW;
  const char* Verdict = Ok ? reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 0)) : nullptr;
  Ok = Verdict && strcmp(Verdict, "ok") == 0;
  sqlite3_finalize(Stmt);
  return Ok;
}

bool CheckEncryptedDatabase(const std::wstring& Path, const std::string& Password) {
  TSQLiteConnection Db;
  return OpenEncryptedDatabase(Db, Path, Password) == SQLITE_OK && CheckSignatureDatabase(Db);
}

bool IsPlainDatabaseFile(const std::wstring& Path) {
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  char Header[16];
  DWORD Read = 0;
  return File && ReadFile(File, Header, sizeof(Header), &Read, nullptr) && IsPlainDatabaseHeader(Header, Read);
}
