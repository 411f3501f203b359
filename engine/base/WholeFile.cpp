#include "base/WholeFile.h"

#include <aclapi.h>

#include <algorithm>
#include <vector>

#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"
#include "base/ProcessGone.h"
#include "base/TrustedOwner.h"
#include "win/FindFile.h"
#include "win/Handle.h"

namespace {

// How long a swap waits out a reader that holds the old file: 20 tries 50 ms apart.
const int kSwapRetries = 20;
const DWORD kSwapRetryMs = 50;

bool IsPassingBlock(DWORD Error) {
  return Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION || Error == ERROR_ACCESS_DENIED;
}

std::wstring FolderOf(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  return Slash == std::wstring::npos ? std::wstring() : Path.substr(0, Slash + 1);
}

// The new file takes the old one's access list, so a hosts file an administrator locked
// stays locked; one that only inherits keeps inheriting. Only from a file of an owner the
// product trusts: one that another user put in its place could let everyone change the
// product's file.
void CopyAccessList(const std::wstring& From, HANDLE To) {
  PSID Owner = nullptr;
  PACL Dacl = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  if (GetNamedSecurityInfoW(From.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &Owner, nullptr, &Dacl, nullptr, &Descriptor) != ERROR_SUCCESS)
    return;
  SECURITY_DESCRIPTOR_CONTROL Control = 0;
  DWORD Revision = 0;
  const bool Protected = GetSecurityDescriptorControl(Descriptor, &Control, &Revision) && (Control & SE_DACL_PROTECTED);
  if (IsTrustedOwner(Owner))
    SetSecurityInfo(To, SE_FILE_OBJECT,
                    DACL_SECURITY_INFORMATION |
                        (Protected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION),
                    nullptr, nullptr, Dacl, nullptr);
  LocalFree(Descriptor);
}

// Step() until it succeeds; a reader that holds a file it needs without sharing
// deletion (a virus scanner, an indexer, a scanner that has the database open) is waited
// out for about a second. False, with the last error in Error, when it did not.
template <typename TStep>
bool WaitingOutReaders(TStep Step, DWORD& Error) {
  for (int Attempt = 0;; ++Attempt) {
    if (Step()) {
      Error = ERROR_SUCCESS;
      return true;
    }
    Error = GetLastError();
    if (Attempt == kSwapRetries || !IsPassingBlock(Error)) return false;
    Sleep(kSwapRetryMs);
  }
}

TBeforeSwap BeforeSwap = nullptr;

struct TLeftFile {
  std::wstring Path;
  std::wstring Base;  // the full path of the file it was meant for
  FILETIME Written;
};

// The "<name>.<pid>[-<random>].<Suffix>" files in Folder whose writer has ended.
std::vector<TLeftFile> EndedWritersFiles(const std::wstring& Folder, const wchar_t* Suffix,
                                         const std::wstring& Name = L"*") {
  std::vector<TLeftFile> Found;
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Folder + Name + L".*." + Suffix, Data)) return Found;
  do {
    std::wstring Base;
    DWORD Pid;
    if (NWindows::CFindFile::IsFolder(Data) || !ParsePidName(Data.cFileName, Suffix, Base, Pid)) continue;
    if (Pid == GetCurrentProcessId() || !IsProcessGone(Pid, &Data.ftCreationTime)) continue;
    Found.push_back({Folder + Data.cFileName, Folder + Base, Data.ftLastWriteTime});
  } while (Find.FindNext(Data));
  return Found;
}

// Reads Path into Bytes up to MaxSize bytes; a larger file is cut there when Cut is
// asked for, and refused otherwise. Larger tells whether it was larger.
bool ReadUpTo(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize, bool Cut, bool& Larger) {
  Bytes.clear();
  Larger = false;
  const auto Open = [&] {
    return CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  NWindows::CHandle File(Open());
  if (!File && GetLastError() == ERROR_FILE_NOT_FOUND && RecoverSwappedFile(Path)) File.Attach(Open());
  if (!File) {
    Error = GetLastError();
    return false;
  }
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(File, &Size)) {
    Error = GetLastError();
    return false;
  }
  Larger = Size.QuadPart > MaxSize;
  if (Larger && !Cut) {
    Error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  Bytes.resize(static_cast<size_t>(Larger ? MaxSize : Size.QuadPart));
  size_t Done = 0;
  while (Done < Bytes.size()) {
    DWORD Got = 0;
    if (!ReadFile(File, &Bytes[Done], static_cast<DWORD>(Bytes.size() - Done), &Got, nullptr)) {
      Error = GetLastError();
      Bytes.clear();
      return false;
    }
    if (Got == 0) break;  // it shrank meanwhile
    Done += Got;
  }
  Bytes.resize(Done);
  Error = ERROR_SUCCESS;
  return true;
}

}  // namespace

bool ReadWholeFile(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize) {
  bool Larger = false;
  return ReadUpTo(Path, Bytes, Error, MaxSize, false, Larger);
}

bool ReadFileHead(const std::wstring& Path, std::string& Bytes, DWORD& Error, LONGLONG MaxSize, bool& Cut) {
  return ReadUpTo(Path, Bytes, Error, MaxSize, true, Cut);
}

std::wstring CopyBeside(const std::wstring& Path) { return NameBeside(Path, kCopySuffix); }

namespace {

// The "<Path>.<pid>[-<random>].<Suffix>" files beside Path whose writer has ended.
std::vector<TLeftFile> EndedWritersFilesOf(const std::wstring& Path, const wchar_t* Suffix) {
  const size_t Slash = Path.find_last_of(L"\\/");
  const std::wstring Name = Path.substr(Slash == std::wstring::npos ? 0 : Slash + 1);
  std::vector<TLeftFile> Found = EndedWritersFiles(FolderOf(Path), Suffix, Name);
  Found.erase(std::remove_if(Found.begin(), Found.end(),
                             [&](const TLeftFile& Left) { return _wcsicmp(Left.Base.c_str(), Path.c_str()) != 0; }),
              Found.end());
  return Found;
}

// Whether Left is what the product's own writer leaves (a plain file of its own name,
// with one link, of an owner the product trusts), so it is renamed to Path as the very
// file that was checked. Without replacing: a file that another process put at Path
// meanwhile is newer. False, with the reason logged, when it is not taken; Foreign then
// tells that it is none of the writer's (rather than one that could not be opened or
// renamed now).
bool TakeLeftover(const std::wstring& Left, const std::wstring& Path, bool& Foreign) {
  Foreign = false;
  NWindows::CHandle File(CreateFileW(Left.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!File) {
    Log(L"Cannot take the left-over " + Left + L": " + FormatErrorCode(GetLastError()));
    return false;
  }
  Foreign = !IsPlainWithOneLink(File, Left) || !HasTrustedOwner(File);
  if (Foreign) {
    Log(L"The left-over " + Left + L" is no file this product's writer leaves; not taken");
    return false;
  }
  if (!RenameOpenFile(File, Path)) {
    Log(L"Cannot rename the left-over " + Left + L" to " + Path + L": " + FormatErrorCode(GetLastError()));
    return false;
  }
  Log(L"Recovered " + Path + L" from " + Left);
  return true;
}

}  // namespace

bool RecoverSwappedFile(const std::wstring& Path) {
  if (GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  std::vector<TLeftFile> Found = EndedWritersFilesOf(Path, kNewSuffix);
  std::sort(Found.begin(), Found.end(), [](const TLeftFile& A, const TLeftFile& B) {
    return CompareFileTime(&A.Written, &B.Written) > 0;
  });
  // The newest the product's writer left; what stands under such a name and is none
  // (a hard link to another file, a link, another user's file) goes out of the way, as
  // itself, so no later start meets it. The newest of the writer's own that cannot be
  // taken now (another program holds it) is taken by a later start: an older one never
  // takes its place.
  for (const TLeftFile& Left : Found) {
    bool Foreign;
    if (TakeLeftover(Left.Path, Path, Foreign) || !Foreign) break;
    SetAside(Left.Path, Path);
  }
  return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Deletes a left-over through a handle on the entry of that name itself: of a link there
// that the system follows whatever the flags say (Wine, with the links made on its Unix
// side), only the link goes (RemoveLinkItself), never what it leads to. A read-only
// left-over loses its attribute, through the handle that deletes it, only when its name
// is the file's one link: the data folder is open to every user, and a hard link put
// there under a left-over's name must not change the file it links to.
void DeleteLeftover(const std::wstring& Path) {
  const auto Failed = [&](DWORD Error) {
    Log(L"Cannot delete the left-over " + Path + L": " + FormatErrorCode(Error));
  };
  NWindows::CHandle File(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!File) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) Failed(GetLastError());
    return;
  }
  if (!OpenedItself(File, Path)) {
    File.Close();
    RemoveLinkItself(Path);
    return;
  }
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!GetFileInformationByHandle(File, &Info)) return Failed(GetLastError());
  if (Info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    if (!IsPlainWithOneLink(File)) return Failed(ERROR_ACCESS_DENIED);
    FILE_BASIC_INFO Basic{};
    Basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(File, FileBasicInfo, &Basic, sizeof(Basic))) return Failed(GetLastError());
  }
  if (!DeleteOpenFile(File)) Failed(GetLastError());
}

// What an ended writer left in Folder under Row's form (a pid-made name or a temporary
// file name), whose own file, if any, is not missing.
void ClearRowLeftovers(const std::wstring& Folder, const TOwnName& Row) {
  if (Row.Form == TNameForm::PidMade) {
    for (const TLeftFile& Left : EndedWritersFiles(Folder, Row.Text.c_str())) {
      if (Row.Leftover == TLeftover::Recovered && GetFileAttributesW(Left.Base.c_str()) == INVALID_FILE_ATTRIBUTES)
        RecoverSwappedFile(Left.Base);
      if (GetFileAttributesW(Left.Path.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteLeftover(Left.Path);
    }
    return;
  }
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Folder + L"*", Data)) return;
  do {
    if (!NWindows::CFindFile::IsFolder(Data) && FitsOwnName(Row, Data.cFileName)) DeleteLeftover(Folder + Data.cFileName);
  } while (Find.FindNext(Data));
}

}  // namespace

void ClearCopiesCutShort(const std::wstring& Path) {
  for (const TLeftFile& Left : EndedWritersFilesOf(Path, kCopySuffix)) DeleteLeftover(Left.Path);
}

void ClearSwapLeftovers(const std::wstring& Folder) {
  for (const TOwnName& Row : DataFolderOwnNames())
    if (Row.Leftover == TLeftover::Recovered || Row.Leftover == TLeftover::Cleared) ClearRowLeftovers(Folder, Row);
}

bool WriteWholeFile(const std::wstring& Path, const std::string& Bytes, DWORD& Error) {
  const DWORD Old = GetFileAttributesW(Path.c_str());
  const DWORD OldError = Old == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  if (Old != INVALID_FILE_ATTRIBUTES && (Old & FILE_ATTRIBUTE_READONLY)) {
    Error = ERROR_ACCESS_DENIED;
    return false;
  }
  bool MadeEmpty = false;
  if (OldError == ERROR_FILE_NOT_FOUND) {
    NWindows::CHandle Empty(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Empty && GetLastError() != ERROR_FILE_EXISTS) {
      Error = GetLastError();
      return false;
    }
    MadeEmpty = Empty.IsValid();
  }
  NWindows::CHandle Temp;
  std::wstring TempName;
  const auto Failed = [&](DWORD Why) {
    Error = Why;
    if (Temp) DeleteOpenFile(Temp);
    if (MadeEmpty) DeleteFileW(Path.c_str());
    return false;
  };
  const DWORD Written = WriteFileBeside(Path, kNewSuffix, Bytes, Temp, TempName);
  if (Written != ERROR_SUCCESS) return Failed(Written);
  if (BeforeSwap) BeforeSwap(TempName);
  DWORD SwapError;
  if (SwapInOpenFile(Temp, Path, SwapError)) {
    Error = ERROR_SUCCESS;
    return true;
  }
  return Failed(SwapError);
}

bool SwapInOpenFile(HANDLE NewFile, const std::wstring& Path, DWORD& Error) {
  const DWORD Old = GetFileAttributesW(Path.c_str());
  if (Old != INVALID_FILE_ATTRIBUTES) {
    if (Old & FILE_ATTRIBUTE_READONLY) {
      Error = ERROR_ACCESS_DENIED;
      return false;
    }
    // A hidden or system file stays so: the rename carries only what NewFile has.
    FILE_BASIC_INFO Basic{};
    Basic.FileAttributes = Old & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    SetFileInformationByHandle(NewFile, FileBasicInfo, &Basic, sizeof(Basic));
    CopyAccessList(Path, NewFile);
  }
  return WaitingOutReaders([&] { return RenameOpenFile(NewFile, Path, true); }, Error);
}

bool SwapInFile(const std::wstring& NewFile, const std::wstring& Path, DWORD& Error) {
  NWindows::CHandle File;
  // Read access too: Wine sets the attributes and the access list of a file only through
  // a handle that may read or write it.
  const auto Open = [&] {
    File.Attach(CreateFileW(NewFile.c_str(), GENERIC_READ | DELETE | WRITE_DAC | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
    return File.IsValid();
  };
  return WaitingOutReaders(Open, Error) && SwapInOpenFile(File, Path, Error);
}

void SetBeforeSwap(TBeforeSwap Hook) { BeforeSwap = Hook; }
