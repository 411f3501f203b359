/*
 * Checks how scan items and threat records are numbered, how a record refers to its items, and how
 * an item is rebuilt from a class record found by name. Two item kinds defined here are registered
 * by a fixture before each list test and freed after it. A rebuilt item starts empty with id 0 and
 * is then filled property by property, with ordinals carried as signed 32-bit numbers. The id
 * counter is shared by the whole process, so the test of the first ids runs in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ChildProcess.h"
#include "items/ScanProduct.h"
#include "items/ScanProductsList.h"
#include "items/Spyware.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

// A kind of item of this test's own, publishing one property of every type.
class TTestProduct : public TScanProduct {
public:
  TTestProduct(const std::wstring& Path, HKEY Root) : FPath(Path), FRoot(Root) {}
  // Builds the empty item that the class factory hands out. The fields keep their defaults until
  // the published properties are set, and the base class takes no new id.
  explicit TTestProduct(TStreamedTag) : TScanProduct(Streamed) {}

  // The static local makes one record for the whole process, so its address can stand for the
  // class. The list tests compare these addresses.
  static const TScanProductClass& Class() {
    static const TScanProductClass C{
        L"TTestProduct", StreamedFactory<TTestProduct>(),
        [](const TBackupEntry&) { return Restored(); },
        {PublishString<TTestProduct>(L"Path", &TTestProduct::FPath),
         PublishRootKey<TTestProduct>(L"RootKey", &TTestProduct::FRoot),
         PublishInteger<TTestProduct>(L"Pos", &TTestProduct::FPos),
         PublishCardinal<TTestProduct>(L"Data", &TTestProduct::FData),
         PublishBoolean<TTestProduct>(L"Flag", &TTestProduct::FFlag)}};
    return C;
  }
  const TScanProductClass& ProductClass() const override { return Class(); }
  std::wstring GetBackupDescription() const override { return L"backup " + FPath; }
  std::wstring GetDescription() const override { return FPath; }
  std::wstring GetType() const override { return L"Test"; }
  int GetIcon() const override { return 7; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::None; }

  TBackupOutcome DoBackup(TBackupsManager&) override { return BackupFailed(TFailReason::Gone); }
  TSolveOutcome DoSolve() override { return Solved(); }

  // These are public because the class record takes pointers to them and the tests set them
  // directly. The initial values matter: the streamed constructor sets none of them.
  std::wstring FPath;
  HKEY FRoot = nullptr;
  int32_t FPos = 0;
  uint32_t FData = 0;
  bool FFlag = false;
};

// A second kind, to tell classes apart in the list.
class TOtherProduct : public TTestProduct {
public:
  using TTestProduct::TTestProduct;
  // This record has no restore function and no properties, as it is only ever looked up. It needs
  // its own Class and ProductClass, or the item would report the record of its base.
  static const TScanProductClass& Class() {
    static const TScanProductClass C{L"TOtherProduct", StreamedFactory<TOtherProduct>(), nullptr, {}};
    return C;
  }
  const TScanProductClass& ProductClass() const override { return Class(); }
};

// gtest skips tests with the DISABLED_ prefix in a normal run, where earlier tests would already
// have used up ids. The next test starts this one by name in a process of its own.
TEST(ObjectIdTest, DISABLED_FirstIdsOfANewProcess) {
  // Run alone in a fresh process: nothing took an id before.
  TSpyware First(L"a", L"b", 1);
  TTestProduct Second(L"x", HKEY_CURRENT_USER);
  // The tag needs the leading colons because the variable being declared has the same name and
  // already hides it here.
  TTestProduct Streamed(::Streamed);
  TSpyware Third(L"c", L"d", 2);
  EXPECT_EQ(First.Id(), 0u);
  EXPECT_EQ(Second.Id(), 1u);
  EXPECT_EQ(Streamed.Id(), 0u) << "an item read back takes no id";
  EXPECT_EQ(Third.Id(), 2u) << "and leaves the counter alone";
}

TEST(ObjectIdTest, NewProcessStartsAtZeroAcrossBothKinds) {
  EXPECT_EQ(RunSelfTest(L"ObjectIdTest.DISABLED_FirstIdsOfANewProcess"), 0);
}

TEST(ObjectIdTest, IdsAreUniqueAcrossThreads) {
  // Detectors make records on the scan thread while the window may make others.
  constexpr int kThreads = 4, kEach = 2000;
  // All four vectors exist before the first thread starts and the outer vector never grows, so the
  // pointers stay valid. Each thread fills its own vector, so no lock is needed.
  std::vector<std::vector<uint32_t>> Ids(kThreads);
  std::vector<HANDLE> Threads;
  struct TArg {
    std::vector<uint32_t>* Out;
  };
  std::vector<TArg> Args(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    Args[t].Out = &Ids[t];
    Threads.push_back(CreateThread(
        nullptr, 0,
        [](LPVOID P) -> DWORD {
          auto* Out = static_cast<TArg*>(P)->Out;
          // Each record is freed as soon as its id is read, so this also shows that the id of a
          // freed record is not handed out again.
          for (int i = 0; i < kEach; ++i) Out->push_back(std::make_shared<TSpyware>(L"", L"", 1)->Id());
          return 0;
        },
        &Args[t], 0, nullptr));
  }
  // The vectors may be read only after every thread has ended.
  WaitForMultipleObjects(kThreads, Threads.data(), TRUE, INFINITE);
  for (HANDLE H : Threads) CloseHandle(H);
  std::vector<uint32_t> All;
  for (auto& V : Ids) All.insert(All.end(), V.begin(), V.end());
  std::sort(All.begin(), All.end());
  // Sorting puts equal ids next to each other, so one pass over neighbours finds any duplicate
  // among the 4 * 2000 = 8000 ids.
  EXPECT_EQ(std::adjacent_find(All.begin(), All.end()), All.end()) << "an id was given twice";
  EXPECT_EQ(All.size(), size_t(kThreads * kEach));
}

TEST(SpywareTest, HoldsItsItemsWithoutOwningThem) {
  // The items are declared outside the block so that they outlive the record, which keeps plain
  // pointers to them.
  auto Item1 = std::make_unique<TTestProduct>(L"C:\\a", HKEY_CURRENT_USER);
  auto Item2 = std::make_unique<TTestProduct>(L"C:\\b", HKEY_CURRENT_USER);
  {
    auto Record = std::make_shared<TSpyware>(L"Threat", L"Adware", 3);
    EXPECT_EQ(Record->Name(), L"Threat");
    EXPECT_EQ(Record->Category(), L"Adware");
    EXPECT_EQ(Record->Severity(), 3);
    Record->SetSeverity(5);
    EXPECT_EQ(Record->Severity(), 5);

    // Shared by the finds it stands for: freed once, when the last holder lets go.
    std::shared_ptr<TSpyware> Other = Record;
    Record->AddPart(Item1.get());
    Other->AddPart(Item2.get());
    // The same item may be added twice, which gives the parts Item1, Item2, Item1. Deleting Item1
    // then leaves Item2, Item1.
    Record->AddPart(Item1.get());
    ASSERT_EQ(Record->GetPartsCount(), 3);
    EXPECT_EQ(Record->GetPart(0), Item1.get());
    EXPECT_EQ(Record->GetPart(1), Item2.get());
    // An index equal to the count and a negative one both give null instead of reading outside the
    // list.
    EXPECT_EQ(Record->GetPart(3), nullptr);
    EXPECT_EQ(Record->GetPart(-1), nullptr);

    Record->DeletePart(Item1.get());  // the first occurrence only
    ASSERT_EQ(Record->GetPartsCount(), 2);
    EXPECT_EQ(Record->GetPart(0), Item2.get());
    EXPECT_EQ(Record->GetPart(1), Item1.get());
    TTestProduct Stranger(L"C:\\c", HKEY_CURRENT_USER);
    // Deleting an item that was never added changes nothing.
    Record->DeletePart(&Stranger);
    EXPECT_EQ(Record->GetPartsCount(), 2);
  }
  // The record is gone; its items live on.
  EXPECT_EQ(Item1->GetDescription(), L"C:\\a");
  EXPECT_EQ(Item2->GetDescription(), L"C:\\b");
}

class ScanProductsListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The list has to exist before anything is registered in it.
    CreateScanProductClasses();
    RegisterScanProductClass(TTestProduct::Class());
    RegisterScanProductClass(TOtherProduct::Class());
  }
  void TearDown() override { FreeScanProductClasses(); }
};

TEST_F(ScanProductsListTest, FindsClassesByExactName) {
  struct {
    const wchar_t* Name;
    const TScanProductClass* Expected;
  } Cases[] = {
      {L"TTestProduct", &TTestProduct::Class()},
      {L"TOtherProduct", &TOtherProduct::Class()},
      {L"ttestproduct", nullptr},
      {L"TTestProduct ", nullptr},
      {L"", nullptr},
  };
  // Other letter case, a trailing space and an empty name must all find nothing, since lookup is
  // by exact name.
  for (auto& C : Cases) EXPECT_EQ(FindScanProductClass(C.Name), C.Expected) << Narrow(C.Name);
  ASSERT_EQ(ScanProductClasses().size(), 2u);
  EXPECT_EQ(ScanProductClasses()[0], &TTestProduct::Class());

  // TearDown frees the list once more after this, so a second call has to be harmless.
  FreeScanProductClasses();
  EXPECT_EQ(FindScanProductClass(L"TTestProduct"), nullptr);
}

TEST_F(ScanProductsListTest, ClassRecordRebuildsAnItemFromItsProperties) {
  // The values are chosen to break a careless copy: a letter outside ASCII, a negative number, and
  // a cardinal above the signed range.
  TTestProduct Original(L"C:\\x\\\x00e9.exe", HKEY_LOCAL_MACHINE);
  Original.FPos = -7;
  Original.FData = 0xFFFFFFF0u;
  Original.FFlag = true;

  // What a reader of the solve list does: find the class by name, build an empty
  // item and set every published property from the writer's values.
  const TScanProductClass* C = FindScanProductClass(Original.ClassName());
  ASSERT_NE(C, nullptr);
  std::unique_ptr<TScanProduct> Copy = C->CreateStreamed();
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->Id(), 0u);
  EXPECT_EQ(&Copy->ProductClass(), C);
  for (const TPublishedProperty& P : C->Properties) {
    if (P.IsOrdinal()) P.SetOrdinal(*Copy, P.GetOrdinal(Original));
    else P.SetString(*Copy, P.GetString(Original));
  }
  // The cast is sound because the item came from the factory of TTestProduct's own class record.
  auto& Back = static_cast<TTestProduct&>(*Copy);
  EXPECT_EQ(Back.FPath, Original.FPath);
  EXPECT_EQ(Back.FRoot, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Back.FPos, -7);
  EXPECT_EQ(Back.FData, 0xFFFFFFF0u);
  EXPECT_TRUE(Back.FFlag);

  // Every type as the stream sees it: ordinals as their 32 bits.
  ASSERT_EQ(C->Properties.size(), 5u);
  EXPECT_EQ(C->FindProperty(L"RootKey")->Type, TPropertyType::RootKey);
  EXPECT_EQ(C->FindProperty(L"RootKey")->GetOrdinal(Original), -2147483646);
  // 0xFFFFFFF0 is 4294967280, and less 4294967296 that is -16.
  EXPECT_EQ(C->FindProperty(L"Data")->GetOrdinal(Original), -16);
  EXPECT_EQ(C->FindProperty(L"Flag")->GetOrdinal(Original), 1);
  EXPECT_EQ(C->FindProperty(L"Path")->Type, TPropertyType::String);
  EXPECT_EQ(C->FindProperty(L"path"), nullptr);
  EXPECT_TRUE(static_cast<bool>(C->RestoreBackup));
}

// The first value is written as -2147483647 - 1 because 2147483648 does not fit an int. In a
// 64-bit build the way back must extend the sign, or the result would not equal the system's HKEY
// constant.
TEST(RootKeyBitsTest, RootsTravelAsTheirSigned32Bits) {
  struct {
    HKEY Root;
    int32_t Bits;
  } Cases[] = {
      {HKEY_CLASSES_ROOT, -2147483647 - 1}, {HKEY_CURRENT_USER, -2147483647},
      {HKEY_LOCAL_MACHINE, -2147483646},    {HKEY_USERS, -2147483645},
      {HKEY_CURRENT_CONFIG, -2147483643},   {HKEY_DYN_DATA, -2147483642},
  };
  for (auto& C : Cases) {
    EXPECT_EQ(RootKeyToInt(C.Root), C.Bits);
    EXPECT_EQ(IntToRootKey(C.Bits), C.Root);
  }
}

}  // namespace
