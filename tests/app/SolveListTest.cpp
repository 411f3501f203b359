// The pending lists in their exact byte form, and every item class read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/passes/ElevatedCopy.h"
#include "app/passes/SolveList.h"
#include "base/Logger.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/ItemClasses.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "items/ScanProductsList.h"

using vnktest::Narrow;

namespace {

// Fixture for the tests that build or read items. It registers the item classes before each test
// and frees them afterwards, so the table that ScanProductClasses returns is filled for the length
// of a test and no test inherits it from another. The restore list and message tests further down
// use plain TEST, as they handle only numbers and text.
class SolveList : public ::testing::Test {
protected:
  void SetUp() override { RegisterScanProductClasses(); }
  void TearDown() override { FreeScanProductClasses(); }
};

std::string Image(const TScanProduct& Item) {
  std::string Out;
  WriteItemImage(Out, Item);
  return Out;
}

// Appends byte by byte, so zeros survive; a plain C literal turned into a string would end at its
// first zero. Taking int lets the cases write values such as 0xFF without a cast.
std::string Bytes(std::initializer_list<int> List) {
  std::string Out;
  for (int B : List) Out += static_cast<char>(B);
  return Out;
}

// The image up to and including a property's value, from the property name on.
std::string PropertyBytes(const std::string& Name, const std::string& Value) {
  // The name is preceded by its length in one byte, so RootKey becomes 0x07 and seven letters.
  // With that byte in the search text, a longer name that merely ends the same way does not match.
  return static_cast<char>(Name.size()) + Name + Value;
}

}  // namespace

TEST_F(SolveList, FileItemIsThe39BytesOfTheComponentStream) {
  // The pieces add up as 4 signature, 1+12 class name, 1 empty component name, 1+8 property name,
  // 2+8 value, then one zero ending the properties and one ending the owned components: 39. The
  // length 0x08 stands apart from FilePath because a hex escape would swallow the F that follows.
  const std::string Expected = std::string("TPF0") + '\x0C' + "TFileProduct" + '\0' + '\x08' + "FilePath" +
                               "\x06\x08" + "C:\\x.exe" + '\0' + '\0';
  // Checks the expectation itself first, so that a zero lost while joining the literals shows up
  // here and not as a puzzling mismatch below.
  ASSERT_EQ(Expected.size(), 39u);
  EXPECT_EQ(Image(TFileProduct(L"C:\\x.exe")), Expected);
}

TEST_F(SolveList, ValueFormsFollowTheWritingRules) {
  struct TCase {
    const char* What;
    std::function<std::unique_ptr<TScanProduct>()> Make;
    std::string Contains;
  };
  // Each value is a form byte followed by its data, low byte first. Integers take the smallest
  // signed form that holds them: 300 is 0x012C, hence 03 2C 01, and 70000 is 0x00011170, hence 04
  // 70 11 01 00. The cardinal 0xFFFFFFFE is -2 as a signed number and so fits in one byte, FE.
  // String lengths count characters for UTF-16 (2 for the two letters) but bytes for UTF-8 (12 for
  // 11 characters, as the accented letter takes two). 256 characters no longer fit a one-byte
  // length, so the length grows to four bytes.
  const TCase Cases[] = {
      {"HKEY_CLASSES_ROOT as a 32-bit value",
       [] { return std::make_unique<TRegKeyProduct>(HKEY_CLASSES_ROOT, L"k", false); },
       PropertyBytes("RootKey", Bytes({0x04, 0x00, 0x00, 0x00, 0x80}))},
      {"HKEY_LOCAL_MACHINE as a 32-bit value",
       [] { return std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, L"k", true); },
       PropertyBytes("RootKey", Bytes({0x04, 0x02, 0x00, 0x00, 0x80}))},
      {"True", [] { return std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, L"k", true); },
       PropertyBytes("Compromised", Bytes({0x09}))},
      {"False written too", [] { return std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, L"k", false); },
       PropertyBytes("Compromised", Bytes({0x08}))},
      {"EntryPos 0 as an 8-bit value", [] { return std::make_unique<THostsScanProduct>(L"1.2.3.4", L"h", 0); },
       PropertyBytes("EntryPos", Bytes({0x02, 0x00}))},
      {"EntryPos -1 as an 8-bit value", [] { return std::make_unique<THostsScanProduct>(L"1.2.3.4", L"h", -1); },
       PropertyBytes("EntryPos", Bytes({0x02, 0xFF}))},
      {"EntryPos 300 as a 16-bit value", [] { return std::make_unique<THostsScanProduct>(L"1.2.3.4", L"h", 300); },
       PropertyBytes("EntryPos", Bytes({0x03, 0x2C, 0x01}))},
      {"EntryPos 70000 as a 32-bit value",
       [] { return std::make_unique<THostsScanProduct>(L"1.2.3.4", L"h", 70000); },
       PropertyBytes("EntryPos", Bytes({0x04, 0x70, 0x11, 0x01, 0x00}))},
      {"a cardinal above 0x7FFFFFFF as its negative",
       [] { return std::make_unique<TRegIntDataProduct>(HKEY_CURRENT_USER, L"k", L"v", 0xFFFFFFFEu, 1u); },
       PropertyBytes("Data", Bytes({0x02, 0xFE}))},
      {"only letters of other scripts: UTF-16",
       [] { return std::make_unique<TFileProduct>(L"\u65E5\u672C"); },
       PropertyBytes("FilePath", Bytes({0x12, 0x02, 0x00, 0x00, 0x00, 0xE5, 0x65, 0x2C, 0x67}))},
      {"mostly ASCII with an accent: UTF-8", [] { return std::make_unique<TFileProduct>(L"C:\\caf\u00E9.exe"); },
       PropertyBytes("FilePath", Bytes({0x14, 0x0C, 0x00, 0x00, 0x00}) + "C:\\caf\xC3\xA9.exe")},
      {"256 ASCII characters: long string",
       [] { return std::make_unique<TFileProduct>(std::wstring(256, L'a')); },
       PropertyBytes("FilePath", Bytes({0x0C, 0x00, 0x01, 0x00, 0x00}) + std::string(256, 'a'))},
  };
  // Searches within the image instead of comparing all of it, so a case pins one property whatever
  // the others hold.
  for (const TCase& C : Cases) EXPECT_NE(Image(*C.Make()).find(C.Contains), std::string::npos) << C.What;

  // An empty string is left out; the next property follows at once.
  EXPECT_EQ(Image(TRegValueProduct(HKEY_CURRENT_USER, L"k", L"", true)).find("\x05Value"), std::string::npos);
}

TEST_F(SolveList, EveryClassReadsBackAsWritten) {
  std::vector<std::unique_ptr<TScanProduct>> Items;
  Items.push_back(std::make_unique<TFileProduct>(L"C:\\Program Files\\b\u00E4d\\x.exe"));
  Items.push_back(std::make_unique<THostsScanProduct>(L"6.6.6.6", L"evil.example", 12));
  Items.push_back(std::make_unique<TNStartupScanProduct>(HKEY_LOCAL_MACHINE, L"Software\\Run", L"t", L"c:\\t.exe"));
  Items.push_back(std::make_unique<TFolderProduct>(L"C:\\\u65E5\\"));
  Items.push_back(std::make_unique<TRegKeyProduct>(HKEY_CLASSES_ROOT, L"CLSID\\{1}", true));
  Items.push_back(std::make_unique<TRegValueProduct>(HKEY_CURRENT_USER, L"Software\\A", L"v", true));
  // 0x80000000 is the lowest signed 32-bit value, so this item checks that a cardinal survives
  // being written as a negative.
  Items.push_back(std::make_unique<TRegIntDataProduct>(HKEY_USERS, L"S", L"n", 0x80000000u, 7u));
  Items.push_back(std::make_unique<TRegStrDataProduct>(HKEY_CURRENT_CONFIG, L"K", L"V", L"bad", L"good"));
  Items.push_back(std::make_unique<TRegMultiStrDataProduct>(HKEY_LOCAL_MACHINE, L"K", L"M",
                                                            std::vector<std::wstring>{L"a"},
                                                            std::vector<std::wstring>{L"b"}));
  Items.push_back(std::make_unique<TCookieProduct>(L"C:\\Cookies\\user@ads[1].txt"));
  // Fails as soon as a class is registered without an item in the list above, which keeps the
  // round trip complete.
  ASSERT_EQ(Items.size(), ScanProductClasses().size()) << "one item of every registered class";

  // The images are joined without separators. Reading them back therefore depends on ReadItemImage
  // moving Pos exactly to the start of the next image.
  std::string List;
  for (const auto& Item : Items) WriteItemImage(List, *Item);
  size_t Pos = 0;
  for (const auto& Item : Items) {
    std::unique_ptr<TScanProduct> Back = ReadItemImage(List, Pos);
    // Must be an assertion that stops the test: the property getters below belong to the class of
    // Item and are applied to Back.
    ASSERT_EQ(Back->ClassName(), Item->ClassName());
    // The id is not part of the image, so an item read back has 0.
    EXPECT_EQ(Back->Id(), 0u);
    // Walks the published properties of the class, so a newly published one is compared without a
    // change here.
    for (const TPublishedProperty& P : Item->ProductClass().Properties) {
      if (P.IsOrdinal())
        EXPECT_EQ(P.GetOrdinal(*Back), P.GetOrdinal(*Item)) << Narrow(Item->ClassName() + L"." + P.Name);
      else
        EXPECT_EQ(P.GetString(*Back), P.GetString(*Item)) << Narrow(Item->ClassName() + L"." + P.Name);
    }
    EXPECT_EQ(Back->GetDescription(), Item->GetDescription());
  }
  EXPECT_EQ(Pos, List.size()) << "the position stands after the last image";
}

TEST_F(SolveList, DamagedImagesAreRefused) {
  const std::string Good = Image(TFileProduct(L"C:\\x.exe"));
  std::string WrongForm = Good;
  // The bytes 06 08 are the string form and the length of the path; only the form byte is
  // replaced.
  WrongForm[WrongForm.find("\x06\x08")] = 0x09;  // True into a string property
  // The offsets follow the 39-byte layout: 4 skips the signature, 17 the signature and class name.
  // A cut at 30 leaves one of the eight path characters promised, and byte 38 is the zero that
  // ends the owned components, here replaced by a 1. The unknown property gives its length of 32
  // because the literal contains zeros.
  const std::pair<const char*, std::string> Cases[] = {
      {"wrong signature", "TPF1" + Good.substr(4)},
      {"unregistered class", std::string("TPF0") + '\x0B' + "TNoSuchItem" + Good.substr(17)},
      {"unknown property", std::string("TPF0\x0CTFileProduct\0\x08NotAProp\x06\x01x\0\0", 32)},
      {"value form that does not fit", WrongForm},
      {"cut off", Good.substr(0, 30)},
      {"owned components", Good.substr(0, 38) + '\x01'},
  };
  for (const auto& C : Cases) {
    size_t Pos = 0;
    EXPECT_THROW(ReadItemImage(C.second, Pos), ESolveListError) << C.first;
  }
}

TEST(RestoreList, CodesAfterTheMarkOfTheirActionLittleEndian32BitInTheirOrder) {
  // The mark is a negative number, -2 for Restore and -3 for Delete, which cannot be confused with
  // a code, since codes are not negative. Codes 5 and 2 are deliberately unsorted to show that
  // their order is kept.
  const struct {
    TRestoreAction Action;
    std::string Bytes;
  } Lists[] = {
      {TRestoreAction::Restore, std::string("\xFE\xFF\xFF\xFF\x05\0\0\0\x02\0\0\0", 12)},
      {TRestoreAction::Delete, std::string("\xFD\xFF\xFF\xFF\x05\0\0\0\x02\0\0\0", 12)},
  };
  for (const auto& L : Lists) {
    EXPECT_EQ(EncodeRestoreList({5, 2}, L.Action), L.Bytes);
    // Starts from the opposite action, so the check below passes only if the decoder really sets
    // it.
    TRestoreAction Action = L.Action == TRestoreAction::Delete ? TRestoreAction::Restore : TRestoreAction::Delete;
    std::vector<int32_t> Back;
    ASSERT_TRUE(DecodeRestoreList(L.Bytes, Action, Back));
    EXPECT_EQ(Action, L.Action);
    EXPECT_EQ(Back, (std::vector<int32_t>{5, 2}));
  }
  const std::string Bytes = Lists[0].Bytes;
  // In turn: 13 bytes, not a multiple of four; a first number of 5 where a mark belongs; a valid
  // mark followed by -1; and -4, which marks neither action.
  const std::pair<std::string, const char*> Refused[] = {
      {Bytes + "\x01", "a cut-off code"},
      {std::string("\x05\0\0\0\x02\0\0\0", 8), "positions of an older version"},
      {std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), "a negative code"},
      {std::string("\xFC\xFF\xFF\xFF\x05\0\0\0", 8), "a mark of no action"},
  };
  TRestoreAction Action;
  std::vector<int32_t> Back;
  for (const auto& R : Refused) EXPECT_FALSE(DecodeRestoreList(R.first, Action, Back)) << R.second;
  // Empty input is a valid list with no codes, not a failure. An empty list is likewise encoded as
  // no bytes at all, without even a mark, so its action cannot be read back and is not compared
  // here.
  ASSERT_TRUE(DecodeRestoreList("", Action, Back));
  EXPECT_TRUE(Back.empty());
  EXPECT_EQ(EncodeRestoreList({}, TRestoreAction::Delete), "");
}

// A list the window could not write: a full drive is named as such, every other failure
// by the system's own words; the list's file is named in both.
TEST(ListFile, AListThatCannotBeWrittenSaysWhy) {
  const std::wstring File = L"C:\\users\\Public\\Documents\\Varnokel\\restore.dat";
  // Two different system errors both mean a full drive; access denied and a write fault stand for
  // the failures that get the general text.
  const struct {
    DWORD Error;
    bool Full;
  } Cases[] = {{ERROR_DISK_FULL, true}, {ERROR_HANDLE_DISK_FULL, true}, {ERROR_ACCESS_DENIED, false},
               {ERROR_WRITE_FAULT, false}};
  for (const auto& C : Cases) {
    const std::wstring Text = ListNotWrittenText(File, C.Error);
    // The system's wording is taken from FormatErrorCode instead of being spelled out, so the
    // comparison holds in any display language of Windows.
    const std::wstring Expected =
        C.Full ? L"Nothing was started: the drive of the data folder is full, so " + File + L" could not be written (" +
                     FormatErrorCode(C.Error) + L"). Free some space on it and try again."
               : L"Nothing was started: " + File + L" could not be written (" + FormatErrorCode(C.Error) + L").";
    EXPECT_EQ(Text, Expected) << C.Error;
  }
}
