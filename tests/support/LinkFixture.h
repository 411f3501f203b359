#pragma once
// The folder links of the areas' link fixture (areas_link_fixture runs
// tests/engine/areas/make-link-fixture.sh), made on the Unix side of the prefix because
// Wine cannot make links itself.
#include <string>

namespace vnktest {

// C:\VarnokelTestLinks\ToolbarX\: it holds a.dll, "link", a link to a folder beside it
// (holding precious.doc), and "loop", a link up to its own parent.
extern const wchar_t kLinkedToolbar[];

// Fails the test (with ASSERT_NO_FATAL_FAILURE) unless both links are there as folder
// links and lead where they should: a walk that entered them would see more.
void AssertToolbarLinks();

}  // namespace vnktest
