/*
 * Writes a pending list file on one side and takes it over on the other. Claim opens the file
 * without sharing, renames it through the open handle, checks its kind and owner on that same
 * handle and only then reads it, so the checks and the data concern one file. Data holds the bytes
 * after a successful Claim. The handle stays open until the object goes, and its destructor
 * deletes the file, also when Claim refused it after opening. An object is meant for one Claim.
 */
#include "ListFile.h"

#include <aclapi.h>
#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

#include "base/Logger.h"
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
    // This first call has no buffers and only fetches the sizes; SidSize stays 0 when the name is
    // not found.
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
  // No handle means nothing was taken, so a file that another copy holds is left alone.
  if (!FFile) return;
  FILE_DISPOSITION_INFO Dispose{TRUE};
  // Marks the file behind the handle for deletion, whatever its name is by now; it goes once the
  // handle is closed.
  const bool Disposed =
      SetFileInformationByHandle(FFile, FileDispositionInfo, &Dispose, sizeof(Dispose)) != FALSE;
  // Must come before DeleteFileW: our own handle shares nothing and would block a deletion by
  // name.
  FFile.Close();
  if (!Disposed && !DeleteFileW(FClaimedName.c_str()))
    Log(L"Cannot delete the list file " + FClaimedName + L": " + FormatErrorCode(GetLastError()));
}

bool TClaimedListFile::Claim(const std::wstring& FileName) {
  // No sharing: while the pass holds the file, no other copy can open it, and no one
  // can write to it. The link itself is opened, never what it points to.
  FFile.Attach(CreateFileW(FileName.c_str(), GENERIC_READ | DELETE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!FFile) {
    FFile.Attach(nullptr);  // an invalid handle is cleared, so nothing is deleted later
    Log(L"Cannot take the list file " + FileName + L": " + FormatErrorCode(GetLastError()));
    return false;
  }
  // The process id keeps the names of running copies apart: solve.dat taken by process 1234
  // becomes solve.dat.1234.taken.
  FClaimedName = FileName + L"." + std::to_wstring(GetCurrentProcessId()) + L".taken";
  std::vector<BYTE> Rename(sizeof(FILE_RENAME_INFO) + (FClaimedName.size() + 1) * sizeof(wchar_t), 0);
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Rename.data());
  // A file left under this name by an ended process with the same id is replaced.
  Info->ReplaceIfExists = TRUE;
  // The length is in bytes and leaves out the closing zero.
  Info->FileNameLength = static_cast<DWORD>(FClaimedName.size() * sizeof(wchar_t));
  memcpy(Info->FileName, FClaimedName.c_str(), Info->FileNameLength);
  if (!SetFileInformationByHandle(FFile, FileRenameInfo, Info, static_cast<DWORD>(Rename.size()))) {
    Log(L"Cannot move the list file " + FileName + L" aside: " + FormatErrorCode(GetLastError()));
    // A failed rename does not end the claim, as the handle still keeps others out. The name is
    // set back so that Delete's fallback aims at the file's real name.
    FClaimedName = FileName;
  }

  BY_HANDLE_FILE_INFORMATION Attributes{};
  if (!GetFileInformationByHandle(FFile, &Attributes) ||
      (Attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    Log(L"The list file " + FileName + L" is no plain file; refused");
    return false;
  }
  if (!OwnerIsTrusted()) {
    Log(L"The list file " + FileName + L" belongs to an owner the pass does not trust; refused");
    return false;
  }
  char Buf[65536];
  DWORD Read = 0;
  while (ReadFile(FFile, Buf, sizeof(Buf), &Read, nullptr) && Read) FData.append(Buf, Read);
  // The read loop ends on an error as well as at the end of the file, so the size tells them
  // apart: 70000 bytes come as 65536 and 4464. An empty file passes, with empty Data.
  if (static_cast<uint64_t>(FData.size()) !=
      (static_cast<uint64_t>(Attributes.nFileSizeHigh) << 32 | Attributes.nFileSizeLow)) {
    Log(L"Cannot read the list file " + FileName + L": " + FormatErrorCode(GetLastError()));
    FData.clear();
    return false;
  }
  return true;
}

// The fixed SIDs are compared first; the session's user comes last, since it takes account
// lookups. A null or malformed SID is refused.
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
  // Owner points into Descriptor, so it has to be judged before LocalFree.
  const bool Trusted = IsTrustedListOwner(Owner);
  LocalFree(Descriptor);
  return Trusted;
}

bool WriteListFile(const std::wstring& FileName, const std::string& Data) {
  // Sharing is off, so no one can open a half-written list; the handle closes when the function
  // returns, before the caller starts the elevated copy.
  NWindows::CHandle File(
      CreateFileW(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD Written = 0;
  if (File && WriteFile(File, Data.data(), static_cast<DWORD>(Data.size()), &Written, nullptr) &&
      Written == Data.size())
    return true;
  Log(L"Cannot write the list file " + FileName + L": " + FormatErrorCode(GetLastError()));
  // If the file could not be opened, whatever stands at that name stays. Otherwise the handle is
  // closed first, as it would block the deletion.
  if (File) {
    File.Close();
    DeleteFileW(FileName.c_str());
  }
  return false;
}
