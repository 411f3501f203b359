/*
 * Looks for each usable signature folder on disk and reports it, then the contents below it, under
 * one threat record. Work drives the iterator and shares the record with ReportFolderContents,
 * which lists the tree with a stack of open searches. An abort seen in either place ends the whole
 * area.
 */
#include "areas/folders/FoldersScanProcessor.h"

#include <windows.h>

#include <vector>

#include "areas/AreaTexts.h"
#include "base/AppFolders.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/Spyware.h"
#include "win/FindFile.h"

namespace {

// Only a plain "not there" makes a listed folder absent; any other failure to read
// its attributes (access denied ...) counts as there.
bool FolderExists(const std::wstring& Path) {
  DWORD Attr = GetFileAttributesW(Path.c_str());
  if (Attr != INVALID_FILE_ATTRIBUTES) return (Attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_NOT_READY:
      return false;
    default:
      return true;
  }
}

bool IsLinkFolder(const std::wstring& Path) {
  // Unreadable attributes count as no link, so Work still tries to list such a folder.
  DWORD Attr = GetFileAttributesW(Path.c_str());
  return Attr != INVALID_FILE_ATTRIBUTES && (Attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool TFoldersScanProcessor::ReportFolderContents(const std::wstring& Folder, const std::shared_ptr<TSpyware>& Spyware) {
  // One open listing per level, so a deep tree costs no call stack.
  struct TLevel {
    std::wstring Folder;
    NWindows::CFindFile Find;
  };
  // Data is shared by all levels, and Have tells whether it holds an entry not handled yet. With a
  // subfolder s holding x, followed by a file y, the finds come as s, s\x, y.
  std::vector<std::unique_ptr<TLevel>> Stack;
  WIN32_FIND_DATAW Data;
  auto Enter = [&](const std::wstring& Path) {
    auto L = std::make_unique<TLevel>();
    L->Folder = Path;
    if (L->Find.FindFirst(Path + L"*.*", Data)) {
      Stack.push_back(std::move(L));
      return true;
    }
    return false;
  };
  bool Have = Enter(Folder);
  while (!Stack.empty()) {
    if (!Have) {
      Stack.pop_back();
      // The parent's search is still open, so it resumes right after the subfolder just finished.
      if (!Stack.empty()) Have = Stack.back()->Find.FindNext(Data);
      continue;
    }
    TLevel& L = *Stack.back();
    // The name is copied because Enter overwrites Data with the subfolder's first entry.
    std::wstring Name = Data.cFileName;
    bool Descend = false;
    if (!NWindows::CFindFile::IsDots(Data.cFileName)) {
      if (NWindows::CFindFile::IsFolder(Data)) {
        OnFound(std::make_unique<TFolderProduct>(L.Folder + Name), Spyware);
        Descend = !NWindows::CFindFile::IsLink(Data);
      } else {
        OnFound(std::make_unique<TFileProduct>(L.Folder + Name), Spyware);
      }
      OnProgress(LangText(txtScanningFolders) + L" ", L.Folder, FIterator->ProgressPosition());
      if (OnAbort()) return false;
    }
    // Depth first: the subfolder's contents come before the next entry of this one.
    if (Descend && Enter(L.Folder + Name + L"\\")) {
      Have = true;
      continue;
    }
    // Reached also when a subfolder could not be listed: it stays reported and its siblings
    // follow.
    Have = Stack.back()->Find.FindNext(Data);
  }
  return true;
}

void TFoldersScanProcessor::Work() {
  auto& It = static_cast<TFoldersScanIterator&>(*FIterator);
  for (It.First(); !It.IsDone(); It.Next()) {
    std::unique_ptr<TScanProduct> Item = It.ConstructCurrentItem();
    if (Item) {
      std::wstring Path = It.CurrentPath();
      if (FolderExists(Path)) {
        OnProgress(LangText(txtScanningFolders) + L" ", Path, It.ProgressPosition());
        std::shared_ptr<TSpyware> Spyware = std::make_shared<TSpyware>(It.LastSpywareId());
        OnFound(std::move(Item), Spyware);
        // A link folder is itself reported, but its contents are left out. False from the listing
        // means an abort, so the remaining rows are dropped too.
        if (!IsLinkFolder(Path) && !ReportFolderContents(IncludeTrailingBackslash(Path), Spyware)) return;
      } else {
        OnProgress(LangText(txtScanningFoldersDots), L"", It.ProgressPosition());
      }
    }
    if (OnAbort()) break;
  }
}
