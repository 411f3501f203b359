#pragma once
// What another user of the computer puts, beforehand, at the names the product makes
// beside its files (new contents, checked copies, what it sets aside): hard links to a
// file the product must never write, and folders. The random part of those names is
// drawn from a count for a test's scope, so a test can take the very names a maker tries
// first, as an attacker who guessed right would.
#include <windows.h>

#include <string>
#include <vector>

namespace vnktest {

// For its life, the names made beside files in this process take the draws 1, 2, 3, ...
// instead of the system's random source.
class TCountedNameDraws {
public:
  TCountedNameDraws();
  ~TCountedNameDraws();
  TCountedNameDraws(const TCountedNameDraws&) = delete;
  TCountedNameDraws& operator=(const TCountedNameDraws&) = delete;
};

// The name the Draw-th draw (from 1) gives beside Path in process Pid.
std::wstring DrawnName(const std::wstring& Path, const wchar_t* Suffix, unsigned long long Draw,
                       DWORD Pid = GetCurrentProcessId());
// The name older versions gave beside Path: "<Path>.<pid>.<Suffix>", which every user
// can foresee.
std::wstring PidName(const std::wstring& Path, const wchar_t* Suffix, DWORD Pid = GetCurrentProcessId());

// Makes Link a hard link to the file Target; fails the test (ASSERT_NO_FATAL_FAILURE)
// unless both names are the one file afterwards.
void HardLink(const std::wstring& Link, const std::wstring& Target);
// The number of names of the file Path (0 when it cannot be opened).
DWORD LinkCount(const std::wstring& Path);
// The names in Folder (with its trailing backslash) that fit Pattern ("*" and "?").
std::vector<std::wstring> NamesIn(const std::wstring& Folder, const std::wstring& Pattern);

}  // namespace vnktest
