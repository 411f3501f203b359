/*
 * Finds files that carry a process id in their name and tells whether that process still runs.
 * PidMadeFilesBeside lists the candidates and takes the id out of each name with ParsePidName; the
 * id and the write time it returns fit the arguments of IsProcessGone and HasProgramCopyEnded.
 */
#include "base/ProcessGone.h"

#include <cwctype>

#include "base/AppFolders.h"
#include "win/FindFile.h"
#include "win/Handle.h"

bool IsProcessGone(DWORD Pid, const FILETIME* Since, const wchar_t* ImageName) {
  NWindows::CHandle Process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Pid));
  // OpenProcess reports an id that no process has as an invalid parameter; other failures, such as
  // denied access, leave the answer at running.
  if (!Process) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD Code = 0;
  // An ended process can still be opened while someone holds a handle to it, so its exit code is
  // checked too.
  if (GetExitCodeProcess(Process, &Code) && Code != STILL_ACTIVE) return true;
  FILETIME Created, Exited, Kernel, User;
  if (Since && GetProcessTimes(Process, &Created, &Exited, &Kernel, &User) && CompareFileTime(&Created, Since) > 0)
    return true;
  wchar_t Image[MAX_PATH * 2];
  DWORD Length = MAX_PATH * 2;
  if (ImageName && QueryFullProcessImageNameW(Process, 0, Image, &Length)) {
    const wchar_t* Name = wcsrchr(Image, L'\\');
    return _wcsicmp(Name ? Name + 1 : Image, ImageName) != 0;
  }
  return false;
}

namespace {

// The hexadecimal digits of the random part: 64 bits.
const size_t kRandomDigits = 16;

}  // namespace

bool ParsePidName(const std::wstring& Name, const std::wstring& Suffix, std::wstring& Base, DWORD& Pid) {
  // The shortest name adds four characters to the suffix: a base of one, two dots and one digit.
  if (Name.size() < Suffix.size() + 4) return false;
  const size_t SuffixDot = Name.size() - Suffix.size() - 1;
  if (Name[SuffixDot] != L'.' ||
      CompareStringOrdinal(Name.c_str() + SuffixDot + 1, -1, Suffix.c_str(), -1, TRUE) != CSTR_EQUAL)
    return false;
  const size_t PidDot = Name.rfind(L'.', SuffixDot - 1);
  if (PidDot == std::wstring::npos || PidDot == 0) return false;
  // The id, then the random part of a name no one else could foresee, where there is one.
  size_t PidEnd = SuffixDot;
  // In "a.7-0123456789abcdef.tmp" the dots are at 1 and 20, so the hyphen is looked for at 3 and
  // the id is "7".
  if (SuffixDot - PidDot > kRandomDigits + 1 && Name[SuffixDot - kRandomDigits - 1] == L'-') {
    PidEnd = SuffixDot - kRandomDigits - 1;
    for (size_t I = PidEnd + 1; I < SuffixDot; ++I)
      if (!iswxdigit(Name[I])) return false;
  }
  // Ten digits are enough for 4294967295 and too few to overflow the 64-bit Value.
  if (PidEnd - PidDot - 1 == 0 || PidEnd - PidDot - 1 > 10) return false;
  unsigned long long Value = 0;
  for (size_t I = PidDot + 1; I < PidEnd; ++I) {
    if (Name[I] < L'0' || Name[I] > L'9') return false;
    Value = Value * 10 + (Name[I] - L'0');
  }
  if (Value > 0xFFFFFFFFull) return false;
  Base = Name.substr(0, PidDot);
  Pid = static_cast<DWORD>(Value);
  return true;
}

std::vector<TPidMadeFile> PidMadeFilesBeside(const std::wstring& Path, const wchar_t* Suffix) {
  std::vector<TPidMadeFile> Files;
  // Without a slash, npos + 1 wraps to 0: Folder is empty and Name is the whole path.
  const size_t Slash = Path.find_last_of(L"\\/");
  const std::wstring Folder = Path.substr(0, Slash + 1), Name = Path.substr(Slash + 1);
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Path + L".*." + Suffix, Data)) return Files;
  do {
    std::wstring Base;
    DWORD Pid;
    // The pattern for a.ini also matches a.ini.old.12.tmp, whose base is a.ini.old; comparing the
    // base drops it.
    if (!NWindows::CFindFile::IsFolder(Data) && ParsePidName(Data.cFileName, Suffix, Base, Pid) &&
        _wcsicmp(Base.c_str(), Name.c_str()) == 0)
      Files.push_back({Folder + Data.cFileName, Pid, Data.ftLastWriteTime});
  } while (Find.FindNext(Data));
  return Files;
}

bool HasProgramCopyEnded(DWORD Pid, const FILETIME* Since) {
  const std::wstring Program = GetModuleFileNameString();
  return IsProcessGone(Pid, Since, Program.substr(Program.find_last_of(L"\\/") + 1).c_str());
}
