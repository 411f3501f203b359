/*
 * First stores the folder's file names, and the other methods step an index through that list, so
 * files that come or go later change neither the walk nor the total behind the progress.
 */
#include "areas/cookies/CookiesScanIterator.h"

#include "items/CookieProduct.h"
#include "system/SpecialFolders.h"
#include "win/FindFile.h"

int64_t TCookiesScanIterator::ProgressPosition() {
  return PercentDone(FDoneCookies, FAllCookies);
}

void TCookiesScanIterator::First() {
  FCookiesList.clear();
  std::wstring Folder = FFolder.empty() ? GetCookiesDir() : FFolder;
  if (!Folder.empty()) {
    NWindows::CFindFile Find;
    WIN32_FIND_DATAW Data;
    for (bool More = Find.FindFirst(Folder + L"\\*.txt", Data); More; More = Find.FindNext(Data))
      FCookiesList.push_back(Data.cFileName);
  }
  FDoneCookies = 0;
  FAllCookies = static_cast<int64_t>(FCookiesList.size());
}

std::unique_ptr<TScanProduct> TCookiesScanIterator::ConstructCurrentItem() {
  // The product gets the bare file name, without the folder.
  return std::make_unique<TCookieProduct>(Current());
}
