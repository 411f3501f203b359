#include "Passes.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ListFile.h"
#include "SolveList.h"
#include "areas/SolveGuard.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/ExceptionText.h"
#include "base/Logger.h"
#include "items/HostsScanProduct.h"
#include "items/ScanProductsList.h"
#include "system/Restart.h"

namespace {

DWORD WithRestart(DWORD Code) { return NeedRestart() ? Code | kPassNeedRestart : Code; }

// Backs up one item and removes it when its backup was kept; a hosts item's line is
// only marked here and goes in the rewrite at the end. What happened is in the
// item's outcome; an error raised on the way is recorded there and logged here.
void SolveItem(TScanProduct& Item, TBackupsManager& Store) {
  try {
    Item.Backup(Store);
  } catch (...) {
    Log(L"Backup of " + Item.GetDescription() + L" failed: " + CurrentExceptionText());
  }
  try {
    Item.Solve();
  } catch (...) {
    Log(L"Removal of " + Item.GetDescription() + L" failed: " + CurrentExceptionText());
  }
}

DWORD OutcomeCode(const TScanProduct& Item) {
  const TItemOutcome& Outcome = Item.Outcome();
  return (Outcome.Solved() ? 0 : kPassItemsLeft) | (Outcome.NeedsRestart() ? kPassNeedRestart : 0);
}

}  // namespace

DWORD RunSolvePass() {
  TClaimedListFile List;
  if (!List.Claim(GetDataFolder() + kSolveListName)) return kPassRefused;
  DWORD Code = 0;
  try {
    TBackupsManager Store;
    TSolveGuard Guard;
    THostsEntryRemover Hosts;
    // Hosts items learn how they went when the file is written at the end.
    std::vector<std::unique_ptr<TScanProduct>> HostsItems;
    const std::string& Data = List.Data();
    size_t Pos = 0;
    while (Pos < Data.size()) {
      std::unique_ptr<TScanProduct> Item;
      try {
        Item = ReadItemImage(Data, Pos);
      } catch (const ESolveListError& E) {
        Log(L"Solve list unreadable at byte " + std::to_wstring(Pos) + L": " + FromUtf8(E.what()));
        Code |= kPassItemsLeft;
        break;
      }
      // The list is anyone's to write: what this computer's scan would not report stays.
      if (!Guard.Admits(*Item)) {
        Code |= kPassItemsLeft;
        continue;
      }
      SolveItem(*Item, Store);
      if (auto* HostsItem = dynamic_cast<THostsScanProduct*>(Item.get())) {
        Hosts.Mark(*HostsItem);
        HostsItems.push_back(std::move(Item));
      } else {
        Code |= OutcomeCode(*Item);
      }
    }
    Hosts.Finish();
    for (const auto& Item : HostsItems) Code |= OutcomeCode(*Item);
  } catch (...) {
    Log(L"Solve pass failed: " + CurrentExceptionText());
    Code |= kPassItemsLeft;
  }
  return WithRestart(Code);
}

DWORD RunRestorePass() {
  TClaimedListFile List;
  if (!List.Claim(GetDataFolder() + kRestoreListName)) return kPassRefused;
  std::vector<int32_t> Indexes;
  if (!DecodeRestoreList(List.Data(), Indexes)) {
    Log(L"Restore list unreadable: " + std::to_wstring(List.Data().size()) + L" bytes");
    return kPassItemsLeft;
  }
  DWORD Code = 0;
  try {
    TBackupsManager Store;
    for (int32_t Index : Indexes) {
      const std::wstring Type = Store.GetBackupedString(Index, L"Type");
      const TScanProductClass* Class = FindScanProductClass(Type);
      if (!Class) {
        Log(L"Restore pass ends: backup entry " + std::to_wstring(Index) + L" names no item class (" + Type + L")");
        Code |= kPassItemsLeft;
        break;
      }
      if (!Class->RestoreBackup(Store, Index)) Code |= kPassItemsLeft;
    }
  } catch (...) {
    Log(L"Restore pass failed: " + CurrentExceptionText());
    Code |= kPassItemsLeft;
  }
  return WithRestart(Code);
}
