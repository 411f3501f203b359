// dbbench: open time of an encrypted signature database with 1,000,000 MD5 rows, and
// the cost of one MD5 lookup through the prepared statement a file scan uses.
//
//   dbbench [--rows N] [--runs N] [--lookups N] [--data-folder DIR]
//
// Prints the median of the runs. Goals under Wine: open < 0.3 s, lookup < 10 us.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/AppFolders.h"
#include "db/Database.h"
#include "db/EncryptedDatabase.h"
#include "db/PageCipher.h"

namespace {

double Seconds() {
  static LARGE_INTEGER Freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER Now;
  QueryPerformanceCounter(&Now);
  return static_cast<double>(Now.QuadPart) / Freq.QuadPart;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

std::wstring Md5Text(std::mt19937_64& Rng) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring Text(32, L'0');
  uint64_t a = Rng(), b = Rng();
  for (int i = 0; i < 16; ++i) {
    Text[i] = kHex[(a >> (4 * i)) & 15];
    Text[16 + i] = kHex[(b >> (4 * i)) & 15];
  }
  return Text;
}

bool Check(bool Ok, const char* What) {
  if (!Ok) fprintf(stderr, "dbbench: %s failed\n", What);
  return Ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int Rows = 1000000, Runs = 5, Lookups = 100000;
  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  std::wstring Folder = std::wstring(Temp) + L"vnkdbbench";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring Name = argv[i];
    if (Name == L"--rows") Rows = _wtoi(argv[i + 1]);
    else if (Name == L"--runs") Runs = _wtoi(argv[i + 1]);
    else if (Name == L"--lookups") Lookups = _wtoi(argv[i + 1]);
    else if (Name == L"--data-folder") Folder = argv[i + 1];
  }
  SetDataFolder(Folder);
  std::wstring DbPath = GetDataFolder() + kDatabaseFileName;
  DeleteFileW(DbPath.c_str());

  // The database: the rows in memory, indexed, then written encrypted in one go.
  std::mt19937_64 Rng(20240607);
  std::vector<std::wstring> Known;
  double t0 = Seconds();
  {
    TSQLiteConnection Mem;
    if (!Check(Mem.Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI) == SQLITE_OK, "memory"))
      return 1;
    ExecSql(Mem,
            "CREATE TABLE COOKIE (cookie TEXT, spyware_id INTEGER);"
            "CREATE TABLE MD5 (checksum TEXT, not_include INTEGER, spyware_id INTEGER);"
            "BEGIN");
    TSQLiteStatement Insert(Mem, L"INSERT INTO MD5 VALUES (?, 0, ?)");
    for (int i = 0; i < Rows; ++i) {
      std::wstring Sum = Md5Text(Rng);
      if (i % 97 == 0) Known.push_back(Sum);
      Insert.BindText16(1, Sum);
      Insert.BindInt(2, i % 5000 + 1);
      Insert.Step();
      Insert.Reset();
    }
    Insert.Finalize();
    ExecSql(Mem, "COMMIT");
    CreateIndexes(Mem);
    int rc = EncryptDatabaseInto(Mem, DbPath, DatabasePassword());
    if (rc != SQLITE_OK) {
      fprintf(stderr, "dbbench: encryption failed: %d %s\n", rc, sqlite3_errmsg(Mem));
      return 1;
    }
  }
  WIN32_FILE_ATTRIBUTE_DATA Attr;
  GetFileAttributesExW(DbPath.c_str(), GetFileExInfoStandard, &Attr);
  printf("rows=%d size=%.1fMB build=%.2fs\n", Rows, Attr.nFileSizeLow / 1048576.0 + Attr.nFileSizeHigh * 4096.0,
         Seconds() - t0);

  // One page through the cipher, the cost every page read from the file adds.
  {
    TPageCipher Cipher;
    BYTE Salt[TPageCipher::kSaltBytes] = {1, 2, 3};
    std::vector<BYTE> Plain(4096, 'x'), Stored(4096);
    Plain[20] = TPageCipher::kReserveBytes;
    if (!Check(Cipher.Init("benchmark", Salt) && Cipher.EncryptPage(2, Plain.data(), Stored.data(), 4096), "cipher"))
      return 1;
    const int Pages = 20000;
    double s = Seconds();
    for (int i = 0; i < Pages; ++i) Cipher.DecryptPage(2, Stored.data(), Plain.data(), 4096);
    printf("page decrypt=%.2fus\n", (Seconds() - s) / Pages * 1e6);
  }

  // Open: the product's whole open sequence (key derivation, schema proof).
  std::vector<double> Opens;
  for (int r = 0; r < Runs; ++r) {
    double s = Seconds();
    if (!Check(OpenDatabase(), "open")) return 1;
    Opens.push_back(Seconds() - s);
    CloseDatabase();
  }
  printf("open median=%.1fms (runs:", Median(Opens) * 1000);
  for (double o : Opens) printf(" %.1f", o * 1000);
  printf(")\n");

  // Lookups: half known checksums, half unknown, on one prepared statement.
  if (!Check(OpenDatabase(), "open")) return 1;
  std::vector<std::wstring> Probe;
  std::mt19937_64 Pick(7);
  for (int i = 0; i < Lookups; ++i) Probe.push_back(i % 2 ? Known[Pick() % Known.size()] : Md5Text(Pick));
  std::vector<double> PerLookup;
  int Hits = 0;
  {
    TSQLiteStatement Lookup(DatabaseConnection, L"SELECT not_include, spyware_id FROM MD5 WHERE checksum = ?");
    for (int r = 0; r < Runs + 1; ++r) {  // the first round also reads the pages into the cache
      Hits = 0;
      double s = Seconds();
      for (const std::wstring& Sum : Probe) {
        Lookup.BindText16(1, Sum);
        while (Lookup.Step()) ++Hits;
        Lookup.Reset();
      }
      double Each = (Seconds() - s) / Probe.size();
      if (r == 0) printf("lookup first round (pages read and decrypted)=%.2fus\n", Each * 1e6);
      else PerLookup.push_back(Each);
    }
  }
  printf("lookup median=%.2fus over %d lookups, %d hits\n", Median(PerLookup) * 1e6, Lookups, Hits);
  CloseDatabase();
  DeleteFileW(DbPath.c_str());
  RemoveDirectoryW(GetDataFolder().c_str());
  return 0;
}
