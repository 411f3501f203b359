#include "ListFile.h"

#include <aclapi.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <algorithm>
#include <new>
#include <vector>

#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"
#include "base/ProcessGone.h"
#include "base/WholeFile.h"
#include "win/Token.h"

namespace {

// The SID of the user logged on to the session this process runs in; empty when the
// session has no user or the name cannot be looked up.
std::vector<BYTE> SessionUserSid() {
  std::vector<BYTE> Sid;
  LPWSTR User = nullptr, Domain = nullptr;
  DWORD Bytes = 0;
  if (WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, &User, &Bytes) &&
      WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSDomainName, &Domain, &Bytes) &&
      User && *User) {
    std::wstring Account = (Domain && *Domain) ? std::wstring(Domain) + L"\\" + User : std::wstring(User);
    DWORD SidSize = 0, DomainSize = 0;
    SID_NAME_USE Use;
    LookupAccountNameW(nullptr, Account.c_str(), nullptr, &SidSize, nullptr, &DomainSize, &Use);
    if (SidSize) {
      Sid.resize(SidSize);
      std::wstring RefDomain(DomainSize, L'\0');
      if (!LookupAccountNameW(nullptr, Account.c_str(), Sid.data(), &SidSize, &RefDomain[0], &DomainSize, &Use))
        Sid.clear();
    }
  }
  if (User) WTSFreeMemory(User);
  if (Domain) WTSFreeMemory(Domain);
  return Sid;
}

bool IsWellKnown(PSID Sid, WELL_KNOWN_SID_TYPE Type) { return IsWellKnownSid(Sid, Type) != FALSE; }

}  // namespace

TClaimedListFile::~TClaimedListFile() { Delete(); }

void TClaimedListFile::Delete() {
  if (!FFile) return;
  FILE_DISPOSITION_INFO Dispose{TRUE};
  const bool Disposed =
      SetFileInformationByHandle(FFile, FileDispositionInfo, &Dispose, sizeof(Dispose)) != FALSE;
  FFile.Close();
  if (!Disposed && !DeleteFileW(FClaimedName.c_str()))
    Log(L"Cannot delete the list file " + FClaimedName + L": " + FormatErrorCode(GetLastError()));
}

namespace {

// Takes away a link standing at FileName, never what it leads to: a plain empty file is
// renamed over the link (a rename replaces the link itself), then deleted.
void RemoveLinkItself(const std::wstring& FileName) {
  const std::wstring Empty = NewFileBeside(FileName);
  NWindows::CHandle Made(CreateFileW(Empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  Made.Close();
  if (MoveFileExW(Empty.c_str(), FileName.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(FileName.c_str());
  } else {
    Log(L"Cannot take the link " + FileName + L" away: " + FormatErrorCode(GetLastError()));
    DeleteFileW(Empty.c_str());
  }
}


}  // namespace

bool TClaimedListFile::Claim(const std::wstring& FileName, const std::wstring& ListName) {
  // No sharing: while the pass holds the file, no other copy can open it, and no one
  // can write to it. The link itself is opened where the system allows it.
  FFile.Attach(CreateFileW(FileName.c_str(), GENERIC_READ | DELETE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!FFile) {
    FFile.Attach(nullptr);  // an invalid handle is cleared, so nothing is deleted later
    Log(L"Cannot take the list file " + FileName + L": " + FormatErrorCode(GetLastError()));
    return false;
  }
  BY_HANDLE_FILE_INFORMATION Attributes{};
  const bool Known = GetFileInformationByHandle(FFile, &Attributes) != FALSE;
  if (!Known || !OpenedItself(FFile, FileName)) {
    // What a link leads to is neither read nor moved nor deleted.
    FFile.Close();
    Log(L"The list file " + FileName + L" is a link; refused");
    RemoveLinkItself(FileName);
    return false;
  }
  FClaimedName = FileName;
  if ((Attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      Attributes.nNumberOfLinks != 1) {
    Log(L"The list file " + FileName + L" is no plain file; refused");
    return false;
  }
  const LONGLONG Size = static_cast<LONGLONG>(Attributes.nFileSizeHigh) << 32 | Attributes.nFileSizeLow;
  if (Size > kMaxListSize) {
    Log(L"The list file " + FileName + L" is larger than any list (" + std::to_wstring(Size) + L" bytes); refused");
    return false;
  }
  const std::wstring Taken = PidMadeName(ListName.empty() ? FileName : ListName, kTakenSuffix);
  std::vector<BYTE> Rename(sizeof(FILE_RENAME_INFO) + (Taken.size() + 1) * sizeof(wchar_t), 0);
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Rename.data());
  Info->ReplaceIfExists = TRUE;
  Info->FileNameLength = static_cast<DWORD>(Taken.size() * sizeof(wchar_t));
  memcpy(Info->FileName, Taken.c_str(), Info->FileNameLength);
  if (SetFileInformationByHandle(FFile, FileRenameInfo, Info, static_cast<DWORD>(Rename.size())))
    FClaimedName = Taken;
  else
    Log(L"Cannot move the list file " + FileName + L" aside: " + FormatErrorCode(GetLastError()));
  if (!OwnerIsTrusted()) {
    Log(L"The list file " + FileName + L" belongs to an owner the pass does not trust; refused");
    return false;
  }
  try {
    FData.resize(static_cast<size_t>(Size));
  } catch (const std::bad_alloc&) {
    Log(L"The list file " + FileName + L" does not fit in memory; refused");
    return false;
  }
  size_t Done = 0;
  DWORD Read = 0;
  while (Done < FData.size() &&
         ReadFile(FFile, &FData[Done], static_cast<DWORD>(std::min<size_t>(FData.size() - Done, 1 << 20)), &Read,
                  nullptr) &&
         Read)
    Done += Read;
  if (Done != FData.size()) {
    Log(L"Cannot read the list file " + FileName + L": " + FormatErrorCode(GetLastError()));
    FData.clear();
    return false;
  }
  return true;
}

std::vector<std::wstring> StaleTakenLists(const std::wstring& ListName) {
  std::vector<std::wstring> Lists;
  for (const TPidMadeFile& Taken : PidMadeFilesBeside(ListName, kTakenSuffix))
    if (Taken.Pid != GetCurrentProcessId() && HasProgramCopyEnded(Taken.Pid)) Lists.push_back(Taken.Path);
  return Lists;
}

bool PendingListExists(const std::wstring& ListName) {
  return GetFileAttributesW(ListName.c_str()) != INVALID_FILE_ATTRIBUTES || !StaleTakenLists(ListName).empty();
}

bool IsTrustedListOwner(PSID Owner) {
  if (!Owner || !IsValidSid(Owner)) return false;
  if (IsWellKnown(Owner, WinBuiltinAdministratorsSid) || IsWellKnown(Owner, WinLocalSystemSid)) return true;
  NWindows::CAccessToken Token;
  std::vector<BYTE> Sid;
  if (Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Sid) &&
      EqualSid(Owner, Sid.data()))
    return true;
  Sid = SessionUserSid();
  return !Sid.empty() && EqualSid(Owner, Sid.data());
}

bool TClaimedListFile::OwnerIsTrusted() const {
  PSID Owner = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  if (GetSecurityInfo(FFile, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &Owner, nullptr, nullptr, nullptr,
                      &Descriptor) != ERROR_SUCCESS)
    return false;
  const bool Trusted = IsTrustedListOwner(Owner);
  LocalFree(Descriptor);
  return Trusted;
}

bool WriteListFile(const std::wstring& FileName, const std::string& Data) {
  DWORD Error;
  if (WriteWholeFile(FileName, Data, Error)) return true;
  Log(L"Cannot write the list file " + FileName + L": " + FormatErrorCode(Error));
  return false;
}
