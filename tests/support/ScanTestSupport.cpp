/*
 * Gives scan tests a message loop that runs while a condition is unmet, input files made together
 * with their folders, and the checksum to expect for the same bytes. The log is read whole and cut
 * into lines.
 */
#include "ScanTestSupport.h"

#include <shlobj.h>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "areas/Md5.h"

namespace vnktest {

bool PumpUntil(const std::function<bool()>& Done, DWORD Milliseconds) {
  const ULONGLONG End = GetTickCount64() + Milliseconds;
  while (!Done()) {
    if (GetTickCount64() > End) return false;
    // With no handles to wait for, this returns when a message arrives or after 10 ms, so Done is
    // asked again even if no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    }
  }
  return true;
}

void MakeFile(const std::wstring& Path, const std::string& Bytes) {
  const std::wstring Folder = Path.substr(0, Path.find_last_of(L'\\'));
  SHCreateDirectoryExW(nullptr, Folder.c_str(), nullptr);
  WriteFileBytes(Path, Bytes);
}

std::wstring Md5Of(const std::string& Bytes) {
  std::wstring Hex;
  MD5OfBuffer(Bytes.data(), Bytes.size(), Hex);
  return Hex;
}

std::vector<std::string> ReadLogLines() { return SplitLines(ReadFileBytes(GetLogFileName())); }

}  // namespace vnktest
