// The startup area against real Run-type keys: keys of the test's own stand in for the
// system's list, and one value in the real HKCU Run key shows the list itself is read.
#include <gtest/gtest.h>

#include <algorithm>

#include "AreaRecorder.h"
#include "TestSignatures.h"
#include "TestSupport.h"
#include "db/ESQLite3.h"
#include "items/NStartupScanProduct.h"
#include "areas/startup/StartupScanAlgorithm.h"
#include "areas/startup/StartupScanProcessor.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// A failed ASSERT leaves only this helper, not the test that called it: the failure is recorded
// and the test carries on without the value.
void SetString(HKEY Root, const std::wstring& Key, const std::wstring& Name, const std::wstring& Data) {
  NWindows::CKey K;
  ASSERT_EQ(K.Create(Root, Key), ERROR_SUCCESS);
  ASSERT_EQ(K.SetString(Name, Data), ERROR_SUCCESS);
}

// Each test gets a fresh fixture, so rows, keys and recorded events do not carry over from one
// test to the next.
class StartupAreaTest : public ::testing::Test {
protected:
  // Builds a new processor on each call but wires it to the one Recorder, so a second scan in the
  // same test adds to the events of the first. The wiring has to come before Work, which does the
  // whole walk before it returns.
  void Scan(const std::vector<TStartupKey>& Keys) {
    TStartupScanProcessor P(std::make_unique<TStartupScanIterator>(Keys));
    Recorder.Wire(P);
    P.Work();
  }
  TTestSignatures Db;
  TTempRegKey HKCUKey;
  // A second root lets one test put the same subkey and value name under both hives. Creating it
  // needs write access to HKEY_LOCAL_MACHINE.
  TTempRegKey HKLMKey{HKEY_LOCAL_MACHINE};
  TAreaRecorder Recorder;
};

TEST_F(StartupAreaTest, ValueNameAndProgramFileNameMustMatchOneRow) {
  std::wstring Run = HKCUKey.Path() + L"\\Run";
  // The quoted path holds a space and is followed by an argument; the match with 'upd.exe' shows
  // that the quotes, the folders and the argument are all left out of the program name.
  SetString(HKEY_CURRENT_USER, Run, L"Updater", L"\"C:\\Program Files\\Vendor\\upd.exe\" /silent");
  SetString(HKEY_CURRENT_USER, Run, L"agent", L"C:\\Tools\\agent.exe -q");
  // Value names are not case-sensitive in the registry, so the other spelling lives
  // in a key of its own.
  SetString(HKEY_CURRENT_USER, Run + L"Once", L"Agent", L"C:\\Tools\\agent.exe -q");
  // The program here is rundll32.exe and y.dll is only its argument, so the Helper row, which asks
  // for y.dll, must not match.
  SetString(HKEY_CURRENT_USER, Run, L"Helper", L"rundll32.exe C:\\x\\y.dll,Run");
  SetString(HKEY_CURRENT_USER, Run, L"Broken", L"\"C:\\never closed.exe");
  NWindows::CKey K;
  ASSERT_EQ(K.Open(HKEY_CURRENT_USER, Run, KEY_SET_VALUE), ERROR_SUCCESS);
  DWORD Number = 7;
  ASSERT_EQ(K.SetValue(L"Counter", REG_DWORD, &Number, sizeof(Number)), ERROR_SUCCESS);
  // Both 'Upd*' rows fit Updater, so their order decides which name is reported. The 'agent' row
  // fits only the lower-case value: row names are compared with regard to case, unlike names in
  // the registry.
  Db.Exec(
      "INSERT INTO STARTUP_N VALUES ('Upd*', 'upd.exe', 'Vendor Updater');"
      "INSERT INTO STARTUP_N VALUES ('Upd*', '*', 'Never: the row above comes first');"
      "INSERT INTO STARTUP_N VALUES ('agent', 'agent.exe', 'Agent Tool');"
      "INSERT INTO STARTUP_N VALUES ('Helper', 'y.dll', 'Not the program');"
      "INSERT INTO STARTUP_N VALUES ('Broken', '', 'Unclosed quote: no program');"
      "INSERT INTO STARTUP_N VALUES ('Counter', '', 'Not text: no program');");
  std::wstring RunOnce = Run + L"Once";
  Scan({{HKEY_CURRENT_USER, Run.c_str()}, {HKEY_CURRENT_USER, RunOnce.c_str()}});

  ASSERT_EQ(Recorder.Found.size(), 4u);
  std::vector<std::pair<std::wstring, std::wstring>> Got;
  for (const TFound& F : Recorder.Found) Got.push_back({F.Item->GetDescription(), F.Spyware->Name()});
  // The registry promises no order for the values of a key, so the pairs are sorted before
  // comparing. Capitals sort before small letters, which puts "agent" last in Want.
  std::sort(Got.begin(), Got.end());
  std::vector<std::pair<std::wstring, std::wstring>> Want = {{L"Broken", L"Unclosed quote: no program"},
                                                             {L"Counter", L"Not text: no program"},
                                                             {L"Updater", L"Vendor Updater"},
                                                             {L"agent", L"Agent Tool"}};
  EXPECT_EQ(Got, Want);
  for (const TFound& F : Recorder.Found) {
    auto& Item = static_cast<TNStartupScanProduct&>(*F.Item);
    EXPECT_EQ(Item.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(Item.SubKey(), Run) << "the Agent of the second key is not reported";
    EXPECT_EQ(F.Spyware->Category(), L"Problemware");
    EXPECT_EQ(F.Spyware->Severity(), 0);
    if (Item.Value() == L"Updater") {
      EXPECT_EQ(Item.Data(), L"\"C:\\Program Files\\Vendor\\upd.exe\" /silent");
    }
    if (Item.Value() == L"Counter") {
      EXPECT_EQ(Item.Data(), L"");
    }
  }
  EXPECT_NE(Recorder.Found[0].Spyware, Recorder.Found[1].Spyware) << "each report has its own record";
  // One progress event per value, after its matching, the last at 5 of 6.
  ASSERT_EQ(Recorder.Progress.size(), 6u);
  EXPECT_EQ(Recorder.Progress[0].Title, L"Scanning startup items: ");
  EXPECT_EQ(Recorder.Progress[0].Position, 0);
  // Five values under Run and one under the second key make six. The position counts the values
  // finished before the current one, in whole percent: 0 for the first and 500 / 6 = 83 for the
  // last, so it does not reach 100 here.
  EXPECT_EQ(Recorder.Progress[5].Position, 5 * 100 / 6);
  // rfind with start 0 can match only at the beginning, so a result of 0 means the path starts
  // with the root's full name and the key.
  EXPECT_EQ(Recorder.Progress[0].Path.rfind(L"HKEY_CURRENT_USER\\" + Run + L"\\", 0), 0u);
}

TEST_F(StartupAreaTest, SameNameUnderTwoRootsGivesTwoRecordsAndAbortStops) {
  std::wstring Key = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx";
  SetString(HKEY_CURRENT_USER, HKCUKey.Path() + Key, L"Twin", L"twin.exe");
  SetString(HKEY_LOCAL_MACHINE, HKLMKey.Path() + Key, L"Twin", L"twin.exe");
  Db.Exec("INSERT INTO STARTUP_N VALUES ('Twin', 'twin.exe', 'Twin');");
  std::wstring A = HKCUKey.Path() + Key, B = HKLMKey.Path() + Key;
  // The missing key stands between the two real ones to show that the walk passes over it and
  // still reaches the third. Results follow the order of this list, so they can be checked by
  // index.
  Scan({{HKEY_CURRENT_USER, A.c_str()}, {HKEY_LOCAL_MACHINE, L"Software\\VarnokelTest\\NoSuchKey"},
       {HKEY_LOCAL_MACHINE, B.c_str()}});
  ASSERT_EQ(Recorder.Found.size(), 2u);
  EXPECT_EQ(static_cast<TNStartupScanProduct&>(*Recorder.Found[0].Item).RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(static_cast<TNStartupScanProduct&>(*Recorder.Found[1].Item).RootKey(), HKEY_LOCAL_MACHINE);

  // A recorder of its own keeps these counts apart from the two items already in Recorder. Scan
  // always wires Recorder, so the processor is built by hand here.
  TAreaRecorder Aborting;
  Aborting.AbortAfterPolls = 1;
  TStartupScanProcessor P(std::make_unique<TStartupScanIterator>(
      std::vector<TStartupKey>{{HKEY_CURRENT_USER, A.c_str()}, {HKEY_LOCAL_MACHINE, B.c_str()}}));
  Aborting.Wire(P);
  P.Work();
  // Both keys hold a matching value, yet one item and one progress event arrive: the first value
  // is handled to its end and the second is not begun.
  EXPECT_EQ(Aborting.Found.size(), 1u);
  EXPECT_EQ(Aborting.Progress.size(), 1u);
}

TEST_F(StartupAreaTest, NoValuesNoEventsAndAMissingTableFails) {
  Scan({{HKEY_CURRENT_USER, L"Software\\VarnokelTest\\NoSuchKey"}});
  EXPECT_TRUE(Recorder.Found.empty());
  EXPECT_TRUE(Recorder.Progress.empty());
  Db.Exec("DROP TABLE STARTUP_N;");
  // Even an empty key list must throw, so the table is needed whether or not there is a value to
  // match.
  EXPECT_THROW(Scan({}), ESQLite3);
}

TEST_F(StartupAreaTest, TheSystemKeyListIsRead) {
  // A value of our own in the real HKCU Run key, under a name no one else uses.
  const std::wstring Run = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring Name = L"VarnokelTest" + UniqueName();
  SetString(HKEY_CURRENT_USER, Run, Name, L"C:\\x\\" + Name + L".exe");
  Db.Exec("INSERT INTO STARTUP_N VALUES ('" + Narrow(Name) + "', '" + Narrow(Name) + ".exe', 'Ours');");
  // Unlike the processor in Scan, the algorithm is given no keys and walks its own list. Other
  // programs may have values there too, but the database has a row only for ours, hence exactly
  // one result.
  TStartupScanAlgorithm Algorithm;
  RunArea(Algorithm, Recorder);
  NWindows::CKey K;
  ASSERT_EQ(K.Open(HKEY_CURRENT_USER, Run, KEY_SET_VALUE), ERROR_SUCCESS);
  // The value goes before the results are checked, because a failed ASSERT below would return and
  // leave it in the user's real Run key.
  K.DeleteValue(Name);
  ASSERT_EQ(Recorder.Found.size(), 1u);
  auto& Item = static_cast<TNStartupScanProduct&>(*Recorder.Found[0].Item);
  EXPECT_EQ(Item.SubKey(), Run);
  EXPECT_EQ(Item.Value(), Name);
}

TEST(StartupDataText, StringsLoseOnlyTheirTerminatingZero) {
  auto Text = [](DWORD Type, const std::wstring& S) {
    // The size is passed in bytes and counts a zero only where the string was built with an
    // explicit length: L"a.exe\0" with 6 is five letters and the zero, 12 bytes.
    return StartupDataText(Type, reinterpret_cast<const BYTE*>(S.data()), S.size() * sizeof(wchar_t));
  };
  EXPECT_EQ(Text(REG_SZ, std::wstring(L"a.exe\0", 6)), L"a.exe");
  // The variable stays as written: the text is not expanded.
  EXPECT_EQ(Text(REG_EXPAND_SZ, std::wstring(L"%x%\\a.exe\0", 10)), L"%x%\\a.exe");
  EXPECT_EQ(Text(REG_SZ, L"no zero"), L"no zero");
  EXPECT_EQ(Text(REG_BINARY, std::wstring(L"b\0", 2)), L"b");
  EXPECT_EQ(Text(REG_SZ, L""), L"");
  // The number 1 as four bytes would read as one control character if taken for text; a type that
  // is not text gives an empty string instead.
  EXPECT_EQ(Text(REG_DWORD, std::wstring(L"\x0001\0", 2)), L"");
  EXPECT_EQ(Text(REG_MULTI_SZ, std::wstring(L"a\0\0", 3)), L"");
  const BYTE Odd[] = {'a', 0, 'b'};  // an odd byte count: the half character goes
  EXPECT_EQ(StartupDataText(REG_SZ, Odd, 3), L"a");
}

}  // namespace
