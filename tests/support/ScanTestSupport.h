#pragma once
// Helpers for scan tests: a message pump for the thread that receives the scan's events,
// files to scan, and the log's lines.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vnktest {

// Pumps this thread's messages until Done() is true or Milliseconds pass.
bool PumpUntil(const std::function<bool()>& Done, DWORD Milliseconds = 20000);

// Writes Bytes to Path, creating missing folders.
void MakeFile(const std::wstring& Path, const std::string& Bytes);
// 32 upper-case hex digits of Bytes.
std::wstring Md5Of(const std::string& Bytes);
std::vector<std::string> ReadLogLines();

}  // namespace vnktest
