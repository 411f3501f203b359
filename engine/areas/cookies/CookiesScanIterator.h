#pragma once
// Walks the text cookie files of the user's Cookies folder.
#include <memory>
#include <string>
#include <vector>

#include "scan/ScanIterator.h"

class TCookiesScanIterator : public TScanIterator {
public:
  // Folder: the Cookies folder without a trailing backslash; empty means the user's.
  explicit TCookiesScanIterator(std::wstring Folder = std::wstring()) : FFolder(std::move(Folder)) {}

  int64_t ProgressPosition() override;
  // Lists every "*.txt" entry of the folder (any attribute, folders named so too, no
  // subfolders searched); a missing or unreadable folder gives none.
  void First() override;
  // A new TCookieProduct of the current file name.
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override;
  void Next() override { ++FDoneCookies; }
  bool IsDone() override { return FDoneCookies >= FAllCookies; }

  const std::wstring& Current() const { return FCookiesList[static_cast<size_t>(FDoneCookies)]; }

private:
  std::wstring FFolder;
  int64_t FDoneCookies = 0;
  int64_t FAllCookies = 0;
  std::vector<std::wstring> FCookiesList;
};
