#pragma once
// Places in the file system held as themselves, for the elevated copy's work on what the
// user chose. A path is opened once, folder by folder from its volume's root, each folder
// inside the one before and none through a link, junction or mount point; from then on
// only handles are used: what was checked is what is backed up, moved, deleted or
// written to, never a name resolved again, which another user could have turned into a
// link to a system folder meanwhile.
//
// An entry counts as itself when the system opened it as itself (no name surrogate among
// its reparse points) and, as a check that also holds where the system follows every
// link whatever it is asked (Wine: a Unix link), when the path the system gives the
// opened entry is its folder's and its own name, and that path leads back to the very
// entry (named so by the system too, with the same file index, or the same volume and
// file id where the file system gives no index). Where renames by handle cannot name
// the target folder by its handle (Wine), the folder's path is used after the same
// check; and since such a system renames and deletes an open file by the path it was
// opened with, the path of the entry is checked to lead to it right before.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "win/FileEntry.h"

// An entry, or a folder of the path, is a link, junction or mount point, or the path the
// system gives it is not its folder's and its own name (ERROR_STOPPED_ON_SYMLINK).
constexpr DWORD kErrorLinkInPath = 681;
// A folder of a place is not the one that stood there when the entry was made.
constexpr DWORD kErrorNotTheSameFolder = ERROR_FILE_INVALID;
// A folder of a place was made anew since the entry was made, by another user than those
// the elevated copy trusts (TrustedOwner.h).
constexpr DWORD kErrorOtherUsersFolder = ERROR_INVALID_OWNER;

// A folder held open as itself, with the path the system gave it when it was checked
// ("\\?\C:\Users", a root with its backslash: "\\?\C:\").
struct THeldFolder {
  NWindows::CFileEntry Entry;
  std::wstring FinalPath;
};

// What the folders of a held place are: their identities from the volume's root down,
// and their text in a backup entry ("<volume>:<id>" in hexadecimal, joined by ";").
using TFolderIdentities = std::vector<NWindows::CFileIdentity>;
std::wstring FolderIdentitiesText(const TFolderIdentities& Identities);
bool ParseFolderIdentities(const std::wstring& Text, TFolderIdentities& Identities);

// Opens (or, with CreateNew, makes) Name inside Folder as itself: ERROR_SUCCESS,
// kErrorLinkInPath, or the system's error. Final receives the entry's path. With Link
// given, a link, junction or mount point that the system opened as itself is held too
// (and Link set), for its move or deletion as the link.
DWORD OpenAsItself(const THeldFolder& Folder, const std::wstring& Name, ACCESS_MASK Access, DWORD Share,
                   NWindows::CFileEntry::TKind Kind, NWindows::CFileEntry& Entry, std::wstring* Final = nullptr,
                   NWindows::CFileEntry::TDisposition Disposition = NWindows::CFileEntry::OpenExisting,
                   bool* Link = nullptr);
// The same for a folder, held for what is opened inside it.
DWORD OpenFolderAsItself(const THeldFolder& Folder, const std::wstring& Name, THeldFolder& Sub,
                         NWindows::CFileEntry::TDisposition Disposition = NWindows::CFileEntry::OpenExisting);

// Holds a folder the product itself made and guards (an entry folder of the backup
// store) by its path, as itself.
DWORD HoldFolderAt(const std::wstring& Path, THeldFolder& Folder);
// The folders inside a held folder by their relative paths ("sub\deeper"), each opened
// (or made) as itself inside the one above it, once, and held for what is opened in it.
class TSubFolders {
public:
  explicit TSubFolders(const THeldFolder& Base) : FBase(Base) {}
  TSubFolders(const TSubFolders&) = delete;
  TSubFolders& operator=(const TSubFolders&) = delete;
  // The folder RelPath ("" for the base itself); nullptr, with Error set, when one of its
  // folders is missing (and Make is false), is a link, or cannot be opened or made.
  const THeldFolder* Get(const std::wstring& RelPath, bool Make, DWORD& Error);
  // The folder the relative path of a file or folder lies in.
  const THeldFolder* Holding(const std::wstring& RelPath, bool Make, DWORD& Error);

private:
  const THeldFolder& FBase;
  std::map<std::wstring, THeldFolder> FHeld;
};

// Renames Entry (its path as checked: EntryPath) to Name in Folder, or, with Replace,
// over what stands there. The entry's handle needs DELETE access.
DWORD MoveEntryInto(const NWindows::CFileEntry& Entry, const std::wstring& EntryPath, const THeldFolder& Folder,
                    const std::wstring& Name, bool Replace);
// Opens Entry (held, at the path Final, found inside Folder) again with Access and the
// access its removal needs, and checks that it is the same entry (on failure Entry is
// closed). Entries are held for reading only until then, so that other programs (and the
// product's own readers) can still open them as they always do.
DWORD ReopenForRemoval(const THeldFolder& Folder, NWindows::CFileEntry& Entry, const std::wstring& Final,
                       ACCESS_MASK Access);
// Deletes Entry (a file, a link as the link, or an empty folder) through its handle,
// read-only or not; the handle needs DELETE and FILE_WRITE_ATTRIBUTES access and is
// closed.
DWORD DeleteEntry(NWindows::CFileEntry& Entry, const std::wstring& EntryPath);
// Deletes what stands at Name in Folder, a folder with everything in it, each entry
// opened as itself inside its folder (a link goes as the link, never followed): where a
// link cannot be opened as itself it stays (kErrorLinkInPath). ERROR_SUCCESS when nothing
// stands there afterwards.
DWORD DeleteInside(const THeldFolder& Folder, const std::wstring& Name);
// The share mode and access everything held for a removal is opened with.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kRemovalAccess = DELETE | FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES;

// Every folder of a path from its volume's root down, each held as itself (not shared
// for deletion, so another program cannot move one away while it is held).
class TFolderChain {
public:
  // Holds the folders of Folder, a full path on a drive ("C:\...") or a share
  // ("\\server\share\..."): ERROR_SUCCESS, ERROR_PATH_NOT_FOUND when one is missing,
  // kErrorLinkInPath, or the system's error. For a place an undo writes to, Make makes the
  // missing folders, each inside the one before. Expected (when given) names the first
  // folders from the root down, as they were when the entry was made. The root must be
  // the one it names (kErrorNotTheSameFolder otherwise); a folder below it that is not was
  // made anew since (a solve emptied and removed it, and an undo or the user made it
  // again) and serves only when made by an owner the elevated copy trusts
  // (kErrorOtherUsersFolder otherwise). The folders after them need only be themselves
  // (an entry of an older version recorded no file's own folder).
  DWORD Open(const std::wstring& Folder, const TFolderIdentities* Expected = nullptr, bool Make = false);
  void Close() { FFolders.clear(); }

  bool IsOpen() const { return !FFolders.empty(); }
  const THeldFolder& Last() const { return FFolders.back(); }
  // The folder at Level, 0 being the volume's root.
  const THeldFolder& At(size_t Level) const { return FFolders[Level]; }
  // The identities of the first Count folders, from the root down.
  TFolderIdentities Identities(size_t Count) const;
  size_t Depth() const { return FFolders.size(); }
  // Lets go of the last folder and removes it when it is empty now; False when it stays.
  bool RemoveLastIfEmpty();

private:
  std::vector<THeldFolder> FFolders;
};
