#pragma once
// The pass's side of a pending list file. The data folder is writable by every user,
// so the elevated copy takes the file before it trusts it: it opens the file for
// itself alone, moves it to a name of its own (no other start finds it, and nothing
// swapped in under the old name is read), and accepts it only from an owner it
// trusts: the user running the pass, the user of the session it runs in (an
// administrator's password typed for a standard user runs the pass as another
// account), Administrators or SYSTEM.
#include <windows.h>

#include <string>

#include "win/Handle.h"

class TClaimedListFile {
public:
  TClaimedListFile() = default;
  // Deletes the claimed file, whatever became of the pass.
  ~TClaimedListFile();
  TClaimedListFile(const TClaimedListFile&) = delete;
  TClaimedListFile& operator=(const TClaimedListFile&) = delete;

  // True when FileName was taken and read whole into Data. False, with a log line,
  // when it could not be taken (another copy has it) or read; a file that is no plain
  // file or belongs to an owner not trusted is refused and deleted.
  bool Claim(const std::wstring& FileName);
  const std::string& Data() const { return FData; }

private:
  bool OwnerIsTrusted() const;
  void Delete();

  NWindows::CHandle FFile;
  std::wstring FClaimedName;
  std::string FData;
};

// Whether the pass takes a list from Owner: the user running the pass, the user of
// the session it runs in, Administrators or SYSTEM.
bool IsTrustedListOwner(PSID Owner);

// Writes a whole list file for the elevated copy, replacing any file of that name.
// False (logged) when it cannot be written; nothing of it stays then.
bool WriteListFile(const std::wstring& FileName, const std::string& Data);
