#pragma once
// The scanner program's entry: the start-up steps every start runs, then exactly one
// road: the solve pass when solve.dat waits in the data folder, else the restore pass
// when restore.dat waits, else forwarding of the switches to an open scanner window,
// else the window. A list that is not taken, or a pass that cannot run, lets the start
// go on to the next of these.
#include <windows.h>

#include <string>
#include <vector>

#include "items/ItemClasses.h"

// Data folder (filled from the package when it lacks the package's files), log,
// settings-driven start values, database, results list, path macros and the item
// classes.
void InitApplication();
// The package keeps the sample database and the threat descriptions in data\ beside
// the program: each file of PackageData that DataFolder lacks is copied there (whole,
// or not at all); what the data folder has is never replaced. Both end in a backslash.
void TakePackageData(const std::wstring& PackageData, const std::wstring& DataFolder);
// Results list, item classes and database are released; a stopped scan still
// finishing on its own thread is waited for first (a bounded time).
void FinalizeApplication();

// Runs the program: start-up, one road, shutdown. Returns the exit code.
int RunVarnokel(HINSTANCE Instance, const std::vector<std::wstring>& Args);
