// The registry data items under Wine's real registry: backup, solve and restore round
// trips, what an item read back from the solve list may and may not do, and a key
// whose access list denies writing.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "RestoreAt.h"
#include "backup/StrictIni.h"
#include "TestSupport.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "items/RegDataValue.h"
#include "items/RegIntDataProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/StringListFile.h"
#include "win/Handle.h"
#include "win/KeySecurity.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// gtest builds a new fixture object for each test, so each test gets its own data folder and its
// own scratch key. The helpers reopen that key on every call, so what they return is what the
// registry holds at that moment. Data is declared before Reg and is therefore destroyed after it.
class RegDataItems : public ::testing::Test {
protected:
  TTempDataFolder Data;
  TTempRegKey Reg;

  // A function that returns a value cannot use ASSERT, so a failed open is recorded as a test
  // failure and the caller still goes on with the key it gets back.
  NWindows::CKey OpenKey() {
    NWindows::CKey K;
    EXPECT_EQ(K.Open(Reg.Root(), Reg.Path(), KEY_ALL_ACCESS), ERROR_SUCCESS);
    return K;
  }
  // A failed query leaves V at 0 and records a failure, so a 0 from here means the value was 0
  // only when no failure was reported.
  DWORD ReadDword(const std::wstring& Name) {
    DWORD V = 0;
    EXPECT_EQ(OpenKey().QueryDword(Name, V), ERROR_SUCCESS);
    return V;
  }
  std::wstring ReadString(const std::wstring& Name) {
    std::wstring V;
    EXPECT_EQ(OpenKey().QueryString(Name, V), ERROR_SUCCESS);
    return V;
  }
  // The type is checked along with the content, so a value rewritten as another registry type
  // fails even if its bytes would still parse into the same list.
  std::vector<std::wstring> ReadMulti(const std::wstring& Name) {
    DWORD Type = 0;
    std::vector<BYTE> Bytes;
    EXPECT_EQ(OpenKey().QueryValue(Name, Type, Bytes), ERROR_SUCCESS);
    EXPECT_EQ(Type, static_cast<DWORD>(REG_MULTI_SZ));
    return ParseMultiString(Bytes);
  }
  // The ASSERT leaves this helper only. A test whose write failed is marked as failed but carries
  // on with its next line.
  void WriteMulti(const std::wstring& Name, const std::vector<std::wstring>& List) {
    auto Bytes = MultiStringData(List);
    ASSERT_EQ(OpenKey().SetValue(Name, REG_MULTI_SZ, Bytes.data(), static_cast<DWORD>(Bytes.size())), ERROR_SUCCESS);
  }
  bool ValueExists(const std::wstring& Name) { return RegValueExists(Reg.Root(), Reg.Path(), Name); }
  // The keys of entry Index in file order, as the store wrote them.
  std::vector<std::wstring> EntryKeys(int Index) {
    // This reads backups.ini from disk and not a manager's memory, which is why the tests call
    // WriteRun first. The Count section is not an entry and is skipped without being numbered.
    // Entry starts at -1, so in a file with the sections Count, 0 and 1, an Index of 1 picks the
    // keys of section 1. An Index past the last entry gives an empty list.
    TStrictIni Ini;
    DWORD Error = 0;
    EXPECT_EQ(Ini.LoadFromFile(TBackupsManager::IniFileName(), Error), TStrictIni::TLoad::Loaded);
    std::vector<std::wstring> Keys;
    int Entry = -1;
    for (const auto& Section : Ini.Sections()) {
      if (Section.Name == L"Count") continue;
      if (++Entry != Index) continue;
      for (const auto& Pair : Section.Keys) Keys.push_back(Pair.first);
    }
    return Keys;
  }
};

// 0xFFFFFFFF is the telling value: stored unsigned, it has to appear as -1 in the description and
// in the saved entry, and still come back with all 32 bits set.
TEST_F(RegDataItems, DwordRoundTripKeepsAllBitsAndShowsSignedData) {
  ASSERT_EQ(OpenKey().SetDword(L"Level", 0xFFFFFFFFu), ERROR_SUCCESS);
  TRegIntDataProduct Item(Reg.Root(), Reg.Path(), L"Level", 0xFFFFFFFFu, 5);
  EXPECT_EQ(Item.GetDescription(), L"Invalid data Level = \"-1\" at key HKEY_CURRENT_USER\\" + Reg.Path());
  EXPECT_EQ(Item.GetType(), L"Registry DWORD data");
  EXPECT_EQ(Item.GetIcon(), 1);

  TBackupsManager Backups;
  ASSERT_TRUE(Item.Backup(Backups));
  Backups.WriteRun();
  // Comparing vectors checks the order of the keys as well as their names, so adding, dropping or
  // moving a key in the saved entry fails here.
  EXPECT_EQ(EntryKeys(0), (std::vector<std::wstring>{L"Type", L"Desc", L"RootKey", L"Key", L"Value", L"Data"}));
  EXPECT_EQ(Backups.GetBackupedString(0, L"Type"), L"TRegIntDataProduct");
  // HKEY_CURRENT_USER is 0x80000001, which read as a signed 32-bit number is 1 - 2147483648 =
  // -2147483647.
  EXPECT_EQ(Backups.GetBackupedInteger(0, L"RootKey"), -2147483647);
  EXPECT_EQ(Backups.GetBackupedInteger(0, L"Data"), -1);
  // No entry folder for this kind.
  EXPECT_FALSE(FileExists(TBackupsManager::BackupRoot() + L"0"));

  Item.Solve();
  EXPECT_EQ(ReadDword(L"Level"), 5u);

  ASSERT_TRUE(RestoreAt(Backups, 0));
  EXPECT_EQ(ReadDword(L"Level"), 0xFFFFFFFFu);
  // A restore that worked removes its entry, so the same backup cannot be restored twice.
  EXPECT_EQ(Backups.BackupsCount(), 0);
}

// A Solve that simply wrote its right data would create Gone with 2 and GoneToo with "b". Both
// values must still be missing afterwards, and a newly built manager must find no entry in the
// store.
TEST_F(RegDataItems, AValueThatIsGoneIsNeitherBackedUpNorMade) {
  TRegIntDataProduct Dword(Reg.Root(), Reg.Path(), L"Gone", 1, 2);
  TRegStrDataProduct Text(Reg.Root(), Reg.Path(), L"GoneToo", L"a", L"b");
  TBackupsManager Backups;
  EXPECT_FALSE(Dword.Backup(Backups));
  EXPECT_FALSE(Text.Backup(Backups));
  Dword.Solve();
  Text.Solve();
  EXPECT_FALSE(ValueExists(L"Gone"));
  EXPECT_FALSE(ValueExists(L"GoneToo"));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
}

TEST_F(RegDataItems, StringRoundTrip) {
  ASSERT_EQ(OpenKey().SetString(L"Start Page", L"http://bad.example/"), ERROR_SUCCESS);
  TRegStrDataProduct Item(Reg.Root(), Reg.Path(), L"Start Page", L"http://bad.example/", L"about:blank");
  EXPECT_EQ(Item.GetDescription(),
            L"Invalid data Start Page = \"http://bad.example/\" at key HKEY_CURRENT_USER\\" + Reg.Path());
  EXPECT_EQ(Item.GetType(), L"Registry string data");

  TBackupsManager Backups;
  ASSERT_TRUE(Item.Backup(Backups));
  Backups.WriteRun();
  EXPECT_EQ(EntryKeys(0), (std::vector<std::wstring>{L"Type", L"Desc", L"RootKey", L"Key", L"Value", L"Data"}));
  EXPECT_EQ(Backups.GetBackupedString(0, L"Data"), L"http://bad.example/");
  Item.Solve();
  EXPECT_EQ(ReadString(L"Start Page"), L"about:blank");

  ASSERT_TRUE(RestoreAt(Backups, 0));
  EXPECT_EQ(ReadString(L"Start Page"), L"http://bad.example/");
  EXPECT_EQ(Backups.BackupsCount(), 0);
}

// The value's key is deleted between backup and restore, so the restore has to create the key
// before it can write "old" back. Solve is left out because the value it would change is deleted
// anyway.
TEST_F(RegDataItems, RestoreCreatesAMissingKey) {
  {
    NWindows::CKey Sub;
    ASSERT_EQ(Sub.Create(Reg.Root(), Reg.Path() + L"\\Sub"), ERROR_SUCCESS);
    ASSERT_EQ(Sub.SetString(L"V", L"old"), ERROR_SUCCESS);
  }
  TRegStrDataProduct Item(Reg.Root(), Reg.Path() + L"\\Sub", L"V", L"old", L"new");
  TBackupsManager Backups;
  ASSERT_TRUE(Item.Backup(Backups));
  ASSERT_EQ(RegDeleteTreeW(Reg.Root(), (Reg.Path() + L"\\Sub").c_str()), ERROR_SUCCESS);
  // The result is ignored on purpose: the key itself may already have gone with its tree, and then
  // there is nothing left to delete.
  RegDeleteKeyW(Reg.Root(), (Reg.Path() + L"\\Sub").c_str());
  ASSERT_TRUE(RestoreAt(Backups, 0));
  NWindows::CKey Sub;
  ASSERT_EQ(Sub.Open(Reg.Root(), Reg.Path() + L"\\Sub"), ERROR_SUCCESS);
  std::wstring V;
  EXPECT_EQ(Sub.QueryString(L"V", V), ERROR_SUCCESS);
  EXPECT_EQ(V, L"old");
}

TEST_F(RegDataItems, MultiStringRoundTripReadsItsOwnListFile) {
  // The strings cover Cyrillic letters, a space and backslashes, so a list file that lost
  // characters or split a line at a space would not compare equal.
  const std::vector<std::wstring> Found = {L"bad.dll", L"\x0436\x0443\x043A.dll", L"C:\\x y\\z.dll"};
  const std::vector<std::wstring> Right = {L"good.dll"};
  WriteMulti(L"AppInit", Found);
  TRegMultiStrDataProduct Item(Reg.Root(), Reg.Path(), L"AppInit", Found, Right);
  EXPECT_EQ(Item.GetDescription(), L"Invalid data of value AppInit at key HKEY_CURRENT_USER\\" + Reg.Path());
  EXPECT_EQ(Item.GetType(), L"Registry multi-string data");

  TBackupsManager Backups;
  ASSERT_TRUE(Item.Backup(Backups));
  Backups.WriteRun();
  // Unlike the DWORD and string kinds, this entry has no Data key. It names a BackupFolder
  // instead, and the strings themselves are in list.dat inside that folder.
  EXPECT_EQ(EntryKeys(0), (std::vector<std::wstring>{L"Type", L"Desc", L"BackupFolder", L"RootKey", L"Key", L"Value"}));
  const std::wstring ListFile = TBackupsManager::BackupRoot() + Backups.GetBackupedString(0, L"BackupFolder") + L"\\list.dat";
  std::vector<std::wstring> Saved;
  ASSERT_TRUE(LoadStringListFile(ListFile, Saved));
  EXPECT_EQ(Saved, Found);

  Item.Solve();
  EXPECT_EQ(ReadMulti(L"AppInit"), Right);

  // The entry's own folder in the data folder, whatever our current folder is.
  TTempFolder Elsewhere;
  wchar_t Previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, Previous);
  SetCurrentDirectoryW(Elsewhere.Path().c_str());
  bool Restored = RestoreAt(Backups, 0);
  // The old current folder is set again before the result is asserted. A failing ASSERT returns at
  // once and would leave the whole test process in a temporary folder that is about to be removed.
  SetCurrentDirectoryW(Previous);
  ASSERT_TRUE(Restored);
  EXPECT_EQ(ReadMulti(L"AppInit"), Found);
  EXPECT_EQ(Backups.BackupsCount(), 0);
  // The list file has to go together with its entry, or each restore would leave a stray file
  // behind.
  EXPECT_FALSE(FileExists(ListFile));
}

// With list.dat gone there is nothing to restore from. The restore must report failure, keep the
// entry and leave the value as it is, where a careless one would read no lines and write an empty
// list over {"a"}.
TEST_F(RegDataItems, MultiStringRestoreWithoutListFileKeepsTheEntry) {
  WriteMulti(L"AppInit", {L"a"});
  TRegMultiStrDataProduct Item(Reg.Root(), Reg.Path(), L"AppInit", {L"a"}, {L"b"});
  TBackupsManager Backups;
  ASSERT_TRUE(Item.Backup(Backups));
  std::wstring Folder;
  ASSERT_TRUE(BackupFolderAt(Backups, 0, Folder));
  ASSERT_TRUE(DeleteFileW((Folder + L"list.dat").c_str()));
  EXPECT_FALSE(RestoreAt(Backups, 0));
  EXPECT_EQ(Backups.BackupsCount(), 1);
  EXPECT_EQ(ReadMulti(L"AppInit"), (std::vector<std::wstring>{L"a"}));
}

// A backup that fails after its entry was started keeps no entry: its undo could never
// work. Here the store's records cannot be written: their key lets nobody add one.
TEST_F(RegDataItems, MultiStringBackupThatFailsKeepsNoEntry) {
  WriteMulti(L"AppInit", {L"bad.dll"});
  TRegMultiStrDataProduct Item(Reg.Root(), Reg.Path(), L"AppInit", {L"bad.dll"}, {L"good.dll"});
  {
    NWindows::CKey Records;
    ASSERT_EQ(Records.Create(HKEY_LOCAL_MACHINE, Data.RecordsKey()), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR ReadOnly = nullptr;
    // The list gives everyone read access, delete and the right to change the list, but not the
    // right to set values or create subkeys. The P keeps inherited entries out, which could
    // otherwise grant writing again. The right to change the list has to stay, because the end of
    // the test needs it to open the key up.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KRSDWD;;;WD)", SDDL_REVISION_1, &ReadOnly,
                                                                     nullptr));
    const LONG Set = RegSetKeySecurity(Records, DACL_SECURITY_INFORMATION, ReadOnly);
    // The descriptor is freed before Set is asserted, so that a failure does not leak it.
    LocalFree(ReadOnly);
    ASSERT_EQ(Set, ERROR_SUCCESS);
  }
  // This proves the precondition: if a record could still be claimed, the backup below would have
  // no reason to fail.
  ASSERT_NE(ClaimBackupRecord(0), ERROR_SUCCESS) << "no record can be written";
  {
    TBackupsManager Backups;
    EXPECT_FALSE(Item.Backup(Backups));
    EXPECT_EQ(Item.Outcome().Backup.Reason, TFailReason::BackupNotWritten);
    // This count comes from the manager that made the attempt. The one after the block comes from
    // a new manager, so the entry must be missing both in memory and in the stored file.
    EXPECT_EQ(Backups.BackupsCount(), 0);
    Item.Solve();
    EXPECT_EQ(ReadMulti(L"AppInit"), (std::vector<std::wstring>{L"bad.dll"})) << "nothing changes without a backup";
  }
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0) << "nor in backups.ini";
  EXPECT_FALSE(FileExists(TBackupsManager::BackupRoot() + L"0")) << "no folder was made";
  // The fixture deletes the records' key.
  NWindows::CKey Open;
  // WRITE_DAC is asked for alone, since the list set above grants no write access and a request
  // for full access would be refused.
  ASSERT_EQ(Open.Open(HKEY_LOCAL_MACHINE, Data.RecordsKey(), WRITE_DAC), ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR All = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &All, nullptr));
  EXPECT_EQ(RegSetKeySecurity(Open, DACL_SECURITY_INFORMATION, All), ERROR_SUCCESS);
  LocalFree(All);
}

// An entry an older version wrote, of which no record was made: kept, nothing written,
// and the reason given is that no record was made, not that the entry differs from one.
TEST_F(RegDataItems, AnOlderVersionsEntryIsKeptForWantOfARecord) {
  ASSERT_EQ(OpenKey().SetString(L"V", L"new"), ERROR_SUCCESS);
  // The entry is written by hand so that it has the usual keys and no record behind it. RootKey is
  // the handle's low 32 bits as a signed number, the same form that Backup saves.
  WriteFileBytes(TBackupsManager::IniFileName(),
                 "[Count]\r\nCount=1\r\nLastCode=1\r\n[0]\r\nType=TRegStrDataProduct\r\nDesc=old\r\nRootKey=" +
                     std::to_string(static_cast<int>(reinterpret_cast<LONG_PTR>(Reg.Root()))) + "\r\nKey=" +
                     Narrow(Reg.Path()) + "\r\nValue=V\r\nData=old\r\n");
  TBackupsManager Pass;
  const TRestoreOutcome Outcome = RestoreOutcomeAt(Pass, 0);
  EXPECT_EQ(Outcome.Reason, TFailReason::NotRecorded);
  EXPECT_EQ(FailReasonText(Outcome.Reason), L"Kept: no record of this backup was made when it was saved");
  EXPECT_EQ(Pass.BackupsCount(), 1) << "the entry stays";
  EXPECT_EQ(ReadString(L"V"), L"new");
}

// An item read back from the pending solve list carries no lists.
TEST_F(RegDataItems, MultiStringFromSolveListBacksUpTheLiveValueAndRefusesToSolve) {
  const std::vector<std::wstring> Live = {L"one", L"two"};
  WriteMulti(L"AppInit", Live);
  auto Item = TRegMultiStrDataProduct::Class().CreateStreamed();
  const auto& Props = TRegMultiStrDataProduct::Class().Properties;
  ASSERT_EQ(Props.size(), 3u);
  EXPECT_EQ(Props[0].Name, L"RootKey");
  EXPECT_EQ(Props[1].Name, L"Key");
  EXPECT_EQ(Props[2].Name, L"Value");
  Props[0].SetOrdinal(*Item, RootKeyToInt(Reg.Root()));
  Props[1].SetString(*Item, Reg.Path());
  Props[2].SetString(*Item, L"AppInit");
  EXPECT_EQ(Item->Id(), 0u);

  TBackupsManager Backups;
  ASSERT_TRUE(Item->Backup(Backups));
  std::wstring Folder;
  ASSERT_TRUE(BackupFolderAt(Backups, 0, Folder));
  std::vector<std::wstring> Saved;
  ASSERT_TRUE(LoadStringListFile(Folder + L"list.dat", Saved));
  EXPECT_EQ(Saved, Live);

  Item->Solve();
  EXPECT_EQ(ReadMulti(L"AppInit"), Live);

  // Nothing to back up when the value is gone: no entry, and so no solve.
  Props[2].SetString(*Item, L"Missing");
  EXPECT_FALSE(Item->Backup(Backups));
  // The one entry counted here is from the first backup; the failed second backup added none.
  EXPECT_EQ(Backups.BackupsCount(), 1);
}

// The names are compared in order, so this pins the order in which properties are published as
// well as the set of them. An item that lost RightData on the way would have nothing correct to
// write when solved.
TEST_F(RegDataItems, ItemsFromTheSolveListCarryEveryPublishedProperty) {
  struct TCase {
    const TScanProductClass& Class;
    std::vector<std::wstring> Names;
  } Cases[] = {
      {TRegIntDataProduct::Class(), {L"RootKey", L"Key", L"Value", L"Data", L"RightData"}},
      {TRegStrDataProduct::Class(), {L"RootKey", L"Key", L"Value", L"Data", L"RightData"}},
  };
  for (const auto& C : Cases) {
    std::vector<std::wstring> Names;
    for (const auto& P : C.Class.Properties) Names.push_back(P.Name);
    EXPECT_EQ(Names, C.Names) << Narrow(C.Class.Name);
  }
  TRegIntDataProduct Original(HKEY_LOCAL_MACHINE, L"Software\\X", L"V", 0xFFFFFFFFu, 7);
  auto Copy = TRegIntDataProduct::Class().CreateStreamed();
  // This copies the item the way a solve list does, one property at a time. Ordinals pass through
  // as signed 32-bit numbers, so 0xFFFFFFFF travels as -1 and has to be read back as the same
  // unsigned value.
  for (const auto& P : TRegIntDataProduct::Class().Properties) {
    if (P.IsOrdinal())
      P.SetOrdinal(*Copy, P.GetOrdinal(Original));
    else
      P.SetString(*Copy, P.GetString(Original));
  }
  const auto& Read = static_cast<TRegIntDataProduct&>(*Copy);
  EXPECT_EQ(Read.RootKey(), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Read.Data(), 0xFFFFFFFFu);
  EXPECT_EQ(Read.RightData(), 7u);
  EXPECT_EQ(Read.GetDescription(), Original.GetDescription());
}

// The restore pass runs elevated: an entry whose keys were changed in backups.ini after
// its backup (by another user of the computer) is refused and kept, nothing written.
TEST_F(RegDataItems, RestoreRefusesAnEntryEditedAfterItsBackup) {
  // Each round changes one key of an otherwise good entry: a number that is no root key, an
  // emptied key path, and another value name.
  const std::pair<const wchar_t*, const wchar_t*> Edits[] = {{L"RootKey", L"12345"}, {L"Key", L""}, {L"Value", L"Other"}};
  for (const auto& Edit : Edits) {
    SCOPED_TRACE(Narrow(Edit.first));
    // The round before left the value at "new", so it is set to "old" again to match what the item
    // expects to find.
    ASSERT_EQ(OpenKey().SetString(L"V", L"old"), ERROR_SUCCESS);
    TBackupsManager Backups;
    TRegStrDataProduct Item(Reg.Root(), Reg.Path(), L"V", L"old", L"new");
    ASSERT_TRUE(Item.Backup(Backups));
    Item.Solve();
    Backups.WriteRun();
    TStrictIni Ini;
    DWORD Error;
    ASSERT_EQ(Ini.LoadFromFile(TBackupsManager::IniFileName(), Error), TStrictIni::TLoad::Loaded);
    // The entry's section is named by its code, so the edit lands in the entry this round has just
    // written.
    const std::wstring Section = std::to_wstring(Backups.CommittedCode());
    Ini.WriteString(Section, Edit.first, Edit.second);
    ASSERT_TRUE(Ini.SaveToFile(TBackupsManager::IniFileName(), Error));
    // The restore pass reads the store as it finds it.
    TBackupsManager Pass;
    const int Count = Pass.BackupsCount();
    // Refused entries stay in the store, so they pile up over the rounds and this round's entry is
    // the last one, at Count - 1.
    EXPECT_EQ(RestoreOutcomeAt(Pass, Count - 1).Reason, TFailReason::Untrusted);
    EXPECT_EQ(TBackupsManager().BackupsCount(), Count) << "the entry stays";
    EXPECT_EQ(ReadString(L"V"), L"new");
  }
}

// Returns the SID of the process's user as text, or an empty string if the token cannot be
// queried. Text starts as null, so a failed conversion also gives an empty string, and freeing
// null does nothing. The 256 bytes hold a TOKEN_USER with the longest possible SID, which is 68
// bytes.
std::wstring CurrentUserSid() {
  NWindows::CHandle Token;
  HANDLE H = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &H);
  Token.Attach(H);
  BYTE Buf[256];
  DWORD Len = 0;
  if (!GetTokenInformation(Token, TokenUser, Buf, sizeof(Buf), &Len)) return L"";
  LPWSTR Text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Buf)->User.Sid, &Text);
  std::wstring Sid = Text ? Text : L"";
  LocalFree(Text);
  return Sid;
}

// The key lets its user read it and change its access list but not set values. Solve can therefore
// succeed only by loosening the list, writing 9 and putting the old list back.
TEST_F(RegDataItems, SolveLoosensAKeyThatDeniesWritingAndPutsItsAccessBack) {
  const std::wstring Locked = Reg.Path() + L"\\Locked";
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Create(Reg.Root(), Locked), ERROR_SUCCESS);
    ASSERT_EQ(K.SetDword(L"Level", 1), ERROR_SUCCESS);
    // Read and change the access list, nothing else.
    std::wstring Sddl = L"D:P(A;;KRWD;;;" + CurrentUserSid() + L")";
    PSECURITY_DESCRIPTOR Sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl.c_str(), SDDL_REVISION_1, &Sd, nullptr));
    LONG Res = RegSetKeySecurity(K, DACL_SECURITY_INFORMATION, Sd);
    LocalFree(Sd);
    ASSERT_EQ(Res, ERROR_SUCCESS);
  }
  std::vector<BYTE> Before, After;
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Open(Reg.Root(), Locked, READ_CONTROL), ERROR_SUCCESS);
    ASSERT_EQ(NWindows::GetKeyDacl(K, Before), ERROR_SUCCESS);
    NWindows::CKey Writer;
    // This confirms that the access list really blocks writing. Without it, the test would also
    // pass on a registry that ignores the list, and would show nothing about loosening.
    EXPECT_EQ(Writer.Open(Reg.Root(), Locked, KEY_SET_VALUE), ERROR_ACCESS_DENIED);
  }

  TRegIntDataProduct Item(Reg.Root(), Locked, L"Level", 1, 9);
  TBackupsManager Backups;
  ASSERT_TRUE(Item.Backup(Backups));
  Item.Solve();
  EXPECT_EQ(Item.Outcome().Solve.State, TSolveState::Solved);

  NWindows::CKey K;
  ASSERT_EQ(K.Open(Reg.Root(), Locked, KEY_READ), ERROR_SUCCESS);
  DWORD Level = 0;
  EXPECT_EQ(K.QueryDword(L"Level", Level), ERROR_SUCCESS);
  EXPECT_EQ(Level, 9u);
  ASSERT_EQ(NWindows::GetKeyDacl(K, After), ERROR_SUCCESS);
  // The lists are compared byte for byte, so an entry left behind or a changed order fails, not
  // just a lost right.
  EXPECT_EQ(After, Before);
  // Let the fixture remove the key.
  PSECURITY_DESCRIPTOR Sd = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KA;;;WD)", SDDL_REVISION_1, &Sd, nullptr);
  NWindows::CKey Dac;
  // The key is opened for WRITE_DAC alone, because the restored list still denies every kind of
  // writing to the key's values.
  if (Dac.Open(Reg.Root(), Locked, WRITE_DAC) == ERROR_SUCCESS) RegSetKeySecurity(Dac, DACL_SECURITY_INFORMATION, Sd);
  LocalFree(Sd);
}

TEST(StringListFile, KeepsEveryCharacterAndReadsOlderForms) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"list.dat";
  // A registry string may hold a surrogate without its partner; UTF-8 cannot.
  const std::vector<std::wstring> Lines = {L"first", L"", L"\x0436\x20AC\xD83D\xDE00", L"a\xD800", L"\xDFFFz", L"last"};
  DWORD Error = ERROR_SUCCESS;
  ASSERT_TRUE(SaveStringListFile(Path, Lines, Error));
  std::vector<std::wstring> Read;
  ASSERT_TRUE(LoadStringListFile(Path, Read));
  EXPECT_EQ(Read, Lines);

  // CR LF, LF and a lone CR each end a line, and the last line needs no ending. A final line
  // ending adds no empty line, but two in a row give one, as in "b\r\n\r\nc". The last case is
  // UTF-16 with its byte order mark: 2 bytes for the mark and 8 for four characters, with the
  // length given because the zero bytes would cut the string short. Its literal is split so that
  // the "a" is not taken as part of the hex escape.
  struct TCase {
    std::string Bytes;
    std::vector<std::wstring> Lines;
  } Cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {L"a", L"b"}},
      {"a\nb", {L"a", L"b"}},
      {"a\rb\r\n\r\nc", {L"a", L"b", L"", L"c"}},
      {std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {L"a", L"b"}},
  };
  for (const auto& C : Cases) {
    WriteFileBytes(Path, C.Bytes);
    // Read still holds the lines of the case before, so a loader that appended instead of
    // replacing would fail.
    ASSERT_TRUE(LoadStringListFile(Path, Read));
    EXPECT_EQ(Read, C.Lines) << C.Bytes;
  }
  // A missing file is a failure, while the empty file above loads as a list of no lines. Callers
  // can tell the two apart.
  EXPECT_FALSE(LoadStringListFile(Dir.Path() + L"missing.dat", Read));
}

}  // namespace
