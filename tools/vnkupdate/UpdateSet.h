#pragma once
// An update set as the update server offers it: the listed files, the update
// information webupdate.xml naming each with its size, time stamp and SHA-256, and the
// information's detached signature webupdate.xml.sig.
#include <string>
#include <vector>

#include "win/CngKey.h"

struct TUpdateSetFile {
  std::wstring LocalFile;  // the name the scanner stores it under
  std::wstring Url;        // the name on the server, relative to the information; LocalFile when empty
  std::string Bytes;
  std::vector<std::wstring> Script;
  bool Terminate = false;
};

// Folder: the server folder (ends in a backslash). Version: the time stamp of every
// file. Key: signs the information when given. False with Error when a file cannot be
// written or the signature made.
bool WriteUpdateSet(const std::wstring& Folder, const std::wstring& Version, const std::vector<TUpdateSetFile>& Files,
                    const NWindows::CCngKey* Key, std::wstring& Error);

// The current universal time as a time stamp of the update information.
std::wstring TimeStampNow();
