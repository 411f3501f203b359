#include "backup/BackupsManager.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <aclapi.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/DataFolderNames.h"
#include "base/FileExists.h"
#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"
#include "base/Options.h"
#include "backup/BackupRecords.h"
#include "backup/FolderTree.h"
#include "win/Handle.h"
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
// A run holds the lock for one read and one write of backups.ini.
const DWORD kLockTimeout = 30000;

const HKEY kRealRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                           HKEY_CURRENT_CONFIG};

// The codes of the entry sections of Ini.
std::vector<int> SectionCodes(const TStrictIni& Ini) {
  std::vector<int> Codes;
  int Code;
  for (const auto& S : Ini.Sections())
    if (ParseEntryCode(S.Name, Code)) Codes.push_back(Code);
  return Codes;
}

// The highest code among the numbered folders under "backuped\", or -1.
long long HighestFolderCode() {
  long long Highest = -1;
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(TBackupsManager::BackupRoot() + L"*", Data)) return Highest;
  do {
    int Code;
    if (NWindows::CFindFile::IsFolder(Data) && ParseEntryCode(Data.cFileName, Code) && Code > Highest) Highest = Code;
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



// The store's lock, held for one read and one write of backups.ini.
class TStoreLockScope {
public:
  TStoreLockScope() {
    TStoreLock& Store = StoreLock();
    if (!Store.Mutex.IsValid()) Fail(L"no lock", Store.Error);
    FLock = std::make_unique<NWindows::CMutexLock>(Store.Mutex, kLockTimeout);
    if (!FLock->Locked()) Fail(L"lock not taken", WAIT_TIMEOUT);
  }

private:
  std::unique_ptr<NWindows::CMutexLock> FLock;
};

// Makes "LastCode" lie above the entry Code. "Count" goes in before it so a new file
// lists it first; Change sets its value and moves the section to the top.
void RaiseLastCode(TStrictIni& Ini, int Code) {
  std::wstring Text;
  int LastCode = 0;
  if (!Ini.ReadString(kCountSection, kLastCodeKey, Text) || !TryTextToInt(Text, LastCode) || LastCode <= Code)
    LastCode = Code + 1;
  if (!Ini.SectionExists(kCountSection)) Ini.WriteString(kCountSection, kCountKey, L"0");
  Ini.WriteString(kCountSection, kLastCodeKey, std::to_wstring(LastCode));
}

std::wstring KeyLine(const std::pair<std::wstring, std::wstring>& Key) { return Key.first + L"=" + Key.second; }

// Whether the entry folder is what it says: a folder right in the store's folder, not a
// link that leads elsewhere (a link made on the Unix side of Wine shows as a plain folder,
// so what is opened is compared, not only the attributes).
bool IsOwnFolder(const std::wstring& Folder) {
  const std::wstring Path = ExcludeTrailingBackslash(Folder);
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD Error = GetLastError();
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
  }
  if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY) || (Attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  NWindows::CHandle Opened(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return Opened && OpenedItself(Opened, Path);
}

// Only administrators and the system write in the store; everyone reads, so the undo page
// lists it. Files and folders below inherit it.
const wchar_t kStoreSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)";

void SecureStoreFolder() {
  NWindows::CSddlSecurityDescriptor Descriptor;
  if (!Descriptor.FromString(kStoreSddl)) return;
  BOOL Present = FALSE, Defaulted = FALSE;
  PACL Dacl = nullptr;
  PSID Owner = nullptr;
  if (!GetSecurityDescriptorDacl(Descriptor.Get(), &Present, &Dacl, &Defaulted) ||
      !GetSecurityDescriptorOwner(Descriptor.Get(), &Owner, &Defaulted))
    return;
  const std::wstring Root = ExcludeTrailingBackslash(TBackupsManager::BackupRoot());
  const DWORD Result =
      SetNamedSecurityInfoW(const_cast<wchar_t*>(Root.c_str()), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            Owner, nullptr, Dacl, nullptr);
  if (Result != ERROR_SUCCESS) Log(L"Backup store: cannot set the access list of " + Root + L": " + FormatErrorCode(Result));
}

}  // namespace

// ---- TBackupEntry ----

std::wstring TBackupEntry::Get(const std::wstring& Ident) const {
  for (const auto& Key : Keys)
    if (_wcsicmp(Key.first.c_str(), Ident.c_str()) == 0) return Key.second;
  return std::wstring();
}

namespace {
bool Refuse(int Code, const std::wstring& Ident, const std::wstring& Value, const wchar_t* Why) {
  Log(L"Backup store: entry " + std::to_wstring(Code) + L" skipped: \"" + Ident + L"\" = \"" + Value + L"\" " + Why);
  return false;
}
}  // namespace

bool TBackupEntry::HasOwnFolder() const {
  const std::wstring Folder = Get(L"BackupFolder");
  return Folder == std::to_wstring(Code) || Refuse(Code, L"BackupFolder", Folder, L"is not the entry's own folder");
}

bool TBackupEntry::ReadRootKey(const std::wstring& Ident, HKEY& RootKey) const {
  const std::wstring Text = Get(Ident);
  int Value;
  // Stored as the handle's 32 bits in signed decimal; the roots sign-extend back.
  HKEY Root = TryTextToInt(Text, Value) ? reinterpret_cast<HKEY>(static_cast<LONG_PTR>(Value)) : nullptr;
  if (!TBackupsManager::IsRealRootKey(Root)) return Refuse(Code, Ident, Text, L"is no root key");
  RootKey = Root;
  return true;
}

bool TBackupEntry::ReadRootKeyName(const std::wstring& Ident, HKEY& RootKey) const {
  const std::wstring Name = Get(Ident);
  for (HKEY R : kRealRoots) {
    if (RootKeyToName(R) == Name) {
      RootKey = R;
      return true;
    }
  }
  return Refuse(Code, Ident, Name, L"is no root key");
}

bool TBackupEntry::ReadKeyPath(const std::wstring& Ident, std::wstring& Key) const {
  const std::wstring Text = Get(Ident);
  if (Text.empty()) return Refuse(Code, Ident, Text, L"names no key");
  Key = Text;
  return true;
}

bool TBackupEntry::ReadFullPath(const std::wstring& Ident, std::wstring& Path) const {
  const std::wstring Text = Get(Ident);
  if (!TBackupsManager::IsFullPath(Text)) return Refuse(Code, Ident, Text, L"is no full path");
  Path = Text;
  return true;
}

// ---- TBackupsManager ----

namespace {

// A run is written once it holds this many changes, or a quarter of the entries the
// file lists, whichever is more: the bytes a pass writes then stay a small multiple of
// the file's final size, whatever the number of entries.
constexpr size_t kMinRun = 16;
// Near a full drive every commit writes its run at once, so an entry is never left
// unlisted by a full drive after its item was removed: the run needs room for the new
// backups.ini beside the old one.
constexpr ULONGLONG kRunRoom = 1 << 20;
// The free space is asked at every commit below this much room (a commit's items may
// fill the drive), else at every kRoomCheckEvery-th commit: the question costs about a
// millisecond under Wine.
constexpr ULONGLONG kRoomWatched = 1ull << 30;
constexpr int kRoomCheckEvery = 16;

// The room on the data folder's drive beyond what the next run of backups.ini needs;
// 0 when there is none or it cannot be told.
ULONGLONG RunRoom() {
  ULARGE_INTEGER Free{};
  if (!GetDiskFreeSpaceExW(GetDataFolder().c_str(), &Free, nullptr, nullptr)) return 0;
  WIN32_FILE_ATTRIBUTE_DATA Info{};
  ULONGLONG Size = 0;
  if (GetFileAttributesExW(TBackupsManager::IniFileName().c_str(), GetFileExInfoStandard, &Info))
    Size = (static_cast<ULONGLONG>(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow;
  const ULONGLONG Needed = 2 * Size + kRunRoom;
  return Free.QuadPart > Needed ? Free.QuadPart - Needed : 0;
}

// Deletes an entry's folder that IsOwnFolder found its own; true when it is gone.
bool DeleteOwnFolder(int Code) {
  const std::wstring Folder = TBackupsManager::BackupRoot() + std::to_wstring(Code);
  unsigned long Error;
  if (DeleteFolderTree(Folder, Error)) return true;
  Log(L"Backup store: the folder of entry " + std::to_wstring(Code) +
      L" cannot be deleted whole now; a later pass takes the rest: " + FormatErrorCode(Error));
  return false;
}

// Deletes an entry's folder, never what a link there leads to; true when it is gone.
bool DeleteEntryFolder(int Code) {
  if (IsOwnFolder(TBackupsManager::BackupRoot() + std::to_wstring(Code))) return DeleteOwnFolder(Code);
  Log(L"Backup store: the folder of entry " + std::to_wstring(Code) + L" is a link or no folder; it is left");
  return false;
}

// A claim, or a commit cut short: its item was never touched. The record goes only once
// its folder has, so a folder left (a file in use) stays provably half-made.
void DropRecordAndFolder(int Code, const wchar_t* Why) {
  Log(L"Backup store: entry " + std::to_wstring(Code) + L" " + Why + L"; its record and folder go");
  if (DeleteEntryFolder(Code)) DeleteBackupRecord(Code);
}

// A record the store could have written: its type first, then keys a section can hold.
bool IsWellFormed(const TBackupRecord& Record) {
  if (Record.Keys.empty() || Record.Keys[0] != L"Type=" + Record.Type) return false;
  for (const std::wstring& Line : Record.Keys) {
    const size_t Eq = Line.find(L'=');
    if (Eq == std::wstring::npos || !TStrictIni::IsValidKeyName(Line.substr(0, Eq))) return false;
  }
  TEntryFiles Files;
  return ParseEntryFileLines(Record.Files, Files);
}

std::vector<std::pair<std::wstring, std::wstring>> KeysOf(const TBackupRecord& Record) {
  std::vector<std::pair<std::wstring, std::wstring>> Keys;
  for (const std::wstring& Line : Record.Keys) {
    const size_t Eq = Line.find(L'=');
    Keys.emplace_back(Line.substr(0, Eq), Line.substr(Eq + 1));
  }
  return Keys;
}

}  // namespace

std::wstring TBackupsManager::IniFileName() { return GetDataFolder() + kBackupsIniName; }

std::wstring TBackupsManager::BackupRoot() { return GetDataFolder() + kBackupFolderName + L"\\"; }

TBackupsManager::TBackupsManager() {
  DWORD Error;
  if (FIniFile.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed)
    Log(L"Backup store: cannot read backups.ini: " + FormatErrorCode(Error));
  for (int Code : GoingBackupCodes()) FGoing.insert(Code);
}

TBackupsManager::~TBackupsManager() {
  DiscardEntry();
  try {
    WriteRun();
  } catch (const EBackupStoreError&) {
    // Logged; the records and the going notes keep the run for the next pass's Tidy.
  }
}

template <typename TApply>
void TBackupsManager::Change(TApply Apply) {
  TStoreLockScope Lock;
  // Another store object, here or in the other process, may have changed the file
  // since this one read it: change the file as it is now.
  TStrictIni Ini;
  DWORD Error;
  if (Ini.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed) Fail(L"cannot read backups.ini", Error);
  Apply(Ini);
  // "Count" stays the first section and always tells the real number of entries.
  Ini.MoveSectionToFront(kCountSection);
  Ini.WriteString(kCountSection, kCountKey, std::to_wstring(SectionCodes(Ini).size()));
  if (!Ini.SaveToFile(IniFileName(), Error)) Fail(L"cannot write backups.ini", Error);
  FIniFile = std::move(Ini);
  FCodesMade = false;
}

void TBackupsManager::WriteRun() {
  if (FToList.empty() && FToErase.empty()) return;
  Change([&](TStrictIni& Ini) {
    for (const auto& Entry : FToList) {
      const std::wstring Section = std::to_wstring(Entry.first);
      if (Ini.SectionExists(Section)) continue;
      for (const auto& Key : Entry.second) Ini.WriteString(Section, Key.first, Key.second);
      RaiseLastCode(Ini, Entry.first);
    }
    std::unordered_set<std::wstring> Erased;
    for (int Code : FToErase) Erased.insert(std::to_wstring(Code));
    Ini.EraseSections(Erased);
  });
  FToList.clear();
  const std::vector<int> Erased = std::move(FToErase);
  FToErase.clear();
  for (int Code : Erased) FinishGoing(Code);
}

bool TBackupsManager::RoomShort() {
  if (FRoom >= kRoomWatched && ++FCommitsSinceRoom < kRoomCheckEvery) return false;
  FCommitsSinceRoom = 0;
  FRoom = RunRoom();
  return FRoom == 0;
}

bool TBackupsManager::RunDue() const {
  return FToList.size() + FToErase.size() >= std::max(kMinRun, FIniFile.Sections().size() / 4);
}

void TBackupsManager::WriteRunWhenDue() {
  if (!RunDue()) return;
  try {
    WriteRun();
  } catch (const EBackupStoreError&) {
    // Logged; the run waits for the next write.
  }
}

void TBackupsManager::FinishGoing(int Code) {
  // A folder left (a file in use) keeps the note: the next Tidy takes the rest.
  if (GetFileAttributesW((BackupRoot() + std::to_wstring(Code)).c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const LONG Deleted = DeleteBackupRecord(Code);
  if (Deleted != ERROR_SUCCESS) {
    Log(L"Backup store: the record of entry " + std::to_wstring(Code) + L" cannot be deleted now; a later pass takes it: " +
        FormatErrorCode(static_cast<DWORD>(Deleted)));
    return;
  }
  if (MarkBackupGoing(Code, false) != ERROR_SUCCESS) return;
  FGoing.erase(Code);
  FCodesMade = false;
}

bool TBackupsManager::ClaimCode(bool Folder) {
  if (FNextCode < 0) {
    // Above LastCode, above every entry, every entry folder and every record, so neither
    // deletes nor a lost backups.ini make a code come back. Found once: from then on the
    // claims themselves, made exclusively, keep two passes (or two store objects) apart.
    long long Code = 0;
    std::wstring Text;
    int LastCode;
    if (FIniFile.ReadString(kCountSection, kLastCodeKey, Text) && TryTextToInt(Text, LastCode) && LastCode > 0)
      Code = LastCode;
    for (int Listed : SectionCodes(FIniFile)) Code = std::max(Code, Listed + 1LL);
    for (int Recorded : BackupRecordCodes()) Code = std::max(Code, Recorded + 1LL);
    FNextCode = std::max(Code, HighestFolderCode() + 1);
  }
  for (int Tries = 0; Tries < 100 && FNextCode < INT_MAX; ++Tries) {
    const int Code = static_cast<int>(FNextCode++);
    const LONG Claimed = ClaimBackupRecord(Code);
    if (Claimed == ERROR_ALREADY_EXISTS) continue;
    if (Claimed != ERROR_SUCCESS) {
      SetLastError(static_cast<DWORD>(Claimed));
      return false;
    }
    if (Folder && !CreateDirectoryW((BackupRoot() + std::to_wstring(Code)).c_str(), nullptr)) {
      const DWORD Error = GetLastError();
      DeleteBackupRecord(Code);
      if (Error == ERROR_ALREADY_EXISTS) continue;
      SetLastError(Error);
      return false;
    }
    FPendingCode = Code;
    return true;
  }
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

void TBackupsManager::NewEntry(const std::wstring& BackupItemType, const std::wstring& Description) {
  DiscardEntry();
  FPending = true;
  FPendingKeys = {{L"Type", BackupItemType}, {L"Desc", Description}};
}

bool TBackupsManager::CreateBackupFolder(std::wstring& BackupPath, std::wstring& BackupFolder) {
  BackupPath.clear();
  BackupFolder.clear();
  if (!FPending) {
    Log(L"Failed create folder for backup: no entry was started");
    return false;
  }
  const std::wstring Root = BackupRoot();
  // The data folder is every user's: whatever else another user put at the store's name
  // (a file, a link, a junction) would keep every backup out. It goes out of the way as
  // itself, never followed, and is kept; a real folder stays the store.
  if (!IsOwnFolder(Root)) {
    Log(L"Backup store: " + Root + L" is a link or no folder; it is set aside");
    SetAside(ExcludeTrailingBackslash(Root), ExcludeTrailingBackslash(Root));
  }
  bool Made = false;
  if (!DirectoryExists(Root)) {
    int R = SHCreateDirectoryExW(nullptr, Root.substr(0, Root.size() - 1).c_str(), nullptr);
    Made = R == ERROR_SUCCESS;
    if (R != ERROR_SUCCESS && R != ERROR_ALREADY_EXISTS)
      Log(L"Backup store: cannot create " + Root + L": " + FormatErrorCode(static_cast<DWORD>(R)));
  }
  if (DirectoryExists(Root) && !IsOwnFolder(Root)) {
    Log(L"Failed create folder for backup: the store's folder is a link: " + Root);
    return false;
  }
  // A store made now gets its access list at once, not at the next pass's Tidy: until
  // then other users could change its entry folders, and no move at the next start of
  // Windows could be left into them.
  if (Made) SecureStoreFolder();
  // The record is claimed before the folder is made: a folder of this code is then ours
  // and half-made until the commit, and only such a folder is ever taken away.
  if (FPendingCode < 0 && !ClaimCode(true)) {
    const DWORD Error = GetLastError();
    Log(L"Failed create folder for backup: " + FormatErrorCode(Error));
    Log(L" BackupPath: " + Root);
    return false;
  }
  BackupFolder = std::to_wstring(FPendingCode);
  BackupPath = Root + BackupFolder + L"\\";
  return true;
}

void TBackupsManager::BackupString(const std::wstring& Ident, const std::wstring& Value) {
  if (!FPending || !TStrictIni::IsValidKeyName(Ident)) {
    Log(L"Backup store: key \"" + Ident + L"\" not written: no entry started or no valid key name");
    return;
  }
  for (auto& Key : FPendingKeys) {
    if (_wcsicmp(Key.first.c_str(), Ident.c_str()) == 0) {
      Key.second = Value;
      return;
    }
  }
  FPendingKeys.emplace_back(Ident, Value);
}

void TBackupsManager::BackupInteger(const std::wstring& Ident, int Value) { BackupString(Ident, std::to_wstring(Value)); }

void TBackupsManager::CommitEntry(const TEntryFiles& Files) {
  if (!FPending) Fail(L"no entry was started", ERROR_INVALID_FUNCTION);
  if (FPendingCode < 0 && !ClaimCode(false)) {
    const DWORD Error = GetLastError();
    DiscardEntry();
    Fail(L"no code could be claimed for an entry", Error);
  }
  const int Code = FPendingCode;
  const std::wstring Section = std::to_wstring(Code);
  // The record first, whole and on disk: once this returns the item is touched.
  TBackupRecord Record{FPendingKeys[0].second, {}, EntryFileLines(Files), true};
  for (const auto& Key : FPendingKeys) Record.Keys.push_back(KeyLine(Key));
  const LONG Written = WriteBackupRecord(Code, Record);
  if (Written != ERROR_SUCCESS) {
    MarkBackupRecordListed(Code, false);
    DiscardEntry();
    Fail(L"cannot write the record of entry " + Section, static_cast<DWORD>(Written));
  }
  for (const auto& Key : FPendingKeys) FIniFile.WriteString(Section, Key.first, Key.second);
  FToList.emplace_back(Code, FPendingKeys);
  FCodesMade = false;
  if (RunDue() || RoomShort()) {
    try {
      WriteRun();
    } catch (...) {
      // Its item is not touched: the entry goes again, record and all. The entries before
      // it in the run are recorded and stay so; they are written with the next run.
      FToList.pop_back();
      FIniFile.EraseSection(Section);
      MarkBackupRecordListed(Code, false);
      DiscardEntry();
      throw;
    }
  }
  FCommittedCode = Code;
  FPending = false;
  FPendingCode = -1;
  FPendingKeys.clear();
}

void TBackupsManager::DiscardEntry() {
  if (FPendingCode >= 0) {
    unsigned long Error;
    if (DeleteFolderTree(BackupRoot() + std::to_wstring(FPendingCode), Error))
      DeleteBackupRecord(FPendingCode);
    else
      Log(L"Backup store: cannot delete the folder of the dropped entry " + std::to_wstring(FPendingCode) +
          L"; the next pass takes it: " + FormatErrorCode(Error));
  }
  FPending = false;
  FPendingCode = -1;
  FPendingKeys.clear();
}

const std::vector<int>& TBackupsManager::Codes() const {
  if (!FCodesMade) {
    FCodes.clear();
    for (int Code : SectionCodes(FIniFile))
      if (!FGoing.count(Code)) FCodes.push_back(Code);
    FCodesMade = true;
  }
  return FCodes;
}

int TBackupsManager::BackupsCount() const { return static_cast<int>(Codes().size()); }

std::vector<int> TBackupsManager::EntryCodes() const { return Codes(); }

bool TBackupsManager::GetEntryCode(int Index, int& Code) const {
  if (Index < 0 || static_cast<size_t>(Index) >= Codes().size()) return false;
  Code = Codes()[static_cast<size_t>(Index)];
  return true;
}

std::wstring TBackupsManager::GetBackupedString(int Index, const std::wstring& Ident) const {
  int Code;
  return GetEntryCode(Index, Code) ? GetEntryString(Code, Ident) : L"";
}

int TBackupsManager::GetBackupedInteger(int Index, const std::wstring& Ident) const {
  int Value;
  return TryTextToInt(GetBackupedString(Index, Ident), Value) ? Value : 0;
}

std::wstring TBackupsManager::GetEntryString(int Code, const std::wstring& Ident) const {
  std::wstring Value;
  return FIniFile.ReadString(std::to_wstring(Code), Ident, Value) ? Value : L"";
}

TBackupsManager::TEntryCheck TBackupsManager::OpenEntry(int Code, TBackupEntry& Entry, std::wstring& Why) const {
  const std::wstring Section = std::to_wstring(Code);
  auto Refused = [&](const std::wstring& Reason, TEntryCheck Check = TEntryCheck::Untrusted) {
    Why = Reason;
    Log(L"Backup store: entry " + Section + L" not restored: " + Reason);
    return Check;
  };
  if (FGoing.count(Code)) return Refused(L"its delete was decided", TEntryCheck::NotListed);
  const TStrictIni::TSection* Listed = FIniFile.Section(Section);
  if (!Listed) return Refused(L"backups.ini does not list it", TEntryCheck::NotListed);
  TBackupRecord Record;
  if (!ReadBackupRecord(Code, Record)) {
    if (!BackupRecordExists(Code)) return Refused(L"no record of this backup was made", TEntryCheck::NotRecorded);
    return Refused(L"the record of the backup is damaged");
  }
  std::vector<std::wstring> Lines;
  for (const auto& Key : Listed->Keys) Lines.push_back(KeyLine(Key));
  if (Lines != Record.Keys || Record.Keys.empty() || Record.Keys[0] != L"Type=" + Record.Type)
    return Refused(L"backups.ini does not match the record of the backup");
  if (!ParseEntryFileLines(Record.Files, Entry.Files)) return Refused(L"the record of the backup is damaged");
  Entry.Code = Code;
  Entry.Type = Record.Type;
  Entry.Keys = Listed->Keys;
  Entry.Folder = BackupRoot() + Section + L"\\";
  if (!IsOwnFolder(Entry.Folder)) return Refused(L"the entry's folder is a link or no folder");
  return TEntryCheck::Trusted;
}

TBackupsManager::TEntryDelete TBackupsManager::DeleteEntry(int Code) {
  if (Code < 0) return TEntryDelete::NotFound;
  const std::wstring Section = std::to_wstring(Code);
  // One going already is gone for the user; what is left of it Tidy finishes.
  if (FGoing.count(Code) || (!FIniFile.SectionExists(Section) && !BackupRecordExists(Code))) return TEntryDelete::NotFound;
  // What a link leads to is never deleted.
  if (!IsOwnFolder(BackupRoot()) || !IsOwnFolder(BackupRoot() + Section)) {
    Log(L"Backup store: entry " + Section + L" not deleted: its folder or the store's is a link or no folder");
    return TEntryDelete::Refused;
  }
  // The note first: from then on the delete is decided, and whatever of the entry is
  // left when the pass ends (a kill, a file in use, a full drive) the next pass takes.
  const LONG Noted = MarkBackupGoing(Code);
  if (Noted != ERROR_SUCCESS) Fail(L"cannot note the delete of entry " + Section, static_cast<DWORD>(Noted));
  FGoing.insert(Code);
  FCodesMade = false;
  // Its folder before its section: on a full drive the room it frees lets the run be
  // written.
  DeleteOwnFolder(Code);
  FToErase.push_back(Code);
  WriteRunWhenDue();
  return TEntryDelete::Deleted;
}

void TBackupsManager::Tidy() {
  TStoreLockScope Lock;
  if (!IsOwnFolder(BackupRoot())) {
    Log(L"Backup store: " + BackupRoot() + L" is a link or no folder; the store is left as it is");
    return;
  }
  if (DirectoryExists(BackupRoot())) SecureStoreFolder();
  DWORD Error;
  try {
    WriteRun();
  } catch (const EBackupStoreError&) {
    Log(L"Backup store: the store is not tidied");
    return;
  }
  // The file as it is now: nothing is taken for unlisted from a file that cannot be read.
  TStrictIni Now;
  if (Now.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed) {
    Log(L"Backup store: cannot read backups.ini, the store is not tidied: " + FormatErrorCode(Error));
    return;
  }
  FIniFile = std::move(Now);
  FGoing.clear();
  for (int Code : GoingBackupCodes()) FGoing.insert(Code);
  FCodesMade = false;
  const std::vector<int> Listed = SectionCodes(FIniFile);
  std::set<int> Known(Listed.begin(), Listed.end());
  std::vector<int> Records = BackupRecordCodes();
  std::sort(Records.begin(), Records.end());
  // Deletes cut short: their folders go now, their sections with the run, then their
  // records and notes.
  for (int Code : FGoing) {
    Log(L"Backup store: the delete of entry " + std::to_wstring(Code) + L", cut short, is finished");
    DeleteEntryFolder(Code);
    FToErase.push_back(Code);
    Known.insert(Code);
  }
  for (int Code : Records) {
    if (!Known.insert(Code).second) continue;
    TBackupRecord Record;
    const bool Whole = ReadBackupRecord(Code, Record);
    if (!Record.Listed) {
      DropRecordAndFolder(Code, L"was never committed whole, or its delete was cut short");
    } else if (!Whole || !IsWellFormed(Record)) {
      Log(L"Backup store: the record of entry " + std::to_wstring(Code) + L" is damaged; it is left as it is");
    } else if (!IsOwnFolder(BackupRoot() + std::to_wstring(Code))) {
      Log(L"Backup store: the folder of entry " + std::to_wstring(Code) + L" is a link or no folder; it is not listed");
    } else {
      Log(L"Backup store: entry " + std::to_wstring(Code) + L" is listed again from its record");
      FToList.emplace_back(Code, KeysOf(Record));
    }
  }
  try {
    WriteRun();
  } catch (const EBackupStoreError&) {
    // Logged; the records and notes stay, and the next pass finishes them.
  }
  // A folder that no section, record or note names is kept: an older version may have
  // left the only copy of a removed item in it. The log tells of each once.
  std::vector<std::wstring> Unknown;
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (Find.FindFirst(BackupRoot() + L"*", Data)) {
    do {
      int Code;
      if (NWindows::CFindFile::IsFolder(Data) && ParseEntryCode(Data.cFileName, Code) && !Known.count(Code))
        Unknown.push_back(Data.cFileName);
    } while (Find.FindNext(Data));
  }
  Find.Close();
  std::sort(Unknown.begin(), Unknown.end());
  std::vector<std::wstring> Noted = NotedUnknownFolders();
  std::sort(Noted.begin(), Noted.end());
  for (const std::wstring& Name : Unknown)
    if (!std::binary_search(Noted.begin(), Noted.end(), Name))
      Log(L"Backup store: the folder " + BackupRoot() + Name +
          L" belongs to no entry and no record; it is kept, as an older version may have left a removed item in it");
  if (Unknown != Noted) NoteUnknownFolders(Unknown);
}

bool TBackupsManager::IsRealRootKey(HKEY RootKey) {
  for (HKEY R : kRealRoots)
    if (R == RootKey) return true;
  return false;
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

