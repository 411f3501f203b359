#include "system/FileUtils.h"

#include <windows.h>

#include <exception>

#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Logger.h"
#include "win/FindFile.h"

bool FileExistsNoFloppy(const std::wstring& FileName) {
  if (FileName.size() <= 2) return false;
  // Asking about a floppy drive without a disk stalls and may bring up a dialog.
  wchar_t Drive = FileName[0];
  if ((Drive == L'A' || Drive == L'B' || Drive == L'a' || Drive == L'b') && FileName[1] == L':') return false;
  return FileExists(FileName);
}

void ListSubfolders(const std::wstring& Folder, std::vector<std::wstring>& List) {
  const std::wstring Base = IncludeTrailingBackslash(Folder);
  NWindows::CFindFile Find;
  WIN32_FIND_DATAW Data;
  if (!Find.FindFirst(Base + L"*.*", Data)) return;
  do {
    if (NWindows::CFindFile::IsFolder(Data) && !NWindows::CFindFile::IsDots(Data.cFileName))
      List.push_back(Base + Data.cFileName + L"\\");
  } while (Find.FindNext(Data));
}

namespace {

size_t LastSeparator(const std::wstring& S) { return S.find_last_of(L"\\:"); }

// The text up to and including its last "\" or ":", without one final backslash.
std::wstring FolderPart(const std::wstring& S) {
  size_t Pos = LastSeparator(S);
  if (Pos == std::wstring::npos) return std::wstring();
  std::wstring Folder = S.substr(0, Pos + 1);
  if (Folder.back() == L'\\') Folder.pop_back();
  return Folder;
}

std::wstring FileNamePart(const std::wstring& S) {
  size_t Pos = LastSeparator(S);
  return Pos == std::wstring::npos ? S : S.substr(Pos + 1);
}

}  // namespace

std::wstring MinimizePath(const std::wstring& Path, int MaxLen) {
  if (MaxLen <= 0) return std::wstring();
  const size_t MaxPath = 1024;
  const bool Cut = Path.size() > MaxPath;
  if (!Cut && Path.size() <= static_cast<size_t>(MaxLen) + 3) return Path;
  std::wstring Result;
  std::wstring P = Path.substr(0, MaxPath);
  try {
    // C[0] is the file name, C[1] its folder, ..., C[n-1] the root (such as "C:").
    std::vector<std::wstring> C;
    for (std::wstring Folder = FolderPart(P); P != Folder; Folder = FolderPart(P)) {
      C.push_back(FileNamePart(P));
      P = Folder;
    }
    C.push_back(P);
    const size_t n = C.size();

    C[n / 2] = L"...";
    for (size_t i = n - 1; i >= 1; --i) Result += C[i] + L"\\";
    Result += C[0];
    if (Result.size() <= static_cast<size_t>(MaxLen)) return Result;

    // Second pass: one "..." for the two middle folders, then as many folders from the
    // root side as leave room for the file name.
    if (n > 2) {
      C[n / 2 + 1] = L"...";
      C[n / 2].clear();
    }
    const size_t Room = static_cast<size_t>(MaxLen) > C[0].size() ? MaxLen - C[0].size() : 0;
    Result = C[n - 1] + L"\\";
    for (size_t i = n - 2; i >= 1 && i < n && Result.size() < Room; --i)
      if (!C[i].empty()) Result += C[i] + L"\\";
    Result += C[0];
  } catch (const std::exception&) {
    Log(L"MinimizePath failed " + P);
  }
  return Result;
}
