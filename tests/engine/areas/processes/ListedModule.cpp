// A module that the process area's test lists by its digest and has a helper load.
#include <windows.h>

extern "C" __declspec(dllexport) int VarnokelListedModule() { return 42; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
