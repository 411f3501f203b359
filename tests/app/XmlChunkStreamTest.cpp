// The chunks the XML reader gets, and documents whose references and characters of
// several bytes fall on the ends of the chunks Wine's XmlLite reads (8,188 bytes):
// there it wrote into freed memory, or garbled the character, before the chunks were
// cut where it can join them.
#include <gtest/gtest.h>

#include <string>

#include "app/update/UpdateInfo.h"
#include "app/update/XmlChunkStream.h"
#include "base/CodePage.h"

namespace {

// Wine's XmlLite reads 8,192 bytes less 4 at a time.
const size_t kWineChunk = 8188;

TEST(XmlChunkStream, ChunksEndAfterAsciiAndAfterTheCharacterThatFollowsAReference) {
  struct TCase {
    const char* Document;
    size_t Pos, End;
    size_t Cut;
  };
  const TCase Cases[] = {
      {"abcdefgh", 0, 5, 5},             // plain text: where asked
      {"abcdefgh", 0, 8, 8},             // the end of the document
      {"abcdefgh", 2, 99, 8},
      {"ab&amp;cd", 0, 4, 2},            // inside a reference: before it
      {"ab&amp;cd", 0, 7, 2},            // right after it: the character after it is missing
      {"ab&amp;cd", 0, 8, 8},            // with the character after it
      {"ab&amp;&lt;&#10;cd", 0, 14, 2},  // a run of references goes whole
      {"ab&amp;&lt;&#10;cd", 0, 17, 17},
      {"ab&amp;cd", 2, 5, 2},            // no place at all in the chunk asked for
      {"x&amp;yz&", 0, 8, 8},            // a reference of an earlier chunk counts only there
      {"a\xC3\xA9" "bc", 0, 3, 1},       // not after a byte of a character of several bytes
      {"a\xC3\xA9" "bc", 0, 4, 4},
      {"ab&name d", 0, 8, 8},            // a reference without ';' ends where its name does
      {"ab&name d", 0, 7, 2},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(SafeChunkEnd(C.Document, C.Pos, C.End), C.Cut) << C.Document << " " << C.Pos << ".." << C.End;
}

// An update with the attribute url "a" + Marker + "b", Marker beginning at byte Offset,
// and enough after it that the reader's buffer must grow while it reads the next chunk.
std::string MarkerAt(size_t Offset, const std::string& Marker, bool InText) {
  const std::string Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updateinfo><update pad=\"";
  const std::string Before = InText ? "\"><description>a" : "\" url=\"a";
  const std::string Tail(12000, 'z');
  const size_t Pad = Offset - Head.size() - Before.size();
  std::string Xml = Head + std::string(Pad, 'y') + Before + Marker + "b";
  Xml += InText ? "</description><!--" + Tail + "--></update></updateinfo>\n" : "\" tail=\"" + Tail + "\"/></updateinfo>\n";
  return Xml;
}

TEST(XmlChunkStream, ReferencesAndCharactersOnTheEndOfAReadChunkReadRight) {
  struct TCase {
    const char* Name;
    std::string Marker;
    std::wstring Value;
    bool InText;
  };
  const TCase Cases[] = {
      {"&amp; in an attribute", "&amp;", L"a&b", false},
      {"&#x41; in an attribute", "&#x41;", L"aAb", false},
      {"a run of references in an attribute", "&lt;&amp;&gt;&amp;", L"a<&>&b", false},
      {"a character of two bytes in an attribute", "\xC3\xA9", L"a\u00E9b", false},
      {"a character of three bytes in an attribute", "\xE2\x82\xAC", L"a\u20ACb", false},
      {"&#x41; in text", "&#x41;", L"aAb", true},
      {"&amp; in text", "&amp;", L"a&b", true},
  };
  for (const TCase& C : Cases) {
    for (size_t Offset = kWineChunk - 12; Offset <= kWineChunk + 4; ++Offset) {
      SCOPED_TRACE(std::string(C.Name) + " at " + std::to_string(Offset));
      const std::string Xml = MarkerAt(Offset, C.Marker, C.InText);
      ASSERT_EQ(Xml.find(C.Marker), Offset);
      ASSERT_LE(Xml.size(), kMaxUpdateInfoSize);
      std::vector<TUpdateItem> Items;
      std::wstring Error;
      ASSERT_TRUE(ParseUpdateInfo(Xml, Items, Error)) << ToUtf8(Error);
      ASSERT_EQ(Items.size(), 1u);
      EXPECT_EQ(C.InText ? Items[0].Description : Items[0].Url, C.Value);
    }
  }
}

TEST(XmlChunkStream, AnElementOfManyAttributesFullOfReferencesReads) {
  // Four hundred attributes of seven references each, 17 KB: what a user of the
  // computer can put in lastupdate.xml.
  for (const char* Reference : {"&amp;", "&#10;"}) {
    SCOPED_TRACE(Reference);
    std::string Xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updateinfo><update";
    for (int i = 0; i < 400; ++i) {
      Xml += " a" + std::to_string(i) + "=\"";
      for (int r = 0; r < 7; ++r) Xml += Reference;
      Xml += "\"";
    }
    Xml += " url=\"x&amp;y\"/></updateinfo>\n";
    ASSERT_GT(Xml.size(), 17000u);
    std::vector<TUpdateItem> Items;
    std::wstring Error;
    ASSERT_TRUE(ParseUpdateInfo(Xml, Items, Error)) << ToUtf8(Error);
    ASSERT_EQ(Items.size(), 1u);
    EXPECT_EQ(Items[0].Url, L"x&y");
  }
}

TEST(XmlChunkStream, ADocumentWithoutPlacesToCutIsRefused) {
  struct TCase {
    const char* Name;
    std::string Run;
    bool Read;
  };
  std::string References, LongReferences, Cjk, LongCjk;
  while (References.size() + 5 <= kMaxUncutBytes - 8) References += "&amp;";
  while (LongReferences.size() < kMaxUncutBytes + 8) LongReferences += "&amp;";
  while (Cjk.size() + 3 <= kMaxUncutBytes - 8) Cjk += "\xE6\x96\x87";
  while (LongCjk.size() < kMaxUncutBytes + 8) LongCjk += "\xE6\x96\x87";
  const TCase Cases[] = {
      {"references just below the bound", References, true},
      {"references beyond the bound", LongReferences, false},
      {"text without ASCII just below the bound", Cjk, true},
      {"text without ASCII beyond the bound", LongCjk, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Across the end of the reader's first chunk.
    const std::string Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updateinfo><update url=\"" +
                             std::string(kWineChunk - 1000, 'y') + "\"><description>";
    const std::string Xml = Head + C.Run + "</description></update></updateinfo>\n";
    std::vector<TUpdateItem> Items;
    std::wstring Error;
    ASSERT_EQ(ParseUpdateInfo(Xml, Items, Error), C.Read) << ToUtf8(Error);
    if (C.Read) {
      ASSERT_EQ(Items.size(), 1u);
      EXPECT_EQ(ToUtf8(Items[0].Description), C.Run.find('&') == 0 ? std::string(C.Run.size() / 5, '&') : C.Run);
    } else {
      EXPECT_NE(Error.find(L"longer than 2048 bytes"), std::wstring::npos) << ToUtf8(Error);
    }
  }
}

}  // namespace
