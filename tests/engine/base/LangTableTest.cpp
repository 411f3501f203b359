/*
 * Checks how *.lng language files in a folder are found, decoded, parsed and looked up, and how
 * lookups fall back to the English texts built into the program. A test typically writes files to
 * a temporary folder, calls LoadLanguage on it and then asks LangText, LangCaption, LanguageFiles
 * and CurrentLanguageID for the outcome. Those queries name no table: the loaded language is state
 * of the whole process, so the fixture has to bring the built-in texts back after a test. Skipped
 * files and refused texts don't fail a load; the tests find them in the log, which is switched on
 * through a registry key.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/Format.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

// Constructing a constant is enough to make it known: nothing here registers these, yet LangText
// finds them by name and BuiltInConstants lists them. They stand unsorted, so the sorted list
// checked further down is not just the order of definition.
const TLangConstant txtTestGreeting(L"Test_greeting", L"Hello");
const TLangConstant txtTestFarewell(L"Test_farewell", L"Good bye");
// In memory this holds a real line feed, a real tab and one backslash; in a language file the
// three are written \n, \t and \\.
const TLangConstant txtTestEscapes(L"Test_escapes", L"Two\nlines, a\ttab and C:\\Windows");
const TLangConstant txtTestCount(L"Test_count", L"%d of %d items");
// Takes two arguments, a text and a number: %% prints a percent sign and uses none.
const TLangConstant txtTestNamed(L"Test_named", L"%s: %d%% done");

std::string Utf8Bom(const std::wstring& Text) { return "\xEF\xBB\xBF" + ToUtf8(Text); }
// Low byte first: U+041F becomes 1F 04. A surrogate pair would simply pass as two units.
std::string Utf16LeBom(const std::wstring& Text) {
  std::string Bytes("\xFF\xFE");
  for (wchar_t C : Text) {
    Bytes += static_cast<char>(C & 0xFF);
    Bytes += static_cast<char>(C >> 8);
  }
  return Bytes;
}
// High byte first: U+041F becomes 04 1F.
std::string Utf16BeBom(const std::wstring& Text) {
  std::string Bytes("\xFE\xFF");
  for (wchar_t C : Text) {
    Bytes += static_cast<char>(C >> 8);
    Bytes += static_cast<char>(C & 0xFF);
  }
  return Bytes;
}

// A Russian file: one constant translated, one not, and a window's captions.
const wchar_t kRussian[] =
    L"; Russian texts\r\n"
    L"[Language]\r\n"
    L"LanguageID=1049\r\n"
    L"Name=\x0420\x0443\x0441\x0441\x043A\x0438\x0439\r\n"
    L"\r\n"
    L"[Constants]\r\n"
    L"Test_greeting = \x041F\x0440\x0438\x0432\x0435\x0442\r\n"
    L"[TVarnokelMainForm]\r\n"
    L"btnScan.Caption=\x0421\x043A\x0430\x043D\r\n"
    L"lblHint.Caption=One\\ntwo\r\n";
// The file text has blanks around the equals sign of Test_greeting, so a match with this string
// also shows that they are trimmed.
const wchar_t kRussianGreeting[] = L"\x041F\x0440\x0438\x0432\x0435\x0442";

// Ends its lines with LF, where the Russian file uses CRLF, so the tests cover both line ends.
std::wstring GermanFile(const wchar_t* Greeting) {
  return std::wstring(L"[Language]\nLanguageID=1031\nName=Deutsch\n[Constants]\nTest_greeting=") + Greeting + L"\n";
}

class LangTableTest : public ::testing::Test {
protected:
  // An empty folder has no file for any language, so this load puts the built-in texts back. It
  // runs before the members are destroyed, while the temporary folders still exist.
  void TearDown() override {
    LoadLanguage(Empty.Path(), kDefaultLanguageID);
    InitLog(false);
  }
  void Write(const std::wstring& Name, const std::string& Bytes) { WriteFileBytes(Folder.Path() + Name, Bytes); }
  // The key gets no value: its existence alone switches the log on. It must exist before
  // InitLogFromRegistry, which looks for it when called. A failed ASSERT leaves this helper but
  // not the calling test.
  void EnableLog() {
    HKEY Key;
    ASSERT_EQ(RegCreateKeyExW(Reg.Root(), (Reg.Path() + L"\\DebugMode").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &Key, nullptr), ERROR_SUCCESS);
    RegCloseKey(Key);
    InitLogFromRegistry(Reg.Root(), Reg.Path() + L"\\DebugMode");
    ASSERT_TRUE(LogEnabled());
  }
  std::string LogText() { return ReadFileBytes(GetLogFileName()); }

  TTempDataFolder Data;  // the log goes here
  TTempFolder Folder;    // the program folder with its language files
  TTempFolder Empty;
  TTempRegKey Reg;
};

TEST_F(LangTableTest, BuiltInEnglishWithoutLanguageFiles) {
  // False is no error here: it says that no file of the language was found and the built-in
  // English is in use.
  EXPECT_FALSE(LoadLanguage(Folder.Path(), kDefaultLanguageID));
  EXPECT_EQ(CurrentLanguageID(), kDefaultLanguageID);
  EXPECT_TRUE(LanguageFiles().empty());
  EXPECT_EQ(LangText(txtTestGreeting), L"Hello");
  EXPECT_EQ(LangText(L"Test_greeting"), L"Hello");
  // Names are matched whatever their letter case, and an unknown name comes back as its own text.
  EXPECT_EQ(LangText(L"test_GREETING"), L"Hello");
  EXPECT_EQ(LangText(L"No_such_constant"), L"No_such_constant");
  EXPECT_EQ(LangCaption(L"TVarnokelMainForm", L"btnScan.Caption", L"Scan"), L"Scan");
}

TEST_F(LangTableTest, FilesInEveryEncodingLoad) {
  struct {
    const char* What;
    std::string Bytes;
  } Cases[] = {
      {"UTF-8 with mark", Utf8Bom(kRussian)},
      {"UTF-8 without mark", ToUtf8(kRussian)},
      {"UTF-16LE with mark", Utf16LeBom(kRussian)},
      {"UTF-16BE with mark", Utf16BeBom(kRussian)},
  };
  // Each round overwrites the same file, so the single entry in LanguageFiles also shows that a
  // load starts a new list instead of adding to the old one.
  for (auto& C : Cases) {
    Write(L"Russian.lng", C.Bytes);
    EXPECT_TRUE(LoadLanguage(Folder.Path(), 1049)) << C.What;
    EXPECT_EQ(CurrentLanguageID(), 1049) << C.What;
    EXPECT_EQ(LangText(txtTestGreeting), kRussianGreeting) << C.What;
    EXPECT_EQ(LangText(L"Test_greeting"), kRussianGreeting) << C.What;
    ASSERT_EQ(LanguageFiles().size(), 1u) << C.What;
    EXPECT_EQ(LanguageFiles()[0].Name, L"\x0420\x0443\x0441\x0441\x043A\x0438\x0439") << C.What;
    EXPECT_EQ(LanguageFiles()[0].FileName, Folder.Path() + L"Russian.lng") << C.What;
  }
}

TEST_F(LangTableTest, UntranslatedConstantsFallBackToEnglish) {
  Write(L"Russian.lng", Utf8Bom(kRussian));
  ASSERT_TRUE(LoadLanguage(Folder.Path(), 1049));
  // Proves that the Russian file is in use, so the English texts below come from the fallback and
  // not from a failed load.
  ASSERT_EQ(LangText(txtTestGreeting), kRussianGreeting);
  EXPECT_EQ(LangText(txtTestFarewell), L"Good bye");
  EXPECT_EQ(LangText(L"Test_farewell"), L"Good bye");
  EXPECT_EQ(LangText(L"No_such_constant"), L"No_such_constant");
}

TEST_F(LangTableTest, TheFileOfTheChosenLanguageIsUsedAndTheOthersIgnored) {
  Write(L"Russian.lng", Utf8Bom(kRussian));
  Write(L"German.lng", Utf8Bom(GermanFile(L"Hallo")));
  // A second file of one language: the first by name wins.
  Write(L"German2.lng", Utf8Bom(GermanFile(L"Servus")));
  // The count of three files below is what shows that this one is ignored: by name it sorts behind
  // German.lng, whose greeting would win anyway.
  Write(L"German.txt", Utf8Bom(GermanFile(L"Moin")));

  ASSERT_TRUE(LoadLanguage(Folder.Path(), 1031));
  EXPECT_EQ(CurrentLanguageID(), 1031);
  EXPECT_EQ(LangText(txtTestGreeting), L"Hallo");
  EXPECT_EQ(LangCaption(L"TVarnokelMainForm", L"btnScan.Caption", L"Scan"), L"Scan")
      << "the Russian captions are not used";
  const auto Files = LanguageFiles();
  // The files of other languages are listed too, in the order of their names: the dot of
  // German.lng (2E) sorts before the 2 of German2.lng (32).
  ASSERT_EQ(Files.size(), 3u);
  EXPECT_EQ(Files[0].FileName, Folder.Path() + L"German.lng");
  EXPECT_EQ(Files[1].FileName, Folder.Path() + L"German2.lng");
  EXPECT_EQ(Files[2].LanguageID, 1049);

  ASSERT_TRUE(LoadLanguage(Folder.Path(), 1049));
  EXPECT_EQ(LangText(txtTestGreeting), kRussianGreeting);

  EXPECT_FALSE(LoadLanguage(Folder.Path(), kDefaultLanguageID)) << "no English file: the built-in texts";
  EXPECT_EQ(LangText(txtTestGreeting), L"Hello");
}

TEST_F(LangTableTest, FilesOfSubfoldersAreNotRead) {
  ASSERT_TRUE(CreateDirectoryW((Folder.Path() + L"Sub").c_str(), nullptr));
  Write(L"Sub\\Russian.lng", Utf8Bom(kRussian));
  // A folder whose own name ends in .lng must not be taken for a language file.
  ASSERT_TRUE(CreateDirectoryW((Folder.Path() + L"Folder.lng").c_str(), nullptr));
  // Rules out a failed write as the reason why nothing is found below.
  ASSERT_TRUE(FileExists(Folder.Path() + L"Sub\\Russian.lng"));

  EXPECT_FALSE(LoadLanguage(Folder.Path(), 1049));
  EXPECT_TRUE(LanguageFiles().empty());
  EXPECT_EQ(LangText(txtTestGreeting), L"Hello");
}

TEST_F(LangTableTest, CaptionsOfAWindow) {
  Write(L"Russian.lng", Utf16LeBom(kRussian));
  ASSERT_TRUE(LoadLanguage(Folder.Path(), 1049));
  // The file holds a backslash and an n in lblHint.Caption, which the load turns into a line feed.
  // A known window with an unknown key gives the caller's default, and so does a known key under
  // another window.
  struct {
    const wchar_t* Window;
    const wchar_t* Key;
    const wchar_t* Expected;
  } Cases[] = {
      {L"TVarnokelMainForm", L"btnScan.Caption", L"\x0421\x043A\x0430\x043D"},
      {L"tvarnokelmainform", L"BTNSCAN.caption", L"\x0421\x043A\x0430\x043D"},
      {L"TVarnokelMainForm", L"lblHint.Caption", L"One\ntwo"},
      {L"TVarnokelMainForm", L"btnScan.Hint", L"(default)"},
      {L"TSelectAreaForm", L"btnScan.Caption", L"(default)"},
      {L"Constants", L"Test_greeting", L"(default)"},  // constants are no window
  };
  for (auto& C : Cases)
    EXPECT_EQ(LangCaption(C.Window, C.Key, L"(default)"), C.Expected) << Narrow(C.Window) << " " << Narrow(C.Key);
}

TEST_F(LangTableTest, BrokenFilesAreSkippedWithALogLine) {
  EnableLog();
  struct {
    const wchar_t* Name;
    std::string Bytes;
    const char* Reason;
  } Cases[] = {
      {L"NoId.lng", Utf8Bom(L"[Language]\nName=Nothing\n[Constants]\nTest_greeting=Hallo\n"), "no LanguageID"},
      {L"BadId.lng", Utf8Bom(L"[Language]\nLanguageID=German\n[Constants]\nTest_greeting=Hallo\n"), "no LanguageID"},
      {L"BigId.lng", Utf8Bom(L"[Language]\nLanguageID=70000\n"), "no LanguageID"},
      {L"Outside.lng", Utf8Bom(L"Test_greeting=Hallo\n[Language]\nLanguageID=1031\n"), "line 1 is no Name=Text"},
      {L"NoEquals.lng", Utf8Bom(L"[Language]\nLanguageID=1031\n[Constants]\nTest_greeting Hallo\n"), "line 4 is no"},
      {L"Section.lng", Utf8Bom(L"[Language]\nLanguageID=1031\n[Constants\n"), "line 3 is no section name"},
      {L"Latin1.lng", "[Language]\nLanguageID=1031\n[Constants]\nTest_greeting=Gr\xFC\xDF Gott\n", "Error 1113"},
      {L"Binary.lng", std::string("\x00\x01\x02\x03", 4), "no LanguageID"},
  };
  for (auto& C : Cases) Write(C.Name, C.Bytes);
  // Sorts behind all the broken files, so a skip that ended the search would leave it unfound.
  Write(L"Zulu.lng", Utf8Bom(GermanFile(L"Servus")));

  EXPECT_TRUE(LoadLanguage(Folder.Path(), 1031));
  EXPECT_EQ(LangText(txtTestGreeting), L"Servus") << "only the sound file is read";
  ASSERT_EQ(LanguageFiles().size(), 1u);
  const std::string Log = LogText();
  for (auto& C : Cases) {
    const std::string Line = "Language file skipped, ";
    const size_t At = Log.find(Narrow(Folder.Path() + C.Name));
    ASSERT_NE(At, std::string::npos) << Narrow(C.Name);
    // The log line gives the reason first and the path last. Searching backwards from the path
    // finds the start of the same line, so the reason of another file can't match.
    const size_t Start = Log.rfind(Line, At);
    ASSERT_NE(Start, std::string::npos) << Narrow(C.Name);
    EXPECT_NE(Log.substr(Start, At - Start).find(C.Reason), std::string::npos)
        << Narrow(C.Name) << ": " << Log.substr(Start, At - Start);
  }
}

TEST_F(LangTableTest, ATextWhosePlaceholdersDifferIsRefusedAtLoad) {
  EnableLog();
  // Constant is a reference because the test compares its address further down to choose fitting
  // arguments for Format.
  struct TCase {
    const TLangConstant& Constant;
    const wchar_t* Translated;
    bool Used;
  };
  const TCase Cases[] = {
      {txtTestCount, L"%d von %d Elementen", true},
      {txtTestCount, L"%i/%X", true},  // other letters for the same numbers
      {txtTestCount, L"%s von %s", false},
      {txtTestCount, L"%d Elemente", false},
      {txtTestCount, L"%d von %d von %d", false},
      {txtTestCount, L"alle Elemente", false},
      {txtTestNamed, L"%s: %d %% fertig", true},
      {txtTestNamed, L"%d: %s fertig", false},  // the order counts
      {txtTestNamed, L"%s: %d% fertig", false},  // "% f" is no placeholder Format takes
      {txtTestCount, L"%99999999999999999999d von %d", false},  // a width no text can use
      {txtTestCount, L"%d von %.1000d", false},
      {txtTestGreeting, L"Hallo", true},
      {txtTestGreeting, L"Hallo %s", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Narrow(C.Translated));
    Write(L"German.lng", Utf8Bom(std::wstring(L"[Language]\nLanguageID=1031\n[Constants]\n") + C.Constant.Name + L"=" +
                                 C.Translated + L"\n"));
    // A refused text doesn't fail the file: the load still succeeds and the one constant stays
    // English.
    ASSERT_TRUE(LoadLanguage(Folder.Path(), 1031));
    EXPECT_EQ(LangText(C.Constant), C.Used ? C.Translated : C.Constant.English);
    EXPECT_EQ(LangText(C.Constant.Name), LangText(C.Constant));
    const bool Logged = LogText().find("Language text " + Narrow(C.Constant.Name) + " refused, its placeholders differ "
                                       "from the English text's: " + Narrow(Folder.Path()) + "German.lng") !=
                        std::string::npos;
    EXPECT_EQ(Logged, !C.Used);
    // Whatever the file said, the text takes the English text's arguments.
    if (&C.Constant == &txtTestCount) {
      // Format throws when placeholders and arguments differ, so a wrong translation let through
      // at load would surface here, at its use.
      EXPECT_NO_THROW(Format(LangText(C.Constant), 1, 2));
    } else if (&C.Constant == &txtTestNamed) {
      EXPECT_NO_THROW(Format(LangText(C.Constant), L"Scan", 50));
    }
    // The next case may refuse a text of the same constant in the same file, which logs the same
    // line. Without a new log this case's line would be found again.
    DeleteFileW(GetLogFileName().c_str());
  }
}

TEST_F(LangTableTest, AMissingLanguageGivesEnglishAndALogLine) {
  EnableLog();
  Write(L"German.lng", Utf8Bom(GermanFile(L"Hallo")));
  // The German file that does exist is no substitute: a missing language leads to English.
  EXPECT_FALSE(LoadLanguage(Folder.Path(), 1049));
  EXPECT_EQ(CurrentLanguageID(), kDefaultLanguageID);
  EXPECT_EQ(LangText(txtTestGreeting), L"Hello");
  EXPECT_NE(LogText().find("No language file for language 1049"), std::string::npos) << LogText();
}

TEST_F(LangTableTest, TheBuiltInTextsAsALanguageFileReadBackUnchanged) {
  const std::wstring Text = BuiltInLanguageFileText();
  EXPECT_NE(Text.find(L"Test_escapes=Two\\nlines, a\\ttab and C:\\\\Windows\r\n"), std::wstring::npos);
  const auto Constants = BuiltInConstants();
  ASSERT_GE(Constants.size(), 3u);
  // CompareStringOrdinal returns 1 for less, 2 for equal and 3 for greater, so the names must
  // never descend. TRUE ignores letter case.
  for (size_t i = 1; i < Constants.size(); ++i)
    EXPECT_LT(CompareStringOrdinal(Constants[i - 1]->Name, -1, Constants[i]->Name, -1, TRUE), CSTR_GREATER_THAN);

  // Read back as a file of its own language, every text is the built-in one.
  Write(L"English.lng", Utf8Bom(Text));
  ASSERT_TRUE(LoadLanguage(Folder.Path(), kDefaultLanguageID));
  for (const TLangConstant* C : Constants) EXPECT_EQ(LangText(C->Name), C->English) << Narrow(C->Name);
  EXPECT_EQ(LangText(txtTestEscapes), L"Two\nlines, a\ttab and C:\\Windows");
}

TEST_F(LangTableTest, TheOptionPicksTheLanguageOfTheProgramFolder) {
  // The program folder is the test program's: a file of a name of its own, removed again.
  const std::wstring File = GetAppFolder() + UniqueName() + L".lng";
  // The destructor deletes the file also when an ASSERT leaves the test early, so no German file
  // stays behind in the program's folder.
  struct TRemove {
    std::wstring Name;
    ~TRemove() { DeleteFileW(Name.c_str()); }
  } Remove{File};
  WriteFileBytes(File, Utf8Bom(GermanFile(L"Hallo")));
  ASSERT_TRUE(FileExists(File));

  TOptions Options;
  EXPECT_FALSE(LoadLanguage(Options)) << "no option: English";
  EXPECT_EQ(LangText(txtTestGreeting), L"Hello");
  Options.SetOption(L"LanguageID", 1031);
  EXPECT_TRUE(LoadLanguage(Options));
  EXPECT_EQ(LangText(txtTestGreeting), L"Hallo");
}

TEST_F(LangTableTest, TextsAreReadWhileTheLanguageChanges) {
  Write(L"German.lng", Utf8Bom(GermanFile(L"Hallo")));
  std::atomic<bool> Stop{false};
  std::atomic<int> Wrong{0}, German{0};
  std::vector<std::thread> Readers;
  for (int i = 0; i < 4; ++i)
    Readers.emplace_back([&] {
      while (!Stop) {
        const std::wstring Text = LangText(txtTestGreeting);
        if (Text == L"Hallo") ++German;
        else if (Text != L"Hello") ++Wrong;
      }
    });
  // Even rounds load German and odd ones English, so the readers meet both texts and the moments
  // of change between them.
  for (int i = 0; i < 200; ++i) LoadLanguage(Folder.Path(), i % 2 ? kDefaultLanguageID : 1031);
  // Round 199, the last, loaded English. German has to be loaded again, or the wait below for a
  // German reading might never end.
  ASSERT_TRUE(LoadLanguage(Folder.Path(), 1031));
  while (German == 0) Sleep(1);
  Stop = true;
  // The readers use Stop and the counters by reference, so they must end before Wrong is judged
  // and these locals go.
  for (auto& T : Readers) T.join();
  EXPECT_EQ(Wrong, 0);
}

}  // namespace
