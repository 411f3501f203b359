#include "items/ProductFileOps.h"

#include <memory>
#include <vector>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "backup/BackupsManager.h"
#include "system/SpecialFolders.h"

using NWindows::CFileEntry;

namespace ProductFiles {

const wchar_t kFolderIdsKey[] = L"FolderIds";

std::wstring LastErrorText() { return FormatErrorCode(GetLastError()); }

std::wstring ExtractFileDir(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  if (Slash == std::wstring::npos) return std::wstring();
  if (Slash == 2 && Path[1] == L':') return Path.substr(0, 3);
  return Path.substr(0, Slash);
}

std::wstring ExtractFileName(const std::wstring& Path) {
  const size_t Slash = Path.find_last_of(L"\\/");
  return Slash == std::wstring::npos ? Path : Path.substr(Slash + 1);
}

std::wstring VolumeOf(const std::wstring& Path) {
  wchar_t Volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(Path.c_str(), Volume, MAX_PATH + 1)) return std::wstring();
  return Volume;
}

TStoreMode StoreModeFor(const std::wstring& Place, const std::wstring& Store) {
  const std::wstring A = VolumeOf(Place), B = VolumeOf(Store);
  return !A.empty() && _wcsicmp(A.c_str(), B.c_str()) == 0 ? TStoreMode::Move : TStoreMode::Copy;
}

TFailReason StoreFailure(DWORD Error) {
  return Error == ERROR_DISK_FULL || Error == ERROR_HANDLE_DISK_FULL ? TFailReason::NoRoom
                                                                     : TFailReason::BackupNotWritten;
}

bool ReadFolderIds(const TBackupEntry& Entry, TFolderIdentities& Expected, bool& Recorded) {
  Expected.clear();
  Recorded = false;
  for (const auto& Key : Entry.Keys)
    if (_wcsicmp(Key.first.c_str(), kFolderIdsKey) == 0) Recorded = true;
  if (!Recorded) return true;
  if (ParseFolderIdentities(Entry.Get(kFolderIdsKey), Expected)) return true;
  Log(L"Backup entry " + std::to_wstring(Entry.Code) + L": its folder identities are no list of identities");
  return false;
}

THold THeldFile::Open(const std::wstring& Path) {
  const std::wstring Full = GetFullPath(Path);
  FName = ExtractFileName(Full);
  if (FName.empty()) return HoldFailed(ERROR_FILE_NOT_FOUND);
  DWORD Error = FPlace.Open(ExtractFileDir(Full));
  if (Error != ERROR_SUCCESS) return HoldFailed(Error);
  Error = OpenAsItself(FPlace.Last(), FName, GENERIC_READ, kShareAll, CFileEntry::AnyKind, FFile, &FFinal);
  FRemovable = false;
  DWORD Attributes = 0, Tag = 0;
  if (Error == ERROR_SUCCESS && FFile.ReadTag(Attributes, Tag) && (Attributes & FILE_ATTRIBUTE_DIRECTORY))
    Error = ERROR_FILE_NOT_FOUND;  // a folder of that name is no such file
  if (Error != ERROR_SUCCESS) {
    FFile.Close();
    FPlace.Close();
    return HoldFailed(Error);
  }
  return THold();
}

DWORD THeldFile::MakeRemovable() {
  if (FRemovable) return ERROR_SUCCESS;
  const DWORD Error = ReopenForRemoval(FPlace.Last(), FFile, FFinal, GENERIC_READ);
  FRemovable = Error == ERROR_SUCCESS;
  return Error;
}

DWORD THeldFile::MoveInto(const THeldFolder& Folder, const std::wstring& Name) {
  const DWORD Error = MakeRemovable();
  return Error == ERROR_SUCCESS ? MoveEntryInto(FFile, FFinal, Folder, Name, false) : Error;
}

DWORD THeldFile::Delete() {
  const DWORD Error = MakeRemovable();
  return Error == ERROR_SUCCESS ? DeleteEntry(FFile, FFinal) : Error;
}

namespace {

bool IsNotFound(DWORD Error) { return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND; }

// What stands at the place of one line of an entry inside the held place.
enum class TAt { Nothing, Same, Other };

TAt Look(TSubFolders& Place, const TEntryFile& Line) {
  DWORD Error;
  const THeldFolder* Folder = Place.Holding(Line.Path, false, Error);
  if (IsNotFound(Error)) return TAt::Nothing;
  if (!Folder) return TAt::Other;
  CFileEntry Entry;
  Error = OpenAsItself(*Folder, ExtractFileName(Line.Path), FILE_READ_DATA, kShareAll, CFileEntry::AnyKind, Entry);
  if (IsNotFound(Error)) return TAt::Nothing;
  // A link stands there (one that the system could not open as itself, too).
  if (Error == kErrorLinkInPath) return Line.Kind == L'L' ? TAt::Same : TAt::Other;
  DWORD Attributes = 0, Tag = 0;
  if (Error != ERROR_SUCCESS || !Entry.ReadTag(Attributes, Tag)) return TAt::Other;
  if (Attributes & FILE_ATTRIBUTE_DIRECTORY) return Line.Kind == L'D' ? TAt::Same : TAt::Other;
  return HoldsOpenFile(Entry.Get(), Line) ? TAt::Same : TAt::Other;
}

// Makes the stored file or link Src the entry Name of Folder: one rename within a volume;
// across volumes, for a file, a checked copy made beside it and renamed in. The stored
// file stays in the second case, and goes with its entry.
DWORD PutOneBack(const std::wstring& Src, const TEntryFile& Line, const THeldFolder& Folder, const std::wstring& Name,
                 bool Replace) {
  if (Replace) {
    const DWORD Cleared = DeleteInside(Folder, Name);
    if (Cleared != ERROR_SUCCESS) return Cleared;
  }
  CFileEntry Stored;
  DWORD Error = Stored.OpenPath(Src, GENERIC_READ | kRemovalAccess, kShareAll);
  DWORD Attributes = 0, Tag = 0;
  if (Error == ERROR_SUCCESS && !Stored.ReadTag(Attributes, Tag)) Error = GetLastError();
  if (Error != ERROR_SUCCESS) return Error;
  // A link of the store that the system opened as what it leads to is never moved: that
  // would move the target, possibly the user's own data.
  const bool Link = (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(Tag);
  if ((Line.Kind == L'L') != Link) return kErrorLinkInPath;
  // Its path as the system names it: the store's folder may be named otherwise (a short
  // name, a link above the data folder that an administrator made).
  const std::wstring StoredPath = Stored.FinalPath();
  if (StoredPath.empty()) return GetLastError();
  Error = MoveEntryInto(Stored, StoredPath, Folder, Name, false);
  if (Error != ERROR_NOT_SAME_DEVICE || Link) return Error;
  // A copy that an undo killed half way left beside it goes with this one.
  ClearCopiesCutShort(Folder.FinalPath + L"\\" + Name);
  const std::wstring TempName = CopyBeside(Name);
  CFileEntry Temp;
  std::wstring TempPath;
  Error = OpenAsItself(Folder, TempName, GENERIC_READ | GENERIC_WRITE | kRemovalAccess, 0, CFileEntry::FileKind, Temp,
                       &TempPath, CFileEntry::CreateNew);
  if (Error != ERROR_SUCCESS) return Error;
  if (!CopyOpenFile(Stored.Get(), Temp.Get(), Error)) {
  } else if (!HoldsOpenFile(Temp.Get(), Line)) {
    Error = ERROR_FILE_CORRUPT;
  } else {
    Error = MoveEntryInto(Temp, TempPath, Folder, Name, false);
    if (Error == ERROR_SUCCESS) return Error;
  }
  DeleteEntry(Temp, TempPath);
  return Error;
}

TRestoreOutcome PlaceRefused(const std::wstring& Place, DWORD Error) {
  if (Error == kErrorOtherUsersFolder) {
    Log(L"Not restored, a folder on its way back was made anew by another user: " + Place);
    return RestoreFailed(TFailReason::OtherUsersFolder, Error);
  }
  Log(L"Not restored, the place is not what it was, or is a link: " + Place + L" " + FormatErrorCode(Error));
  return RestoreFailed(
      Error == kErrorLinkInPath || Error == kErrorNotTheSameFolder ? TFailReason::Occupied : TFailReason::Refused,
      Error);
}

}  // namespace

TRestoreOutcome PutBackFiles(const std::wstring& Store, const std::wstring& Place, const TEntryFiles& Files,
                             bool Replace, const TFolderIdentities* Expected) {
  const std::wstring From = IncludeTrailingBackslash(Store);
  TFolderChain Target;
  DWORD Error = Target.Open(Place, Expected);
  const bool PlaceWasThere = Error == ERROR_SUCCESS;
  if (!PlaceWasThere && !IsNotFound(Error)) return PlaceRefused(Place, Error);
  std::unique_ptr<TSubFolders> Inside;
  if (PlaceWasThere) Inside = std::make_unique<TSubFolders>(Target.Last());
  // Where each file is now; nothing moves before every one is found as saved.
  std::vector<bool> Moving(Files.size(), false);
  bool Moves = false;
  for (size_t I = 0; I < Files.size(); ++I) {
    const TEntryFile& File = Files[I];
    if (File.Kind == L'D') continue;
    const TAt At = PlaceWasThere ? Look(*Inside, File) : TAt::Nothing;
    if (At == TAt::Same) continue;
    if (!Holds(From + File.Path, File)) {
      Log(L"Not restored, the backup does not hold " + File.Path + L" as it was saved: " + From);
      return RestoreFailed(TFailReason::Incomplete);
    }
    if (!Replace && At == TAt::Other) {
      Log(L"Not restored, a file of that name exists: " + IncludeTrailingBackslash(Place) + File.Path);
      return RestoreFailed(TFailReason::Occupied);
    }
    // A copy in the store of a file still in its place (a copy-mode backup never
    // removed) moves nothing.
    Moving[I] = Moves = true;
  }
  if (!PlaceWasThere) {
    Error = Target.Open(Place, Expected, true);
    if (Error != ERROR_SUCCESS) return PlaceRefused(Place, Error);
    Inside = std::make_unique<TSubFolders>(Target.Last());
  }
  for (size_t I = 0; I < Files.size(); ++I) {
    const TEntryFile& File = Files[I];
    if (File.Kind == L'D') {
      if (!Inside->Get(File.Path, true, Error)) return PlaceRefused(IncludeTrailingBackslash(Place) + File.Path, Error);
      continue;
    }
    if (!Moving[I]) continue;
    const THeldFolder* Folder = Inside->Holding(File.Path, true, Error);
    if (Folder) Error = PutOneBack(From + File.Path, File, *Folder, ExtractFileName(File.Path), Replace);
    if (Error != ERROR_SUCCESS) {
      Log(L"Restoring " + IncludeTrailingBackslash(Place) + File.Path + L" failed: " + FormatErrorCode(Error));
      return RestoreFailed(Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS || Error == kErrorLinkInPath
                               ? TFailReason::Occupied
                               : TFailReason::Refused,
                           Error);
    }
  }
  for (const TEntryFile& File : Files)
    if (Look(*Inside, File) != TAt::Same) {
      Log(L"Not all of the backup came back: " + IncludeTrailingBackslash(Place) + File.Path);
      return RestoreFailed(TFailReason::Incomplete);
    }
  return Moves || !PlaceWasThere ? Restored() : RestoredInPlace();
}

}  // namespace ProductFiles
