#pragma once
// File-system steps shared by the file, folder and cookie items: how their files reach
// the backup store and come back from it.
#include <windows.h>

#include <string>

#include "backup/EntryFiles.h"
#include "items/ItemOutcome.h"

namespace ProductFiles {

// "Error %d: %s" for the calling thread's last system error.
std::wstring LastErrorText();
// The folder part of Path without its trailing backslash (a drive root keeps it).
std::wstring ExtractFileDir(const std::wstring& Path);
// The part of Path after its last backslash.
std::wstring ExtractFileName(const std::wstring& Path);
// The volume's root ("C:\", "\\server\share\") of an existing path; empty when unknown.
std::wstring VolumeOf(const std::wstring& Path);
// Creates Folder with every missing parent. True when it exists afterwards.
bool ForceDirectories(const std::wstring& Folder);

// How the solve gets an item's files into its entry folder.
enum class TStoreMode {
  Move,  // by renames, after the entry is recorded: the place and the store share a volume
  Copy,  // copied and checked before the entry is recorded, the originals deleted after
};
TStoreMode StoreModeFor(const std::wstring& Place, const std::wstring& Store);

// Copies the files and folders of Files from the folder Place into the folder Store,
// each copy checked against its line. False, with the system error, at the first that
// fails (ERROR_DISK_FULL for a full drive; a link cannot be copied: ERROR_NOT_SUPPORTED).
bool CopyIntoStore(const std::wstring& Place, const std::wstring& Store, const TEntryFiles& Files, DWORD& Error);

// The reason for a failed copy or save into the store.
TFailReason StoreFailure(DWORD Error);

// Renames the link entry Src itself to Dst. The link is opened as itself and checked to
// be one before the rename: a system that opened what the link leads to instead (Wine
// does, for a link made on its Unix side) would move the target folder, possibly the
// user's own data, out of its place. A link that cannot be moved safely stays.
bool MoveLink(const std::wstring& Src, const std::wstring& Dst);

// Puts the files of a backup entry back into the folder Place. Each file and link the
// store holds as saved goes back: renamed within one volume, else copied, checked and
// swapped in; one that Place holds already as saved stays as it is, so a restore cut
// short is finished by the next one. Replace: whether something else standing at a
// file's place gives way to it (a folder item); otherwise (a file, a cookie) that keeps
// the entry (Occupied). A file neither the store nor Place holds as saved keeps the
// entry (Incomplete) and nothing is changed. Place and the folders of Files are made
// when missing. InPlace when nothing had to move.
TRestoreOutcome PutBackFiles(const std::wstring& Store, const std::wstring& Place, const TEntryFiles& Files,
                             bool Replace);

}  // namespace ProductFiles
