#pragma once
// Judging an autorun.inf by its content: one that starts a program is how worms spread
// over removable and network drives.
#include <windows.h>

#include <string>

// What is read of one autorun.inf: a file on any drive root must not stall the scan.
// A larger file is judged on its first bytes, with a log line.
extern const DWORD kMaxAutorunInfBytes;

// True when the file starts something ("open", "shellexecute", or a shell ...
// command verb in an [autorun] section; names and the words "shell" and "command"
// without regard to letter case), and also when it holds no section at all (empty,
// not an INI file, or unreadable). The file is read once, as the profile functions
// read it, in time linear in its size.
bool IsInfectedAutorun(const std::wstring& FileName);
