#pragma once
// Judging an autorun.inf by its content: one that starts a program is how worms spread
// over removable and network drives.
#include <string>

// True when the file starts something ("open", "shellexecute", or a shell ...
// command verb in its [autorun] section; names and the words "shell" and "command"
// without regard to letter case), and also when it holds no section at all (empty,
// not an INI file, or unreadable).
bool IsInfectedAutorun(const std::wstring& FileName);
