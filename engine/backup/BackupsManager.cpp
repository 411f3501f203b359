#include "backup/BackupsManager.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <climits>
#include <memory>
#include <vector>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "backup/FolderTree.h"
#include "system/DeviceNames.h"
#include "system/RegistryUtils.h"
#include "win/FindFile.h"
#include "win/Mutex.h"
#include "win/SecurityDescriptor.h"
#include "win/Token.h"

namespace {

const wchar_t kCountSection[] = L"Count";
const wchar_t kCountKey[] = L"Count";
const wchar_t kLastCodeKey[] = L"LastCode";
const wchar_t kMutexName[] = L"Local\\VarnokelBackupStore";
// A change holds the lock for one read and one write of a small file.
const DWORD kLockTimeout = 30000;

const HKEY kRealRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                           HKEY_CURRENT_CONFIG};

// An entry's code: a decimal number from 0 to INT_MAX written without sign or
// leading zeros, as the store writes it. Anything else is not an entry.
bool ParseCode(const std::wstring& Text, int& Code) {
  if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text[0] == L'0')) return false;
  long long V = 0;
  for (wchar_t c : Text) {
    if (c < L'0' || c > L'9') return false;
    V = V * 10 + (c - L'0');
  }
  if (V > INT_MAX) return false;
  Code = static_cast<int>(V);
  return true;
}

// The entry sections of Ini in file order.
std::vector<std::wstring> EntrySections(const TStrictIni& Ini) {
  std::vector<std::wstring> Names;
  int Code;
  for (auto& S : Ini.Sections())
    if (ParseCode(S.Name, Code)) Names.push_back(S.Name);
  return Names;
}

// The highest code among the numbered folders under "backuped\", or -1.
long long HighestFolderCode() {
  long long Highest = -1;
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(TBackupsManager::BackupRoot() + L"*", Data)) return Highest;
  do {
    int Code;
    if (NWindows::CFindFile::IsFolder(Data) && ParseCode(Data.cFileName, Code) && Code > Highest) Highest = Code;
  } while (Find.FindNext(Data));
  return Highest;
}

// The window runs as the user, the elevated copy as the same user with an
// administrator token whose default access list would shut the window out of a mutex
// the elevated copy made first: grant the user (and the system and administrators)
// the mutex explicitly.
std::wstring MutexSddl() {
  std::wstring Sddl = L"D:(A;;GA;;;SY)(A;;GA;;;BA)";
  NWindows::CAccessToken Token;
  std::vector<BYTE> Sid;
  if (Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY) && Token.GetUserSid(Sid)) {
    LPWSTR Text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<PSID>(Sid.data()), &Text)) {
      std::unique_ptr<wchar_t, decltype(&LocalFree)> Owned(Text, &LocalFree);
      Sddl += L"(A;;GA;;;" + std::wstring(Text) + L")";
    }
  }
  return Sddl;
}

// The store's lock, made once per process; Error tells why it could not be had.
struct TStoreLock {
  NWindows::CMutex Mutex;
  DWORD Error = ERROR_SUCCESS;

  TStoreLock() {
    NWindows::CSddlSecurityDescriptor Descriptor;
    SECURITY_ATTRIBUTES Attributes{sizeof(Attributes), nullptr, FALSE};
    if (Descriptor.FromString(MutexSddl())) Attributes.lpSecurityDescriptor = Descriptor.Get();
    // Made by a process that could not grant us more than to open it: open it.
    if (!Mutex.Create(kMutexName, &Attributes) && !Mutex.Open(kMutexName)) Error = GetLastError();
  }
};

TStoreLock& StoreLock() {
  static TStoreLock Lock;
  return Lock;
}

[[noreturn]] void Fail(const std::wstring& What, DWORD Error) {
  Log(L"Backup store: " + What + L": " + FormatErrorCode(Error));
  throw EBackupStoreError("backup store: " + ToUtf8(What) + " (error " + std::to_string(Error) + ")");
}

}  // namespace

std::wstring TBackupsManager::IniFileName() { return GetDataFolder() + L"backups.ini"; }

std::wstring TBackupsManager::BackupRoot() { return GetDataFolder() + L"backuped\\"; }

TBackupsManager::TBackupsManager() {
  DWORD Error;
  if (FIniFile.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed)
    Log(L"Backup store: cannot read backups.ini: " + FormatErrorCode(Error));
  const std::wstring Root = BackupRoot();
  if (!DirectoryExists(Root)) {
    int R = SHCreateDirectoryExW(nullptr, Root.substr(0, Root.size() - 1).c_str(), nullptr);
    if (R != ERROR_SUCCESS && R != ERROR_ALREADY_EXISTS)
      Log(L"Backup store: cannot create " + Root + L": " + FormatErrorCode(static_cast<DWORD>(R)));
  }
}

TBackupsManager::~TBackupsManager() = default;

template <typename TApply>
void TBackupsManager::Change(TApply Apply) {
  TStoreLock& Store = StoreLock();
  if (!Store.Mutex.IsValid()) Fail(L"no lock", Store.Error);
  NWindows::CMutexLock Lock(Store.Mutex, kLockTimeout);
  if (!Lock.Locked()) Fail(L"lock not taken", WAIT_TIMEOUT);

  // Another store object, here or in the other process, may have changed the file
  // since this one read it: change the file as it is now.
  TStrictIni Ini;
  DWORD Error;
  if (Ini.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed) Fail(L"cannot read backups.ini", Error);
  if (!Apply(Ini)) {
    FIniFile = std::move(Ini);
    return;
  }
  // "Count" stays the first section and always tells the real number of entries.
  Ini.MoveSectionToFront(kCountSection);
  Ini.WriteString(kCountSection, kCountKey, std::to_wstring(EntrySections(Ini).size()));
  if (!Ini.SaveToFile(IniFileName(), Error)) Fail(L"cannot write backups.ini", Error);
  FIniFile = std::move(Ini);
}

void TBackupsManager::NewEntry(const std::wstring& BackupItemType, const std::wstring& Description) {
  // Until this entry is made, keys have nowhere to go: never into the previous entry.
  FNewestCode = -1;
  long long Code = 0;
  Change([&](TStrictIni& Ini) {
    // The next code lies above LastCode, above every entry and above every entry
    // folder, so neither deletes nor a lost backups.ini make a code come back.
    std::wstring Text;
    int LastCode;
    if (Ini.ReadString(kCountSection, kLastCodeKey, Text) && TryTextToInt(Text, LastCode) && LastCode > 0)
      Code = LastCode;
    for (const std::wstring& Name : EntrySections(Ini)) {
      int Entry = 0;
      ParseCode(Name, Entry);
      if (Entry + 1LL > Code) Code = Entry + 1LL;
    }
    const long long AboveFolders = HighestFolderCode() + 1;
    if (AboveFolders > Code) Code = AboveFolders;
    if (Code > INT_MAX - 1) Fail(L"no entry code left", ERROR_INVALID_DATA);

    const std::wstring Section = std::to_wstring(Code);
    Ini.WriteString(Section, L"Type", BackupItemType);
    Ini.WriteString(Section, L"Desc", Description);
    // "Count" goes in before "LastCode" so a new file lists it first; Change sets its
    // value and moves the section to the top.
    Ini.WriteString(kCountSection, kCountKey, L"0");
    Ini.WriteString(kCountSection, kLastCodeKey, std::to_wstring(Code + 1));
    return true;
  });
  FNewestCode = static_cast<int>(Code);  // only once the entry is in the file
}

bool TBackupsManager::CreateBackupFolder(std::wstring& BackupPath, std::wstring& BackupFolder) {
  if (FNewestCode < 0) {
    BackupPath.clear();
    BackupFolder.clear();
    Log(L"Failed create folder for backup: no entry was started");
    return false;
  }
  BackupFolder = std::to_wstring(FNewestCode);
  BackupPath = BackupRoot() + BackupFolder + L"\\";
  // Exclusive: an existing folder holds somebody's earlier backup.
  if (CreateDirectoryW(BackupPath.c_str(), nullptr)) return true;
  Log(L"Failed create folder for backup: " + FormatErrorCode(GetLastError()));
  Log(L" BackupPath: " + BackupPath);
  Log(L" BackupFolder: " + BackupFolder);
  return false;
}

void TBackupsManager::WriteNewestEntry(const std::wstring& Ident, const std::wstring& Value) {
  if (FNewestCode < 0 || !TStrictIni::IsValidKeyName(Ident)) {
    Log(L"Backup store: key \"" + Ident + L"\" not written: no entry started or no valid key name");
    return;
  }
  const std::wstring Section = std::to_wstring(FNewestCode);
  Change([&](TStrictIni& Ini) {
    // An entry deleted meanwhile is not brought back as a fragment without its type.
    if (!Ini.SectionExists(Section)) {
      Log(L"Backup store: entry " + Section + L" is gone; key \"" + Ident + L"\" not written");
      return false;
    }
    Ini.WriteString(Section, Ident, Value);
    return true;
  });
}

void TBackupsManager::BackupString(const std::wstring& Ident, const std::wstring& Value) {
  WriteNewestEntry(Ident, Value);
}

void TBackupsManager::BackupInteger(const std::wstring& Ident, int Value) {
  WriteNewestEntry(Ident, std::to_wstring(Value));
}

std::wstring TBackupsManager::GetSectionName(int Index) const {
  std::vector<std::wstring> Names = EntrySections(FIniFile);
  if (Index < 0 || static_cast<size_t>(Index) >= Names.size()) return L"";
  return Names[static_cast<size_t>(Index)];
}

int TBackupsManager::BackupsCount() const { return static_cast<int>(EntrySections(FIniFile).size()); }

bool TBackupsManager::ReadEntryKey(int Index, const std::wstring& Ident, std::wstring& Value) const {
  const std::wstring Section = GetSectionName(Index);
  return !Section.empty() && FIniFile.ReadString(Section, Ident, Value);
}

std::wstring TBackupsManager::GetBackupedString(int Index, const std::wstring& Ident) const {
  std::wstring Value;
  return ReadEntryKey(Index, Ident, Value) ? Value : L"";
}

int TBackupsManager::GetBackupedInteger(int Index, const std::wstring& Ident) const {
  std::wstring Text;
  int Value;
  return ReadEntryKey(Index, Ident, Text) && TryTextToInt(Text, Value) ? Value : 0;
}

void TBackupsManager::DeleteEntry(int Index) {
  // The entry is named by its code: whatever the other process did to the file
  // meanwhile, this deletes the entry this object's Index meant, or nothing.
  const std::wstring Section = GetSectionName(Index);
  if (Section.empty()) return;
  bool Erased = false;
  Change([&](TStrictIni& Ini) {
    if (!Ini.SectionExists(Section)) return false;
    Ini.EraseSection(Section);
    return Erased = true;
  });
  // Only once the entry is gone from the file: an entry is never left without its
  // data. A folder that stays behind keeps its code from being given again.
  unsigned long Error;
  if (Erased && !DeleteFolderTree(BackupRoot() + Section, Error))
    Log(L"Backup store: cannot delete the folder of entry " + Section + L": " + FormatErrorCode(Error));
}

// ---- validated reads ----

bool TBackupsManager::GetEntryCode(int Index, int& Code) const {
  return ParseCode(GetSectionName(Index), Code);
}

namespace {
bool Refuse(const std::wstring& Section, const std::wstring& Ident, const std::wstring& Value,
            const wchar_t* Why) {
  Log(L"Backup store: entry " + Section + L" skipped: \"" + Ident + L"\" = \"" + Value + L"\" " + Why);
  return false;
}
}  // namespace

bool TBackupsManager::ReadBackupFolder(int Index, std::wstring& BackupPath) const {
  const std::wstring Section = GetSectionName(Index);
  if (Section.empty()) return false;
  std::wstring Folder = GetBackupedString(Index, L"BackupFolder");
  if (Folder != Section) return Refuse(Section, L"BackupFolder", Folder, L"is not the entry's own folder");
  BackupPath = BackupRoot() + Folder + L"\\";
  return true;
}

bool TBackupsManager::IsRealRootKey(HKEY RootKey) {
  for (HKEY R : kRealRoots)
    if (R == RootKey) return true;
  return false;
}

bool TBackupsManager::ReadRootKey(int Index, const std::wstring& Ident, HKEY& RootKey) const {
  const std::wstring Section = GetSectionName(Index);
  if (Section.empty()) return false;
  std::wstring Text = GetBackupedString(Index, Ident);
  int Value;
  // Stored as the handle's 32 bits in signed decimal; the roots sign-extend back.
  HKEY Root = TryTextToInt(Text, Value) ? reinterpret_cast<HKEY>(static_cast<LONG_PTR>(Value)) : nullptr;
  if (!IsRealRootKey(Root)) return Refuse(Section, Ident, Text, L"is no root key");
  RootKey = Root;
  return true;
}

bool TBackupsManager::ReadRootKeyName(int Index, const std::wstring& Ident, HKEY& RootKey) const {
  const std::wstring Section = GetSectionName(Index);
  if (Section.empty()) return false;
  std::wstring Name = GetBackupedString(Index, Ident);
  for (HKEY R : kRealRoots) {
    if (RootKeyToName(R) == Name) {
      RootKey = R;
      return true;
    }
  }
  return Refuse(Section, Ident, Name, L"is no root key");
}

bool TBackupsManager::ReadKeyPath(int Index, const std::wstring& Ident, std::wstring& Key) const {
  const std::wstring Section = GetSectionName(Index);
  if (Section.empty()) return false;
  std::wstring Text = GetBackupedString(Index, Ident);
  if (Text.empty()) return Refuse(Section, Ident, Text, L"names no key");
  Key = Text;
  return true;
}

namespace {

bool IsSlash(wchar_t c) { return c == L'\\' || c == L'/'; }

// "X:\..."
bool IsDrivePath(const std::wstring& Path) {
  return Path.size() >= 3 && ((Path[0] >= L'A' && Path[0] <= L'Z') || (Path[0] >= L'a' && Path[0] <= L'z')) &&
         Path[1] == L':' && IsSlash(Path[2]);
}

// "\\server\share\...": a server name and a share name after the two slashes.
bool IsUncPath(const std::wstring& Path) {
  if (Path.size() < 5 || !IsSlash(Path[0]) || !IsSlash(Path[1]) || IsSlash(Path[2])) return false;
  size_t Sep = Path.find_first_of(L"\\/", 2);
  return Sep != std::wstring::npos && Sep + 1 < Path.size() && !IsSlash(Path[Sep + 1]);
}

}  // namespace

bool TBackupsManager::IsFullPath(const std::wstring& Path) {
  // "\\?\" hands the rest to the file system as it stands: a drive path or
  // "UNC\server\share" only.
  if (Path.size() > 4 && IsSlash(Path[0]) && IsSlash(Path[1]) && Path[2] == L'?' && IsSlash(Path[3])) {
    const std::wstring Rest = Path.substr(4);
    if (Rest.size() > 4 && CompareStringOrdinal(Rest.c_str(), 3, L"UNC", 3, TRUE) == CSTR_EQUAL && IsSlash(Rest[3]))
      return IsFullPath(L"\\\\" + Rest.substr(4));
    return IsDrivePath(Rest);
  }
  // "\\.\" names a device (a volume, a disk, a pipe), and so does a last name such as
  // "NUL": never a file a backup put back.
  if (Path.size() > 3 && IsSlash(Path[0]) && IsSlash(Path[1]) && Path[2] == L'.' && IsSlash(Path[3])) return false;
  return (IsDrivePath(Path) || IsUncPath(Path)) && !NamesDosDevice(Path);
}

bool TBackupsManager::ReadFullPath(int Index, const std::wstring& Ident, std::wstring& Path) const {
  const std::wstring Section = GetSectionName(Index);
  if (Section.empty()) return false;
  std::wstring Text = GetBackupedString(Index, Ident);
  if (!IsFullPath(Text)) return Refuse(Section, Ident, Text, L"is no full path");
  Path = Text;
  return true;
}
