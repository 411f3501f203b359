// The startup item: backup entry, solve and restore against the real registry.
#include <gtest/gtest.h>

#include "RestoreAt.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "items/NStartupScanProduct.h"
#include "items/ScanProductsList.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// Returns marker text instead of failing, so that one EXPECT_EQ can tell a missing key from a
// missing value. The byte count is halved because wchar_t is two bytes on Windows, and one
// trailing null is dropped: "A" stored in 4 bytes gives length 2, then 1. Type is written only
// when the value was read.
std::wstring ReadString(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD* Type = nullptr) {
  NWindows::CKey K;
  if (K.Open(Root, Key) != ERROR_SUCCESS) return L"<no key>";
  DWORD T = 0;
  std::vector<BYTE> Data;
  if (K.QueryValue(Name, T, Data) != ERROR_SUCCESS) return L"<no value>";
  if (Type) *Type = T;
  std::wstring S(reinterpret_cast<const wchar_t*>(Data.data()), Data.size() / 2);
  if (!S.empty() && S.back() == 0) S.pop_back();
  return S;
}

TEST(NStartupScanProduct, BackupSolveRestoreRoundTrip) {
  TTempDataFolder Data;
  TTempRegKey Key{HKEY_LOCAL_MACHINE};
  std::wstring Run = Key.Path() + L"\\Run";
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(HKEY_LOCAL_MACHINE, Run), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(L"Agent", L"%ProgramFiles%\\a.exe -q", REG_EXPAND_SZ), ERROR_SUCCESS);
  }
  TNStartupScanProduct Item(HKEY_LOCAL_MACHINE, Run, L"Agent", L"%ProgramFiles%\\a.exe -q");
  EXPECT_EQ(Item.GetDescription(), L"Agent");
  EXPECT_EQ(Item.GetBackupDescription(), L"Non-malicious startup item Agent with file name %ProgramFiles%\\a.exe -q");
  EXPECT_EQ(Item.GetType(), L"Startup item");
  EXPECT_EQ(Item.GetIcon(), 6);
  {
    TBackupsManager Store;
    // The backup has to come before Solve, which deletes the value: from then on the entry is the
    // only copy that the restore at the end can use.
    ASSERT_TRUE(Item.Backup(Store));
    Item.Solve();
    EXPECT_EQ(Store.GetBackupedString(0, L"Type"), L"TNStartupScanProduct");
    EXPECT_EQ(Store.GetBackupedString(0, L"BackupFolder"), L"0");
    EXPECT_EQ(Store.GetBackupedString(0, L"RootKey"), L"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(Store.GetBackupedString(0, L"Key"), Run);
    EXPECT_EQ(Store.GetBackupedString(0, L"Value"), L"Agent");
    EXPECT_EQ(Store.GetBackupedString(0, L"Data"), L"%ProgramFiles%\\a.exe -q");
  }
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, Run, L"Agent"), L"<no value>");
  // The empty name asks for the key's default value. Getting "<no value>" and not "<no key>"
  // proves that the key still opens.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, Run, L""), L"<no value>") << "the key stays";
  EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Solved);
  {
    TBackupsManager Store;
    EXPECT_FALSE(Item.Backup(Store)) << "a value that is gone has nothing to back up";
    Item.Solve();
    EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Failed) << "a value that is gone cannot be deleted";
    EXPECT_EQ(Item.Outcome().Solve.Reason, TFailReason::Gone);
    // Clears entry 1 of the failed attempt, so that only entry 0 is left and the count after the
    // restore can be 0.
    Store.DeleteEntry(1);
  }

  // The key itself was removed after the solve: the restore makes it again.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, Run.c_str()), ERROR_SUCCESS);
  // A new store object, so the entry has to come from what the first store saved and not from its
  // memory.
  TBackupsManager Store;
  ASSERT_TRUE(RestoreAt(Store, 0));
  EXPECT_EQ(Store.BackupsCount(), 0);
  DWORD Type = 0;
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, Run, L"Agent", &Type), L"%ProgramFiles%\\a.exe -q");
  EXPECT_EQ(Type, static_cast<DWORD>(REG_EXPAND_SZ)) << "written back exactly as it was, type included";
}

// Entries no backup of ours writes: each is refused, kept in the store, and nothing
// is written anywhere. Before, an unknown root name restored under the current user.
TEST(NStartupScanProduct, BadEntriesAreRefusedAndKept) {
  struct TCase {
    const wchar_t* What;
    const wchar_t* BackupFolder;  // nullptr: the entry's own code
    const wchar_t* RootKey;
    bool HasKey;
  };
  const TCase Cases[] = {
      {L"unknown root name", nullptr, L"HKEY_NOWHERE", true},
      {L"no root name", nullptr, L"", true},
      {L"empty key: it would write into the root", nullptr, L"HKEY_CURRENT_USER", false},
      {L"another entry's folder", L"7", L"HKEY_CURRENT_USER", true},
      {L"no folder", L"", L"HKEY_CURRENT_USER", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Narrow(C.What));
    TTempDataFolder Data;
    TTempRegKey Key;
    const std::wstring Run = Key.Path() + L"\\Run";
    TBackupsManager Store;
    Store.NewEntry(L"TNStartupScanProduct", L"x");
    std::wstring Path, Name;
    ASSERT_TRUE(Store.CreateBackupFolder(Path, Name));
    // A null BackupFolder takes the code just created for this entry, so such a row is wrong only
    // in its root name or key. The "7" and empty rows have a good root and key and are wrong only
    // here.
    Store.BackupString(L"BackupFolder", C.BackupFolder ? C.BackupFolder : Name);
    Store.BackupString(L"RootKey", C.RootKey);
    Store.BackupString(L"Key", C.HasKey ? Run : std::wstring());
    Store.BackupString(L"Value", L"Agent");
    Store.BackupString(L"Data", L"b.exe");
    Store.CommitEntry({});
    EXPECT_FALSE(RestoreAt(Store, 0));
    EXPECT_EQ(Store.BackupsCount(), 1);
    // The test never creates Run, so "<no key>" shows that the refusal came before the key was
    // made, not just before the value was written.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, Run, L"Agent"), L"<no key>");
    // With an empty key the target would be the root itself, so the value is looked for directly
    // under HKEY_CURRENT_USER too.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, L"", L"Agent"), L"<no value>");
  }
}

TEST(NStartupScanProduct, PublishedPropertiesTravelWithTheItem) {
  TNStartupScanProduct Item(HKEY_CURRENT_USER, L"A\\Run", L"V", L"D");
  const TScanProductClass& C = TNStartupScanProduct::Class();
  std::vector<std::wstring> Names;
  for (const TPublishedProperty& P : C.Properties) Names.push_back(P.Name);
  // Vector comparison also fixes the order of the names, so adding, renaming or reordering a
  // published property fails here.
  EXPECT_EQ(Names, (std::vector<std::wstring>{L"RootKey", L"SubKey", L"Value", L"Data"}));
  std::unique_ptr<TScanProduct> Copy = C.CreateStreamed();
  EXPECT_EQ(Copy->Id(), 0u);
  // The copy is filled through the published properties alone. A field that is not published, or
  // whose getter and setter disagree, would differ in the checks below.
  for (const TPublishedProperty& P : C.Properties) {
    if (P.IsOrdinal())
      P.SetOrdinal(*Copy, P.GetOrdinal(Item));
    else
      P.SetString(*Copy, P.GetString(Item));
  }
  auto& Back = static_cast<TNStartupScanProduct&>(*Copy);
  EXPECT_EQ(Back.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(Back.SubKey(), L"A\\Run");
  EXPECT_EQ(Back.Value(), L"V");
  EXPECT_EQ(Back.Data(), L"D");
}

}  // namespace
