#pragma once
// The scanner's stand-in (Varnokel.exe, built beside the service tests) in a folder of
// a test's own, and the starts it recorded there.
#include <windows.h>

#include <string>
#include <vector>

#include "base/AppFolders.h"
#include "TestSupport.h"

namespace vnktest {

// The stand-in as built, beside the service tests (the build tree mirrors tests/).
inline std::wstring BuiltStandIn() {
  std::wstring Self = GetModuleFileNameString();
  std::wstring Folder = Self.substr(0, Self.find_last_of(L'\\') + 1);
  if (FileExists(Folder + L"Varnokel.exe")) return Folder + L"Varnokel.exe";
  return Folder + L"..\\service\\Varnokel.exe";
}

// A temporary folder (SubFolder below it, which may hold blanks) with the stand-in in it.
class TStandInFolder : public TTempFolder {
public:
  explicit TStandInFolder(const std::wstring& SubFolder = L"") {
    FFolder = Path() + (SubFolder.empty() ? L"" : SubFolder + L"\\");
    CreateDirectoryW(FFolder.c_str(), nullptr);
    FCopied = CopyFileW(BuiltStandIn().c_str(), (FFolder + L"Varnokel.exe").c_str(), FALSE) != FALSE;
  }
  bool Ready() const { return FCopied; }
  const std::wstring& Folder() const { return FFolder; }  // ends in a backslash
  std::wstring Program() const { return FFolder + L"Varnokel.exe"; }
  // The arguments of each start, in the order the starts wrote them.
  std::vector<std::string> Starts() const { return SplitLines(ReadFileBytes(FFolder + L"started.txt")); }

private:
  std::wstring FFolder;
  bool FCopied = false;
};

}  // namespace vnktest
