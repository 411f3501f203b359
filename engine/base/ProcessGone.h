#pragma once
// Whether the process that left a file of its own (named with its process id) has
// ended, so the file is a left-over that nobody writes any more.
#include <windows.h>

#include <string>
#include <vector>

// True when no process with this id runs, or the one that runs started after Since (the
// id was given again), or runs another program file than one named ImageName (its file
// name, without folder). A process whose state cannot be learnt counts as running.
bool IsProcessGone(DWORD Pid, const FILETIME* Since, const wchar_t* ImageName = nullptr);

// A name "<Base>.<pid>.<Suffix>", or "<Base>.<pid>-<16 hexadecimal digits>.<Suffix>" as
// base/FilesBeside.h makes them (Suffix without its dot, compared without regard to
// case): True with Base and Pid set when Name has that form.
bool ParsePidName(const std::wstring& Name, const std::wstring& Suffix, std::wstring& Base, DWORD& Pid);

// A file "<Path>.<pid>[-<random>].<Suffix>" made beside Path by the process Pid.
struct TPidMadeFile {
  std::wstring Path;
  DWORD Pid;
  FILETIME Written;
};
// The files "<Path>.<pid>[-<random>].<Suffix>" beside the file Path, whichever process
// made them.
std::vector<TPidMadeFile> PidMadeFilesBeside(const std::wstring& Path, const wchar_t* Suffix);
// Whether the process Pid, which named a file as a copy of this program, has ended: no
// process of that id runs a program of this one's file name now, or none that was
// already running at Since (the id was given again since), when that moment is known.
bool HasProgramCopyEnded(DWORD Pid, const FILETIME* Since = nullptr);
