#include "LinkFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace vnktest {

const wchar_t kLinkedToolbar[] = L"C:\\VarnokelTestLinks\\ToolbarX\\";

void AssertToolbarLinks() {
  const std::wstring Root = kLinkedToolbar;
  for (const wchar_t* Link : {L"link", L"loop"}) {
    const DWORD Attributes = GetFileAttributesW((Root + Link).c_str());
    ASSERT_NE(Attributes, INVALID_FILE_ATTRIBUTES) << "the link fixture (areas_link_fixture) is missing: " << Narrow(Link);
    ASSERT_NE(Attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << Narrow(Link);
  }
  ASSERT_NE(GetFileAttributesW((Root + L"link\\precious.doc").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_NE(GetFileAttributesW((Root + L"loop\\ToolbarX\\a.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace vnktest
