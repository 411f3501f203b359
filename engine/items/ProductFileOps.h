#pragma once
// File-system steps shared by the file, folder and cookie items: how what they name is
// held (as itself, with every folder of its path: FolderChain.h), how their files reach
// the backup store, and how they come back from it.
#include <windows.h>

#include <string>

#include "backup/EntryFiles.h"
#include "items/ItemOutcome.h"
#include "items/ScanProduct.h"
#include "system/FolderChain.h"

namespace ProductFiles {

// "Error %d: %s" for the calling thread's last system error.
std::wstring LastErrorText();
// The folder part of Path without its trailing backslash (a drive root keeps it).
std::wstring ExtractFileDir(const std::wstring& Path);
// The part of Path after its last backslash.
std::wstring ExtractFileName(const std::wstring& Path);
// The volume's root ("C:\", "\\server\share\") of an existing path; empty when unknown.
std::wstring VolumeOf(const std::wstring& Path);

// How the solve gets an item's files into its entry folder.
enum class TStoreMode {
  Move,  // by renames, after the entry is recorded: the place and the store share a volume
  Copy,  // copied and checked before the entry is recorded, the originals deleted after
};
TStoreMode StoreModeFor(const std::wstring& Place, const std::wstring& Store);

// The reason for a failed copy or save into the store.
TFailReason StoreFailure(DWORD Error);

// The entry key that records the identities of the folders of an item's place
// (FolderChain.h), so that an undo writes only into those very folders, or into ones made
// anew by an owner the elevated copy trusts.
extern const wchar_t kFolderIdsKey[];  // "FolderIds"
// The identities an entry recorded: False (logged) when the key holds what no backup
// wrote; Expected then stays empty, as for an entry made before the key existed, whose
// place is only checked to hold no link.
bool ReadFolderIds(const TBackupEntry& Entry, TFolderIdentities& Expected, bool& Recorded);

// A file named by a full path, held as itself with every folder of its path.
class THeldFile {
public:
  // Opens the file Path names, for reading: Gone when there is none (a folder of that
  // name is none). Its move or deletion opens it again for that (ReopenForRemoval); a file
  // a program holds without letting it move then stays, or moves at the next start of
  // Windows.
  THold Open(const std::wstring& Path);
  bool IsOpen() const { return FFile.IsOpen(); }
  HANDLE Handle() const { return FFile.Get(); }
  const std::wstring& Name() const { return FName; }
  const TFolderChain& Place() const { return FPlace; }

  // Moves the file to Name in the held folder Folder (ERROR_SUCCESS or the system's error).
  DWORD MoveInto(const THeldFolder& Folder, const std::wstring& Name);
  // Deletes it, read-only or not.
  DWORD Delete();
  // Once it went: removes the folder that held it, when that is empty now.
  void RemoveEmptiedFolder() { FPlace.RemoveLastIfEmpty(); }

private:
  // Opens it again with the access its removal needs, when it was held without.
  DWORD MakeRemovable();

  TFolderChain FPlace;
  NWindows::CFileEntry FFile;
  std::wstring FName, FFinal;
  bool FRemovable = false;
};

// Puts the files of a backup entry back into the folder Place, a place held as itself:
// its folders that the entry's Expected identities name must be those very folders (see
// TFolderChain::Open), none may be a link, and every file goes in through the held
// folders. Each file and link the store holds as saved goes back: renamed within one
// volume, else copied, checked and swapped in; one that Place holds already as saved stays
// as it is, so a restore cut short is finished by the next one. Replace: whether
// something else standing at a file's place gives way to it (a folder item); otherwise
// (a file, a cookie) that keeps the entry (Occupied). A file neither the store nor Place
// holds as saved keeps the entry (Incomplete) and nothing is changed; so does a place that
// is not what it was (Occupied) or whose folder another user made anew (OtherUsersFolder).
// Place and the folders of Files are made when missing.
// InPlace when nothing had to move.
TRestoreOutcome PutBackFiles(const std::wstring& Store, const std::wstring& Place, const TEntryFiles& Files,
                             bool Replace, const TFolderIdentities* Expected);

}  // namespace ProductFiles
