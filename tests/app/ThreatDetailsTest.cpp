// What the threat details page shows: categories, description files, the sections of
// the details box and its rich text; the program's texts and the language files that
// translate them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/common/AppTexts.h"
#include "TestSupport.h"
#include "base/CodePage.h"
#include "base/Format.h"
#include "base/LangTable.h"
#include "app/results/ThreatDetails.h"
#include "base/Options.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/Spyware.h"

using namespace vnktest;

// Follows a threat from its parts to the text of the details box. FillThreatDetails sorts the
// parts of a TSpyware into the lists of a TSpywareDetails, WriteThreatDetails turns those into
// bold and normal lines of a TDetailsText, and Rtf renders the lines. Category names and
// description files are checked on their own. The AppTexts tests hold the built-in texts against
// language files; the loaded language is shared state, so the test that changes it goes back to
// the default.
TEST(ThreatDetails, CategoriesMapExactlyAndTranslate) {
  const std::pair<const wchar_t*, const wchar_t*> Cases[] = {
      {L"Trackware", L"Spyware"},         {L"Worm", L"Malware"},
      {L"worm", L"worm"},                 {L"Browserhijacker", L"Adware"},
      {L"Spyware\\Adware", L"Spyware\\adware"}, {L"Misc", L"Spyware\\adware"},
      {L"Rootkit", L"Spyware\\trojan"},   {L"Data miner", L"Spyware\\trojan"},
      {L"Tracking Cookie", L"Tracking Cookie"},
  };
  // The lookup goes by exact spelling: "Worm" becomes "Malware", while "worm" finds no entry and
  // comes back unchanged.
  for (const auto& C : Cases) EXPECT_EQ(MapThreatCategory(C.first), C.second) << Narrow(C.first);
  EXPECT_EQ(LocalizeThreatCategory(L"Spyware\\trojan"), L"Spyware\\trojan");
  EXPECT_EQ(LocalizeThreatCategory(L"Something else"), L"Something else");
}

TEST(ThreatDetails, DescriptionsComeFromTheLanguagesFileWithSpywareAsFallback) {
  TTempDataFolder Data;
  EXPECT_EQ(GetThreatDescription(L"Adware"), L"") << "no file: empty texts";
  WriteFileBytes(Data.Path() + L"descs_1033.ini",
                 "[Desc]\r\nSpyware\\adware=Shows ads\r\nSpyware=Watches you\r\n[Recom]\r\nSpyware=Remove it\r\n");
  EXPECT_EQ(GetThreatDescription(L"Spyware\\adware"), L"Shows ads");
  // [Recom] has no line for Spyware\adware, so its Spyware line is used. The fallback works within
  // a section: "worm" below gets the Spyware line of [Desc].
  EXPECT_EQ(GetThreatRecommendations(L"Spyware\\adware"), L"Remove it");
  EXPECT_EQ(GetThreatDescription(L"worm"), L"Watches you");
  // The language number is part of the file name. No descs_1031.ini exists here, and the texts of
  // 1033 do not stand in for it.
  TOptions().SetOption(L"LanguageID", 1031);
  EXPECT_EQ(GetThreatDescription(L"Spyware"), L"") << "another language has its own file";
}

TEST(ThreatDetails, SectionsListTheItemsOfEachKindInItemOrder) {
  TTempDataFolder Data;
  WriteFileBytes(Data.Path() + L"one.exe", "abc");
  TSpyware Threat(L"VnkTest.Mixed", L"Spyware\\Adware", 2);
  // gone.exe is never written, so its checksum is the bare prefix "0x". It still gets an entry in
  // the list.
  TFileProduct File1(Data.Path() + L"one.exe"), File2(Data.Path() + L"gone.exe");
  TFolderProduct Folder(L"C:\\Evil\\");
  TRegKeyProduct Key(HKEY_CURRENT_USER, L"Software\\Evil", false);
  TRegStrDataProduct Data1(HKEY_CURRENT_USER, L"K", L"V", L"bad", L"good");
  // The kinds are mixed on purpose: the folder between the two files must stay between them in
  // FilesFolders, although it adds nothing to the checksums. The items are locals, so the threat
  // must not delete them.
  for (TScanProduct* Item : std::initializer_list<TScanProduct*>{&File1, &Folder, &Key, &File2, &Data1})
    Threat.AddPart(Item);

  TSpywareDetails D;
  FillThreatDetails(&Threat, D);
  EXPECT_EQ(D.ThreatName, L"VnkTest.Mixed");
  EXPECT_EQ(D.ThreatCategory, L"Spyware\\adware");
  EXPECT_EQ(D.SeverityDesc, L"High");
  EXPECT_EQ(D.MD5, (std::vector<std::wstring>{L"0x900150983CD24FB0D6963F7D28E17F72", L"0x"}));
  EXPECT_EQ(D.FilesFolders, (std::vector<std::wstring>{File1.GetDescription(), L"C:\\Evil\\", File2.GetDescription()}));
  // The changed value Data1 is not listed here, and it gets no line in the box below either.
  EXPECT_EQ(D.RegEntries, (std::vector<std::wstring>{Key.GetDescription()}));
  EXPECT_TRUE(D.NStartupKeys.empty() && D.Cookies.empty() && D.Hosts.empty());

  TDetailsText Box;
  WriteThreatDetails(D, Box);
  std::vector<std::wstring> Lines;
  // The weight goes in front of the text, so one comparison covers both.
  for (const auto& L : Box.Lines()) Lines.push_back((L.Bold ? L"B:" : L"N:") + L.Text);
  // A section is a bold heading, a bold empty line, its entries in normal weight and a bold empty
  // line. Sections without entries leave no heading. File and folder entries start with a blank;
  // checksums and registry entries do not.
  EXPECT_EQ(Lines, (std::vector<std::wstring>{
                       L"B:Checksums (MD5)", L"B:", L"N:0x900150983CD24FB0D6963F7D28E17F72", L"N:0x", L"B:",
                       L"B:Files and folders", L"B:", L"N: " + File1.GetDescription(), L"N: C:\\Evil\\",
                       L"N: " + File2.GetDescription(), L"B:", L"B:Registry entries", L"B:",
                       L"N:" + Key.GetDescription(), L"B:"}));

  TSpywareDetails Unknown;
  TSpyware Odd(L"Odd", L"Misc", 7);
  FillThreatDetails(&Odd, Unknown);
  EXPECT_EQ(Unknown.SeverityDesc, L"") << "a severity outside 0 to 2 has no text";
}

TEST(ThreatDetails, StartupItemsComeWithTheirChecksumAndTheCaution) {
  TSpyware Threat(L"T", L"Problemware", 0);
  TNStartupScanProduct Startup(HKEY_LOCAL_MACHINE, L"Software\\Run", L"tool", L"C:\\missing\\tool.exe");
  Threat.AddPart(&Startup);
  TSpywareDetails D;
  FillThreatDetails(&Threat, D);
  EXPECT_EQ(D.NStartupChecksums, (std::vector<std::wstring>{L"0x"}));
  TDetailsText Box;
  WriteThreatDetails(D, Box);
  ASSERT_GE(Box.Lines().size(), 12u);
  EXPECT_EQ(Box.Lines()[0].Text, L"Non-malicious problemware in startup list");
  // A label is bold and its value follows on the next line in normal weight.
  EXPECT_EQ(Box.Lines()[2].Text, L"Registry key:");
  EXPECT_TRUE(Box.Lines()[2].Bold);
  EXPECT_EQ(Box.Lines()[3].Text, L"Software\\Run");
  EXPECT_FALSE(Box.Lines()[3].Bold);
  EXPECT_EQ(Box.Lines()[8].Text, L"Checksum (MD5) associated with file:");
  EXPECT_EQ(Box.Lines()[12].Text.substr(0, 9), L"Caution: ");
  EXPECT_EQ(Box.Lines().back().Text, L"");
}

TEST(ThreatDetails, RichTextSetsTheWeightOnEveryLine) {
  TDetailsText Box;
  Box.DrawBoldWithoutNewLine(L"ignored");
  EXPECT_TRUE(Box.Lines().empty()) << "nothing while the box holds no line";
  Box.DrawBold(L"Head {x}");
  Box.DrawNormal(L"C:\\caf\u00E9");
  Box.DrawBoldWithoutNewLine(L"Label");
  const std::string Rtf = Box.Rtf();
  EXPECT_NE(Rtf.find("\\b Head \\{x\\}\\par\n\\b0 C:\\\\caf\\u233?\\par\n\\b Label}"), std::string::npos) << Rtf;
}

TEST(AppTexts, TheEnglishLanguageFileHoldsEveryTextOfTheProgramOnce) {
  const auto Constants = BuiltInConstants();
  // Fails if the list is empty or incomplete, which the loops below would not notice.
  ASSERT_NE(std::find(Constants.begin(), Constants.end(), &txtScanCompleted), Constants.end());
  // Only neighbours are compared, ignoring case, so this relies on a list sorted by name.
  for (size_t I = 1; I < Constants.size(); ++I)
    EXPECT_NE(CompareStringOrdinal(Constants[I - 1]->Name, -1, Constants[I]->Name, -1, TRUE), CSTR_EQUAL)
        << "two constants named " << Narrow(Constants[I]->Name);
  const std::wstring Source = EnvPath(L"VNK_SOURCE_DIR");
  ASSERT_FALSE(Source.empty());
  const std::vector<std::string> Lines = SplitLines(ReadFileBytes(Source + L"\\data\\lang\\English.lng"));
  const std::set<std::string> InFile(Lines.begin(), Lines.end());
  // Checks one direction only: further lines in the file do no harm.
  for (const std::string& Line : SplitLines(ToUtf8(BuiltInLanguageFileText())))
    EXPECT_EQ(InFile.count(Line), 1u) << "data/lang/English.lng lacks: " << Line;
  EXPECT_EQ(LangText(txtDatabaseOutOfDate), L"Varnokel's spyware database is out of date.");
}

// Language files the mutation tool found (vnkfuzz --only language --seed N): a text with
// a placeholder of a twenty-digit width, which asked for gigabytes of padding. The text
// is refused as one whose placeholders differ, the English text is used, and every
// text of the language takes its English text's arguments.
TEST(AppTexts, ALanguageTextWithAPlaceholderWiderThanAnyTextIsRefused) {
  const struct {
    const wchar_t* File;
    const TLangConstant& Constant;
  } Cases[] = {
      {L"second-width-of-20-digits-seed5259.lng", txtSelectedDOfDItems},
      {L"width-of-20-digits-seed5303.lng", txtDMaliciousItemsFound},
      {L"first-width-of-20-digits-seed5312.lng", txtSelectedDOfDItems},
  };
  TTempFolder Empty;
  for (const auto& C : Cases) {
    SCOPED_TRACE(Narrow(C.File));
    const std::string Bytes = ReadFileBytes(EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\language\\" + C.File);
    // The line feed in front keeps a longer name that ends in this one from matching.
    const size_t Line = Bytes.find("\n" + Narrow(C.Constant.Name) + "=");
    ASSERT_NE(Line, std::string::npos);
    ASSERT_NE(Bytes.substr(Line, Bytes.find('\r', Line) - Line).find("%99999999999999999999d"), std::string::npos)
        << "the constant's text has the wide placeholder";
    TTempFolder Folder;
    WriteFileBytes(Folder.Path() + L"German.lng", Bytes);
    // LanguageFiles takes no folder, so this call comes first to point the program at the new one.
    LoadLanguage(Folder.Path(), kDefaultLanguageID);
    const std::vector<TLanguageFile> Files = LanguageFiles();
    ASSERT_EQ(Files.size(), 1u) << "the file reads as a language file";
    ASSERT_TRUE(LoadLanguage(Folder.Path(), Files[0].LanguageID));
    // Proves that the file is in use; otherwise the English text expected next would show nothing.
    ASSERT_EQ(LangText(txtNever), L"Nie") << "the file's other texts are used";
    EXPECT_EQ(LangText(C.Constant), C.Constant.English);
    for (const TLangConstant* Constant : BuiltInConstants()) {
      const std::wstring Kinds = FormatPlaceholders(Constant->English);
      if (Kinds.find(L'?') != std::wstring::npos) continue;  // no format
      // Callers pass the arguments of the English text, so a translation with other placeholders
      // would read them wrongly.
      EXPECT_EQ(FormatPlaceholders(LangText(*Constant)), Kinds) << Narrow(Constant->Name);
    }
    LoadLanguage(Empty.Path(), kDefaultLanguageID);
  }
}
