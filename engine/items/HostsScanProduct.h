#pragma once
// One unwanted mapping of the system's hosts file: an address and one host name of a
// line. Its backup saves the whole line. Solving an item changes nothing by itself: the
// solve pass takes the names of all solved items out of their lines in one rewrite of
// the file (THostsEntryRemover), and that settles the item's outcome; a line keeps its
// other names and its comment, and goes only when no name is left on it. Restoring puts
// the name back into its line as the solve left it, or brings the saved line back with
// this name.
#include <windows.h>

#include <string>
#include <vector>

#include "base/TextLines.h"
#include "items/ItemTexts.h"
#include "items/ScanProduct.h"

// The system folder + "\drivers\etc", without a trailing backslash.
std::wstring GetHostsFolder();
// GetHostsFolder() + "\hosts".
std::wstring GetHostsFileName();

class THostsScanProduct : public TScanProduct {
public:
  THostsScanProduct(const std::wstring& IP, const std::wstring& HostName, int EntryPos);
  explicit THostsScanProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  // InPlace when a line maps the address to the name already (a missing file is
  // created). Failed, with a log line, when the entry does not hold one address, one
  // host name and a line of them, or the file cannot be read or written.
  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  std::wstring GetBackupDescription() const override;
  std::wstring GetDescription() const override { return FIP + L" -> " + FHostName; }
  std::wstring GetType() const override { return LangText(txtHostsEntry); }
  int GetIcon() const override { return 4; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Hosts; }

  const std::wstring& IP() const { return FIP; }
  const std::wstring& HostName() const { return FHostName; }
  int EntryPos() const { return FEntryPos; }

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Leaves the line to THostsEntryRemover: the outcome stays Pending until the
  // remover has written the hosts file (or found it cannot).
  TSolveOutcome DoSolve() override { return SolvePending(); }

private:
  friend class THostsEntryRemover;  // settles the outcome of the items it marked

  std::wstring FIP;
  std::wstring FHostName;
  int32_t FEntryPos = 0;
};

// The solve pass's side of removing hosts entries: Mark the line of every solved item,
// then Finish takes the marked names out of their lines and writes the file once. Every
// line and every other name of the user's stays, whatever it reads, and two items of one
// name remove it once. Lines keep their order. Each item's outcome tells what happened
// to its name: Solved once the file is written, Failed (Gone) when no line holds it,
// Failed (Refused) when the file cannot be read or written. The marked items must live
// until Finish.
// The line of Lines that maps IP to HostName: the one at EntryPos when it does, else the
// first; the number of lines when none does.
size_t FindHostsLine(const TTextLines& Lines, const std::wstring& IP, const std::wstring& HostName,
                     int EntryPos);

class THostsEntryRemover {
public:
  explicit THostsEntryRemover(std::wstring FileName = GetHostsFileName()) : FFileName(std::move(FileName)) {}
  THostsEntryRemover(const THostsEntryRemover&) = delete;
  THostsEntryRemover& operator=(const THostsEntryRemover&) = delete;
  // Marks the name of an item whose Solve left it Pending (backed up and solved) on its
  // line; any other item is left alone. Loads the file at the first call. The line is
  // the one at the item's position when it still maps the item's address to its host
  // name; otherwise the first line that does (the file changed since the scan); a line
  // that does not is never touched. False, with a log line and the item's outcome
  // settled as failed, when no line holds the entry or the file cannot be read.
  bool Mark(THostsScanProduct& Item);
  // True when nothing was marked or the file was written; settles the outcome of
  // every marked item. A read-only, hidden or system file is loosened for the save
  // only and gets its attributes back, so a protected hosts file stays protected.
  bool Finish();

private:
  std::wstring FFileName;
  TTextLines FLines;
  std::vector<std::vector<std::wstring>> FDrop;  // per line of FLines: the names that go
  bool FLoaded = false;
  bool FFailed = false;
  DWORD FReadError = ERROR_SUCCESS;
  std::vector<THostsScanProduct*> FMarked;  // their outcomes settle at Finish
};
