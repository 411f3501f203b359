#pragma once
// The pass's side of a pending list file. The data folder is writable by every user,
// so the elevated copy takes the file before it trusts it: it opens the file for
// itself alone, checks that what it opened is the file of that name and not what a link
// there leads to, moves it to a name of its own ("<list>.<pid>.taken": no other start
// finds it, and nothing swapped in under the old name is read), and accepts it only from
// an owner it trusts (base/TrustedOwner.h: the user running the pass, the user of the
// session it runs in, Administrators, SYSTEM or the installer service), and only up to
// kMaxListSize bytes. A taken list stays until its pass has ended: one whose pass was
// cut short is taken by the next pass (StaleTakenLists) and carried out again; what was
// done of it is found done. What stands at a list's name and cannot be taken (a folder,
// a file the pass may not open) is set aside as "<list>.<pid>-<random>.vnkaside"
// (SetAside), so it does not meet every later start.
#include <windows.h>

#include <string>
#include <vector>

#include "win/Handle.h"

// The largest list a pass takes: far more than any scan finds (an item image is a few
// dozen bytes), far less than would strain the memory.
constexpr LONGLONG kMaxListSize = 64ll * 1024 * 1024;

class TClaimedListFile {
public:
  TClaimedListFile() = default;
  // Deletes the claimed file, whatever became of the pass.
  ~TClaimedListFile();
  TClaimedListFile(const TClaimedListFile&) = delete;
  TClaimedListFile& operator=(const TClaimedListFile&) = delete;

  // True when FileName was taken and read whole into Data; its last write time is then
  // the moment of the claim. ListName: the list's own name, for a taken list of an ended
  // pass (FileName is then that list's taken name). False, with a log line, when it
  // could not be taken (another copy has it; what cannot be opened at all is set aside)
  // or read; a file that is no plain file, is larger than kMaxListSize or belongs to an
  // owner not trusted is refused and deleted; a link is refused and only the link goes,
  // never what it leads to.
  bool Claim(const std::wstring& FileName, const std::wstring& ListName = std::wstring());
  const std::string& Data() const { return FData; }

private:
  void Delete();

  NWindows::CHandle FFile;
  std::wstring FClaimedName;
  std::string FData;
};

// The taken lists "<ListName>.<pid>.taken" that a pass of this program left when it
// ended before its list was done: no process of this program with that id runs that
// was running when the list was taken (an id is given again, to any later process).
std::vector<std::wstring> StaleTakenLists(const std::wstring& ListName);
// Whether a pass has a list to carry out: ListName, or a taken one of an ended pass.
bool PendingListExists(const std::wstring& ListName);

// Writes a whole list file for the elevated copy, replacing any file (or link) of that
// name, never writing through a link; a folder of that name is set aside first. False
// (logged, the system's error in *Error when asked for) when it cannot be written;
// nothing of it stays then.
bool WriteListFile(const std::wstring& FileName, const std::string& Data, DWORD* Error = nullptr);
