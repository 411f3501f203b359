#pragma once
// How the startup area finds the program a Run-type value starts.
#include <string>

// The program path of a command line: the quoted text when it begins with a double
// quote (empty when the quote is never closed), else the text before the first blank.
// No trimming: a command that begins with a blank has no program.
std::wstring ExtractCommandFile(const std::wstring& Command);
// The part of a path after its last backslash or colon (the whole path when it has neither).
std::wstring CommandFileName(const std::wstring& Path);
