#include "items/ProductFileOps.h"

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"

namespace ProductFiles {

std::wstring LastErrorText() { return FormatErrorCode(GetLastError()); }

std::wstring ExtractFileDir(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  if (Slash == std::wstring::npos) return std::wstring();
  if (Slash == 2 && Path[1] == L':') return Path.substr(0, 3);
  return Path.substr(0, Slash);
}

std::wstring ExtractFileName(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  return Slash == std::wstring::npos ? Path : Path.substr(Slash + 1);
}

std::wstring VolumeOf(const std::wstring& Path) {
  wchar_t Volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(Path.c_str(), Volume, MAX_PATH + 1)) return std::wstring();
  return Volume;
}

bool ForceDirectories(const std::wstring& Folder) {
  const std::wstring Path = ExcludeTrailingBackslash(Folder);
  if (Path.empty() || DirectoryExists(Path)) return !Path.empty();
  const std::wstring Parent = ExtractFileDir(Path);
  if (!Parent.empty() && Parent != Path && !ForceDirectories(Parent)) return false;
  return CreateDirectoryW(Path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void DiscardNewestEntry(TBackupsManager& BackupsManager, const std::wstring& BackupFolder) {
  for (int Index = BackupsManager.BackupsCount() - 1; Index >= 0; --Index) {
    int Code = -1;
    if (BackupsManager.GetEntryCode(Index, Code) && std::to_wstring(Code) == BackupFolder) {
      BackupsManager.DeleteEntry(Index);
      return;
    }
  }
}

}  // namespace ProductFiles
