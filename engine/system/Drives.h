#pragma once
// The drives a scan looks at. Drive names are the upper-case letter and a colon
// ("C:"), without a backslash; callers add "\" themselves.
#include <string>
#include <vector>

// True when the drive with this letter (either case) holds readable media. Never
// brings up a "no disk" dialog.
bool IsDriveReady(wchar_t Letter);

// Appends, in letter order, every ready removable, fixed, network and RAM drive
// (CD-ROM drives left out). Only appends: clear the list first for a fresh one.
void GetDrivesList(std::vector<std::wstring>& List);

// The same with CD-ROM drives included (the custom scan-area dialog offers them).
void GetAllDrivesList(std::vector<std::wstring>& List);
