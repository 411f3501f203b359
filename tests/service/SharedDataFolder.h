#pragma once
// For tests of the real programs, which use the shared data folder: the folder is put
// back as it was at the end. The programs write there whatever their work needs (the
// options, logs, the scanner's database and backups), so every file is kept: files
// that were there get their bytes back, files and folders that came later go, and a
// folder that was not there is removed again.
#include <windows.h>

#include <string>
#include <vector>

#include "system/SpecialFolders.h"
#include "TestSupport.h"
#include "win/FindFile.h"

namespace vnktest {

class TSharedDataFolder {
public:
  TSharedDataFolder() : FFolder(GetSharedDataFolder()), FFolderExisted(FileExists(FFolder)) {
    if (FFolderExisted) Keep(L"");
  }
  ~TSharedDataFolder() {
    if (!FFolderExisted) {
      DeleteTree(FFolder);
      return;
    }
    RemoveNew(L"");
    for (const TFile& File : FFiles) {
      if (File.Name.back() == L'\\')
        CreateDirectoryW((FFolder + File.Name).c_str(), nullptr);  // in case a program removed it
      else
        WriteFileBytes(FFolder + File.Name, File.Bytes);
    }
  }
  TSharedDataFolder(const TSharedDataFolder&) = delete;
  TSharedDataFolder& operator=(const TSharedDataFolder&) = delete;

  const std::wstring& Folder() const { return FFolder; }  // ends in a backslash

private:
  struct TFile {
    std::wstring Name;  // below the folder; a folder's name ends in a backslash
    std::string Bytes;
  };
  // Calls Visit(name below the folder, is a folder) for each entry of Sub.
  template <class F>
  void ForEach(const std::wstring& Sub, F Visit) const {
    WIN32_FIND_DATAW Data;
    NWindows::CFindFile Find;
    for (bool More = Find.FindFirst(FFolder + Sub + L"*", Data); More; More = Find.FindNext(Data)) {
      const std::wstring Name = Data.cFileName;
      if (Name == L"." || Name == L"..") continue;
      const bool IsFolder = (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      Visit(Sub + Name + (IsFolder ? L"\\" : L""), IsFolder);
    }
  }
  void Keep(const std::wstring& Sub) {
    ForEach(Sub, [this](const std::wstring& Name, bool IsFolder) {
      FFiles.push_back({Name, IsFolder ? std::string() : ReadFileBytes(FFolder + Name)});
      if (IsFolder) Keep(Name);
    });
  }
  bool Kept(const std::wstring& Name) const {
    for (const TFile& File : FFiles)
      if (File.Name == Name) return true;
    return false;
  }
  void RemoveNew(const std::wstring& Sub) {
    ForEach(Sub, [this](const std::wstring& Name, bool IsFolder) {
      if (!Kept(Name))
        IsFolder ? DeleteTree(FFolder + Name) : void(DeleteFileW((FFolder + Name).c_str()));
      else if (IsFolder)
        RemoveNew(Name);
    });
  }

  std::wstring FFolder;
  bool FFolderExisted;
  std::vector<TFile> FFiles;  // folders before what they hold
};

}  // namespace vnktest
