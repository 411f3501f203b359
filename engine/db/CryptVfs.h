#pragma once
// "vnkcrypt": an SQLite VFS over "win32" that keeps every page of a database file
// encrypted (see PageCipher.h). Besides main database files it opens only rollback
// journals, which it keeps in memory; WAL and temporary files are refused, so
// plaintext can never reach the disk.
//
// A file is opened through a URI naming the VFS and a key registered for the moment
// of the open (the password itself never appears in a file name or SQL text). A file
// that does not decrypt with the key - wrong key, altered page, a plain or foreign
// file - gives SQLITE_NOTADB on page 1 and SQLITE_IOERR_DATA on other pages.
#include <string>

#include "base/CodePage.h"
#include "sqlite3.h"

extern const char kCryptVfsName[];

// Registers the VFS with SQLite (once per process).
void RegisterCryptVfs();

// A password handed to the VFS for opens by URI; withdrawn by the destructor.
class TCryptVfsKey {
public:
  explicit TCryptVfsKey(const std::string& Password);
  ~TCryptVfsKey();
  TCryptVfsKey(const TCryptVfsKey&) = delete;
  TCryptVfsKey& operator=(const TCryptVfsKey&) = delete;

  // "file:///C:/...?vfs=vnkcrypt&vnkkey=N" for Path.
  std::string Uri(const std::wstring& Path) const;

private:
  int FId;
};

// "file:///C:/..." for Path, every character that a URI could read as syntax escaped.
std::string FileUri(const std::wstring& Path);
