#pragma once
// One unwanted line of the system's hosts file. Solving an item changes nothing by
// itself: the solve pass removes the lines of all solved items in one rewrite of the
// file (THostsEntryRemover), and that settles the item's outcome. Restoring appends the
// line again.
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

  // Appends "IP HostName" to the hosts file (a missing file is created) and deletes
  // the entry. False, with a log line, when the entry does not hold one address and
  // one host name, or the file cannot be read or written; the entry then stays.
  static bool RestoreBackup(TBackupsManager& BackupsManager, int Index);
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
// then Finish removes the marked lines and writes the file once. Lines are marked by
// their position, never by rewriting their text, so every line of the user's stays,
// whatever it reads, and two items of one line remove it once. Other lines keep their
// order. Each item's outcome tells what happened to its line: Solved once the file is
// written, Failed (Gone) when no line holds it, Failed (Refused) when the file cannot
// be read or written. The marked items must live until Finish.
class THostsEntryRemover {
public:
  explicit THostsEntryRemover(std::wstring FileName = GetHostsFileName()) : FFileName(std::move(FileName)) {}
  THostsEntryRemover(const THostsEntryRemover&) = delete;
  THostsEntryRemover& operator=(const THostsEntryRemover&) = delete;
  // Takes the line of an item whose Solve left it Pending (backed up and solved);
  // any other item is left alone. Loads the file at the first call. The line is taken at the
  // item's position when that line still holds the item's address and host name;
  // otherwise the first line that does (the file changed since the scan); a line
  // holding neither is never touched. False, with a log line and the item's outcome
  // settled as failed, when no line holds the entry or the file cannot be read.
  bool Mark(THostsScanProduct& Item);
  // True when nothing was marked or the file was written; settles the outcome of
  // every marked item. A read-only, hidden or system file is loosened for the save
  // only and gets its attributes back, so a protected hosts file stays protected.
  bool Finish();

private:
  bool LineHolds(size_t Index, const THostsScanProduct& Item) const;

  std::wstring FFileName;
  TTextLines FLines;
  std::vector<bool> FRemove;  // per line of FLines: marked for removal
  bool FLoaded = false;
  bool FFailed = false;
  DWORD FReadError = ERROR_SUCCESS;
  std::vector<THostsScanProduct*> FMarked;  // their outcomes settle at Finish
};
