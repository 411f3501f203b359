#pragma once
// The product as a user installs it from the package: the files the build lists for
// the package (package/files.txt in the build tree), the programs and what they read
// beside them in a program folder of the test's own, the files under "data/" in the
// shared data folder (which the test keeps with a TSharedDataFolder).
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/CodePage.h"
#include "system/SpecialFolders.h"
#include "TestSupport.h"

namespace vnktest {

class TProductFolder : public TTempFolder {
public:
  // SubFolder (which may hold blanks) below the temporary folder is the program folder.
  explicit TProductFolder(const std::wstring& SubFolder) : FFolder(Path() + SubFolder + L"\\") {
    CreateDirectoryW(FFolder.c_str(), nullptr);
    const std::wstring List = EnvPath(L"VNK_BUILD_DIR") + L"\\package\\files.txt";
    const std::string Text = ReadFileBytes(List);  // lines end in LF
    for (size_t Start = 0, End; Start < Text.size(); Start = End + 1) {
      End = Text.find('\n', Start);
      if (End == std::string::npos) End = Text.size();
      const std::string Line = Text.substr(Start, End - Start);
      const size_t Tab = Line.find('\t');
      if (Tab == std::string::npos || Line.compare(0, Tab, "version") == 0) continue;
      FFiles.emplace_back(FromUtf8(Line.substr(0, Tab)), WindowsPath(FromUtf8(Line.substr(Tab + 1))));
    }
  }

  const std::wstring& Folder() const { return FFolder; }  // ends in a backslash
  std::wstring Program(const wchar_t* Name) const { return FFolder + Name; }

  // Copies the package's file Name ("Varnokel.exe", "data/database.db") to its place;
  // false when the build does not list it or it cannot be copied.
  bool Add(const std::wstring& Name) const {
    for (const auto& [Listed, Built] : FFiles)
      if (Listed == Name) return CopyFileW(Built.c_str(), Target(Name).c_str(), FALSE) != FALSE;
    return false;
  }
  // The whole package; false when the build lists nothing or a file cannot be copied.
  bool AddAll() const {
    bool Ok = !FFiles.empty();
    for (const auto& File : FFiles) Ok = Add(File.first) && Ok;
    return Ok;
  }

private:
  std::wstring Target(const std::wstring& Name) const {
    const std::wstring Data = L"data/";
    if (Name.compare(0, Data.size(), Data) != 0) return FFolder + Name;
    const std::wstring Folder = GetSharedDataFolder();
    CreateDirectoryW(Folder.c_str(), nullptr);
    return Folder + Name.substr(Data.size());
  }

  std::wstring FFolder;
  std::vector<std::pair<std::wstring, std::wstring>> FFiles;  // name in the package, built file
};

}  // namespace vnktest
