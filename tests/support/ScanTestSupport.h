#pragma once
// Helpers for scan tests: a signature database of the test's own in its data folder,
// and a message pump for the thread that receives the scan's events.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vnktest {

struct TMd5Row {
  std::wstring Checksum;
  int NotInclude;
  int SpywareId;
};

// Writes database.db into the current data folder with the given MD5 rows and one
// threat per id ("Threat <id>", category "Adware", severity 2), then opens it as the
// process's signature database. Closes an earlier one first.
bool OpenTestDatabase(const std::vector<TMd5Row>& Rows);
// Writes database.db into the current data folder with every detector table, runs
// RowsSql on it, then opens it as the process's signature database. Closes an earlier
// one first.
bool OpenSchemaDatabase(const std::string& RowsSql);
void CloseTestDatabase();

// Pumps this thread's messages until Done() is true or Milliseconds pass.
bool PumpUntil(const std::function<bool()>& Done, DWORD Milliseconds = 20000);

// Writes Bytes to Path, creating missing folders.
void MakeFile(const std::wstring& Path, const std::string& Bytes);
// 32 upper-case hex digits of Bytes.
std::wstring Md5Of(const std::string& Bytes);
std::vector<std::string> ReadLogLines();

}  // namespace vnktest
