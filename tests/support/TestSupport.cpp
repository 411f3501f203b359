/*
 * Gives each test its own folder and registry key and removes them in destructors, with names from
 * UniqueName keeping tests apart. Around that stand small file, text and waiting helpers. A
 * further group writes access lists to registry keys and folders and reads them back, so that a
 * test can compare what the system really stored.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include "backup/BackupRecords.h"
#include "base/AppFolders.h"
#include "win/SecurityDescriptor.h"

namespace vnktest {

std::wstring UniqueName() {
  static LONG Counter = 0;
  wchar_t Buf[64];
  // The process id separates programs running in parallel, the tick count a later process that is
  // given the same id, and the counter two calls within one tick.
  swprintf(Buf, 64, L"vnk%lu_%lu_%lu", GetCurrentProcessId(), GetTickCount(), InterlockedIncrement(&Counter));
  return Buf;
}

bool WaitUntil(const std::function<bool()>& Condition, DWORD Timeout) {
  const ULONGLONG End = GetTickCount64() + Timeout;
  for (;;) {
    // The condition is asked before the clock, so a Timeout of 0 still tests it once. This loop
    // dispatches no messages, so it cannot wait for something this thread's own windows must
    // handle.
    if (Condition()) return true;
    if (GetTickCount64() >= End) return false;
    Sleep(20);
  }
}

TTempFolder::TTempFolder() {
  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  FPath = IncludeTrailingBackslash(Temp) + UniqueName() + L"\\";
  CreateDirectoryW(FPath.c_str(), nullptr);
}

TTempFolder::~TTempFolder() { DeleteTree(FPath); }

// The base class has already made the folder, so Path() is valid here. At the end the records key
// goes first and the base destructor then deletes the folder.
TTempDataFolder::TTempDataFolder() : FRecordsKey(L"Software\\VarnokelTest\\" + UniqueName()) {
  SetDataFolder(Path());
  SetBackupRecordsKey(FRecordsKey);
}

TTempDataFolder::~TTempDataFolder() {
  // If the first call already removed the key itself, the second finds nothing, and its result is
  // ignored.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, FRecordsKey.c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, FRecordsKey.c_str());
}

TTempRegKey::TTempRegKey(HKEY Root) : FRoot(Root), FPath(L"Software\\VarnokelTest\\" + UniqueName()) {
  HKEY Key;
  if (RegCreateKeyExW(FRoot, FPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr) == ERROR_SUCCESS)
    RegCloseKey(Key);
}

TTempRegKey::~TTempRegKey() {
  RegDeleteTreeW(FRoot, FPath.c_str());
  RegDeleteKeyW(FRoot, FPath.c_str());
}

std::string ReadFileBytes(const std::wstring& Path) {
  std::string Bytes;
  // Sharing read, write and delete lets a file be read while its writer still has it open. A file
  // that cannot be opened gives the same empty result as an empty one.
  HANDLE H = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return Bytes;
  char Buf[65536];
  DWORD Read;
  while (ReadFile(H, Buf, sizeof(Buf), &Read, nullptr) && Read) Bytes.append(Buf, Read);
  CloseHandle(H);
  return Bytes;
}

void WriteFileBytes(const std::wstring& Path, const std::string& Bytes) {
  // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it until
  // the handle is closed.
  HANDLE H = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return;
  DWORD Written;
  WriteFile(H, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
  CloseHandle(H);
}

std::wstring EnvPath(const wchar_t* Name) {
  wchar_t Buf[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(Name, Buf, MAX_PATH * 2);
  // The call returns 0 for a variable that is not set and the size needed for a value too long for
  // the buffer. Both give an empty path, and Buf is then not read.
  return WindowsPath(std::wstring(Buf, n < MAX_PATH * 2 ? n : 0));
}

std::wstring WindowsPath(const std::wstring& UnixPath) {
  std::wstring Path = UnixPath;
  // "/home/a" becomes "Z:\home\a"; a relative path only has its slashes turned.
  if (!Path.empty() && Path[0] == L'/') Path = L"Z:" + Path;
  for (wchar_t& c : Path)
    if (c == L'/') c = L'\\';
  return Path;
}

bool FileExists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void DeleteTree(const std::wstring& Path) {
  std::wstring Dir = Path;
  while (!Dir.empty() && Dir.back() == L'\\') Dir.pop_back();
  WIN32_FIND_DATAW F;
  HANDLE H = FindFirstFileW((Dir + L"\\*").c_str(), &F);
  if (H != INVALID_HANDLE_VALUE) {
    do {
      std::wstring Name = F.cFileName;
      if (Name == L"." || Name == L"..") continue;
      std::wstring Child = Dir + L"\\" + Name;
      // DeleteFileW refuses a read-only file, so the attributes are cleared first. F still holds
      // the original ones for the tests below.
      SetFileAttributesW(Child.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A directory that is a reparse point, such as a junction, is removed as a link only.
      // Descending into it would delete the contents of its target, outside this tree.
      if ((F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(F.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        DeleteTree(Child);
      else if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(Child.c_str());
      else
        DeleteFileW(Child.c_str());
    } while (FindNextFileW(H, &F));
    // The open search holds the directory, so it must be closed before the directory can be
    // removed.
    FindClose(H);
  }
  RemoveDirectoryW(Dir.c_str());
}

NWindows::CHandle HoldUnreadable(const std::wstring& Path) {
  return NWindows::CHandle(CreateFileW(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  // "a\r\nb" gives "a" and "b"; a final CR LF adds no empty line, but one in the middle of the
  // text does. A lone LF stays inside its line.
  for (size_t Pos; (Pos = Text.find("\r\n", Start)) != std::string::npos; Start = Pos + 2)
    Lines.push_back(Text.substr(Start, Pos - Start));
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

std::string Narrow(const std::wstring& Text) {
  // The length is passed explicitly, so embedded NULs are converted too and no terminator is
  // counted.
  int Len = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string S(Len, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), &S[0], Len, nullptr, nullptr);
  return S;
}

std::string DaclOf(HKEY Root, const std::wstring& SubKey) {
  HKEY Key;
  if (RegOpenKeyExW(Root, SubKey.c_str(), 0, READ_CONTROL, &Key) != ERROR_SUCCESS) return "unreadable";
  DWORD Size = 0;
  // With a null buffer this call only reports the size needed; the next one fetches the
  // descriptor.
  RegGetKeySecurity(Key, DACL_SECURITY_INFORMATION, nullptr, &Size);
  std::vector<BYTE> Sd(Size ? Size : 1);
  const LONG Res = RegGetKeySecurity(Key, DACL_SECURITY_INFORMATION, Sd.data(), &Size);
  RegCloseKey(Key);
  if (Res != ERROR_SUCCESS) return "unreadable";
  BOOL Present = FALSE, Defaulted = FALSE;
  PACL Acl = nullptr;
  if (!GetSecurityDescriptorDacl(Sd.data(), &Present, &Acl, &Defaulted)) return "bad descriptor";
  // The cases stay distinct because they mean opposite things: a NULL DACL allows everyone
  // everything, while an empty one allows nobody and gives "dacl::0".
  std::string Out = Present ? (Acl ? "dacl:" : "null dacl") : "no dacl";
  if (!Acl) return Out;
  for (DWORD i = 0; i < Acl->AceCount; ++i) {
    void* Ace = nullptr;
    if (!GetAce(Acl, i, &Ace)) return "bad ace";
    Out.append(static_cast<const char*>(Ace), static_cast<const ACE_HEADER*>(Ace)->AceSize);
  }
  return Out + ":" + std::to_string(Acl->AceCount);
}

LONG SetDacl(HKEY Root, const std::wstring& SubKey, PACL Acl) {
  HKEY Key;
  LONG Res = RegOpenKeyExW(Root, SubKey.c_str(), 0, READ_CONTROL | WRITE_DAC, &Key);
  if (Res != ERROR_SUCCESS) return Res;
  SECURITY_DESCRIPTOR Sd;
  InitializeSecurityDescriptor(&Sd, SECURITY_DESCRIPTOR_REVISION);
  // Present is TRUE even when Acl is null; that pair makes a NULL DACL instead of a descriptor
  // without one.
  SetSecurityDescriptorDacl(&Sd, TRUE, Acl, FALSE);
  Res = RegSetKeySecurity(Key, DACL_SECURITY_INFORMATION, &Sd);
  RegCloseKey(Key);
  return Res;
}

LONG SetDaclSddl(HKEY Root, const std::wstring& SubKey, const wchar_t* Sddl) {
  NWindows::CSddlSecurityDescriptor Sd;
  if (!Sd.FromString(Sddl)) return static_cast<LONG>(GetLastError());
  BOOL Present = FALSE, Defaulted = FALSE;
  PACL Acl = nullptr;
  // A text without its D: part carries no DACL, and setting none would open the key to
  // everyone: refused rather than taken as a NULL DACL.
  if (!GetSecurityDescriptorDacl(Sd.Get(), &Present, &Acl, &Defaulted)) return static_cast<LONG>(GetLastError());
  if (!Present) return ERROR_INVALID_SECURITY_DESCR;
  return SetDacl(Root, SubKey, Acl);
}

std::wstring DownloadsFolder() {
  PWSTR Path = nullptr;
  std::wstring Folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &Path)) && Path) Folder = Path;
  // The buffer must be freed even when the call failed, and freeing null does nothing.
  CoTaskMemFree(Path);
  return Folder;
}

ACCESS_MASK RightsOf(const std::wstring& Path, const wchar_t* Sid) {
  PSECURITY_DESCRIPTOR Sd = nullptr;
  PACL Acl = nullptr;
  PSID Whom = nullptr;
  if (GetNamedSecurityInfoW(Path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &Acl, nullptr,
                            &Sd) != ERROR_SUCCESS)
    return 0;
  // Starts at nothing and collects the masks of allow entries that name exactly this SID. Deny
  // entries and rights gained through a group are not counted.
  ACCESS_MASK Rights = Acl ? 0 : GENERIC_ALL;
  if (Acl && ConvertStringSidToSidW(Sid, &Whom)) {
    for (DWORD I = 0; I < Acl->AceCount; ++I) {
      ACCESS_ALLOWED_ACE* Ace = nullptr;
      if (GetAce(Acl, I, reinterpret_cast<void**>(&Ace)) && Ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
          !(Ace->Header.AceFlags & INHERIT_ONLY_ACE) && EqualSid(&Ace->SidStart, Whom))
        Rights |= Ace->Mask;
    }
    LocalFree(Whom);
  }
  // Acl points into Sd, so the descriptor is freed only after the loop.
  LocalFree(Sd);
  return Rights;
}

bool MakeFolderWithAccess(const std::wstring& Folder, bool Shared) {
  // What lets another user remove or put an entry in a folder, rewrite its access list or
  // take it over.
  const ACCESS_MASK ChangeRights = DELETE | FILE_DELETE_CHILD | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | WRITE_DAC |
                                   WRITE_OWNER | GENERIC_ALL | GENERIC_WRITE;
  NWindows::CSddlSecurityDescriptor Sd;
  BOOL Present = FALSE, Defaulted = FALSE;
  PACL Acl = nullptr;
  // The steps run in order and stop at the first failure. Acl points into Sd, which therefore has
  // to outlive the call that applies it. The protected flag keeps the parent's inheritable entries
  // from being added.
  if (!CreateDirectoryW(Folder.c_str(), nullptr) ||
      !Sd.FromString(Shared ? L"D:P(A;OICI;FA;;;WD)" : L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)") ||
      !GetSecurityDescriptorDacl(Sd.Get(), &Present, &Acl, &Defaulted) ||
      SetNamedSecurityInfoW(const_cast<wchar_t*>(Folder.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, Acl,
                            nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << Narrow(Folder) << ": cannot be made with its access list";
    return false;
  }
  if (Shared) {
    // One change right is enough to pass here; below, one such right for any of the listed SIDs
    // fails.
    if (RightsOf(Folder, L"S-1-1-0") & ChangeRights) return true;
    ADD_FAILURE() << Narrow(Folder) << ": everyone may not change it, as read back";
    return false;
  }
  // Everyone, users and the authenticated users.
  for (const wchar_t* Other : {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"})
    if (RightsOf(Folder, Other) & ChangeRights) {
      ADD_FAILURE() << Narrow(Folder) << ": " << Narrow(Other) << " may change it, as read back";
      return false;
    }
  return true;
}

SYSTEMTIME At(WORD Year, WORD Month, WORD Day, WORD Hour, WORD Minute, WORD Second) {
  // The third field is the day of the week. The conversion to FILETIME ignores it and the one back
  // fills it in: 1 January 2024 comes back with 1, Monday.
  SYSTEMTIME T{Year, Month, 0, Day, Hour, Minute, Second, 0};
  FILETIME F;
  SystemTimeToFileTime(&T, &F);
  FileTimeToSystemTime(&F, &T);
  return T;
}

void SetFileTimes(const std::wstring& Path, ULONGLONG Ticks) {
  HANDLE File = CreateFileW(Path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (File == INVALID_HANDLE_VALUE) return;
  // The low half comes first: 0x100000002 ticks split into 2 and 1. The null below leaves the last
  // access time as it is.
  const FILETIME Time{static_cast<DWORD>(Ticks), static_cast<DWORD>(Ticks >> 32)};
  SetFileTime(File, &Time, nullptr, &Time);
  CloseHandle(File);
}

}  // namespace vnktest
