/*
 * Gives the tests throwaway folders and registry keys, created by constructors and removed by
 * destructors, plus small helpers for files and text. Folder and key names both come from one
 * unique-name generator, so fixtures do not collide. The file helpers throw nothing and report no
 * error, so a test notices a failed read or write by the content.
 */
#include "TestSupport.h"

#include <shellapi.h>

#include "AppFolders.h"

namespace vnktest {

// The process id separates test programs running side by side, and the counter separates calls
// within one clock tick, from several threads too.
std::wstring UniqueName() {
  static LONG Counter = 0;
  wchar_t Buf[64];
  swprintf(Buf, 64, L"vnk%lu_%lu_%lu", GetCurrentProcessId(), GetTickCount(), InterlockedIncrement(&Counter));
  return Buf;
}

TTempFolder::TTempFolder() {
  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  FPath = IncludeTrailingBackslash(Temp) + UniqueName() + L"\\";
  CreateDirectoryW(FPath.c_str(), nullptr);
}

TTempFolder::~TTempFolder() { DeleteTree(FPath); }

TTempDataFolder::TTempDataFolder() { SetDataFolder(Path()); }

TTempRegKey::TTempRegKey(HKEY Root) : FRoot(Root), FPath(L"Software\\VarnokelTest\\" + UniqueName()) {
  HKEY Key;
  if (RegCreateKeyExW(FRoot, FPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr) == ERROR_SUCCESS)
    RegCloseKey(Key);
}

TTempRegKey::~TTempRegKey() {
  RegDeleteTreeW(FRoot, FPath.c_str());
  RegDeleteKeyW(FRoot, FPath.c_str());
}

// A file that cannot be opened gives the same empty string as an empty one.
std::string ReadFileBytes(const std::wstring& Path) {
  std::string Bytes;
  HANDLE H = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return Bytes;
  char Buf[65536];
  // At the end of the file ReadFile succeeds with zero bytes, which ends the loop.
  DWORD Read;
  while (ReadFile(H, Buf, sizeof(Buf), &Read, nullptr) && Read) Bytes.append(Buf, Read);
  CloseHandle(H);
  return Bytes;
}

void WriteFileBytes(const std::wstring& Path, const std::string& Bytes) {
  HANDLE H = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return;
  DWORD Written;
  WriteFile(H, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
  CloseHandle(H);
}

bool FileExists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void DeleteTree(const std::wstring& Path) {
  std::wstring Dir = Path;
  while (!Dir.empty() && Dir.back() == L'\\') Dir.pop_back();
  WIN32_FIND_DATAW F;
  HANDLE H = FindFirstFileW((Dir + L"\\*").c_str(), &F);
  if (H != INVALID_HANDLE_VALUE) {
    do {
      std::wstring Name = F.cFileName;
      if (Name == L"." || Name == L"..") continue;
      std::wstring Child = Dir + L"\\" + Name;
      // DeleteFileW refuses read-only files, so the attribute is cleared first.
      SetFileAttributesW(Child.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A junction or folder link is removed as a link; descending into it would delete its
      // target's contents.
      if ((F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(F.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        DeleteTree(Child);
      else if (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(Child.c_str());
      else
        DeleteFileW(Child.c_str());
    } while (FindNextFileW(H, &F));
    // An open search handle can keep the folder from being removed, so it is closed first.
    FindClose(H);
  }
  RemoveDirectoryW(Dir.c_str());
}

// "a\r\n\r\nb\r\n" gives "a", "" and "b": blank lines count, but a final line break adds none. A
// lone "\n" stays inside its line.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  for (size_t Pos; (Pos = Text.find("\r\n", Start)) != std::string::npos; Start = Pos + 2)
    Lines.push_back(Text.substr(Start, Pos - Start));
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

// The first call only measures: one "é" needs two UTF-8 bytes, so Len is 2.
std::string Narrow(const std::wstring& Text) {
  int Len = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string S(Len, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), &S[0], Len, nullptr, nullptr);
  return S;
}

}  // namespace vnktest
