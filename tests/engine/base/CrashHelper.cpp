// Started by the logger tests: logs into the data folder given as its argument,
// installs the exception log and then faults in its own code.
#include <windows.h>

#include "base/AppFolders.h"
#include "base/Logger.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  // End at once with the fault's code instead of waiting in a debugger.
  SetUnhandledExceptionFilter([](PEXCEPTION_POINTERS Info) -> LONG {
    TerminateProcess(GetCurrentProcess(), Info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
  });
  InitAppFolders(argv[1]);
  InitLog(true);
  InitExceptionLog();
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}
