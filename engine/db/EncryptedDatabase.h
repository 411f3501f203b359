#pragma once
// Making, opening and checking encrypted database files. An encrypted file is only
// ever written as a new file by VACUUM INTO (never encrypted in place), so a plain
// database and an encrypted one never share a file.
#include <string>

#include "db/SQLiteConnection.h"
#include "win/Handle.h"

// Opens an encrypted file read-only (Writable: read-write, never creating it), with
// journal and temporary data in memory. The result code of the open.
int OpenEncryptedDatabase(TSQLiteConnection& Db, const std::wstring& Path, const std::string& Password,
                          bool Writable = false);
// Opens the bytes of a plain database file as an in-memory database.
int OpenDatabaseImage(TSQLiteConnection& Db, const std::string& Bytes);
// Opens the plain pages of the encrypted file Path as an in-memory database, so it can
// be changed without writing the file in place. The file must pass
// CheckEncryptedDatabase first (SQLITE_NOTADB otherwise).
int OpenEncryptedImage(TSQLiteConnection& Db, const std::wstring& Path, const std::string& Password);
// Writes an encrypted copy of Source's main database to the new file Dest, made by this
// process where nothing stands and proven a plain file with one link: what stood at Dest
// goes first (a plain file of one link is deleted, anything else is set aside as itself,
// never followed). Held given: the new file stays held there, so that no one can delete
// or rename it, with the right to set its times. On failure nothing is left at Dest. The
// result code.
int EncryptDatabaseInto(sqlite3* Source, const std::wstring& Dest, const std::string& Password,
                        NWindows::CHandle* Held = nullptr);
// True when Db has every table the areas read, with their columns, and passes
// quick_check: what a database proves before it is installed.
bool CheckSignatureDatabase(sqlite3* Db);
// True when Path opens with Password and passes CheckSignatureDatabase.
bool CheckEncryptedDatabase(const std::wstring& Path, const std::string& Password);
// True when Path starts like a plain SQLite database.
bool IsPlainDatabaseFile(const std::wstring& Path);
