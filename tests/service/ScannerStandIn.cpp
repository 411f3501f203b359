// Stands in for the scanner where the service starts it: appends its arguments, one
// start a line, to started.txt beside itself, and ends.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  std::wstring Args;
  for (int i = 1; i < argc; ++i) Args += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
  Args += L"\r\n";
  wchar_t Path[MAX_PATH];
  DWORD Len = GetModuleFileNameW(nullptr, Path, MAX_PATH);
  std::wstring File(Path, Len);
  File = File.substr(0, File.find_last_of(L'\\') + 1) + L"started.txt";
  int Size = WideCharToMultiByte(CP_UTF8, 0, Args.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string Line(Size - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Args.c_str(), -1, &Line[0], Size, nullptr, nullptr);
  // Appends as one write, so two copies started together do not mix their lines.
  HANDLE H = CreateFileW(File.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (H == INVALID_HANDLE_VALUE) return 1;
  DWORD Written;
  WriteFile(H, Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr);
  CloseHandle(H);
  return 0;
}
