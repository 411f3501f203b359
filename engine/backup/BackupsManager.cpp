#include "backup/BackupsManager.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <aclapi.h>

#include <algorithm>
#include <climits>
#include <set>
#include <memory>
#include <vector>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/DataFolderNames.h"
#include "base/FileExists.h"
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


// The highest code that has a record, or -1.
long long HighestRecordCode() {
  long long Highest = -1;
  for (int Code : BackupRecordCodes()) Highest = std::max<long long>(Highest, Code);
  return Highest;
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

std::wstring TBackupsManager::IniFileName() { return GetDataFolder() + kBackupsIniName; }

std::wstring TBackupsManager::BackupRoot() { return GetDataFolder() + kBackupFolderName + L"\\"; }

TBackupsManager::TBackupsManager() {
  DWORD Error;
  if (FIniFile.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed)
    Log(L"Backup store: cannot read backups.ini: " + FormatErrorCode(Error));
}

TBackupsManager::~TBackupsManager() { DiscardEntry(); }

template <typename TApply>
void TBackupsManager::Change(TApply Apply) {
  TStoreLockScope Lock;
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

int TBackupsManager::NextCode(const TStrictIni& Ini) const {
  // Above LastCode, above every entry, every entry folder and every record, so neither
  // deletes nor a lost backups.ini make a code come back.
  long long Code = 0;
  std::wstring Text;
  int LastCode;
  if (Ini.ReadString(kCountSection, kLastCodeKey, Text) && TryTextToInt(Text, LastCode) && LastCode > 0) Code = LastCode;
  for (const std::wstring& Name : EntrySections(Ini)) {
    int Entry = 0;
    ParseCode(Name, Entry);
    Code = std::max(Code, Entry + 1LL);
  }
  Code = std::max({Code, HighestFolderCode() + 1, HighestRecordCode() + 1});
  if (Code > INT_MAX - 1) Fail(L"no entry code left", ERROR_INVALID_DATA);
  return static_cast<int>(Code);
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
  if (!DirectoryExists(Root)) {
    int R = SHCreateDirectoryExW(nullptr, Root.substr(0, Root.size() - 1).c_str(), nullptr);
    if (R != ERROR_SUCCESS && R != ERROR_ALREADY_EXISTS)
      Log(L"Backup store: cannot create " + Root + L": " + FormatErrorCode(static_cast<DWORD>(R)));
  }
  if (DirectoryExists(Root) && !IsOwnFolder(Root)) {
    Log(L"Failed create folder for backup: the store's folder is a link: " + Root);
    return false;
  }
  if (FPendingCode < 0) {
    TStrictIni Ini;
    DWORD Error;
    Ini.LoadFromFile(IniFileName(), Error);
    // The folder is the code's claim: made exclusively, it is never one an earlier
    // entry (or another pass) holds.
    for (int Code = NextCode(Ini), Tries = 0; Tries < 100 && Code < INT_MAX - 1; ++Code, ++Tries) {
      if (CreateDirectoryW((Root + std::to_wstring(Code)).c_str(), nullptr)) {
        FPendingCode = Code;
        break;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (FPendingCode < 0) {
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
  bool Recorded = false;
  int Code = FPendingCode;
  try {
    Change([&](TStrictIni& Ini) {
      if (Code < 0) Code = NextCode(Ini);
      const std::wstring Section = std::to_wstring(Code);
      if (Ini.SectionExists(Section)) Fail(L"entry " + Section + L" exists already", ERROR_ALREADY_EXISTS);
      // The record first: an entry in backups.ini is never without one.
      TBackupRecord Record{FPendingKeys[0].second, {}, EntryFileLines(Files)};
      for (const auto& Key : FPendingKeys) Record.Keys.push_back(KeyLine(Key));
      const LONG Written = WriteBackupRecord(Code, Record);
      if (Written != ERROR_SUCCESS) Fail(L"cannot write the record of entry " + Section, static_cast<DWORD>(Written));
      Recorded = true;
      for (const auto& Key : FPendingKeys) Ini.WriteString(Section, Key.first, Key.second);
      RaiseLastCode(Ini, Code);
      return true;
    });
  } catch (...) {
    if (Recorded) DeleteBackupRecord(Code);
    DiscardEntry();
    throw;
  }
  // The mark tells the next Tidy that this record's entry reached backups.ini; without
  // it, a record without section is a commit cut short. Should it fail, Tidy marks it.
  const LONG Marked = MarkBackupRecordListed(Code);
  if (Marked != ERROR_SUCCESS)
    Log(L"Backup store: cannot mark the record of entry " + std::to_wstring(Code) + L": " +
        FormatErrorCode(static_cast<DWORD>(Marked)));
  FCommittedCode = Code;
  FPending = false;
  FPendingCode = -1;
  FPendingKeys.clear();
}

void TBackupsManager::DiscardEntry() {
  if (FPendingCode >= 0) {
    unsigned long Error;
    if (!DeleteFolderTree(BackupRoot() + std::to_wstring(FPendingCode), Error))
      Log(L"Backup store: cannot delete the folder of the dropped entry " + std::to_wstring(FPendingCode) + L": " +
          FormatErrorCode(Error));
  }
  FPending = false;
  FPendingCode = -1;
  FPendingKeys.clear();
}

std::wstring TBackupsManager::GetSectionName(int Index) const {
  std::vector<std::wstring> Names = EntrySections(FIniFile);
  if (Index < 0 || static_cast<size_t>(Index) >= Names.size()) return L"";
  return Names[static_cast<size_t>(Index)];
}

int TBackupsManager::BackupsCount() const { return static_cast<int>(EntrySections(FIniFile).size()); }

std::vector<int> TBackupsManager::EntryCodes() const {
  std::vector<int> Codes;
  for (const std::wstring& Name : EntrySections(FIniFile)) {
    int Code;
    if (ParseCode(Name, Code)) Codes.push_back(Code);
  }
  return Codes;
}

std::wstring TBackupsManager::GetBackupedString(int Index, const std::wstring& Ident) const {
  std::wstring Value;
  const std::wstring Section = GetSectionName(Index);
  return !Section.empty() && FIniFile.ReadString(Section, Ident, Value) ? Value : L"";
}

int TBackupsManager::GetBackupedInteger(int Index, const std::wstring& Ident) const {
  int Value;
  return TryTextToInt(GetBackupedString(Index, Ident), Value) ? Value : 0;
}

std::wstring TBackupsManager::GetEntryString(int Code, const std::wstring& Ident) const {
  std::wstring Value;
  return FIniFile.ReadString(std::to_wstring(Code), Ident, Value) ? Value : L"";
}

bool TBackupsManager::GetEntryCode(int Index, int& Code) const { return ParseCode(GetSectionName(Index), Code); }

TBackupsManager::TEntryCheck TBackupsManager::OpenEntry(int Code, TBackupEntry& Entry, std::wstring& Why) const {
  const std::wstring Section = std::to_wstring(Code);
  auto Refused = [&](const std::wstring& Reason, TEntryCheck Check = TEntryCheck::Untrusted) {
    Why = Reason;
    Log(L"Backup store: entry " + Section + L" not restored: " + Reason);
    return Check;
  };
  TStrictIni Ini;
  DWORD Error;
  if (Ini.LoadFromFile(IniFileName(), Error) != TStrictIni::TLoad::Loaded) return Refused(L"backups.ini cannot be read");
  const TStrictIni::TSection* Listed = nullptr;
  for (const auto& S : Ini.Sections())
    if (S.Name == Section) Listed = &S;
  if (!Listed) return Refused(L"backups.ini does not list it", TEntryCheck::NotListed);
  TBackupRecord Record;
  if (!ReadBackupRecord(Code, Record)) return Refused(L"no record of this backup was made by the elevated copy");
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
  const std::wstring Section = std::to_wstring(Code), Folder = BackupRoot() + Section;
  {
    TStrictIni Ini;
    DWORD LoadError;
    if (Ini.LoadFromFile(IniFileName(), LoadError) == TStrictIni::TLoad::Failed) Fail(L"cannot read backups.ini", LoadError);
    if (!Ini.SectionExists(Section) && !BackupRecordExists(Code)) return TEntryDelete::NotFound;
  }
  // What a link leads to is never deleted.
  if (!IsOwnFolder(BackupRoot()) || !IsOwnFolder(Folder)) {
    Log(L"Backup store: entry " + Section + L" not deleted: its folder or the store's is a link or no folder");
    return TEntryDelete::Refused;
  }
  // The record's mark first, then the section, then the record. A delete cut short after
  // the section went leaves a record without mark, which the next Tidy drops with its
  // folder. One whose section stays (a backups.ini that cannot be rewritten on a full
  // drive) keeps its record: Tidy marks it again, and the next restore of an item already
  // back finds it in place and deletes the entry then.
  const LONG Unmarked = MarkBackupRecordListed(Code, false);
  if (Unmarked != ERROR_SUCCESS && Unmarked != ERROR_FILE_NOT_FOUND)
    Fail(L"cannot unmark the record of entry " + Section, static_cast<DWORD>(Unmarked));
  Change([&](TStrictIni& Ini) {
    if (!Ini.SectionExists(Section)) return false;
    Ini.EraseSection(Section);
    return true;
  });
  // The entry is gone once its section is: a record left without its mark is Tidy's.
  const LONG Deleted = DeleteBackupRecord(Code);
  if (Deleted != ERROR_SUCCESS && Deleted != ERROR_FILE_NOT_FOUND)
    Log(L"Backup store: the record of entry " + Section + L" cannot be deleted now; a later pass takes it: " +
        FormatErrorCode(static_cast<DWORD>(Deleted)));
  unsigned long FolderError;
  if (!DeleteFolderTree(Folder, FolderError))
    Log(L"Backup store: the folder of entry " + Section + L" cannot be deleted whole now; a later pass takes the rest: " +
        FormatErrorCode(FolderError));
  return TEntryDelete::Deleted;
}

namespace {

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

void DropRecordAndFolder(int Code, const wchar_t* Why) {
  Log(L"Backup store: entry " + std::to_wstring(Code) + L" " + Why + L"; its record and folder go");
  DeleteBackupRecord(Code);
  const std::wstring Folder = TBackupsManager::BackupRoot() + std::to_wstring(Code);
  unsigned long Gone;
  if (IsOwnFolder(Folder)) DeleteFolderTree(Folder, Gone);
}

}  // namespace

void TBackupsManager::Tidy() {
  TStoreLockScope Lock;
  if (!IsOwnFolder(BackupRoot())) {
    Log(L"Backup store: " + BackupRoot() + L" is a link or no folder; the store is left as it is");
    return;
  }
  if (DirectoryExists(BackupRoot())) SecureStoreFolder();
  TStrictIni Ini;
  DWORD Error;
  if (Ini.LoadFromFile(IniFileName(), Error) == TStrictIni::TLoad::Failed) {
    Log(L"Backup store: cannot read backups.ini, the store is not tidied: " + FormatErrorCode(Error));
    return;
  }
  std::set<int> Known;
  for (const std::wstring& Name : EntrySections(Ini)) {
    int Code;
    if (ParseCode(Name, Code)) Known.insert(Code);
  }
  std::vector<int> RecordCodes = BackupRecordCodes();
  std::sort(RecordCodes.begin(), RecordCodes.end());
  std::vector<std::pair<int, TBackupRecord>> Relist;
  for (int Code : RecordCodes) {
    TBackupRecord Record;
    const bool Whole = ReadBackupRecord(Code, Record);
    if (Known.count(Code)) {
      // Its section went in but the mark did not, or a delete stopped before the section
      // went: the entry stays, as listed.
      if (Whole && !Record.Listed) MarkBackupRecordListed(Code);
      continue;
    }
    if (Whole && !Record.Listed) {
      DropRecordAndFolder(Code, L"was never committed whole, or its delete was cut short");
      continue;
    }
    Known.insert(Code);
    const std::wstring Folder = BackupRoot() + std::to_wstring(Code);
    if (!Whole || !IsWellFormed(Record)) {
      Log(L"Backup store: the record of entry " + std::to_wstring(Code) + L" is damaged; it is left as it is");
    } else if (!IsOwnFolder(Folder)) {
      Log(L"Backup store: the folder of entry " + std::to_wstring(Code) + L" is a link or no folder; it is not listed");
    } else {
      Relist.push_back({Code, std::move(Record)});
    }
  }
  if (!Relist.empty()) {
    try {
      Change([&](TStrictIni& File) {
        bool Changed = false;
        for (const auto& Entry : Relist) {
          const std::wstring Section = std::to_wstring(Entry.first);
          if (File.SectionExists(Section)) continue;
          Log(L"Backup store: entry " + Section + L" is listed again from its record");
          for (const std::wstring& Line : Entry.second.Keys) {
            const size_t Eq = Line.find(L'=');
            File.WriteString(Section, Line.substr(0, Eq), Line.substr(Eq + 1));
          }
          RaiseLastCode(File, Entry.first);
          Changed = true;
        }
        return Changed;
      });
    } catch (const EBackupStoreError&) {
      // Logged; the records stay, and the next pass lists them.
    }
  }
  // A folder without entry or record: one whose entry was never committed.
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(BackupRoot() + L"*", Data)) return;
  std::vector<std::wstring> Half;
  do {
    int Code;
    if (NWindows::CFindFile::IsFolder(Data) && ParseCode(Data.cFileName, Code) && !Known.count(Code)) Half.push_back(Data.cFileName);
  } while (Find.FindNext(Data));
  Find.Close();
  for (const std::wstring& Name : Half) {
    unsigned long Gone;
    if (IsOwnFolder(BackupRoot() + Name) && DeleteFolderTree(BackupRoot() + Name, Gone)) Log(L"Backup store: the half-made entry folder " + Name + L" went");
  }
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

