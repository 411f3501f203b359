#pragma once
// File-system steps shared by the file, folder and cookie items.
#include <windows.h>

#include <string>

class TBackupsManager;

namespace ProductFiles {

// "Error %d: %s" for the calling thread's last system error.
std::wstring LastErrorText();
// The folder part of Path without its trailing backslash (a drive root keeps it).
std::wstring ExtractFileDir(const std::wstring& Path);
// The part of Path after its last backslash.
std::wstring ExtractFileName(const std::wstring& Path);
// The volume's root ("C:\", "\\server\share\") of an existing path; empty when unknown.
std::wstring VolumeOf(const std::wstring& Path);
// Creates Folder with every missing parent. True when it exists afterwards.
bool ForceDirectories(const std::wstring& Folder);
// Removes the entry (and its folder) that NewEntry has just made, named by its code:
// an entry without the data it promises could only mislead the undo list.
void DiscardNewestEntry(TBackupsManager& BackupsManager, const std::wstring& BackupFolder);

}  // namespace ProductFiles
