#pragma once
// Whether the process that left a file of its own (named with its process id) has
// ended, so the file is a left-over that nobody writes any more.
#include <windows.h>

#include <string>

// True when no process with this id runs, or the one that runs started after Since (the
// id was given again), or runs another program file than one named ImageName (its file
// name, without folder). A process whose state cannot be learnt counts as running.
bool IsProcessGone(DWORD Pid, const FILETIME* Since, const wchar_t* ImageName = nullptr);

// A name "<Base>.<pid>.<Suffix>" (Suffix without its dot, compared without regard to
// case): True with Base and Pid set when Name has that form.
bool ParsePidName(const std::wstring& Name, const std::wstring& Suffix, std::wstring& Base, DWORD& Pid);
