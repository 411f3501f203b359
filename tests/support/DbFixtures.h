#pragma once
// Database files and archives for the database tests, of the test signature tables
// (TestSignatures.h) or of any SQL.
#include <string>

#include "db/SQLiteConnection.h"

namespace vnktest {

// The signature tables (SignatureTablesSql); MD5 gets Rows rows whose checksums are
// "<Tag>0000...", and COOKIE one row holding "<Tag>-cookie", so databases are told
// apart by their rows and their clear text can be looked for in files.
std::string SchemaSql(const std::string& Tag, int Rows);
// SchemaSql without the table Table (whose rows it must not insert: MD5 wants Rows 0).
std::string SchemaSqlWithout(const std::string& Tag, int Rows, const std::string& Table);

// An in-memory database made from Sql (fails the test on an SQL error).
void MakeMemoryDatabase(TSQLiteConnection& Db, const std::string& Sql);
// The bytes of a plain database file made from Sql.
std::string PlainDatabaseBytes(const std::string& Sql);
// An encrypted database file made from Sql.
void WriteEncryptedDatabase(const std::wstring& Path, const std::string& Sql, const std::string& Key);
// An update archive with one entry; Password empty: the entry is stored unencrypted.
void WriteArchive(const std::wstring& Path, const char* EntryName, const std::string& Data,
                  const std::string& Password, const std::string& Comment);

// Alters bytes in the middle of the root page of Table in the encrypted database file
// Path (not open elsewhere), as damage on disk would: the page no longer authenticates.
void DamageTablePage(const std::wstring& Path, const std::string& Key, const std::string& Table);

// Result of a scalar query, -1 on failure.
int QueryInt(sqlite3* Db, const char* Sql);

}  // namespace vnktest
