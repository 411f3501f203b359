#pragma once
// The command script an update file may carry: run after the file arrived, from a
// temporary command file in the temporary folder (never the program folder, which a
// standard user cannot write), by cmd.exe without a window; its output decides.
#include <windows.h>

#include <string>
#include <vector>

// Replaces "$(app)" with AppFolder (without its final backslash) and "$(update)" with
// UpdateDir, without regard to letter case.
std::vector<std::wstring> ExpandScript(const std::vector<std::wstring>& Lines, const std::wstring& AppFolder,
                                       const std::wstring& UpdateDir);

// True when Output holds one of Words, without regard to letter case.
bool HasErrorWord(const std::wstring& Output, const std::vector<std::wstring>& Words);

// Runs Lines as a command script in WorkFolder and collects what it writes (standard
// output and error). Cancel (an event, or nullptr) ends the script's process. True
// when the script ran to its end; false with Error set when it could not be started
// or was cancelled.
bool RunScript(const std::vector<std::wstring>& Lines, const std::wstring& WorkFolder, HANDLE Cancel,
               std::wstring& Output, std::wstring& Error);
