#include "base/FilesBeside.h"

#include <bcrypt.h>

#include <cstdio>
#include <vector>

#include "base/DataFolderNames.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"

namespace {

// How many names a maker tries before it gives up: with 64 random bits, a second name is
// taken only where a draw repeats.
const int kNameTries = 16;

TNameDraw NameDraw = nullptr;

bool IsNameTaken(DWORD Error) { return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS; }

}  // namespace

bool IsPlainWithOneLink(HANDLE File, const std::wstring& Name) {
  BY_HANDLE_FILE_INFORMATION Info{};
  return GetFileInformationByHandle(File, &Info) &&
         !(Info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         Info.nNumberOfLinks == 1 && (Name.empty() || OpenedItself(File, Name));
}

std::wstring NameBeside(const std::wstring& Path, const wchar_t* Suffix) {
  unsigned long long Random = 0;
  if (NameDraw) {
    Random = NameDraw();
  } else if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&Random), sizeof(Random),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return std::wstring();
  }
  wchar_t Hex[17];
  swprintf(Hex, 17, L"%016llx", Random);
  return Path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + Hex + L"." + Suffix;
}

DWORD CreateFileBeside(const std::wstring& Path, const wchar_t* Suffix, NWindows::CHandle& File, std::wstring& Name) {
  DWORD Error = ERROR_FILE_EXISTS;
  for (int Try = 0; Try < kNameTries && IsNameTaken(Error); ++Try) {
    Name = NameBeside(Path, Suffix);
    if (Name.empty()) return ERROR_INTERNAL_ERROR;
    // Only where nothing stands, and never through a link; its access list is set when
    // it takes a file's place. Others may only read it: a reader of the file whose place
    // it takes finds it there the moment it is renamed in.
    File.Attach(CreateFileW(Name.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!File) {
      Error = GetLastError();
      continue;
    }
    if (IsPlainWithOneLink(File)) return ERROR_SUCCESS;
    // Linked to by another process the moment it was made: only this name goes (the
    // other keeps the empty file), and another is made.
    DeleteOpenFile(File);
    File.Close();
    Error = ERROR_FILE_EXISTS;
  }
  File.Close();
  Name.clear();
  return Error;
}

DWORD WriteFileBeside(const std::wstring& Path, const wchar_t* Suffix, const std::string& Bytes,
                      NWindows::CHandle& File, std::wstring& Name) {
  const DWORD Made = CreateFileBeside(Path, Suffix, File, Name);
  if (Made != ERROR_SUCCESS) return Made;
  DWORD Written = 0;
  if (WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) && Written == Bytes.size() &&
      FlushFileBuffers(File))
    return ERROR_SUCCESS;
  const DWORD Error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  const bool Deleted = DeleteOpenFile(File);
  File.Close();
  if (!Deleted) DeleteFileW(Name.c_str());
  Name.clear();
  return Error;
}

bool RemoveLinkItself(const std::wstring& Path) {
  NWindows::CHandle Made;
  std::wstring Empty;
  DWORD Error = CreateFileBeside(Path, kNewSuffix, Made, Empty);
  if (Error == ERROR_SUCCESS) {
    // Renamed over the link, it replaces the link itself, and goes through its handle.
    const bool Replaced = RenameOpenFile(Made, Path, true);
    if (!Replaced) Error = GetLastError();
    DeleteOpenFile(Made);
    if (Replaced) return true;
  }
  Log(L"Cannot take the link " + Path + L" away: " + FormatErrorCode(Error));
  return false;
}

bool SetAside(const std::wstring& Path, const std::wstring& ForName) {
  if (GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  // Where the system follows a link standing there whatever the flags say (Wine, with
  // the links made on its Unix side), a rename by name would move what it leads to: only
  // the link goes then. Where it opens the link itself, a rename moves the link.
  NWindows::CHandle Opened(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (Opened && !OpenedItself(Opened, Path)) {
    Opened.Close();
    Log(L"Taking the link " + Path + L" away, never what it leads to");
    return RemoveLinkItself(Path);
  }
  Opened.Close();
  std::wstring Aside;
  const DWORD Error = MoveToNameBeside(Path, ForName, kAsideSuffix, Aside);
  if (Error == ERROR_SUCCESS) {
    Log(L"Set " + Path + L" aside as " + Aside);
    return true;
  }
  Log(L"Cannot set " + Path + L" aside: " + FormatErrorCode(Error));
  return false;
}

DWORD MoveToNameBeside(const std::wstring& Path, const std::wstring& ForName, const wchar_t* Suffix,
                       std::wstring& Moved) {
  DWORD Error = ERROR_FILE_EXISTS;
  for (int Try = 0; Try < kNameTries && IsNameTaken(Error); ++Try) {
    Moved = NameBeside(ForName, Suffix);
    if (Moved.empty()) return ERROR_INTERNAL_ERROR;
    if (MoveFileExW(Path.c_str(), Moved.c_str(), MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
    Error = GetLastError();
  }
  Moved.clear();
  return Error;
}

bool RenameOpenFile(HANDLE File, const std::wstring& Name, bool Replace) {
  std::vector<BYTE> Rename(sizeof(FILE_RENAME_INFO) + (Name.size() + 1) * sizeof(wchar_t), 0);
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Rename.data());
  Info->ReplaceIfExists = Replace ? TRUE : FALSE;
  Info->FileNameLength = static_cast<DWORD>(Name.size() * sizeof(wchar_t));
  memcpy(Info->FileName, Name.c_str(), Info->FileNameLength);
  return SetFileInformationByHandle(File, FileRenameInfo, Info, static_cast<DWORD>(Rename.size())) != FALSE;
}

bool DeleteOpenFile(HANDLE File) {
  FILE_DISPOSITION_INFO Dispose{TRUE};
  return SetFileInformationByHandle(File, FileDispositionInfo, &Dispose, sizeof(Dispose)) != FALSE;
}

void SetNameDraw(TNameDraw Draw) { NameDraw = Draw; }
