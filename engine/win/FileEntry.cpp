/*
 * Turns names into held handles and then works through the handles: OpenPath starts at a full
 * path, OpenIn steps from a held folder to an entry in it, and List supplies names for further
 * steps. The methods share one handle, _h; both opens release the old one first and store a new
 * one only on success, so a failed open leaves the entry closed. ReadIndex and FinalPath pass _h
 * to free functions that take a plain HANDLE.
 */
#include "win/FileEntry.h"

#include <winternl.h>

#include <cstring>

namespace NWindows {

namespace {

DWORD ErrorOf(NTSTATUS Status) { return Status >= 0 ? ERROR_SUCCESS : RtlNtStatusToDosError(Status); }

// FileIdInfo (Windows 8 and later; the build targets Windows 7).
const auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct TFileIdInfo {
  ULONGLONG VolumeSerialNumber;
  BYTE FileId[16];
};

}  // namespace

DWORD CFileEntry::OpenPath(const std::wstring& Path, ACCESS_MASK Access, DWORD Share, bool AsItself) {
  Close();
  // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW cannot open a folder.
  HANDLE H = ::CreateFileW(Path.c_str(), Access, Share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | (AsItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  // INVALID_HANDLE_VALUE is not stored, because IsOpen and Close take null alone as "no handle".
  if (H == INVALID_HANDLE_VALUE) return ::GetLastError();
  _h = H;
  return ERROR_SUCCESS;
}

DWORD CFileEntry::OpenIn(const CFileEntry& Folder, const std::wstring& Name, ACCESS_MASK Access, DWORD Share,
                         TDisposition Disposition, TKind Kind, bool AsItself) {
  // Folder must be another object: an entry passed as its own folder is closed here and then
  // refused with ERROR_INVALID_NAME.
  Close();
  // A name is one entry of the folder: never a path, never empty.
  if (!Folder.IsOpen() || Name.empty() || Name.size() > 32767 || Name.find_first_of(L"\\/") != std::wstring::npos)
    return ERROR_INVALID_NAME;
  UNICODE_STRING Text;
  Text.Buffer = const_cast<PWSTR>(Name.c_str());
  // Counted in bytes in a 16-bit field, hence the limit on the name: 32767 * 2 = 65534 still fits
  // a USHORT.
  Text.Length = Text.MaximumLength = static_cast<USHORT>(Name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES Attributes;
  InitializeObjectAttributes(&Attributes, &Text, OBJ_CASE_INSENSITIVE, Folder.Get(), nullptr);
  // Synchronous I/O makes the handle keep a file position, which Rewind resets; NtCreateFile
  // requires SYNCHRONIZE access with this option, so it is added to Access below.
  ULONG Options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;
  if (AsItself) Options |= FILE_OPEN_REPARSE_POINT;
  // With CreateNew this makes a folder instead of a file; with OpenExisting an entry of the other
  // kind is an error.
  if (Kind == FolderKind) Options |= FILE_DIRECTORY_FILE;
  if (Kind == FileKind) Options |= FILE_NON_DIRECTORY_FILE;
  IO_STATUS_BLOCK Io;
  HANDLE H = nullptr;
  const NTSTATUS Status =
      ::NtCreateFile(&H, Access | SYNCHRONIZE, &Attributes, &Io, nullptr, FILE_ATTRIBUTE_NORMAL, Share,
                     Disposition == CreateNew ? FILE_CREATE : FILE_OPEN, Options, nullptr, 0);
  if (Status < 0) return ErrorOf(Status);
  _h = H;
  return ERROR_SUCCESS;
}

void CFileEntry::Close() {
  if (_h) ::CloseHandle(_h);
  _h = nullptr;
}

bool CFileEntry::ReadTag(DWORD& Attributes, DWORD& ReparseTag) const {
  FILE_ATTRIBUTE_TAG_INFO Tag{};
  if (!::GetFileInformationByHandleEx(_h, FileAttributeTagInfo, &Tag, sizeof(Tag))) return false;
  Attributes = Tag.FileAttributes;
  ReparseTag = Tag.ReparseTag;
  return true;
}

bool CFileEntry::ReadIndex(ULONGLONG& Index) const { return ReadFileIndex(_h, Index); }

bool CFileEntry::ReadIdentity(CFileIdentity& Identity) const {
  // The 16 id bytes are split into two 64-bit halves, the first 8 into IdLow, so that identities
  // compare as plain numbers.
  TFileIdInfo Id{};
  if (::GetFileInformationByHandleEx(_h, kFileIdInfo, &Id, sizeof(Id))) {
    Identity.Volume = Id.VolumeSerialNumber;
    memcpy(&Identity.IdLow, Id.FileId, 8);
    memcpy(&Identity.IdHigh, Id.FileId + 8, 8);
    return true;
  }
  // Systems and file systems without 128-bit ids.
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!::GetFileInformationByHandle(_h, &Info)) return false;
  Identity.Volume = Info.dwVolumeSerialNumber;
  // The two 32-bit halves make one index: high 1 and low 2 give 0x0000000100000002.
  Identity.IdLow = (static_cast<ULONGLONG>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow;
  Identity.IdHigh = 0;
  return true;
}

std::wstring CFileEntry::FinalPath() const { return FinalPathOf(_h); }

bool CFileEntry::SetAttributes(DWORD Attributes) const {
  // The four times stay zero, which tells the system to leave them unchanged.
  FILE_BASIC_INFO Basic{};
  Basic.FileAttributes = Attributes ? Attributes : FILE_ATTRIBUTE_NORMAL;  // 0 would mean "leave as it is"
  return ::SetFileInformationByHandle(_h, FileBasicInfo, &Basic, sizeof(Basic)) != FALSE;
}

bool CFileEntry::Rewind() const {
  LARGE_INTEGER Start{};
  return ::SetFilePointerEx(_h, Start, nullptr, FILE_BEGIN) != FALSE;
}

DWORD CFileEntry::Rename(const CFileEntry* Folder, const std::wstring& Name, bool Replace) const {
  const DWORD NameBytes = static_cast<DWORD>(Name.size() * sizeof(wchar_t));
  // The structure already has room for one character of the name, so adding NameBytes leaves space
  // for the terminating null copied below.
  std::vector<BYTE> Buffer(sizeof(FILE_RENAME_INFO) + NameBytes);
  auto* Info = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
  Info->ReplaceIfExists = Replace ? TRUE : FALSE;
  Info->RootDirectory = Folder ? Folder->Get() : nullptr;
  Info->FileNameLength = NameBytes;
  memcpy(Info->FileName, Name.c_str(), NameBytes + sizeof(wchar_t));
  if (::SetFileInformationByHandle(_h, FileRenameInfo, Info, static_cast<DWORD>(Buffer.size()))) return ERROR_SUCCESS;
  return ::GetLastError();
}

DWORD CFileEntry::MarkDeleted() const {
  FILE_DISPOSITION_INFO Disposition{TRUE};
  if (::SetFileInformationByHandle(_h, FileDispositionInfo, &Disposition, sizeof(Disposition))) return ERROR_SUCCESS;
  return ::GetLastError();
}

DWORD CFileEntry::List(std::vector<CFolderItem>& Items) const {
  Items.clear();
  std::vector<BYTE> Buffer(64 * 1024);
  // The first call uses the restart class so that a second List on the same handle begins at the
  // first entry again; later calls continue from where the last buffer ended.
  FILE_INFO_BY_HANDLE_CLASS Class = FileFullDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(_h, Class, Buffer.data(), static_cast<DWORD>(Buffer.size()))) {
      const DWORD Error = ::GetLastError();
      // Running out of entries is the normal end. On another error Items keeps the names read so
      // far, so the result must be checked before the list is taken as complete.
      return Error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : Error;
    }
    Class = FileFullDirectoryInfo;
    for (size_t At = 0;;) {
      const auto* Item = reinterpret_cast<const FILE_FULL_DIR_INFO*>(Buffer.data() + At);
      // FileNameLength is in bytes and the name has no terminating null, so the length is passed
      // explicitly.
      std::wstring Name(Item->FileName, Item->FileNameLength / sizeof(wchar_t));
      if (Name != L"." && Name != L"..") Items.push_back({std::move(Name), Item->FileAttributes});
      if (!Item->NextEntryOffset) break;
      // The offset counts from the current record, not from the start of the buffer; 0 marks the
      // last record, and the outer loop then fetches more.
      At += Item->NextEntryOffset;
    }
  }
}

bool ReadFileIndex(HANDLE Handle, ULONGLONG& Index) {
  IO_STATUS_BLOCK Io{};
  LARGE_INTEGER Internal{};  // FILE_INTERNAL_INFORMATION: the index alone
  if (!NT_SUCCESS(NtQueryInformationFile(Handle, &Io, &Internal, sizeof(Internal), FileInternalInformation)))
    return false;
  // A file system whose ids do not fit in 64 bits gives none (-1) or 0 for some.
  Index = static_cast<ULONGLONG>(Internal.QuadPart);
  // Both values are refused because unrelated entries could share them and would then look like
  // one entry.
  return Index != 0 && Index != ~0ULL;
}

std::wstring FinalPathOf(HANDLE Handle) {
  std::vector<wchar_t> Buffer(MAX_PATH * 2);
  for (int Try = 0; Try < 2; ++Try) {
    const DWORD Length =
        ::GetFinalPathNameByHandleW(Handle, Buffer.data(), static_cast<DWORD>(Buffer.size()), FILE_NAME_NORMALIZED);
    if (Length == 0) return std::wstring();
    if (Length < Buffer.size()) return std::wstring(Buffer.data(), Length);
    // When the buffer is too small, Length is the size needed, null included. The second try uses
    // it; if the path has grown again by then, the result is empty.
    Buffer.resize(Length + 1);
  }
  return std::wstring();
}

}  // namespace NWindows
