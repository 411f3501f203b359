/*
 * Counts files on a background thread that starts in the constructor and ends in the destructor.
 * The count grows while others read it, so it is a total only once FDone is set.
 */
#include "areas/CalcFilesCount.h"

#include <vector>

#include "win/FindFile.h"

TCalcFilesCount::TCalcFilesCount(const TScanPathList& Pathes) : FPathes(Pathes) {
  FThread = std::thread([this] { Execute(); });
}

TCalcFilesCount::~TCalcFilesCount() {
  // Must come before the join, which would otherwise last until the whole count is finished.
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
  std::vector<std::wstring> Pending{Path};
  WIN32_FIND_DATAW Data;
  while (!Pending.empty() && !FStop) {
    const std::wstring Folder = std::move(Pending.back());
    Pending.pop_back();
    NWindows::CFindFile Find;
    // The pattern is appended directly, so each folder must end in a backslash, as Sub does. A
    // folder that cannot be listed is passed over.
    if (!Find.FindFirst(Folder + L"*.*", Data)) continue;
    do {
      if (FStop) return;
      if (!NWindows::CFindFile::IsFolder(Data)) {
        ++FFilesCount;
      } else if (Recursive && !NWindows::CFindFile::IsDots(Data.cFileName) &&
                 NWindows::CFindFile::IsFolderToEnter(Data)) {
        std::wstring Sub = Folder + Data.cFileName + L"\\";
        if (!FBackupStore.Contains(Sub)) Pending.push_back(std::move(Sub));
      }
    } while (Find.FindNext(Data));
  }
}
