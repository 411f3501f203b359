// Stands in for the scanner's elevated copy: reports where it was started and ends
// with the exit code the test asked for.
#include <windows.h>

#include <cwchar>
#include <cstdlib>

int wmain() {
  wchar_t Out[MAX_PATH] = {}, Code[32] = {}, Folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"VNK_CHILD_OUT", Out, MAX_PATH)) {
    DWORD Len = GetCurrentDirectoryW(MAX_PATH, Folder);
    HANDLE H = CreateFileW(Out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (H != INVALID_HANDLE_VALUE) {
      DWORD Written;
      WriteFile(H, Folder, Len * sizeof(wchar_t), &Written, nullptr);
      CloseHandle(H);
    }
  }
  if (!GetEnvironmentVariableW(L"VNK_CHILD_EXIT", Code, 32)) return 0;
  return static_cast<int>(wcstol(Code, nullptr, 10));
}
