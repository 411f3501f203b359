/*
 * Gives one file per step from a single open listing: Next reads on in it, pushes subfolders onto
 * the stack and opens the next folder when the listing ends. The stack and FLastSearchResult
 * together tell whether the walk is over. SetupFilesIterator must run before First, and
 * ConstructCurrentItem gives the current item away, so it can be taken once per step.
 */
#include "areas/files/FilesIterator.h"

#include "base/AppFolders.h"
#include "items/FileProduct.h"

TFilesScanIterator::TFilesScanIterator(bool recursive) : FRecursive(recursive) {}

TFilesScanIterator::~TFilesScanIterator() {
  FFind.Close();
  FCalcFilesCount.reset();
}

void TFilesScanIterator::SetupFilesIterator(TScanPathList& Pathes2Scan, const std::vector<std::wstring>& ExcludePathes) {
  FScanPathes = &Pathes2Scan;
  // Must be finished before the counter starts, as its thread reads this same list; both walks
  // append "*.*" directly to the path.
  for (TScanPath& Entry : Pathes2Scan) Entry.Path = IncludeTrailingBackslash(Entry.Path);
  FFilter = TWalkFilter(ExcludePathes);
  FCalcFilesCount = std::make_unique<TCalcFilesCount>(Pathes2Scan, ExcludePathes);
  FDoneFiles = 0;
  FLastProgress = 0;
  FLastSearchResult = 0;
}

void TFilesScanIterator::First() {
  FFind.Close();
  if (FScanPathes) FPathesStack.GetInfoFromList(*FScanPathes);
  if (FPathesStack.IsEmpty()) {
    FLastSearchResult = ERROR_NO_MORE_FILES;
    return;
  }
  Next();
}

// An empty stack alone is not the end, since the last folder's listing may still be giving files.
bool TFilesScanIterator::IsDone() { return FPathesStack.IsEmpty() && FLastSearchResult != 0; }

std::unique_ptr<TScanProduct> TFilesScanIterator::ConstructCurrentItem() { return std::move(FCurrentItem); }

void TFilesScanIterator::StartNextListing() {
  FFind.Close();
  FCurrentObject = FPathesStack.PopObject();
  FCurrentPath = FPathesStack.Pop();
  FLastSearchResult = FFind.FindFirst(FCurrentPath + L"*.*", FSearchRecord) ? 0 : GetLastError();
  if (FLastSearchResult == 0 && !FFilter.ListsScanPath(FCurrentPath)) {
    // A scan path inside the backup store, or one the user left out: nothing of it is
    // scanned.
    FFind.Close();
    // A nonzero result makes Next go on to the next folder, as if this one had been read to its
    // end.
    FLastSearchResult = ERROR_NO_MORE_FILES;
  }
}

void TFilesScanIterator::Next() {
  if (IsDone()) return;
  FCurrentItem.reset();
  FCurrentSize = -1;
  FCurrentDataElsewhere = false;
  for (;;) {
    if (!FFind.IsOpen())
      StartNextListing();
    else
      FLastSearchResult = FFind.FindNext(FSearchRecord) ? 0 : GetLastError();
    // Loops because several folders in a row may fail to open or be left out.
    while (FLastSearchResult != 0) {
      if (FPathesStack.IsEmpty()) {
        FFind.Close();
        return;
      }
      StartNextListing();
    }
    if (NWindows::CFindFile::IsFolder(FSearchRecord)) {
      // The push below passes no path info, and a folder without one may always be descended into.
      const bool SubFolders = !FCurrentObject || FCurrentObject->SubFolders;
      if (FRecursive && SubFolders) {
        std::wstring Sub = FCurrentPath + FSearchRecord.cFileName + L"\\";
        if (FFilter.EntersSubfolder(FSearchRecord, Sub)) FPathesStack.Push(Sub);
      }
      continue;
    }
    FCurrentItem = std::make_unique<TFileProduct>(FCurrentPath + FSearchRecord.cFileName);
    FCurrentSize = (static_cast<int64_t>(FSearchRecord.nFileSizeHigh) << 32) | FSearchRecord.nFileSizeLow;
    FCurrentDataElsewhere = NWindows::CFindFile::IsDataElsewhere(FSearchRecord.dwFileAttributes);
    ++FDoneFiles;
    return;
  }
}

// With 32,768 files done and no count yet this gives 50; if the count then turns out to be
// 131,072, the share is 25, but the result stays at 50 until the share passes it.
int64_t TFilesScanIterator::ProgressFor(bool CountDone, uint64_t FilesCount, int64_t DoneFiles,
                                        int64_t LastProgress) {
  int64_t P;
  if (CountDone)
    P = FilesCount == 0 ? 100 : static_cast<int64_t>((static_cast<uint64_t>(DoneFiles) * 100) / FilesCount);
  else
    P = (DoneFiles * 100) / 65536;
  return P < LastProgress ? LastProgress : P;
}

int64_t TFilesScanIterator::ProgressPosition() {
  const bool CountDone = FCalcFilesCount && FCalcFilesCount->Done();
  FLastProgress = ProgressFor(CountDone, CountDone ? FCalcFilesCount->FilesCount() : 0, FDoneFiles, FLastProgress);
  return FLastProgress;
}
