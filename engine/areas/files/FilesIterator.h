#pragma once
// The walk of the file scan: every file below the scan paths, depth-first with a stack
// of folder paths instead of recursion, each given as a new TFileProduct. The scan
// paths are taken from the last entry to the first; within a folder its own files come
// first, then its subfolders, the last-listed first. Folder links (junctions, symbolic
// links, mount points) are not entered, so a link loop cannot make the walk endless;
// other reparse points, such as cloud-synchronised folders, are. The backup store and
// the folders the user left out of a custom area are never entered (TWalkFilter).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "areas/files/CalcFilesCount.h"
#include "areas/files/WalkFilter.h"
#include "scan/ScanIterator.h"
#include "scan/StringStack.h"
#include "win/FindFile.h"

class TFilesScanIterator : public TScanIterator {
public:
  explicit TFilesScanIterator(bool recursive);
  ~TFilesScanIterator() override;

  // Works on Pathes2Scan itself (which must outlive the iterator): adds a trailing
  // backslash to each entry, then starts the file counter on the list. Neither walk
  // nor count enters the folders of ExcludePathes.
  void SetupFilesIterator(TScanPathList& Pathes2Scan, const std::vector<std::wstring>& ExcludePathes = {});

  int64_t ProgressPosition() override;
  void First() override;
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override;
  void Next() override;
  bool IsDone() override;
  int64_t CurrentFileSize() const override { return FCurrentSize; }
  bool CurrentFileDataElsewhere() const override { return FCurrentDataElsewhere; }

  // The position for DoneFiles files given: their share of the count once it is
  // complete (100 for an empty count), before that as if there were 65,536 files; it
  // never goes below LastProgress and may pass 100 when files appear during the scan.
  static int64_t ProgressFor(bool CountDone, uint64_t FilesCount, int64_t DoneFiles, int64_t LastProgress);

private:
  // Takes the next folder off the stack and starts listing it.
  void StartNextListing();

  bool FRecursive;
  std::unique_ptr<TCalcFilesCount> FCalcFilesCount;
  int64_t FDoneFiles = 0;
  int64_t FLastProgress = 0;
  TScanPathList* FScanPathes = nullptr;
  TStringStack FPathesStack;
  std::wstring FCurrentPath;
  const TScanPathInfo* FCurrentObject = nullptr;
  DWORD FLastSearchResult = 0;
  std::unique_ptr<TScanProduct> FCurrentItem;
  int64_t FCurrentSize = -1;
  bool FCurrentDataElsewhere = false;
  NWindows::CFindFile FFind;
  WIN32_FIND_DATAW FSearchRecord = {};
  TWalkFilter FFilter{{}};
};
