#include "ListFile.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"
#include "base/ProcessGone.h"
#include "base/TrustedOwner.h"
#include "base/WholeFile.h"

TClaimedListFile::~TClaimedListFile() { Delete(); }

void TClaimedListFile::Delete() {
  if (!FFile) return;
  const bool Disposed = DeleteOpenFile(FFile);
  FFile.Close();
  if (!Disposed && !DeleteFileW(FClaimedName.c_str()))
    Log(L"Cannot delete the list file " + FClaimedName + L": " + FormatErrorCode(GetLastError()));
}

bool TClaimedListFile::Claim(const std::wstring& FileName, const std::wstring& ListName) {
  const std::wstring& Name = ListName.empty() ? FileName : ListName;
  // No sharing: while the pass holds the file, no other copy can open it, and no one
  // can write to it. The link itself is opened where the system allows it.
  FFile.Attach(CreateFileW(FileName.c_str(), GENERIC_READ | DELETE | READ_CONTROL | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!FFile) {
    const DWORD Error = GetLastError();
    FFile.Attach(nullptr);  // an invalid handle is cleared, so nothing is deleted later
    Log(L"Cannot take the list file " + FileName + L": " + FormatErrorCode(Error));
    // The copy that holds it carries it out; anything else that cannot be taken (a
    // folder, a file this copy may not open) would be met by every start.
    if (Error != ERROR_SHARING_VIOLATION) SetAside(FileName, Name);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION Attributes{};
  const bool Known = GetFileInformationByHandle(FFile, &Attributes) != FALSE;
  if (!Known || !OpenedItself(FFile, FileName)) {
    // What a link leads to is neither read nor moved nor deleted.
    FFile.Close();
    Log(L"The list file " + FileName + L" is a link; refused");
    RemoveLinkItself(FileName);
    return false;
  }
  FClaimedName = FileName;
  if (!IsPlainWithOneLink(FFile)) {
    Log(L"The list file " + FileName + L" is no plain file; refused");
    return false;
  }
  const LONGLONG Size = static_cast<LONGLONG>(Attributes.nFileSizeHigh) << 32 | Attributes.nFileSizeLow;
  if (Size > kMaxListSize) {
    Log(L"The list file " + FileName + L" is larger than any list (" + std::to_wstring(Size) + L" bytes); refused");
    return false;
  }
  // Moved to this pass's own name, never over another list of that name (a pass cut
  // short that had this process's id left it; it is taken in its turn). The list is
  // carried out all the same where it cannot be moved.
  const std::wstring Taken = PidMadeName(Name, kTakenSuffix);
  if (CompareStringOrdinal(FileName.c_str(), -1, Taken.c_str(), -1, TRUE) == CSTR_EQUAL ||
      RenameOpenFile(FFile, Taken)) {
    FClaimedName = Taken;
    // The moment of the claim tells this pass from a later process given the same id.
    FILE_BASIC_INFO Stamp{};
    GetSystemTimeAsFileTime(reinterpret_cast<FILETIME*>(&Stamp.LastWriteTime));
    if (!SetFileInformationByHandle(FFile, FileBasicInfo, &Stamp, sizeof(Stamp)))
      Log(L"Cannot mark the list file " + Taken + L" as taken now: " + FormatErrorCode(GetLastError()));
  } else {
    Log(L"Cannot move the list file " + FileName + L" aside: " + FormatErrorCode(GetLastError()));
  }
  if (!HasTrustedOwner(FFile)) {
    Log(L"The list file " + FileName + L" belongs to an owner the pass does not trust; refused");
    return false;
  }
  try {
    FData.resize(static_cast<size_t>(Size));
  } catch (const std::bad_alloc&) {
    Log(L"The list file " + FileName + L" does not fit in memory; refused");
    return false;
  }
  size_t Done = 0;
  DWORD Read = 0;
  while (Done < FData.size() &&
         ReadFile(FFile, &FData[Done], static_cast<DWORD>(std::min<size_t>(FData.size() - Done, 1 << 20)), &Read,
                  nullptr) &&
         Read)
    Done += Read;
  if (Done != FData.size()) {
    Log(L"Cannot read the list file " + FileName + L": " + FormatErrorCode(GetLastError()));
    FData.clear();
    return false;
  }
  return true;
}

std::vector<std::wstring> StaleTakenLists(const std::wstring& ListName) {
  std::vector<std::wstring> Lists;
  // A process id comes back: the claimer is only a copy of this program that was
  // running when the list was taken (its last write is the moment of the claim).
  for (const TPidMadeFile& Taken : PidMadeFilesBeside(ListName, kTakenSuffix))
    if (HasProgramCopyEnded(Taken.Pid, &Taken.Written)) Lists.push_back(Taken.Path);
  return Lists;
}

bool PendingListExists(const std::wstring& ListName) {
  return GetFileAttributesW(ListName.c_str()) != INVALID_FILE_ATTRIBUTES || !StaleTakenLists(ListName).empty();
}

bool WriteListFile(const std::wstring& FileName, const std::string& Data, DWORD* Error) {
  // A folder that another user made at the list's name would keep every list out.
  const DWORD Attributes = GetFileAttributesW(FileName.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) SetAside(FileName, FileName);
  DWORD Why;
  if (WriteWholeFile(FileName, Data, Why)) return true;
  Log(L"Cannot write the list file " + FileName + L": " + FormatErrorCode(Why));
  if (Error) *Error = Why;
  return false;
}
