// The engine's texts through the localisation table: the English language file that
// translators start from lists them all, and a language file reaches what a scan shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "AreaRecorder.h"
#include "TestSignatures.h"
#include "TestSupport.h"
#include "areas/AreaTexts.h"
#include "areas/hosts/HostsScanProcessor.h"
#include "base/CodePage.h"
#include "base/LangTable.h"
#include "items/HostsScanProduct.h"
#include "items/ItemTexts.h"
#include "system/SystemTexts.h"

using namespace vnktest;

namespace {

// Every layer's table is linked in (a table is linked with the first text used from it).
const TLangConstant* const kOnePerLayer[] = {&txtScanningFiles, &txtFile, &txtNeedToRestart};

class EngineTextsTest : public ::testing::Test {
protected:
  void TearDown() override { LoadLanguage(Empty.Path(), kDefaultLanguageID); }
  TTempFolder Folder;
  TTempFolder Empty;
};

TEST_F(EngineTextsTest, TheEnglishLanguageFileHoldsEveryEngineTextOnce) {
  const auto Constants = BuiltInConstants();
  for (const TLangConstant* C : kOnePerLayer)
    ASSERT_NE(std::find(Constants.begin(), Constants.end(), C), Constants.end()) << Narrow(C->Name);
  for (size_t i = 1; i < Constants.size(); ++i)
    EXPECT_NE(CompareStringOrdinal(Constants[i - 1]->Name, -1, Constants[i]->Name, -1, TRUE), CSTR_EQUAL)
        << "two constants named " << Narrow(Constants[i]->Name);

  const std::wstring Source = EnvPath(L"VNK_SOURCE_DIR");
  ASSERT_FALSE(Source.empty());
  const std::wstring File = Source + L"\\data\\lang\\English.lng";
  const std::vector<std::string> Lines = SplitLines(ReadFileBytes(File));
  ASSERT_FALSE(Lines.empty()) << Narrow(File);
  const std::set<std::string> InFile(Lines.begin(), Lines.end());
  // Every line the built-in table makes stands in the file as it is (so the English
  // texts, the header and the file's encoding agree).
  for (const std::string& Line : SplitLines(ToUtf8(BuiltInLanguageFileText())))
    EXPECT_EQ(InFile.count(Line), 1u) << "data/lang/English.lng lacks: " << Line;

  ASSERT_TRUE(LoadLanguage(Source + L"\\data\\lang", kDefaultLanguageID)) << "the file is read as a language file";
  EXPECT_EQ(LanguageFiles().size(), 1u);
}

TEST_F(EngineTextsTest, AScanShowsTheTextsOfTheLanguageFile) {
  WriteFileBytes(Folder.Path() + L"Deutsch.lng",
                 "\xEF\xBB\xBF[Language]\r\nLanguageID=1031\r\nName=Deutsch\r\n[Constants]\r\n"
                 "Scanning_hosts_file_=Hosts-Datei wird gepr\xC3\xBC" "ft:\r\n"
                 "Hosts_entry=Hosts-Eintrag\r\n"
                 "Unwanted_hosts_file_entry=Unerw\xC3\xBCnschter Hosts-Eintrag\r\n");
  ASSERT_TRUE(LoadLanguage(Folder.Path(), 1031));

  TTestSignatures Db;
  Db.Exec("INSERT INTO SPYWARE_NAME_CATEGORY VALUES (1, 'Ad Hijack', 'Adware', 2);"
          "INSERT INTO HOST VALUES ('', 'ads.example', 1);");
  const std::wstring Hosts = Folder.Path() + L"hosts";
  WriteFileBytes(Hosts, "0.0.0.0 ads.example\r\n");
  THostsScanProcessor Processor(std::make_unique<THostsScanIterator>(Hosts));
  TAreaRecorder Recorder;
  Recorder.Wire(Processor);
  Processor.Work();

  ASSERT_EQ(Recorder.Progress.size(), 1u);
  EXPECT_EQ(Recorder.Progress[0].Title, L"Hosts-Datei wird gepr\x00FC" L"ft: ");
  ASSERT_EQ(Recorder.Found.size(), 1u);
  const TScanProduct& Item = *Recorder.Found[0].Item;
  EXPECT_EQ(Item.GetType(), L"Hosts-Eintrag");
  EXPECT_EQ(Item.GetBackupDescription(), L"Unerw\x00FCnschter Hosts-Eintrag 0.0.0.0 -> ads.example");
  EXPECT_EQ(Item.GetDescription(), L"0.0.0.0 -> ads.example");
}

}  // namespace
