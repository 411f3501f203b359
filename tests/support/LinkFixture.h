#pragma once
// The folder links of the areas' link fixture (areas_link_fixture runs
// tests/engine/areas/make-link-fixture.sh), made on the Unix side of the prefix because
// Wine cannot make links itself; links a test turns at the moment it chooses, as another
// user of the computer would between two steps of the elevated copy, folders given to
// another user, and registry keys turned into symbolic links.
#include <windows.h>

#include <string>

#include "win/FileEntry.h"

namespace vnktest {

// C:\VarnokelTestLinks\ToolbarX\: it holds a.dll, "link", a link to a folder beside it
// (holding precious.doc), and "loop", a link up to its own parent.
extern const wchar_t kLinkedToolbar[];

// Fails the test (with ASSERT_NO_FATAL_FAILURE) unless both links are there as folder
// links and lead where they should: a walk that entered them would see more.
void AssertToolbarLinks();

// A file or folder on drive C: of the test prefix turned into a link (turn-link.sh, a
// Unix program that Wine starts for the test): what stood there is moved aside as
// "<Path>.aside". On destruction the link goes and what was moved aside comes back.
class TTurnedLink {
public:
  TTurnedLink() = default;
  ~TTurnedLink();
  TTurnedLink(const TTurnedLink&) = delete;
  TTurnedLink& operator=(const TTurnedLink&) = delete;
  // Fails the test (with ASSERT_NO_FATAL_FAILURE) unless Path leads to Target afterwards.
  void Turn(const std::wstring& Path, const std::wstring& Target);

private:
  std::wstring FPath, FTarget;  // FTarget: where the link leads
};

// The identity the elevated copy records for the folder at Path; a test fails when it
// cannot be read.
NWindows::CFileIdentity FolderIdentity(const std::wstring& Path);
// Makes the folder Path anew where one of identity Old was removed, never with that
// identity: Wine's file ids are Unix inode numbers, which the file system hands out
// again, so a folder made there may get the removed one's number. Such a folder is moved
// aside while the folder is made again (its number stays taken), and goes at the end.
// Fails the test (with ASSERT_NO_FATAL_FAILURE) when it cannot be made so.
void MakeFolderAnew(const std::wstring& Path, const NWindows::CFileIdentity& Old);

// Gives the file or folder at Path on drive C: to another user of the computer, as if that
// user had made it: its owner becomes another account, or, where the system keeps no
// owner set (Wine), its Unix file another Unix user's (give-away.sh). Fails the test
// (with ASSERT_NO_FATAL_FAILURE) unless its owner reads back as none the elevated copy
// trusts afterwards.
void GiveToAnotherUser(const std::wstring& Path);

// A key turned into a symbolic link to another key of the same root: the key and what it
// holds, if it is there, are deleted and a link key takes its name. On destruction the link key goes (as
// the link: what it leads to stays).
class TTurnedKey {
public:
  TTurnedKey() = default;
  ~TTurnedKey();
  TTurnedKey(const TTurnedKey&) = delete;
  TTurnedKey& operator=(const TTurnedKey&) = delete;
  // Fails the test unless Root\SubKey leads to Root\Target afterwards.
  void Turn(HKEY Root, const std::wstring& SubKey, const std::wstring& Target);

private:
  HKEY FRoot = nullptr;
  std::wstring FSubKey;
};

}  // namespace vnktest
