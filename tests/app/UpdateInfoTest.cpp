// The update information as read from the network and written for the record.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/update/UpdateInfo.h"

namespace {

// Feeds ParseUpdateInfo complete and broken XML and checks the result: a list of TUpdateItem, or
// false with an error text. UpdateInfoXml goes the other way, and two tests send items through
// both and compare them field by field. The last two tests cover checks on single values: time
// stamps, and the file names an update may be stored under. The sample here has an attribute the
// reader does not know, character references, and a second item that leaves most fields out.
const char kTwoFiles[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<updateinfo>\n"
    "  <update url=\"http://h/VarnokUpdateDB/dbaseup.db\" localfile=\"dbaseup.db\" size=\"1234\"\n"
    "          version=\"2024-05-01T12:00:00Z\" updatedate=\"01.05.2024\" contenttype=\"application/zip\"\n"
    "          status=\"new\" terminate=\"0\" sha256=\"ab01\" unknown=\"x\">\n"
    "    <description>Signature database &amp; more</description>\n"
    "    <script>\n"
    "      echo one\n"
    "      echo two &gt; \"$(update)x.txt\"\n"
    "    </script>\n"
    "  </update>\n"
    "  <update url=\"b\" localfile=\"b.dat\" terminate=\"TRUE\"/>\n"
    "</updateinfo>\n";

TEST(UpdateInfo, ReadsAttributesDescriptionAndScriptLines) {
  std::vector<TUpdateItem> Items;
  std::wstring Error;
  ASSERT_TRUE(ParseUpdateInfo(kTwoFiles, Items, Error)) << Error;
  ASSERT_EQ(Items.size(), 2u);
  const TUpdateItem& A = Items[0];
  EXPECT_EQ(A.Url, L"http://h/VarnokUpdateDB/dbaseup.db");
  EXPECT_EQ(A.LocalFile, L"dbaseup.db");
  EXPECT_EQ(A.Size, L"1234");
  EXPECT_EQ(A.Version, L"2024-05-01T12:00:00Z");
  EXPECT_EQ(A.UpdateDate, L"01.05.2024");
  EXPECT_EQ(A.ContentType, L"application/zip");
  EXPECT_EQ(A.Status, L"new");
  EXPECT_EQ(A.Sha256, L"ab01");
  // Terminate is kept as text and judged by IsTerminateSet: "0" counts as not set, the "TRUE" of
  // the second item as set.
  EXPECT_FALSE(IsTerminateSet(A));
  EXPECT_EQ(A.Description, L"Signature database & more");
  // The line breaks next to the script tags yield no empty lines, but the six blanks before a
  // command are kept.
  EXPECT_EQ(A.Script, (std::vector<std::wstring>{L"      echo one", L"      echo two > \"$(update)x.txt\""}));
  EXPECT_TRUE(HasScript(A));
  EXPECT_EQ(Items[1].LocalFile, L"b.dat");
  EXPECT_TRUE(IsTerminateSet(Items[1]));
  EXPECT_FALSE(HasScript(Items[1]));
}

TEST(UpdateInfo, CommentsAndCdataAreNoAttributes) {
  std::vector<TUpdateItem> Items;
  std::wstring Error;
  // Repeated attributes are refused, yet "a=1 a=2" in a comment or in CDATA is only text. A check
  // that looked at the raw text without skipping both would refuse this input.
  ASSERT_TRUE(ParseUpdateInfo("<updateinfo><!-- <x a=1 a=2> --><update url='u' localfile=\"l\">"
                              "<script><![CDATA[if <a b=1 b=2> echo]]></script></update></updateinfo>",
                              Items, Error))
      << Error;
  ASSERT_EQ(Items.size(), 1u);
  EXPECT_EQ(Items[0].Script, std::vector<std::wstring>{L"if <a b=1 b=2> echo"});
}

TEST(UpdateInfo, WrittenRecordReadsBackTheSame) {
  TUpdateItem Item;
  // Ampersands, quotes and angle brackets have to be escaped on writing, or the record would be no
  // well-formed XML or would read back differently.
  Item.Url = L"https://h/a?x=1&y=\"2\"";
  Item.LocalFile = L"a<b>.db";
  Item.Version = L"2024-05-01T12:00:00Z";
  Item.Sha256 = L"00ff";
  // Line feeds and tabs in text stand as they are. (Wine's reader turns a reference to
  // any of them into a blank, so no test here writes one.)
  Item.Description = L"x & y < z\n\tnext";
  Item.Script = {L"echo a & echo b", L"  if 1==1 echo <c>\t\"d\""};
  std::vector<TUpdateItem> Read;
  std::wstring Error;
  // The default item must still be written as an element of its own; its empty fields read back as
  // empty.
  ASSERT_TRUE(ParseUpdateInfo(UpdateInfoXml({Item, TUpdateItem()}), Read, Error)) << Error;
  ASSERT_EQ(Read.size(), 2u);
  EXPECT_EQ(Read[0].Url, Item.Url);
  EXPECT_EQ(Read[0].LocalFile, Item.LocalFile);
  EXPECT_EQ(Read[0].Version, Item.Version);
  EXPECT_EQ(Read[0].Sha256, Item.Sha256);
  EXPECT_EQ(Read[0].Description, Item.Description);
  EXPECT_EQ(Read[0].Script, Item.Script);
  EXPECT_EQ(Read[1].Url, L"");
}

// Whatever reads is recorded (lastupdate.xml) from the items read, and the record must
// read back to the very same items: else every file counts as new at every run. Text
// the record cannot hold as it reads (too large written out, or a run of references
// the reader cannot take in chunks) is refused when it is read. The inputs named after
// a seed are what the mutation tool found (vnkfuzz --only update-info --seed N): text
// with thousands of quotes, which the record used to write as references.
TEST(UpdateInfo, WhatReadsIsRecordedSoThatItReadsBackTheSame) {
  auto Fixture = [](const wchar_t* Name) {
    return vnktest::ReadFileBytes(vnktest::EnvPath(L"VNK_SOURCE_DIR") + L"\\tests\\fixtures\\update-info\\" + Name);
  };
  auto Times = [](const std::string& Text, int Count) {
    std::string Out;
    for (int i = 0; i < Count; ++i) Out += Text;
    return Out;
  };
  const std::string Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updateinfo><update url=\"u\" localfile=\"l\">";
  const std::string Tail = "</update></updateinfo>\n";
  struct TCase {
    const char* Name;
    std::string Xml;
    // False marks a text that is within the size limit and still has to be refused.
    bool Read;
  };
  // What counts is the size and shape of the text once written out. Quotes in element text can
  // stand as they are, so 6000 of them pass, but inside an attribute 1000 become a run of &quot;.
  // 1500 ampersands become 7500 characters of &amp; without a break. Each "a<" grows from two
  // characters to five as "a&lt;", so 7000 of them go from 14,000 to 35,000. The two CDATA parts
  // join to "echo ]]> x", whose "]]>" may not stand unescaped in text.
  const TCase Cases[] = {
      {"seed 4242: quotes in a script", Fixture(L"quotes-in-a-script-seed4242.xml"), true},
      {"seed 4343: quotes in CDATA", Fixture(L"quotes-in-cdata-seed4343.xml"), true},
      {"seed 4444: quotes in a description", Fixture(L"quotes-in-a-description-seed4444.xml"), true},
      {"6000 quotes in a description", Head + "<description>" + std::string(6000, '"') + "</description>" + Tail, true},
      {"closing brackets in text", Head + "<description>" + Times("a>", 8000) + "</description>" + Tail, true},
      {"\"]]>\" in CDATA", Head + "<script><![CDATA[echo ]]]]><![CDATA[> x]]></script>" + Tail, true},
      // Read, the record would not read back: refused.
      {"a run of ampersands in CDATA", Head + "<script><![CDATA[" + std::string(1500, '&') + "]]></script>" + Tail,
       false},
      {"a run of quotes in an attribute in single quotes",
       "<updateinfo><update url='" + std::string(1000, '"') + "'/></updateinfo>", false},
      {"less-than signs that grow past the size", Head + "<script><![CDATA[" + Times("a<", 7000) + "]]></script>" + Tail,
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Catches a fixture that could not be read, before it shows up as a puzzling parse error.
    ASSERT_FALSE(C.Xml.empty());
    // Rules out the input's own size as the reason for a refusal.
    ASSERT_LE(C.Xml.size(), kMaxUpdateInfoSize) << "a size the reader takes";
    std::vector<TUpdateItem> Items, Again;
    std::wstring Error;
    ASSERT_EQ(ParseUpdateInfo(C.Xml, Items, Error), C.Read) << vnktest::Narrow(Error);
    if (!C.Read) {
      // The reason matters: a refusal for some other fault in the XML would not test the check on
      // the record.
      EXPECT_NE(Error.find(L"could not be recorded"), std::wstring::npos) << vnktest::Narrow(Error);
      continue;
    }
    ASSERT_TRUE(ParseUpdateInfo(UpdateInfoXml(Items), Again, Error)) << vnktest::Narrow(Error);
    // Stops here if the counts differ, as the loop indexes both lists.
    ASSERT_EQ(Again.size(), Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
      EXPECT_EQ(Again[i].Url, Items[i].Url);
      EXPECT_EQ(Again[i].LocalFile, Items[i].LocalFile);
      EXPECT_EQ(Again[i].Size, Items[i].Size);
      EXPECT_EQ(Again[i].Version, Items[i].Version);
      EXPECT_EQ(Again[i].Sha256, Items[i].Sha256);
      EXPECT_EQ(Again[i].Terminate, Items[i].Terminate);
      EXPECT_EQ(Again[i].Description, Items[i].Description);
      EXPECT_EQ(Again[i].Script, Items[i].Script);
    }
  }
}

TEST(UpdateInfo, RefusesWhatIsNoCompleteUpdateInformation) {
  std::string Many = "<updateinfo>";
  for (int i = 0; i < 30000; ++i) Many += "<update/>";
  Many += "</updateinfo>";
  struct TCase {
    const char* Name;
    std::string Xml;
  };
  // The two DOCTYPE cases cover an entity defined in the text and one that would make the parser
  // open a file. In "too large" the blanks alone reach the limit and the root's tags add 25
  // characters. The byte C3 opens a two-byte UTF-8 sequence that 28 cannot complete. The case
  // after a comment and CDATA shows that the search for repeated attributes goes on behind the
  // parts it skips. Texts with NULs are given with a length, since a plain literal would end at
  // the first one.
  const TCase Cases[] = {
      {"empty", ""},
      {"no XML", "this is no xml"},
      {"other root", "<other><update url=\"a\"/></other>"},
      {"a DTD", "<?xml version=\"1.0\"?><!DOCTYPE updateinfo [<!ENTITY e \"x\">]><updateinfo/>"},
      {"an external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE updateinfo SYSTEM \"file:///C:/windows/win.ini\"><updateinfo/>"},
      {"truncated in an element", "<?xml version=\"1.0\"?>\n<updateinfo><update url=\"a\" localfile=\"b\">"},
      {"truncated in a script", "<?xml version=\"1.0\"?>\n<updateinfo><update url=\"a\"><script>echo"},
      {"truncated in a tag", "<?xml version=\"1.0\"?>\n<updateinfo><upda"},
      {"two roots", "<updateinfo/><updateinfo/>"},
      {"too many nodes", Many},
      {"too large", "<updateinfo>" + std::string(kMaxUpdateInfoSize, ' ') + "</updateinfo>"},
      // NULs in the declaration stop Wine's XmlLite process-wide; no such text reaches it.
      {"NULs", std::string("\xEF\xBB\xBF<?x\0\0ml version=\"1.0\"?><updateinfo/>", 38)},
      {"no UTF-8", "<updateinfo><update url=\"\xC3\x28\"/></updateinfo>"},
      // A repeated attribute with references in its values crashes Wine's XmlLite.
      {"a repeated attribute", "<updateinfo><update url=\"a&amp;b\" localfile=\"x&#10;\" localfile=\"y&#10;\"/></updateinfo>"},
      {"a repeated attribute after a comment and CDATA",
       "<updateinfo><!-- a=1 a=2 --><update><script><![CDATA[<x a=1 a=2>]]></script></update>"
       "<update url='a' url='b'/></updateinfo>"},
      {"only the declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
      {"UTF-16", std::string("\xFF\xFE<\0u\0p\0d\0a\0t\0e\0i\0n\0f\0o\0/\0>\0", 28)},
  };
  for (const TCase& C : Cases) {
    std::vector<TUpdateItem> Items;
    std::wstring Error;
    EXPECT_FALSE(ParseUpdateInfo(C.Xml, Items, Error)) << C.Name;
    // A refusal has to come with a text that says why.
    EXPECT_FALSE(Error.empty()) << C.Name;
  }
}

TEST(UpdateInfo, TimeStamps) {
  struct TCase {
    const wchar_t* Text;
    bool Valid;
  };
  // The "T" may be a blank and the "Z" may be left out, but an offset such as "+02" is refused.
  // Days are checked against the calendar: 29 February exists in 2024 and not in 2023, and April
  // has no day 31. A date without a time is not enough.
  const TCase Cases[] = {
      {L"2024-05-01T12:00:00Z", true},  {L"2024-05-01T12:00:00", true}, {L"2024-05-01 12:00:00", true},
      {L"2024-02-29T00:00:00Z", true},  {L"2023-02-29T00:00:00Z", false}, {L"2024-04-31T00:00:00Z", false},
      {L"2024-05-01T25:00:00Z", false}, {L"2024-05-01", false},         {L"", false},
      {L"2024-05-01T12:00:00+02", false}, {L"2024/05/01T12:00:00Z", false}, {L"2024-05-01T12:00:0xZ", false},
  };
  for (const TCase& C : Cases) {
    uint64_t Value = 0;
    EXPECT_EQ(ParseTimeStamp(C.Text, Value), C.Valid) << C.Text;
  }
  uint64_t Earlier = 0, Later = 0;
  ASSERT_TRUE(ParseTimeStamp(L"2024-05-01T12:00:00Z", Earlier));
  ASSERT_TRUE(ParseTimeStamp(L"2024-05-01T12:00:01Z", Later));
  // One second more must give a larger value, so that versions can be compared as numbers.
  EXPECT_LT(Earlier, Later);
}

TEST(UpdateInfo, OnlyPlainFileNamesAreStored) {
  struct TCase {
    const wchar_t* Name;
    bool Plain;
  };
  // A plain name stays in its folder and names an ordinary file. That rules out separators, drive
  // prefixes ("C:x.db" has no backslash but still names a drive) and the colon of a stream.
  // Windows drops a trailing dot or blank, so the stored file would have another name. Device
  // names count in either case and with an extension, even with a blank before it as in "nul
  // .txt". The superscript digits in COM¹ and LPT³ make device names too, while com10 is an
  // ordinary name.
  const TCase Cases[] = {
      {L"dbaseup.db", true},      {L"descs_1033.ini", true},   {L"a b.txt", true},
      {L"", false},               {L".", false},               {L"..", false},
      {L"..\\evil.exe", false},   {L"../evil.exe", false},     {L"sub\\x.db", false},
      {L"C:\\x.db", false},       {L"C:x.db", false},          {L"\\\\server\\x", false},
      {L"dbaseup.db:stream", false}, {L"x.db::$DATA", false},  {L"nul", false},
      {L"NUL.txt", false},        {L"con", false},             {L"aux.db", false},
      {L"com1", false},           {L"LPT9.db", false},         {L"conin$", false},
      {L"x.db.", false},          {L"x.db ", false},           {L"a*b", false},
      {L"a?b", false},            {L"a|b", false},             {L"a\"b", false},
      {L"a<b", false},            {L"a\tb", false},            {L"com10", true},
      {L"COM\u00B9", false},      {L"lpt\u00B3.db", false},     {L"nul .txt", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(IsSafeLocalFileName(C.Name), C.Plain) << C.Name;
}

}  // namespace
