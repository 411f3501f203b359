#include "areas/SignatureRowChecks.h"

#include <winsock2.h>
#include <winternl.h>
#include <ws2ipdef.h>
// The address parsers of ntdll are declared there without C linkage.
extern "C" {
#include <mstcpip.h>
}

#include <cstdio>
#include <cstring>

#include "areas/StartupValues.h"
#include "backup/BackupRecords.h"
#include "base/AppFolders.h"
#include "items/HostsEntry.h"
#include "system/DeviceNames.h"
#include "system/Drives.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"
#include "win/FileEntry.h"
#include "win/Handle.h"

namespace {

bool SameText(const wchar_t* A, size_t ASize, const wchar_t* B, size_t BSize) {
  return CompareStringOrdinal(A, static_cast<int>(ASize), B, static_cast<int>(BSize), TRUE) == CSTR_EQUAL;
}

// Ancestor is Path or a parent of it, by whole components and without regard to case.
bool IsSameOrAncestor(const std::wstring& Ancestor, const std::wstring& Path) {
  if (Ancestor.empty() || Ancestor.size() > Path.size()) return false;
  if (!SameText(Ancestor.data(), Ancestor.size(), Path.data(), Ancestor.size())) return false;
  return Ancestor.size() == Path.size() || Ancestor.back() == L'\\' || Path[Ancestor.size()] == L'\\';
}

// Keys of HKEY_CLASSES_ROOT whose trees the system and every program stand on: COM
// class registrations and the shell's own file kinds. A signature names a class below
// them, never one of them.
const wchar_t* const kClassKeys[] = {
    L"CLSID", L"Interface", L"TypeLib", L"AppID", L"*", L"AllFilesystemObjects", L"Directory", L"Drive", L"Folder",
    L".exe",  L"exefile",
};

// Keys below a root's Software key (HKLM, HKCU, each user's hive); "" is Software itself.
const wchar_t* const kSoftwareKeys[] = {
    L"",
    L"Classes",
    L"Policies",
    L"Microsoft",
    L"Microsoft\\Windows",
    L"Microsoft\\Windows\\CurrentVersion",
    L"Microsoft\\Windows\\CurrentVersion\\Run",
    L"Microsoft\\Windows\\CurrentVersion\\RunOnce",
    L"Microsoft\\Windows\\CurrentVersion\\Policies",
    L"Microsoft\\Windows\\CurrentVersion\\Explorer",
    L"Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
    L"Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks",
    L"Microsoft\\Windows\\CurrentVersion\\ShellServiceObjectDelayLoad",
    L"Microsoft\\Windows\\CurrentVersion\\Shell Extensions",
    L"Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
    L"Microsoft\\Windows\\CurrentVersion\\Uninstall",
    L"Microsoft\\Windows\\CurrentVersion\\App Paths",
    L"Microsoft\\Windows NT",
    L"Microsoft\\Windows NT\\CurrentVersion",
    L"Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
    L"Microsoft\\Windows NT\\CurrentVersion\\Windows",
    L"Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
    L"Microsoft\\Internet Explorer",
    L"Microsoft\\Internet Explorer\\Toolbar",
    L"Microsoft\\Internet Explorer\\Extensions",
    L"Microsoft\\Active Setup\\Installed Components",
};

// Whole hives and the keys the system boots from.
const wchar_t* const kSystemKeys[] = {
    L"SAM", L"SECURITY", L"HARDWARE", L"SYSTEM", L"Control Panel", L"Environment",
};
const wchar_t* const kControlSets[] = {L"CurrentControlSet", L"ControlSet001", L"ControlSet002", L"ControlSet003"};
const wchar_t* const kControlSetKeys[] = {L"", L"\\Services", L"\\Control", L"\\Control\\Session Manager",
                                          L"\\Enum"};

std::vector<std::wstring> MakeProtectedKeys() {
  std::vector<std::wstring> Keys;
  // Each class key is also reached as Software\Classes\... under HKLM and HKCU, and
  // the 32-bit programs' view of it under Wow6432Node.
  for (const wchar_t* Key : kClassKeys)
    for (const wchar_t* Prefix : {L"", L"Wow6432Node\\", L"Software\\Classes\\", L"Software\\Classes\\Wow6432Node\\",
                                  L"Software\\Wow6432Node\\Classes\\"})
      Keys.push_back(std::wstring(Prefix) + Key);
  for (const wchar_t* Key : kSoftwareKeys)
    for (const wchar_t* Prefix : {L"Software", L"Software\\Wow6432Node"})
      Keys.push_back(NormalKeyText(std::wstring(Prefix) + L"\\" + Key));
  for (const wchar_t* Key : kSystemKeys) Keys.push_back(Key);
  for (const wchar_t* Set : kControlSets)
    for (const wchar_t* Key : kControlSetKeys) Keys.push_back(std::wstring(L"SYSTEM\\") + Set + Key);
  // The startup area's own list, also under HKEY_USERS (".DEFAULT\Software\...").
  for (const TStartupKey& Key : StartupKeyList()) Keys.push_back(NormalKeyText(Key.SubKey));
  return Keys;
}

bool IsHexDigit(wchar_t C) { return (C >= L'0' && C <= L'9') || (C >= L'a' && C <= L'f') || (C >= L'A' && C <= L'F'); }

bool IsLoopbackOrUnspecified(const IN_ADDR& A) {
  return A.S_un.S_un_b.s_b1 == 127 || A.S_un.S_addr == 0;
}

// "C:\..." or "\\server\share\...": the normal form of a folder that exists. Gives
// the text of GetFinalPathNameByHandleW without its "\\?\" prefix.
std::wstring DosPathOf(std::wstring Final) {
  if (Final.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + Final.substr(8);
  if (Final.compare(0, 4, L"\\\\?\\") == 0) return Final.substr(4);
  return Final;
}

// Opens a folder for reading its attributes only; a link on the way is followed.
NWindows::CHandle OpenFolder(const std::wstring& Path) {
  return NWindows::CHandle(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool IdentityOf(HANDLE Folder, TProtectedFolders::TIdentity& Id) {
  BY_HANDLE_FILE_INFORMATION Info;
  if (!GetFileInformationByHandle(Folder, &Info)) return false;
  Id = {Info.dwVolumeSerialNumber, Info.nFileIndexHigh, Info.nFileIndexLow};
  return true;
}

// The file index of an identity is compared first, and the whole identity only when it
// matches one: the whole identity also asks for the volume's serial number, which Wine
// fetches from its mount manager at every call (about a millisecond, more under load,
// for each folder of each item a solve pass checks). When the index cannot be had, the
// whole identity is compared.
using NWindows::ReadFileIndex;

ULONGLONG IndexPart(const TProtectedFolders::TIdentity& Id) { return static_cast<ULONGLONG>(Id.High) << 32 | Id.Low; }

// The parent folder in the normal form; empty above a drive root or a share.
std::wstring ParentFolder(const std::wstring& Folder) {
  size_t Sep = Folder.find_last_of(L'\\');
  if (Sep == std::wstring::npos || Sep + 1 == Folder.size()) return std::wstring();
  if (Sep == 2 && Folder[1] == L':') return Folder.substr(0, 3);
  std::wstring Parent = Folder.substr(0, Sep);
  // "\\server" is no folder.
  return Parent.size() > 2 && Parent.find(L'\\', 2) != std::wstring::npos ? Parent : std::wstring();
}

// Where an existing folder really is, in the normal folder form: through any link on
// the way. Empty when it cannot be opened.
std::wstring RealFolderPath(const std::wstring& Folder) {
  NWindows::CHandle Handle = OpenFolder(Folder);
  if (!Handle) return std::wstring();
  std::vector<wchar_t> Final(MAX_PATH);
  DWORD Len = GetFinalPathNameByHandleW(Handle, Final.data(), static_cast<DWORD>(Final.size()), FILE_NAME_NORMALIZED);
  if (Len >= Final.size()) {
    Final.resize(Len + 1);
    Len = GetFinalPathNameByHandleW(Handle, Final.data(), static_cast<DWORD>(Final.size()), FILE_NAME_NORMALIZED);
  }
  if (Len == 0 || Len >= Final.size()) return std::wstring();
  return NormalizeFolderPath(DosPathOf(std::wstring(Final.data(), Len)));
}

bool IsAsciiLetter(wchar_t C) { return (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z'); }

}  // namespace

const HKEY kSignatureRowRoots[4] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};

std::wstring NormalKeyText(const std::wstring& Key) {
  size_t Begin = Key.find_first_not_of(L"\\ ");
  if (Begin == std::wstring::npos) return std::wstring();
  size_t End = Key.find_last_not_of(L"\\ ");
  std::wstring Text;
  for (size_t i = Begin; i <= End; ++i)
    if (Key[i] != L'\\' || Text.back() != L'\\') Text += Key[i];
  return Text;
}

bool HasControlCharacter(const std::wstring& Text) {
  for (wchar_t C : Text)
    if (C < L' ' || (C >= 0x7F && C <= 0x9F)) return true;
  return false;
}

std::wstring RowTextForLog(const std::wstring& Text) {
  std::wstring Shown;
  for (wchar_t C : Text) {
    if (C < L' ' || (C >= 0x7F && C <= 0x9F)) {
      wchar_t Code[12];
      swprintf(Code, 12, L"<U+%04X>", static_cast<unsigned>(C));
      Shown += Code;
    } else {
      Shown += C;
    }
  }
  return Shown;
}

bool IsPlainFileName(const std::wstring& Name) {
  // ':' would name a stream of another file or a drive.
  return !Name.empty() && Name.find_first_of(L"\\/:") == std::wstring::npos &&
         Name.find(L"..") == std::wstring::npos;
}

bool IsUsableKeyText(const std::wstring& Key) {
  return Key.find_first_not_of(L"\\ ") != std::wstring::npos;
}

bool IsProtectedRegistryKey(const std::wstring& Key) {
  static const std::vector<std::wstring> Protected = MakeProtectedKeys();
  const std::wstring Text = NormalKeyText(Key);
  for (const std::wstring& P : Protected)
    if (IsSameOrAncestor(Text, P)) return true;
  return false;
}

bool IsProductRegistryKey(HKEY Root, const std::wstring& Key) {
  // The product keeps its debug switch and the records of its backups here.
  static const wchar_t kProductKey[] = L"Software\\Varnokel";
  if (Root != HKEY_LOCAL_MACHINE) return false;
  const std::wstring Text = NormalKeyText(Key);
  for (const std::wstring& Own : {std::wstring(kProductKey), NormalKeyText(BackupRecordsKey())})
    if (IsSameOrAncestor(Text, Own) || IsSameOrAncestor(Own, Text)) return true;
  return false;
}

bool IsWellFormedClsid(const std::wstring& Text) {
  if (Text.size() != 38 || Text.front() != L'{' || Text.back() != L'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool Dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (Dash ? Text[i] != L'-' : !IsHexDigit(Text[i])) return false;
  }
  return true;
}

const wchar_t* RegKeyRowRefusal(const std::wstring& Key) {
  if (HasControlCharacter(Key)) return L"control character in the key";
  if (!IsUsableKeyText(Key)) return L"empty key";
  if (IsProtectedRegistryKey(Key)) return L"the key is or holds a key the system stands on";
  return nullptr;
}

const wchar_t* ClsidRowRefusal(const std::wstring& Clsid) {
  if (Clsid.empty()) return L"empty clsid";
  if (!IsWellFormedClsid(Clsid)) return L"the clsid is no class id in braces";
  return nullptr;
}

const wchar_t* RegValueRowRefusal(const std::wstring& Key, const std::wstring& Value) {
  if (HasControlCharacter(Key) || HasControlCharacter(Value)) return L"control character in the key or value";
  if (!IsUsableKeyText(Key)) return L"empty key";
  return nullptr;
}

const wchar_t* FileNameRowRefusal(const std::wstring& Name) {
  if (HasControlCharacter(Name)) return L"control character in the file name";
  if (!IsPlainFileName(Name)) return L"file name is no plain name";
  if (NamesDosDevice(Name)) return L"file name names a device";
  return nullptr;
}

const wchar_t* HostsRowRefusal(const THostsRow& Row) {
  if (HasControlCharacter(Row.IP) || HasControlCharacter(Row.Host)) return L"control character in the row";
  if (Row.Host.empty() && IsLoopbackOrUnspecifiedAddress(Row.IP))
    return L"an address-only row for this computer's own or the unspecified address";
  return nullptr;
}

bool IsAbsoluteLocalPath(const std::wstring& Path) {
  if (Path.size() < 4 || Path[1] != L':' || Path[2] != L'\\') return false;
  wchar_t Drive = Path[0];
  if (!((Drive >= L'A' && Drive <= L'Z') || (Drive >= L'a' && Drive <= L'z'))) return false;
  const wchar_t Root[] = {Drive, L':', L'\\', L'\0'};
  switch (GetDriveTypeW(Root)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
      return true;
    default:  // remote, unknown, no such drive
      return false;
  }
}

bool IsDriveOrSharePath(const std::wstring& Path) {
  if (Path.find(L'/') != std::wstring::npos) return false;
  if (Path.size() >= 3 && IsAsciiLetter(Path[0]) && Path[1] == L':' && Path[2] == L'\\') return true;
  if (Path.size() < 5 || Path[0] != L'\\' || Path[1] != L'\\') return false;
  const size_t ServerEnd = Path.find(L'\\', 2);
  if (ServerEnd == std::wstring::npos || ServerEnd == 2) return false;
  const std::wstring Server = Path.substr(2, ServerEnd - 2);
  if (Server == L"." || Server == L"?") return false;
  // A share name follows the server's.
  return ServerEnd + 1 < Path.size() && Path[ServerEnd + 1] != L'\\';
}

bool IsPathInFolder(const std::wstring& Path, const std::wstring& Folder) {
  if (Folder.empty() || Path.compare(0, Folder.size(), Folder) != 0) return false;
  return Path.size() == Folder.size() || Folder.back() == L'\\' || Path[Folder.size()] == L'\\';
}

bool IsLoopbackOrUnspecifiedAddress(const std::wstring& Address) {
  if (Address.empty() || HasControlCharacter(Address)) return false;
  IN_ADDR V4;
  USHORT Port;
  // Not strict: the forms inet_addr reads ("127.1", "0x7f.0.0.1", "2130706433") too.
  if (RtlIpv4StringToAddressExW(Address.c_str(), FALSE, &V4, &Port) == 0) return IsLoopbackOrUnspecified(V4);
  IN6_ADDR V6;
  ULONG Scope;
  if (RtlIpv6StringToAddressExW(Address.c_str(), &V6, &Scope, &Port) != 0) return false;
  const unsigned char* B = V6.u.Byte;
  bool ZeroTo10 = true;
  for (int i = 0; i < 10; ++i) ZeroTo10 = ZeroTo10 && B[i] == 0;
  if (!ZeroTo10) return false;
  // "::a.b.c.d" and "::ffff:a.b.c.d" carry an IPv4 address; "::" and "::1" are of the first form.
  if ((B[10] == 0 && B[11] == 0) || (B[10] == 0xFF && B[11] == 0xFF)) {
    IN_ADDR Carried;
    memcpy(&Carried, B + 12, 4);
    const bool One = B[12] == 0 && B[13] == 0 && B[14] == 0 && B[15] == 1;  // "::1"
    return IsLoopbackOrUnspecified(Carried) || (B[10] == 0 && One);
  }
  return false;
}

TProtectedFolders::TProtectedFolders() {
  std::vector<std::wstring> Drives;
  GetDrivesList(Drives);
  for (const std::wstring& Drive : Drives) {
    const std::wstring Root = Drive + L"\\";
    // Another computer's share is no folder of this one, and asking it could take long.
    if (GetDriveTypeW(Root.c_str()) != DRIVE_REMOTE) Add(Root);
  }
  for (const std::wstring& Folder : PathMacroValues)
    if (!Folder.empty()) Add(Folder);
  for (const std::wstring& Folder : GetProfileFolders()) Add(Folder);
  AddOwn(GetDataFolder(), FData);
  AddOwn(GetAppFolder(), FProgram);
}

void TProtectedFolders::AddOwn(const std::wstring& Folder, TOwnFolder& Own) {
  if (Folder.empty()) return;
  Own.Names.push_back(NormalizeFolderPath(Folder));
  Add(Own.Names[0]);
  const std::wstring Real = RealFolderPath(Own.Names[0]);
  if (!Real.empty()) Own.Names.push_back(Real);
  NWindows::CHandle Handle = OpenFolder(Own.Names[0]);
  Own.HasIdentity = Handle && IdentityOf(Handle, Own.Identity);
}

void TProtectedFolders::Add(const std::wstring& Folder) {
  AddWithAncestors(Folder);
  // The folder may live elsewhere (a link on the way): where it really is counts too.
  const std::wstring Real = RealFolderPath(Folder);
  if (!Real.empty() && !SameText(Real.data(), Real.size(), Folder.data(), Folder.size())) AddWithAncestors(Real);
}

void TProtectedFolders::AddWithAncestors(const std::wstring& Folder) {
  FFolders.push_back(Folder);
  for (std::wstring F = Folder; !F.empty(); F = ParentFolder(F)) {
    NWindows::CHandle Handle = OpenFolder(F);
    TIdentity Id;
    if (Handle && IdentityOf(Handle, Id)) FIdentities.push_back(Id);
  }
}

bool TProtectedFolders::TOwnFolder::Holds(const std::wstring& Path) const {
  for (const std::wstring& F : Names)
    if (IsSameOrAncestor(F, Path)) return true;
  if (!HasIdentity) return false;
  // Another name for the folder on the way (a link, a short name, another drive
  // letter): the folders of the path are opened and compared by identity.
  for (std::wstring P = Path; !P.empty(); P = ParentFolder(P)) {
    NWindows::CHandle Handle = OpenFolder(P);
    ULONGLONG Index;
    if (!Handle || (ReadFileIndex(Handle, Index) && Index != IndexPart(Identity))) continue;
    TIdentity Id;
    if (IdentityOf(Handle, Id) && Id == Identity) return true;
  }
  return false;
}

bool TProtectedFolders::Covers(const std::wstring& Folder) const {
  for (const std::wstring& F : FFolders)
    if (IsSameOrAncestor(Folder, F)) return true;
  NWindows::CHandle Handle = OpenFolder(Folder);
  if (!Handle) return false;
  ULONGLONG Index;
  const bool Indexed = ReadFileIndex(Handle, Index);
  TIdentity Id;
  bool Read = false;
  for (const TIdentity& P : FIdentities) {
    if (Indexed && IndexPart(P) != Index) continue;
    if (!Read && !(Read = IdentityOf(Handle, Id))) return false;
    if (P == Id) return true;
  }
  return false;
}
