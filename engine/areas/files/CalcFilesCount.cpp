/*
 * The constructor starts a thread that lists the scan paths folder by folder and adds each file to
 * an atomic counter, which other threads may read meanwhile. FDone is set at the end, also after
 * an early stop.
 */
#include "areas/files/CalcFilesCount.h"

#include <vector>

#include "win/FindFile.h"

TCalcFilesCount::TCalcFilesCount(const TScanPathList& Pathes, const std::vector<std::wstring>& ExcludePathes)
    : FPathes(Pathes), FFilter(ExcludePathes) {
  // Started in the body, when the members the thread uses are already initialised.
  FThread = std::thread([this] { Execute(); });
}

TCalcFilesCount::~TCalcFilesCount() {
  // Set before the join, or the destructor would wait for the whole count.
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

void TCalcFilesCount::Execute() {
  for (auto Entry = FPathes.rbegin(); Entry != FPathes.rend() && !FStop; ++Entry)
    CountFiles(Entry->Path, Entry->WalkSubFolders());
  FDone = true;
}

void TCalcFilesCount::CountFiles(const std::wstring& Path, bool Recursive) {
  // A stack of folders rather than recursion: a deep tree costs no call stack.
  std::vector<std::wstring> Pending;
  if (FFilter.ListsScanPath(Path)) Pending.push_back(Path);
  WIN32_FIND_DATAW Data;
  while (!Pending.empty() && !FStop) {
    const std::wstring Folder = std::move(Pending.back());
    Pending.pop_back();
    NWindows::CFindFile Find;
    if (!Find.FindFirst(Folder + L"*.*", Data)) continue;
    do {
      if (FStop) return;
      if (!NWindows::CFindFile::IsFolder(Data)) {
        ++FFilesCount;
      } else if (Recursive) {
        std::wstring Sub = Folder + Data.cFileName + L"\\";
        if (FFilter.EntersSubfolder(Data, Sub)) Pending.push_back(std::move(Sub));
      }
    } while (Find.FindNext(Data));
  }
}
