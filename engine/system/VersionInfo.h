#pragma once
// The version resource of a file.
#include <string>

struct TVersionInfo {
  bool Gathered = false;  // the file's version resource could be read
  std::wstring CompanyName;  // "CompanyName", or "Company" when that is empty
  std::wstring Copyright;
  std::wstring FileDescription;
  std::wstring FileVersion;
  std::wstring InternalName;
  std::wstring LegalCopyright;
  std::wstring LegalTradeMarks;
  std::wstring OriginalFilename;
  std::wstring PrivateBuild;
  std::wstring ProductName;
  std::wstring ProductVersion;
  std::wstring SpecialBuild;
  std::wstring Comments;
};

// Reads the strings of the file's first translation; never fails: a file without a
// readable resource gives Gathered false and empty strings.
TVersionInfo GetVersionInfo(const std::wstring& FileName);
