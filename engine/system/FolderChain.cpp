#include "system/FolderChain.h"

#include <atomic>
#include <cwchar>

#include "system/SpecialFolders.h"
#include "base/TrustedOwner.h"
#include "win/FileSecurity.h"

using NWindows::CFileEntry;
using NWindows::CFileIdentity;

namespace {

// What a folder of a chain is opened for: finding what is inside it.
const ACCESS_MASK kFolderAccess = FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | FILE_TRAVERSE;
// Held folders may be read and written by others, not moved or deleted.
const DWORD kPinned = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool SamePath(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring Join(const std::wstring& Folder, const std::wstring& Name) {
  return (!Folder.empty() && Folder.back() == L'\\' ? Folder : Folder + L'\\') + Name;
}

// The system's "\\?\" path in the form a rename by handle takes ("\??\C:\...").
std::wstring NtForm(const std::wstring& Final) {
  return Final.compare(0, 4, L"\\\\?\\") == 0 ? L"\\??\\" + Final.substr(4) : Final;
}

bool IsNotFound(DWORD Error) { return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND; }

// A full path without the system's "\\?\" prefix or a root's closing backslash.
std::wstring PlainPath(std::wstring Path) {
  if (Path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    Path = L"\\\\" + Path.substr(8);
  else if (Path.compare(0, 4, L"\\\\?\\") == 0)
    Path = Path.substr(4);
  if (!Path.empty() && Path.back() == L'\\') Path.pop_back();
  return Path;
}

// Two full paths alike, with or without the system's prefix.
bool SameFinal(const std::wstring& A, const std::wstring& B) { return SamePath(PlainPath(A), PlainPath(B)); }

// What proves an entry the same one later: its file index where the system gives one,
// else its whole identity. Two entries the system names by one path at one moment lie
// on one volume, so with their paths alike the index is enough; the whole identity also
// asks for the volume's serial number, which Wine fetches from its mount manager at
// every call (about half a millisecond, for each check of each item of a pass).
struct TMark {
  bool Indexed = false;
  ULONGLONG Index = 0;
  CFileIdentity Identity;
  bool Read(const CFileEntry& Entry) {
    Indexed = Entry.ReadIndex(Index);
    return Indexed || Entry.ReadIdentity(Identity);
  }
  bool Matches(const CFileEntry& Entry) const {
    ULONGLONG Now = 0;
    CFileIdentity NowIdentity;
    return Indexed ? Entry.ReadIndex(Now) && Now == Index : Entry.ReadIdentity(NowIdentity) && NowIdentity == Identity;
  }
};

// Whether Path leads to Entry now, through no link: the system gives Entry that path,
// and what the path names (a link as itself, where the system can) has that path too
// and is the same entry. ERROR_SUCCESS, kErrorLinkInPath, or the system's error when
// Entry itself cannot be read. A system that renames or deletes an open entry by the
// path it was opened with acts on whatever that path leads to at that moment.
DWORD StillThere(const CFileEntry& Entry, const std::wstring& Path) {
  const std::wstring Final = Entry.FinalPath();
  TMark Held;
  if (Final.empty() || !Held.Read(Entry)) return GetLastError();
  CFileEntry Named;
  return SameFinal(Final, Path) && Named.OpenPath(Path, FILE_READ_ATTRIBUTES, kShareAll) == ERROR_SUCCESS &&
                 SameFinal(Named.FinalPath(), Path) && Held.Matches(Named)
             ? ERROR_SUCCESS
             : kErrorLinkInPath;
}

// The root of a full path and the names of its folders below it. False for a path on
// no drive or share.
bool SplitPath(const std::wstring& Path, std::wstring& Root, std::wstring& RootFinal,
               std::vector<std::wstring>& Names) {
  std::wstring Full = GetFullPath(Path);
  if (Full.compare(0, 8, L"\\\\?\\UNC\\") == 0)
    Full = L"\\\\" + Full.substr(8);
  else if (Full.compare(0, 4, L"\\\\?\\") == 0)
    Full = Full.substr(4);
  size_t Rest;
  if (Full.size() >= 3 && iswalpha(Full[0]) && Full[1] == L':' && Full[2] == L'\\') {
    Root = Full.substr(0, 3);
    RootFinal = L"\\\\?\\" + Root;
    Rest = 3;
  } else if (Full.compare(0, 2, L"\\\\") == 0) {
    const size_t Server = Full.find(L'\\', 2);
    if (Server == std::wstring::npos || Server == 2) return false;
    size_t Share = Full.find(L'\\', Server + 1);
    if (Share == Server + 1) return false;
    if (Share == std::wstring::npos) Share = Full.size();
    Root = Full.substr(0, Share) + L'\\';
    RootFinal = L"\\\\?\\UNC\\" + Full.substr(2, Share - 2) + L'\\';
    Rest = Share + 1;
  } else {
    return false;
  }
  Names.clear();
  while (Rest < Full.size()) {
    size_t End = Full.find(L'\\', Rest);
    if (End == std::wstring::npos) End = Full.size();
    if (End > Rest) Names.push_back(Full.substr(Rest, End - Rest));
    Rest = End + 1;
  }
  return true;
}

wchar_t HexDigit(unsigned Value) { return L"0123456789abcdef"[Value & 15]; }

std::wstring Hex(ULONGLONG Value) {
  std::wstring Text(16, L'0');
  for (int I = 15; I >= 0; --I, Value >>= 4) Text[I] = HexDigit(static_cast<unsigned>(Value));
  return Text;
}

bool ParseHex(const std::wstring& Text, ULONGLONG& Value) {
  if (Text.size() != 16) return false;
  Value = 0;
  for (wchar_t C : Text) {
    const wchar_t* At = wcschr(L"0123456789abcdef", C);
    if (!C || !At) return false;
    Value = (Value << 4) | static_cast<ULONGLONG>(At - L"0123456789abcdef");
  }
  return true;
}

}  // namespace

std::wstring FolderIdentitiesText(const TFolderIdentities& Identities) {
  std::wstring Text;
  for (const CFileIdentity& Id : Identities) {
    if (!Text.empty()) Text += L';';
    Text += Hex(Id.Volume) + L':' + Hex(Id.IdHigh) + Hex(Id.IdLow);
  }
  return Text;
}

bool ParseFolderIdentities(const std::wstring& Text, TFolderIdentities& Identities) {
  Identities.clear();
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find(L';', Start);
    if (End == std::wstring::npos) End = Text.size();
    const std::wstring Part = Text.substr(Start, End - Start);
    CFileIdentity Id;
    if (Part.size() != 49 || Part[16] != L':' || !ParseHex(Part.substr(0, 16), Id.Volume) ||
        !ParseHex(Part.substr(17, 16), Id.IdHigh) || !ParseHex(Part.substr(33, 16), Id.IdLow))
      return false;
    Identities.push_back(Id);
    Start = End + 1;
    if (End + 1 == Text.size()) return false;  // a trailing separator
  }
  return true;
}

namespace {

// OpenAsItself. Without CheckPath only the system's own word is taken (no name surrogate
// among the entry's reparse points): for the folders on the way to an entry that is then
// opened with the check, which the path the system gives it fails when any folder on the
// way was a link that the system followed.
DWORD OpenChecked(const THeldFolder& Folder, const std::wstring& Name, ACCESS_MASK Access, DWORD Share,
                  CFileEntry::TKind Kind, CFileEntry& Entry, std::wstring* Final, CFileEntry::TDisposition Disposition,
                  bool* Link, bool CheckPath) {
  if (Link) *Link = false;
  DWORD Error = Entry.OpenIn(Folder.Entry, Name, Access | FILE_READ_ATTRIBUTES, Share, Disposition, Kind);
  if (Error != ERROR_SUCCESS) return Error;
  const std::wstring Path = Join(Folder.FinalPath, Name);
  DWORD Attributes = 0, Tag = 0;
  if (!Entry.ReadTag(Attributes, Tag)) {
    Error = GetLastError();
    Entry.Close();
    return Error;
  }
  if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(Tag)) {
    if (!Link) {
      Entry.Close();
      return kErrorLinkInPath;
    }
    *Link = true;
  } else if (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Another kind of reparse point (a file whose data lies in the cloud or in a
    // deduplication store) holds its data behind the point: opened through it, it must
    // be the same entry.
    CFileIdentity Itself, Through;
    CFileEntry Data;
    Error =
        Data.OpenIn(Folder.Entry, Name, Access | FILE_READ_ATTRIBUTES, Share, CFileEntry::OpenExisting, Kind, false);
    if (Error != ERROR_SUCCESS || !Entry.ReadIdentity(Itself) || !Data.ReadIdentity(Through) || Itself != Through) {
      Entry.Close();
      return Error != ERROR_SUCCESS ? Error : kErrorLinkInPath;
    }
    Entry = std::move(Data);
  }
  if (CheckPath && StillThere(Entry, Path) != ERROR_SUCCESS) {
    Entry.Close();
    return kErrorLinkInPath;
  }
  if (Final) *Final = Path;
  return ERROR_SUCCESS;
}

DWORD OpenFolder(const THeldFolder& Folder, const std::wstring& Name, THeldFolder& Sub,
                 CFileEntry::TDisposition Disposition, bool CheckPath) {
  return OpenChecked(Folder, Name, kFolderAccess, kPinned, CFileEntry::FolderKind, Sub.Entry, &Sub.FinalPath,
                     Disposition, nullptr, CheckPath);
}

// A folder made anew since the solve serves an undo only when made by an owner the
// elevated copy trusts: what comes back into another user's folder would be that user's
// to take. A folder reached through a link is refused as that.
DWORD MadeByTrusted(const THeldFolder& Folder) {
  NWindows::CFileSecurity Security;
  const DWORD Error = Security.Read(Folder.Entry.Get());
  if (Error != ERROR_SUCCESS) return Error;
  PSID Owner = nullptr;
  BOOL Defaulted = FALSE;
  if (GetSecurityDescriptorOwner(Security.Get(), &Owner, &Defaulted) && IsTrustedOwner(Owner)) return ERROR_SUCCESS;
  return StillThere(Folder.Entry, Folder.FinalPath) == ERROR_SUCCESS ? kErrorOtherUsersFolder : kErrorLinkInPath;
}

}  // namespace

DWORD OpenAsItself(const THeldFolder& Folder, const std::wstring& Name, ACCESS_MASK Access, DWORD Share,
                   CFileEntry::TKind Kind, CFileEntry& Entry, std::wstring* Final, CFileEntry::TDisposition Disposition,
                   bool* Link) {
  return OpenChecked(Folder, Name, Access, Share, Kind, Entry, Final, Disposition, Link, true);
}

DWORD OpenFolderAsItself(const THeldFolder& Folder, const std::wstring& Name, THeldFolder& Sub,
                         CFileEntry::TDisposition Disposition) {
  return OpenFolder(Folder, Name, Sub, Disposition, true);
}

DWORD HoldFolderAt(const std::wstring& Path, THeldFolder& Folder) {
  DWORD Error = Folder.Entry.OpenPath(Path, kFolderAccess, kPinned);
  DWORD Attributes = 0, Tag = 0;
  if (Error == ERROR_SUCCESS && !Folder.Entry.ReadTag(Attributes, Tag)) Error = GetLastError();
  if (Error == ERROR_SUCCESS &&
      ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(Attributes & FILE_ATTRIBUTE_DIRECTORY)))
    Error = kErrorLinkInPath;
  if (Error == ERROR_SUCCESS) Folder.FinalPath = Folder.Entry.FinalPath();
  if (Error == ERROR_SUCCESS && Folder.FinalPath.empty()) Error = GetLastError();
  if (Error != ERROR_SUCCESS) Folder.Entry.Close();
  return Error;
}

const THeldFolder* TSubFolders::Get(const std::wstring& RelPath, bool Make, DWORD& Error) {
  Error = ERROR_SUCCESS;
  if (RelPath.empty()) return &FBase;
  const auto Found = FHeld.find(RelPath);
  if (Found != FHeld.end()) return &Found->second;
  const size_t Slash = RelPath.find_last_of(L'\\');
  const THeldFolder* Parent = Get(Slash == std::wstring::npos ? std::wstring() : RelPath.substr(0, Slash), Make, Error);
  if (!Parent) return nullptr;
  const std::wstring Name = RelPath.substr(Slash == std::wstring::npos ? 0 : Slash + 1);
  THeldFolder Sub;
  Error = OpenFolderAsItself(*Parent, Name, Sub);
  if (Make && IsNotFound(Error)) Error = OpenFolderAsItself(*Parent, Name, Sub, CFileEntry::CreateNew);
  if (Error != ERROR_SUCCESS) return nullptr;
  return &(FHeld[RelPath] = std::move(Sub));
}

const THeldFolder* TSubFolders::Holding(const std::wstring& RelPath, bool Make, DWORD& Error) {
  const size_t Slash = RelPath.find_last_of(L'\\');
  return Get(Slash == std::wstring::npos ? std::wstring() : RelPath.substr(0, Slash), Make, Error);
}

DWORD MoveEntryInto(const CFileEntry& Entry, const std::wstring& EntryPath, const THeldFolder& Folder,
                    const std::wstring& Name, bool Replace) {
  // Set once the system has refused a rename that names its target folder by handle.
  static std::atomic<bool> NoFolderHandles{false};
  DWORD Error = StillThere(Entry, EntryPath);
  if (Error != ERROR_SUCCESS) return Error;
  if (!NoFolderHandles) {
    Error = Entry.Rename(&Folder.Entry, Name, Replace);
    if (Error != ERROR_INVALID_PARAMETER && Error != ERROR_NOT_SUPPORTED) return Error;
    NoFolderHandles = true;
  }
  // A system that cannot name the target folder by its handle: by its path, checked to
  // lead to the held folder.
  Error = StillThere(Folder.Entry, Folder.FinalPath);
  if (Error != ERROR_SUCCESS) return Error;
  return Entry.Rename(nullptr, NtForm(Join(Folder.FinalPath, Name)), Replace);
}

DWORD ReopenForRemoval(const THeldFolder& Folder, CFileEntry& Entry, const std::wstring& Final, ACCESS_MASK Access) {
  TMark Held;
  if (!Held.Read(Entry)) return GetLastError();
  // Let go first: a folder held without sharing deletion would refuse this very open.
  // The same path and mark as the entry checked when it was held prove it is that entry.
  Entry.Close();
  CFileEntry Again;
  const DWORD Error = Again.OpenIn(Folder.Entry, Final.substr(Final.find_last_of(L'\\') + 1),
                                   Access | kRemovalAccess, kShareAll);
  if (Error != ERROR_SUCCESS) return Error;
  if (!SameFinal(Again.FinalPath(), Final) || !Held.Matches(Again)) return kErrorLinkInPath;
  Entry = std::move(Again);
  return ERROR_SUCCESS;
}

DWORD DeleteEntry(CFileEntry& Entry, const std::wstring& EntryPath) {
  DWORD Error = StillThere(Entry, EntryPath);
  if (Error == ERROR_SUCCESS) {
    DWORD Attributes = 0, Tag = 0;
    // A read-only entry cannot be marked; it goes, so its attributes need no putting back.
    if (Entry.ReadTag(Attributes, Tag) && (Attributes & FILE_ATTRIBUTE_READONLY))
      Entry.SetAttributes(Attributes & ~FILE_ATTRIBUTE_READONLY);
    Error = Entry.MarkDeleted();
    if (Error != ERROR_SUCCESS && (Attributes & FILE_ATTRIBUTE_READONLY)) Entry.SetAttributes(Attributes);
  }
  Entry.Close();
  return Error;
}

DWORD DeleteInside(const THeldFolder& Folder, const std::wstring& Name) {
  THeldFolder Held;
  bool Link = false;
  DWORD Error = OpenAsItself(Folder, Name, kRemovalAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll,
                             CFileEntry::AnyKind, Held.Entry, &Held.FinalPath, CFileEntry::OpenExisting, &Link);
  if (IsNotFound(Error)) return ERROR_SUCCESS;
  DWORD Attributes = 0, Tag = 0;
  if (Error == ERROR_SUCCESS && !Held.Entry.ReadTag(Attributes, Tag)) Error = GetLastError();
  if (Error != ERROR_SUCCESS) return Error;
  if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) && !Link) {
    std::vector<NWindows::CFolderItem> Items;
    Error = Held.Entry.List(Items);
    for (const NWindows::CFolderItem& Item : Items) {
      const DWORD Inner = DeleteInside(Held, Item.Name);
      if (Error == ERROR_SUCCESS) Error = Inner;
    }
    if (Error != ERROR_SUCCESS) return Error;
  }
  return DeleteEntry(Held.Entry, Held.FinalPath);
}

DWORD TFolderChain::Open(const std::wstring& Folder, const TFolderIdentities* Expected, bool Make) {
  FFolders.clear();
  std::wstring Root, RootFinal;
  std::vector<std::wstring> Names;
  if (!SplitPath(Folder, Root, RootFinal, Names)) return ERROR_BAD_PATHNAME;
  if (Expected && Expected->size() > Names.size() + 1) return kErrorNotTheSameFolder;
  std::vector<THeldFolder> Held(1);
  DWORD Error = Held[0].Entry.OpenPath(Root, kFolderAccess, kShareAll);
  if (Error != ERROR_SUCCESS) return Error;
  // A drive letter that stands for a folder elsewhere (a substituted drive) is a link too.
  Held[0].FinalPath = Held[0].Entry.FinalPath();
  if (!SamePath(Held[0].FinalPath, RootFinal) && !SamePath(Held[0].FinalPath + L'\\', RootFinal))
    return kErrorLinkInPath;
  Held[0].FinalPath = RootFinal;
  bool Made = false;
  for (size_t Level = 0;; ++Level) {
    if (Expected && Level < Expected->size() && !Made) {
      CFileIdentity Id;
      if (!Held[Level].Entry.ReadIdentity(Id)) return GetLastError();
      if (Id != (*Expected)[Level]) {
        if (Level == 0) return kErrorNotTheSameFolder;
        Error = MadeByTrusted(Held[Level]);
        if (Error != ERROR_SUCCESS) return Error;
      }
    }
    if (Level == Names.size()) break;
    // The deepest folder's check covers the folders on the way to it.
    const bool Last = Level + 1 == Names.size();
    THeldFolder Sub;
    Error = Made ? ERROR_FILE_NOT_FOUND : OpenFolder(Held[Level], Names[Level], Sub, CFileEntry::OpenExisting, Last);
    if (Make && IsNotFound(Error)) {
      Error = OpenFolder(Held[Level], Names[Level], Sub, CFileEntry::CreateNew, Last);
      Made = true;
    }
    if (Error == ERROR_FILE_NOT_FOUND) Error = ERROR_PATH_NOT_FOUND;
    if (Error != ERROR_SUCCESS) return Error;
    Held.push_back(std::move(Sub));
  }
  FFolders = std::move(Held);
  return ERROR_SUCCESS;
}

TFolderIdentities TFolderChain::Identities(size_t Count) const {
  TFolderIdentities Ids;
  for (size_t I = 0; I < Count && I < FFolders.size(); ++I) {
    CFileIdentity Id;
    FFolders[I].Entry.ReadIdentity(Id);
    Ids.push_back(Id);
  }
  return Ids;
}

bool TFolderChain::RemoveLastIfEmpty() {
  if (FFolders.size() < 2) return false;
  THeldFolder Last = std::move(FFolders.back());
  FFolders.pop_back();
  // Opened again for the deletion, as the same folder, which goes only when empty.
  return ReopenForRemoval(FFolders.back(), Last.Entry, Last.FinalPath, kFolderAccess) == ERROR_SUCCESS &&
         DeleteEntry(Last.Entry, Last.FinalPath) == ERROR_SUCCESS;
}
