#include "items/RegKeyProduct.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/FileExists.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "system/FolderChain.h"
#include "system/RegistryUtils.h"
#include "win/HiveMount.h"
#include "win/RegKey.h"
#include "win/Token.h"

using namespace ProductFiles;

namespace {

const wchar_t HiveFileName[] = L"backuped_key.dat";

// Keys are opened only as themselves, inside a key held before: a symbolic link among
// them is the link, never where it leads.
const DWORD kItself = REG_OPTION_OPEN_LINK;

// Loosens the access of Key and of every key below it (not through links), parents
// first, keeping what each had so it can be put back; the keys stay open meanwhile.
struct TLoosenedKey {
  std::unique_ptr<NWindows::CKey> Parent;  // the key Name is opened in
  std::wstring Name;
  TSavedKeySecurity Security;
};
void GrantAccessTree(HKEY Parent, const std::wstring& Name, std::vector<TLoosenedKey>& Saved) {
  auto Holder = std::make_unique<NWindows::CKey>();
  if (Holder->Open(Parent, L"", KEY_QUERY_VALUE, kItself) != ERROR_SUCCESS &&
      Holder->Open(Parent, L"", READ_CONTROL, kItself) != ERROR_SUCCESS)
    return;
  TSavedKeySecurity Security;
  const bool Loosened = SetKeyAccess(*Holder, Name, true, Security);
  NWindows::CKey K;
  bool Link = false;
  std::vector<std::wstring> Names;
  const bool Walk = K.Open(*Holder, Name, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, kItself) == ERROR_SUCCESS &&
                    K.IsSymbolicLink(Link) == ERROR_SUCCESS && !Link && K.EnumSubKeyNames(Names) == ERROR_SUCCESS;
  if (Loosened) Saved.push_back({std::move(Holder), Name, std::move(Security)});
  if (!Walk) return;
  for (const std::wstring& Sub : Names) GrantAccessTree(K, Sub, Saved);
}

// Deletes the held Key with everything below it, each key opened as itself inside its
// parent and deleted through its own handle; a symbolic link goes as the link.
LONG DeleteKeyTree(HKEY Key) {
  NWindows::CKey Self;
  LONG Result = Self.Open(Key, L"", KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, kItself);
  std::vector<std::wstring> Names;
  bool Link = false;
  if (Result == ERROR_SUCCESS) Result = Self.IsSymbolicLink(Link);
  if (Result == ERROR_SUCCESS && !Link) Result = Self.EnumSubKeyNames(Names);
  if (Result != ERROR_SUCCESS) return Result;
  for (auto It = Names.rbegin(); It != Names.rend(); ++It) {
    NWindows::CKey Sub;
    LONG Inner = Sub.Open(Self, *It, KEY_QUERY_VALUE, kItself);
    if (Inner == ERROR_SUCCESS) Inner = DeleteKeyTree(Sub);
    if (Result == ERROR_SUCCESS) Result = Inner;
  }
  return Result == ERROR_SUCCESS ? Self.DeleteSelf() : Result;
}

// Empties the held Key: every key below it goes (as DeleteKeyTree), and every value.
void ClearKeyTree(HKEY Key) {
  NWindows::CKey Self;
  if (Self.Open(Key, L"", KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, kItself) != ERROR_SUCCESS) return;
  std::vector<std::wstring> Names;
  if (Self.EnumSubKeyNames(Names) == ERROR_SUCCESS)
    for (const std::wstring& Name : Names) {
      NWindows::CKey Sub;
      if (Sub.Open(Self, Name, KEY_QUERY_VALUE, kItself) == ERROR_SUCCESS) DeleteKeyTree(Sub);
    }
  if (Self.EnumValueNames(Names) == ERROR_SUCCESS)
    for (const std::wstring& Name : Names) Self.DeleteValue(Name);
}

// Whether a key below the held Key, each opened as itself, is a symbolic link.
bool HoldsLinkKey(HKEY Key) {
  NWindows::CKey Self;
  std::vector<std::wstring> Names;
  if (Self.Open(Key, L"", KEY_ENUMERATE_SUB_KEYS, kItself) != ERROR_SUCCESS || Self.EnumSubKeyNames(Names) != ERROR_SUCCESS)
    return false;  // what cannot be listed is saved as the system saves it
  for (const std::wstring& Name : Names) {
    NWindows::CKey Sub;
    bool Link = false;
    if (Sub.Open(Self, Name, KEY_QUERY_VALUE, kItself) != ERROR_SUCCESS) continue;
    if ((Sub.IsSymbolicLink(Link) == ERROR_SUCCESS && Link) || HoldsLinkKey(Sub)) return true;
  }
  return false;
}

struct TValue {
  std::wstring Name;
  DWORD Type;
  std::vector<BYTE> Data;
  bool operator<(const TValue& O) const { return _wcsicmp(Name.c_str(), O.Name.c_str()) < 0; }
  bool operator==(const TValue& O) const {
    return _wcsicmp(Name.c_str(), O.Name.c_str()) == 0 && Type == O.Type && Data == O.Data;
  }
};

bool ReadValues(const NWindows::CKey& K, std::vector<TValue>& Values) {
  std::vector<std::wstring> Names;
  if (K.EnumValueNames(Names) != ERROR_SUCCESS) return false;
  for (const std::wstring& Name : Names) {
    TValue V{Name, 0, {}};
    if (K.QueryValue(Name, V.Type, V.Data) != ERROR_SUCCESS) return false;
    Values.push_back(std::move(V));
  }
  std::sort(Values.begin(), Values.end());
  return true;
}

std::vector<std::wstring> SortedSubKeys(const NWindows::CKey& K, bool& Ok) {
  std::vector<std::wstring> Names;
  Ok = K.EnumSubKeyNames(Names) == ERROR_SUCCESS;
  std::sort(Names.begin(), Names.end(),
            [](const std::wstring& A, const std::wstring& B) { return _wcsicmp(A.c_str(), B.c_str()) < 0; });
  return Names;
}

// A name under HKEY_USERS that no other restore, of this process or another, uses.
std::wstring MountName() {
  wchar_t Name[64];
  swprintf(Name, 64, L"VarnokelRestore%lu_%lu", GetCurrentProcessId(), GetTickCount());
  return Name;
}

// Writes every value of Source's tree into Target's tree with its exact bytes. The
// system's own copy may count a NUL that happens to follow a string's data into the
// value; a guard that is no NUL keeps each value as saved.
bool RewriteValuesExactly(HKEY Source, HKEY Target) {
  NWindows::CKey From, To;
  if (From.Open(Source, L"", KEY_READ) != ERROR_SUCCESS || To.Open(Target, L"", KEY_ALL_ACCESS) != ERROR_SUCCESS)
    return false;
  std::vector<TValue> Values;
  if (!ReadValues(From, Values)) return false;
  for (TValue& V : Values) {
    const DWORD Size = static_cast<DWORD>(V.Data.size());
    V.Data.push_back(0xFF);
    V.Data.push_back(0xFF);
    if (To.SetValue(V.Name, V.Type, V.Data.data(), Size) != ERROR_SUCCESS) return false;
  }
  bool Ok;
  for (const std::wstring& Name : SortedSubKeys(From, Ok)) {
    NWindows::CKey SubFrom, SubTo;
    if (SubFrom.Open(From, Name, KEY_READ) != ERROR_SUCCESS || SubTo.Create(To, Name, KEY_ALL_ACCESS) != ERROR_SUCCESS ||
        !RewriteValuesExactly(SubFrom, SubTo))
      return false;
  }
  return Ok;
}

}  // namespace

bool SameKeyTree(HKEY A, HKEY B, bool SkipUnreadableB) {
  NWindows::CKey KA, KB;
  // Borrow the handles: compare through our wrappers without closing the callers' keys.
  if (KA.Open(A, L"", KEY_READ) != ERROR_SUCCESS || KB.Open(B, L"", KEY_READ) != ERROR_SUCCESS) return false;
  std::vector<TValue> VA, VB;
  if (!ReadValues(KA, VA) || !ReadValues(KB, VB) || !(VA == VB)) return false;
  bool OkA, OkB;
  const std::vector<std::wstring> SA = SortedSubKeys(KA, OkA), SB = SortedSubKeys(KB, OkB);
  if (!OkA || !OkB || SA.size() != SB.size()) return false;
  for (size_t i = 0; i < SA.size(); ++i) {
    if (_wcsicmp(SA[i].c_str(), SB[i].c_str()) != 0) return false;
    NWindows::CKey SubA, SubB;
    if (SubA.Open(KA, SA[i], KEY_READ) != ERROR_SUCCESS) return false;
    const LONG OpenedB = SubB.Open(KB, SB[i], KEY_READ);
    if (SkipUnreadableB && OpenedB == ERROR_ACCESS_DENIED) continue;
    if (OpenedB != ERROR_SUCCESS || !SameKeyTree(SubA, SubB, SkipUnreadableB)) return false;
  }
  return true;
}

TRegKeyProduct::TRegKeyProduct(HKEY ARootKey, const std::wstring& ASubKey, bool Compromised)
    : FRootKey(ARootKey), FKey(ASubKey), FCompromised(Compromised) {}

TRegKeyProduct::TRegKeyProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TRegKeyProduct::Class() {
  static const TScanProductClass Record{L"TRegKeyProduct",
                                        StreamedFactory<TRegKeyProduct>(),
                                        &TRegKeyProduct::RestoreBackup,
                                        {PublishRootKey<TRegKeyProduct>(L"RootKey", &TRegKeyProduct::FRootKey),
                                         PublishString<TRegKeyProduct>(L"Key", &TRegKeyProduct::FKey),
                                         PublishBoolean<TRegKeyProduct>(L"Compromised", &TRegKeyProduct::FCompromised)}};
  return Record;
}

std::wstring TRegKeyProduct::GetBackupDescription() const {
  const std::wstring Text = RootKeyToName(FRootKey) + L"\\" + FKey;
  return FCompromised ? LangText(txtCompromisedRegKey) + L" " + Text : Text;
}

LONG TRegKeyProduct::SaveKeyToFile(const std::wstring& BackupPath) const {
  if (!FHeldKey.IsOpen()) return ERROR_INVALID_HANDLE;
  NWindows::CPrivilegeScope Backup(L"SeBackupPrivilege");
  if (!Backup.IsEnabled()) return static_cast<LONG>(Backup.Result());
  // The save reads the tree under the backup privilege, not through the handle's
  // rights: a key whose access list denies reading (spyware guarding its own key)
  // still opens with whatever it grants, and nothing needs loosening.
  NWindows::CKey K;
  LONG Result = K.Open(FHeldKey, L"", MAXIMUM_ALLOWED, kItself);
  if (Result == ERROR_SUCCESS) Result = RegSaveKeyW(K, (BackupPath + HiveFileName).c_str(), nullptr);
  if (Result != ERROR_SUCCESS)
    Log(L"RegKeyProduct: RegSaveKey failed " + FormatErrorCode(Result) + L" Key: " + RootKeyToName(FRootKey) + L"\\" +
        FKey + L" File: " + BackupPath + HiveFileName);
  return Result;
}

TBackupOutcome TRegKeyProduct::DoBackup(TBackupsManager& BackupsManager) {
  const THold& Held = Hold();
  if (!Held.Held()) return BackupFailed(Held.Reason, Held.Error);
  // Its saved copy would hold the link, and its restore would write where it leads.
  if (HoldsLinkKey(FHeldKey)) {
    Log(L"RegKeyProduct: a key below is a symbolic link, left in place " + GetBackupDescription());
    return BackupFailed(TFailReason::Unsafe, kErrorLinkInPath);
  }
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupsManager.BackupInteger(L"RootKey", RootKeyToInt(FRootKey));
  BackupsManager.BackupString(L"Key", FKey);
  const LONG Saved = SaveKeyToFile(BackupPath);
  if (Saved != ERROR_SUCCESS) return BackupFailed(StoreFailure(static_cast<DWORD>(Saved)), static_cast<DWORD>(Saved));
  // A hive cut short (a full drive) may still have been written: only one that loads
  // back with everything the key holds counts.
  const std::wstring Hive = BackupPath + HiveFileName;
  {
    NWindows::CPrivilegeScope Backup(L"SeBackupPrivilege");
    NWindows::CPrivilegeScope Restore(L"SeRestorePrivilege");
    NWindows::CHiveMount Check;
    NWindows::CKey Live;
    // A key whose access list shuts out reading cannot be compared: the copy must load.
    const LONG Opened = Live.Open(FHeldKey, L"", KEY_READ, kItself);
    if (!Backup.IsEnabled() || !Restore.IsEnabled() || Check.Load(HKEY_USERS, MountName(), Hive) != ERROR_SUCCESS ||
        (Opened != ERROR_ACCESS_DENIED && (Opened != ERROR_SUCCESS || !SameKeyTree(Check.Key(), Live, true)))) {
      Log(L"RegKeyProduct: the saved key does not load back whole " + Hive);
      return BackupFailed(TFailReason::BackupNotWritten);
    }
  }
  TEntryFile File;
  DWORD Error;
  if (!DescribeFile(Hive, HiveFileName, File, Error)) return BackupFailed(StoreFailure(Error), Error);
  BackupsManager.CommitEntry({File});
  return BackupKept();
}

TSolveOutcome TRegKeyProduct::DoSolve() {
  LONG Result = DeleteKeyTree(FHeldKey);
  if (Result != ERROR_SUCCESS && !IsNotFoundError(static_cast<DWORD>(Result))) {
    // Keys whose access shuts us out are loosened for the moment of a second try. Keys
    // that survive get their former access back, deepest first; the saved access of
    // deleted keys is just released.
    std::vector<TLoosenedKey> Saved;
    GrantAccessTree(FHeldKey, L"", Saved);
    Result = DeleteKeyTree(FHeldKey);
    for (auto It = Saved.rbegin(); It != Saved.rend(); ++It) SetKeyAccess(*It->Parent, It->Name, false, It->Security);
  }
  if (Result == ERROR_SUCCESS) return Solved();
  if (IsNotFoundError(static_cast<DWORD>(Result))) return SolveFailed(TFailReason::Gone, static_cast<DWORD>(Result));
  Log(L"RegKeyProduct.Solve: cannot delete " + GetBackupDescription() + L" " + FormatErrorCode(Result));
  return SolveFailed(TFailReason::Refused, static_cast<DWORD>(Result));
}

TRestoreOutcome TRegKeyProduct::RestoreBackup(const TBackupEntry& Entry) {
  std::wstring Key;
  HKEY RootKey = nullptr;
  if (!Entry.HasOwnFolder() || !Entry.ReadRootKey(L"RootKey", RootKey) || !Entry.ReadKeyPath(L"Key", Key))
    return RestoreFailed(TFailReason::Untrusted);
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != HiveFileName) {
    Log(L"RegKeyProduct.RestoreBackup: the entry does not list its key's backup");
    return RestoreFailed(TFailReason::Untrusted);
  }
  const std::wstring Hive = Entry.Folder + HiveFileName;
  if (!Holds(Hive, Entry.Files[0])) {
    Log(L"RegKeyProduct.RestoreBackup: hive file missing or changed " + Hive);
    return RestoreFailed(TFailReason::Incomplete);
  }
  NWindows::CPrivilegeScope Backup(L"SeBackupPrivilege");
  NWindows::CPrivilegeScope Restore(L"SeRestorePrivilege");
  if (!Backup.IsEnabled() || !Restore.IsEnabled()) return RestoreFailed(TFailReason::Refused, ERROR_PRIVILEGE_NOT_HELD);
  NWindows::CHiveMount Saved;
  if (Saved.Load(HKEY_USERS, MountName(), Hive) != ERROR_SUCCESS) {
    Log(L"RegKeyProduct.RestoreBackup: cannot load hive " + Hive);
    return RestoreFailed(TFailReason::Incomplete);
  }
  // Written only into the key itself, never through a symbolic link.
  NWindows::CKey Target;
  TRestoreOutcome Failure;
  if (!OpenKeyToRestore(RootKey, Key, Target, Failure)) return Failure;
  // A key that holds what was saved was never removed, or came back already.
  if (SameKeyTree(Saved.Key(), Target)) return RestoredInPlace();
  const LONG Loaded = RegRestoreKeyW(Target, Hive.c_str(), 0);
  // Some systems report success and restore nothing: believe only what the key holds.
  bool Back = Loaded == ERROR_SUCCESS && SameKeyTree(Saved.Key(), Target);
  if (!Back) {
    ClearKeyTree(Target);
    Back = RegCopyTreeW(Saved.Key(), nullptr, Target) == ERROR_SUCCESS &&
           (SameKeyTree(Saved.Key(), Target) ||
            (RewriteValuesExactly(Saved.Key(), Target) && SameKeyTree(Saved.Key(), Target)));
  }
  if (!Back) {
    Log(L"RegKeyProduct.RestoreBackup: key not restored " + RootKeyToName(RootKey) + L"\\" + Key);
    return RestoreFailed(TFailReason::Refused);
  }
  RegFlushKey(Target);
  return Restored();
}
