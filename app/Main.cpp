// Varnokel.exe: the scanner program.
#include <windows.h>

#include "AppEntry.h"
#include "app/common/CommandLine.h"

// RunVarnokel takes the arguments from CommandLineArgs, and its result becomes the exit code.
int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int) { return RunVarnokel(Instance, CommandLineArgs()); }
