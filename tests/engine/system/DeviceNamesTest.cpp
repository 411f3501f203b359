#include <gtest/gtest.h>

#include "system/DeviceNames.h"

TEST(DeviceNames, TheWholeRuleOfTheSystem) {
  struct TCase {
    const wchar_t* Path;
    bool Device;
  };
  const TCase Cases[] = {
      // Every device, any letter case.
      {L"CON", true}, {L"prn", true}, {L"Aux", true}, {L"nul", true}, {L"CONIN$", true}, {L"conout$", true},
      {L"COM0", true}, {L"com1", true}, {L"COM9", true}, {L"LPT0", true}, {L"lpt5", true}, {L"LPT9", true},
      // The superscript port numbers the system takes as well.
      {L"COM\u00B9", true}, {L"com\u00B2", true}, {L"COM\u00B3.txt", true}, {L"LPT\u00B9", true},
      {L"lpt\u00B3", true},
      // Any extension or stream, blanks and dots after the name, any folder before it.
      {L"nul.txt", true}, {L"NUL.tar.gz", true}, {L"CON:", true}, {L"aux .log", true}, {L"NUL..", true},
      {L"com1 . .", true}, {L"prn   ", true}, {L"C:\\data\\con.db", true}, {L"x/lpt1.txt", true},
      // Names that only look like one.
      {L"CONSOLE", false}, {L"nul1", false}, {L"COM10", false}, {L"LPT", false}, {L"COM", false},
      {L"COM\u2074", false}, {L"COM\u00BC", false}, {L" nul", false}, {L"xnul.txt", false}, {L"nul\\x", false},
      {L"CON\\file.txt", false}, {L"", false}, {L"dbaseup.db", false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(NamesDosDevice(C.Path), C.Device) << testing::PrintToString(std::wstring(C.Path));
}
