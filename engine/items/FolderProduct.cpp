#include "items/FolderProduct.h"

#include <unordered_map>
#include <vector>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "system/ChangeRights.h"
#include "system/Restart.h"
#include "system/SpecialFolders.h"

using namespace ProductFiles;
using NWindows::CFileEntry;
using THeldEntry = TFolderProduct::THeldEntry;

namespace {

const ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
const DWORD kPinned = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool IsInUse(DWORD Error) { return Error == ERROR_SHARING_VIOLATION || Error == ERROR_ACCESS_DENIED; }

// Opens Name in Folder as itself, for reading (a folder for finding what is inside it).
DWORD OpenHeld(const THeldFolder& Folder, const std::wstring& Name, bool IsFolder, THeldEntry& Entry, bool* Link) {
  Entry.In = &Folder;
  return OpenAsItself(Folder, Name, IsFolder ? kListAccess : GENERIC_READ, kShareAll,
                      IsFolder ? CFileEntry::FolderKind : CFileEntry::AnyKind, Entry.Held.Entry, &Entry.Held.FinalPath,
                      CFileEntry::OpenExisting, Link);
}

// The entry opened again for its move or deletion (ReopenForRemoval).
DWORD Removable(THeldEntry& Entry) {
  if (!Entry.Held.Entry.IsOpen()) return kErrorLinkInPath;
  return ReopenForRemoval(*Entry.In, Entry.Held.Entry, Entry.Held.FinalPath,
                          Entry.Line.Kind == L'D' ? kListAccess : GENERIC_READ);
}

// Holds and describes every entry below Folder, parents before what they hold; links
// are listed, never entered.
DWORD HoldTree(const THeldFolder& Folder, const std::wstring& Prefix, std::deque<THeldEntry>& Entries) {
  std::vector<NWindows::CFolderItem> Items;
  DWORD Error = Folder.Entry.List(Items);
  if (Error != ERROR_SUCCESS) return Error;
  for (const NWindows::CFolderItem& Item : Items) {
    THeldEntry Entry;
    Entry.Line.Path = Prefix + Item.Name;
    const bool IsFolder =
        (Item.Attributes & FILE_ATTRIBUTE_DIRECTORY) && !(Item.Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    bool Link = false;
    Error = OpenHeld(Folder, Item.Name, IsFolder, Entry, &Link);
    // Gone since it was listed: it is no part of the backup.
    if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND) continue;
    if (Error == kErrorLinkInPath) {
      // A link the system opens only as what it leads to: listed, never touched.
      Entry.Line.Kind = L'L';
      Entries.push_back(std::move(Entry));
      continue;
    }
    if (Error != ERROR_SUCCESS) return Error;
    if (Link) {
      Entry.Line.Kind = L'L';
      Entries.push_back(std::move(Entry));
    } else if (IsFolder) {
      Entry.Line.Kind = L'D';
      Entries.push_back(std::move(Entry));
      const THeldFolder& Sub = Entries.back().Held;
      Error = HoldTree(Sub, Entries.back().Line.Path + L"\\", Entries);
      if (Error != ERROR_SUCCESS) return Error;
    } else {
      if (!DescribeOpenFile(Entry.Held.Entry.Get(), Entry.Line.Path, Entry.Line, Error)) return Error;
      Entries.push_back(std::move(Entry));
    }
  }
  return ERROR_SUCCESS;
}

// Copies what Entries holds into the folder Store (a file system of its own), each copy
// checked against its line. False, with the system error, at the first that fails (a link
// cannot be copied: ERROR_NOT_SUPPORTED).
bool CopyIntoStore(const std::deque<THeldEntry>& Entries, const std::wstring& Store, DWORD& Error) {
  for (const THeldEntry& Entry : Entries) {
    const std::wstring To = Store + Entry.Line.Path;
    if (Entry.Line.Kind == L'L') {
      Log(L"The link " + Entry.Held.FinalPath + L" cannot be copied into the backup store");
      Error = ERROR_NOT_SUPPORTED;
      return false;
    }
    if (Entry.Line.Kind == L'D') {
      if (!CreateDirectoryW(To.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Error = GetLastError();
        return false;
      }
    } else if (!CopyOpenFileChecked(Entry.Held.Entry.Get(), To, Entry.Line, Error)) {
      Log(L"Copying " + Entry.Held.FinalPath + L" into the backup store failed: " + FormatErrorCode(Error));
      return false;
    }
  }
  Error = ERROR_SUCCESS;
  return true;
}

// How far the removal got, from best to worst.
enum class TFolderMove {
  All,        // everything went now
  AtRestart,  // the rest is registered to go at the next start of Windows
  Partly,     // something stays where it was
};

TFolderMove Worse(TFolderMove A, TFolderMove B) { return A > B ? A : B; }

// The "C:\..." form of a path the system gave ("\\?\C:\..."), for the list of moves the
// system carries out at its next start.
std::wstring DosForm(const std::wstring& Final) {
  if (Final.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + Final.substr(8);
  return Final.compare(0, 4, L"\\\\?\\") == 0 ? Final.substr(4) : Final;
}

// Folder, emptied of everything but what moves at the next start of Windows, goes
// right after those moves (the system carries them out in the order registered).
TFolderMove RemoveAtRestart(const std::wstring& Folder) {
  if (MoveFileExW(Folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return TFolderMove::AtRestart;
  Log(L"MoveFileEx failed " + Folder + L" " + LastErrorText());
  return TFolderMove::Partly;
}

// Removes a held folder that its contents left (through its handle); one that still holds
// what moves at the next start of Windows goes after it.
TFolderMove RemoveFolder(THeldEntry& Folder, TFolderMove Inside) {
  if (Inside == TFolderMove::Partly) return TFolderMove::Partly;
  if (Inside == TFolderMove::AtRestart) {
    Folder.Held.Entry.Close();
    return RemoveAtRestart(DosForm(Folder.Held.FinalPath));
  }
  DWORD Error = Removable(Folder);
  if (Error == ERROR_SUCCESS) Error = DeleteEntry(Folder.Held.Entry, Folder.Held.FinalPath);
  if (Error == ERROR_SUCCESS) return TFolderMove::All;
  Log(L"FolderProduct.Solve: RemoveDirectory failed " + FormatErrorCode(Error) + L" Name: " + Folder.Held.FinalPath);
  return TFolderMove::Partly;
}

// Moves each file and link of Entries into the same place below the held folder Store
// (made as needed), and then removes the emptied folders, deepest first. A file in use is
// registered to move at the next start of Windows, and a folder it keeps from going to go
// after it; where another user may change the paths of that move it stays, and InUse gets
// the system's error. MovedAny: something moved or went, now or at the next start.
TFolderMove MoveIntoStore(std::deque<THeldEntry>& Entries, const THeldFolder& Store, DWORD& InUse, bool& MovedAny) {
  std::vector<TFolderMove> Inside(Entries.size(), TFolderMove::All);
  // The index of the folder entry each entry lies in (Entries.size() for the top).
  std::vector<size_t> Parent(Entries.size(), Entries.size());
  std::unordered_map<std::wstring, size_t> Folders;
  TSubFolders Into(Store);
  TFolderMove Top = TFolderMove::All;
  for (size_t I = 0; I < Entries.size(); ++I) {
    THeldEntry& Entry = Entries[I];
    const std::wstring& Rel = Entry.Line.Path;
    const size_t Slash = Rel.find_last_of(L'\\');
    if (Slash != std::wstring::npos) Parent[I] = Folders.at(Rel.substr(0, Slash));
    if (Entry.Line.Kind == L'D') Folders[Rel] = I;
    TFolderMove Result = TFolderMove::All;
    DWORD Error = ERROR_SUCCESS;
    const THeldFolder* Folder = nullptr;
    if (Entry.Line.Kind == L'D') {
      if (!Into.Get(Rel, true, Error)) Result = TFolderMove::Partly;
    } else if (!Entry.Held.Entry.IsOpen() || !(Folder = Into.Holding(Rel, true, Error))) {
      Result = TFolderMove::Partly;  // a link the system cannot move as itself, or no place for it
    } else {
      const std::wstring Name = Slash == std::wstring::npos ? Rel : Rel.substr(Slash + 1);
      Error = Removable(Entry);
      if (Error == ERROR_SUCCESS) Error = MoveEntryInto(Entry.Held.Entry, Entry.Held.FinalPath, *Folder, Name, false);
      if (Error != ERROR_SUCCESS) {
        const std::wstring Src = DosForm(Entry.Held.FinalPath), Dst = DosForm(Folder->FinalPath) + L"\\" + Name;
        Log(L"MoveFolderContents: MoveFile failed " + Src + L" " + FormatErrorCode(Error));
        const bool Held = IsInUse(Error) && Entry.Line.Kind == L'F';
        // The system's move at its next start goes by the two paths, through whatever they
        // name then.
        if (Held && !MayMoveAtRestart(ExtractFileDir(Src), DosForm(Folder->FinalPath))) {
          Log(L"FolderProduct.Solve: not moved at the next start either, another user may change its path or the "
              L"store's: " + Src + L" Dest: " + Dst);
          InUse = Error;
          Result = TFolderMove::Partly;
        } else if (Held && MoveFileExW(Src.c_str(), Dst.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) {
          SetNeedRestart();
          Result = TFolderMove::AtRestart;
        } else {
          if (Held) Log(L"MoveFileEx failed " + LastErrorText() + L" Src: " + Src + L" Dest: " + Dst);
          Result = TFolderMove::Partly;
        }
      }
    }
    TFolderMove& Holder = Parent[I] == Entries.size() ? Top : Inside[Parent[I]];
    Holder = Worse(Holder, Result);
    if (Entry.Line.Kind != L'D' && Result != TFolderMove::Partly) MovedAny = true;
  }
  // Folders, deepest first: each goes once what it held went.
  for (size_t I = Entries.size(); I-- > 0;) {
    if (Entries[I].Line.Kind != L'D') continue;
    const TFolderMove Result = RemoveFolder(Entries[I], Inside[I]);
    TFolderMove& Holder = Parent[I] == Entries.size() ? Top : Inside[Parent[I]];
    Holder = Worse(Holder, Result);
    if (Result != TFolderMove::Partly) MovedAny = true;
  }
  return Top;
}

// Deletes what Entries holds (deepest first) through the handles; what cannot go stays.
// True when all of it went.
bool DeleteHeld(std::deque<THeldEntry>& Entries) {
  bool All = true;
  for (auto It = Entries.rbegin(); It != Entries.rend(); ++It) {
    DWORD Error = Removable(*It);
    if (Error == ERROR_SUCCESS) Error = DeleteEntry(It->Held.Entry, It->Held.FinalPath);
    if (Error != ERROR_SUCCESS) {
      Log(L"FolderProduct.Solve: cannot delete " + It->Held.FinalPath + L" " + FormatErrorCode(Error));
      All = false;
    }
  }
  return All;
}

}  // namespace

TFolderProduct::TFolderProduct(const std::wstring& Path) : FPath(Path) {}

TFolderProduct::TFolderProduct(TStreamedTag) : TScanProduct(Streamed) {}

TFolderProduct::~TFolderProduct() = default;

const TScanProductClass& TFolderProduct::Class() {
  static const TScanProductClass Record{L"TFolderProduct",
                                        StreamedFactory<TFolderProduct>(),
                                        &TFolderProduct::RestoreBackup,
                                        {PublishString<TFolderProduct>(L"Path", &TFolderProduct::FPath)}};
  return Record;
}

THold TFolderProduct::DoHold() {
  // Without the trailing backslash the folder itself is opened, not what a link there
  // leads to.
  const std::wstring Folder = ExcludeTrailingBackslash(GetFullPath(FPath));
  const std::wstring Name = ExtractFileName(Folder);
  DWORD Error = Name.empty() || Folder.size() <= 3 ? ERROR_BAD_PATHNAME : FPlace.Open(ExtractFileDir(Folder));
  if (Error == ERROR_SUCCESS) {
    FFolder.Line = TEntryFile{L'D', Name};
    Error = OpenHeld(FPlace.Last(), Name, true, FFolder, nullptr);
  }
  if (Error == kErrorLinkInPath) Log(L"FolderProduct.Backup: the folder is a link, left in place " + FPath);
  if (Error == ERROR_DIRECTORY) Error = ERROR_FILE_NOT_FOUND;  // a file of that name is no such folder
  return Error == ERROR_SUCCESS ? THold() : HoldFailed(Error);
}

TBackupOutcome TFolderProduct::DoBackup(TBackupsManager& BackupsManager) {
  FBackupPath.clear();
  FEntries.clear();
  const THold& Held = Hold();
  if (!Held.Held()) return BackupFailed(Held.Reason, Held.Error);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"FullFolder", FPath);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  // The solve removes the folder itself; the folders above it stay.
  BackupsManager.BackupString(kFolderIdsKey, FolderIdentitiesText(FPlace.Identities(FPlace.Depth())));
  std::deque<THeldEntry> Entries;
  DWORD Error = HoldTree(FFolder.Held, L"", Entries);
  if (Error != ERROR_SUCCESS) {
    Log(L"FolderProduct.Backup: cannot read " + FPath + L" " + FormatErrorCode(Error));
    return BackupFailed(TFailReason::BackupNotWritten, Error);
  }
  TEntryFiles Files;
  for (const THeldEntry& Entry : Entries) Files.push_back(Entry.Line);
  FMode = StoreModeFor(FPath, BackupPath);
  if (FMode == TStoreMode::Copy && !CopyIntoStore(Entries, BackupPath, Error))
    return BackupFailed(StoreFailure(Error), Error);
  BackupsManager.CommitEntry(Files);
  FBackupPath = BackupPath;
  FEntries = std::move(Entries);
  return BackupKept();
}

TSolveOutcome TFolderProduct::DoSolve() {
  FMovedAny = false;
  // Only what the entry lists leaves the folder: what came since stays, with the folder.
  if (FMode == TStoreMode::Copy) {
    const bool All = DeleteHeld(FEntries);
    return All && RemoveFolder(FFolder, TFolderMove::All) == TFolderMove::All ? Solved()
                                                                              : SolveFailed(TFailReason::Refused);
  }
  THeldFolder Store;
  const DWORD Error = HoldFolderAt(FBackupPath, Store);
  if (Error != ERROR_SUCCESS) return RemovalFailed(Error);
  DWORD InUse = ERROR_SUCCESS;
  switch (RemoveFolder(FFolder, MoveIntoStore(FEntries, Store, InUse, FMovedAny))) {
    case TFolderMove::All:
      return Solved();
    case TFolderMove::AtRestart:
      return SolvedAtRestart();
    case TFolderMove::Partly:
      break;
  }
  return InUse != ERROR_SUCCESS ? SolveFailed(TFailReason::InUse, InUse) : SolveFailed(TFailReason::Refused);
}

TRestoreOutcome TFolderProduct::RestoreBackup(const TBackupEntry& Entry) {
  std::wstring FullFolder;
  TFolderIdentities Place;
  bool Recorded = false;
  if (!Entry.ReadFullPath(L"FullFolder", FullFolder) || !Entry.HasOwnFolder() || !ReadFolderIds(Entry, Place, Recorded))
    return RestoreFailed(TFailReason::Untrusted);
  // Each saved file replaces what stands under its name now, but the folder is not
  // emptied: files the backup never held (new ones, or ones a partial solve left) stay.
  // What moves in would land wherever a link made since then leads: a place that is, or
  // lies behind, a link gets nothing.
  return PutBackFiles(Entry.Folder, ExcludeTrailingBackslash(FullFolder), Entry.Files, true,
                      Recorded ? &Place : nullptr);
}
