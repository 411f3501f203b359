#pragma once
// One file or folder held by its handle. It is opened by name inside a folder that is
// held as well (NtCreateFile relative to the folder's handle), or by a full path for a
// volume's root, and never through a link: a link, junction or mount point is opened as
// the link itself (FILE_OPEN_REPARSE_POINT), where the system can. What is done to the
// entry afterwards goes through the handle: its identity, its bytes, its attributes, its
// rename and its deletion.
#include <windows.h>

#include <string>
#include <vector>

namespace NWindows {

// The file system's own name of an entry: its volume and its file id (FileIdInfo, or the
// 64-bit index where the file system has no 128-bit ids). Two handles with the same
// identity hold the same entry.
struct CFileIdentity {
  ULONGLONG Volume = 0;
  ULONGLONG IdLow = 0;
  ULONGLONG IdHigh = 0;
  bool operator==(const CFileIdentity& O) const { return Volume == O.Volume && IdLow == O.IdLow && IdHigh == O.IdHigh; }
  bool operator!=(const CFileIdentity& O) const { return !(*this == O); }
};

// One name a folder listing gives, with its attributes (FILE_ATTRIBUTE_REPARSE_POINT
// marks a link).
struct CFolderItem {
  std::wstring Name;
  DWORD Attributes = 0;
};

class CFileEntry {
public:
  enum TKind { AnyKind, FolderKind, FileKind };
  enum TDisposition { OpenExisting, CreateNew };

  CFileEntry() = default;
  ~CFileEntry() { Close(); }
  CFileEntry(const CFileEntry&) = delete;
  CFileEntry& operator=(const CFileEntry&) = delete;
  CFileEntry(CFileEntry&& O) noexcept : _h(O._h) { O._h = nullptr; }
  CFileEntry& operator=(CFileEntry&& O) noexcept {
    if (this != &O) {
      Close();
      _h = O._h;
      O._h = nullptr;
    }
    return *this;
  }

  // Opens the entry at a full path (a volume's root), as itself, or (AsItself false) what
  // a link there leads to. ERROR_SUCCESS or the system's error.
  DWORD OpenPath(const std::wstring& Path, ACCESS_MASK Access, DWORD Share, bool AsItself = true);
  // Opens (OpenExisting) or makes (CreateNew) the entry Name in the held Folder. AsItself:
  // a link is opened as the link (FILE_OPEN_REPARSE_POINT); otherwise what it leads to.
  // ERROR_SUCCESS or the system's error (ERROR_FILE_NOT_FOUND, ERROR_ALREADY_EXISTS ...).
  DWORD OpenIn(const CFileEntry& Folder, const std::wstring& Name, ACCESS_MASK Access, DWORD Share,
               TDisposition Disposition = OpenExisting, TKind Kind = AnyKind, bool AsItself = true);
  void Close();

  bool IsOpen() const { return _h != nullptr; }
  HANDLE Get() const { return _h; }

  // The attributes and the reparse tag the handle shows.
  bool ReadTag(DWORD& Attributes, DWORD& ReparseTag) const;
  bool ReadIdentity(CFileIdentity& Identity) const;
  // The file index alone, without the volume's serial number, which Wine fetches from
  // its mount manager at every ReadIdentity (about half a millisecond). Two entries
  // whose paths the system gives alike at one moment are on one volume, so their
  // indexes tell whether they are one entry. False when the system has none.
  bool ReadIndex(ULONGLONG& Index) const;
  // The entry's path as the system names it now ("\\?\C:\..."); empty when it cannot.
  std::wstring FinalPath() const;
  bool SetAttributes(DWORD Attributes) const;
  // Starts reading from the first byte again.
  bool Rewind() const;

  // Renames the entry to Name in the held folder Folder (RootDirectory), or, with no
  // folder, to the full path Name. ERROR_SUCCESS or the system's error. The handle needs
  // DELETE access.
  DWORD Rename(const CFileEntry* Folder, const std::wstring& Name, bool Replace) const;
  // Marks the entry to go when its last handle closes; a folder must be empty. The
  // handle needs DELETE access.
  DWORD MarkDeleted() const;
  // The names in a held folder (without "." and ".."), with their attributes.
  DWORD List(std::vector<CFolderItem>& Items) const;

private:
  HANDLE _h = nullptr;
};

// The file index of what Handle has open (CFileEntry::ReadIndex).
bool ReadFileIndex(HANDLE Handle, ULONGLONG& Index);
// The path of what Handle has open ("\\?\C:\..."); empty when the system cannot tell.
std::wstring FinalPathOf(HANDLE Handle);

}  // namespace NWindows
