#pragma once
// For tests of the real programs, which use the shared data folder: the files a test
// may write there are put back as they were at the end, and a folder that was not
// there is removed again.
#include <windows.h>

#include <string>
#include <vector>

#include "system/SpecialFolders.h"
#include "TestSupport.h"

namespace vnktest {

class TSharedDataFolder {
public:
  explicit TSharedDataFolder(std::vector<std::wstring> Names)
      : FFolder(GetSharedDataFolder()), FFolderExisted(FileExists(FFolder)) {
    for (const std::wstring& Name : Names) {
      TFile File{Name, FileExists(FFolder + Name), {}};
      if (File.Existed) File.Bytes = ReadFileBytes(FFolder + Name);
      FFiles.push_back(File);
    }
  }
  ~TSharedDataFolder() {
    for (const TFile& File : FFiles) {
      if (File.Existed)
        WriteFileBytes(FFolder + File.Name, File.Bytes);
      else
        DeleteFileW((FFolder + File.Name).c_str());
    }
    if (!FFolderExisted) RemoveDirectoryW(FFolder.c_str());
  }
  TSharedDataFolder(const TSharedDataFolder&) = delete;
  TSharedDataFolder& operator=(const TSharedDataFolder&) = delete;

  const std::wstring& Folder() const { return FFolder; }  // ends in a backslash

private:
  struct TFile {
    std::wstring Name;
    bool Existed;
    std::string Bytes;
  };
  std::wstring FFolder;
  bool FFolderExisted;
  std::vector<TFile> FFiles;
};

}  // namespace vnktest
