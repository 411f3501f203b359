// Started by the logger tests: a second thread still logs while the program ends, as a
// scan thread the window aborted and did not wait for may. The thread writes its line
// when the last static object of the program goes, after the others (the log's own
// state among them) were destroyed.
#include <windows.h>

#include <cstdlib>

#include "base/AppFolders.h"
#include "base/Logger.h"

namespace {

HANDLE gWrite = nullptr;
HANDLE gWritten = nullptr;
void* volatile gKept = nullptr;

DWORD WINAPI LateThread(void*) {
  WaitForSingleObject(gWrite, INFINITE);
  Log(L"scan thread: still logging at exit");
  SetEvent(gWritten);
  return 0;
}

// Takes back freed memory of every small size and zeroes it, as other objects freed and
// made at exit would: what was freed must not still read as it was. Never freed again.
void ReuseFreedMemory() {
  for (size_t Size = 8; Size <= 1024; Size += 8)
    for (int i = 0; i < 16; ++i) gKept = std::calloc(1, Size);
}

struct TLastToGo {
  ~TLastToGo() {
    if (!gWrite) return;
    ReuseFreedMemory();
    SetEvent(gWrite);
    WaitForSingleObject(gWritten, 10000);
  }
};
// Built before every other static object of the program, so destroyed after them.
__attribute__((init_priority(101))) TLastToGo gLastToGo;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  InitAppFolders(argv[1]);
  InitLog(true);
  Log(L"main: started");
  gWrite = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!CreateThread(nullptr, 0, LateThread, nullptr, 0, nullptr)) return 3;
  return 0;
}
