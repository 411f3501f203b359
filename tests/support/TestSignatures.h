#pragma once
// A signature database of the test's own: the tables the scanner reads (as the product's
// database has them, without rows or indexes), and rows for them. TTestSignatures makes
// one the process's signature database; the database tests write the same tables into
// files and archives (DbFixtures.h).
#include <string>
#include <vector>

namespace vnktest {

// "CREATE TABLE ..." for every table the scanner reads.
std::string SignatureTablesSql();

// The tables of SignatureTablesSql plus RowsSql, in memory, as the process's signature
// database while it lives (statements stop on their thread's abort as with the real
// one). More rows may be added with Exec. Only one lives at a time.
class TTestSignatures {
public:
  explicit TTestSignatures(const std::string& RowsSql = std::string());
  ~TTestSignatures();
  TTestSignatures(const TTestSignatures&) = delete;
  TTestSignatures& operator=(const TTestSignatures&) = delete;
  void Exec(const std::string& Sql);  // UTF-8; fails the test on an error
};

// "INSERT INTO SPYWARE_NAME_CATEGORY ..." for threats First..Last, named "Threat <id>";
// each spyware_id a test's rows use should have one.
std::string ThreatRows(int First, int Last);

struct TMd5Row {
  std::wstring Checksum;
  int NotInclude;
  int SpywareId;
};
// The MD5 rows, and one threat per id ("Threat <id>", category "Adware", severity 2).
std::string Md5Rows(const std::vector<TMd5Row>& Rows);

// An SQL text expression (UTF-8, quotes doubled; control characters, NUL included, by
// char()).
std::string Q(const std::wstring& Text);

}  // namespace vnktest
