// Started by the process area's test: loads the module named on its command line,
// signals that it is ready and stays until told to go (or a minute has passed).
//   detect_module_host <module path> <ready event name> <quit event name>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  HMODULE Module = LoadLibraryW(argv[1]);
  if (!Module) return 3;
  HANDLE Ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE Quit = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
  if (!Ready || !Quit) return 4;
  SetEvent(Ready);
  WaitForSingleObject(Quit, 60000);
  FreeLibrary(Module);
  return 0;
}
