#pragma once
// Walks the lines of the system's hosts file.
#include <memory>
#include <string>

#include "items/HostsEntry.h"
#include "base/TextLines.h"
#include "scan/ScanIterator.h"

class THostsScanIterator : public TScanIterator {
public:
  // FileName: the hosts file; empty means the system's.
  explicit THostsScanIterator(std::wstring FileName = std::wstring()) : FFileName(std::move(FileName)) {}

  int64_t ProgressPosition() override;
  // Loads the file. A missing or unreadable file is an empty one (logged), so the
  // scan goes on with the next area.
  void First() override;
  // A new THostsScanProduct of the current line (empty fields for a comment or an
  // empty line); its EntryPos is the line's index.
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override;
  void Next() override { ++FDoneHosts; }
  bool IsDone() override { return FDoneHosts >= FAllHosts; }

  THostsEntry CurrentEntry() const { return ParseHostsLine(FHostsFile.Lines[static_cast<size_t>(FDoneHosts)]); }
  int CurrentPos() const { return static_cast<int>(FDoneHosts); }

private:
  std::wstring FFileName;
  TTextLines FHostsFile;
  int64_t FDoneHosts = 0;
  int64_t FAllHosts = 0;
};
