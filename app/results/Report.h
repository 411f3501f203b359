#pragma once
// Saving the scan report: one line each, ended by CR LF.
#include <string>
#include <vector>

// Writes the lines in the system's ANSI code page when it holds every character of
// them, else as UTF-8 with a byte-order mark, so no character is lost. The file is
// written beside FileName and swapped in: a failed write leaves an existing file
// whole. False (logged) on failure.
bool SaveReport(const std::wstring& FileName, const std::vector<std::wstring>& Lines);
