#include "base/OpenedItself.h"

#include <vector>

#include "base/AppFolders.h"
#include "win/Handle.h"

std::wstring FinalPathOf(HANDLE Handle) {
  std::vector<wchar_t> Buffer(MAX_PATH * 2);
  for (int Try = 0; Try < 2; ++Try) {
    const DWORD Length =
        GetFinalPathNameByHandleW(Handle, Buffer.data(), static_cast<DWORD>(Buffer.size()), FILE_NAME_NORMALIZED);
    if (Length == 0) return std::wstring();
    if (Length < Buffer.size()) return std::wstring(Buffer.data(), Length);
    Buffer.resize(Length + 1);
  }
  return std::wstring();
}

std::wstring FinalPathOf(const std::wstring& Path) {
  NWindows::CHandle Handle(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return Handle ? FinalPathOf(Handle.Get()) : std::wstring();
}

bool OpenedItself(HANDLE Opened, const std::wstring& Path) {
  const std::wstring Own = ExcludeTrailingBackslash(Path);
  const size_t Slash = Own.find_last_of(L"\\/");
  if (Slash == std::wstring::npos) return false;
  const std::wstring Folder = FinalPathOf(Own.substr(0, Slash + 1)), Final = FinalPathOf(Opened);
  return !Folder.empty() && !Final.empty() &&
         CompareStringOrdinal((IncludeTrailingBackslash(Folder) + Own.substr(Slash + 1)).c_str(), -1, Final.c_str(), -1,
                              TRUE) == CSTR_EQUAL;
}
