#include "Passes.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ListFile.h"
#include "PassReport.h"
#include "SolveList.h"
#include "areas/SignatureRowChecks.h"
#include "areas/SolveGuard.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/ExceptionText.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "items/BackupEntryRestore.h"
#include "items/FileProduct.h"
#include "items/HostsScanProduct.h"
#include "items/ScanProductsList.h"
#include "system/PassLock.h"
#include "system/Restart.h"

namespace {

// How long a pass waits for another one to end. Not for long: the start that waits
// shows nothing meanwhile, and one that cannot run its pass opens its window instead.
const DWORD kPassWaitMs = 10000;

DWORD WithRestart(DWORD Code) { return NeedRestart() ? Code | kPassNeedRestart : Code; }

// What ended writers left, and the store's entries that backups.ini no longer lists.
void PrepareStore(TBackupsManager& Store) {
  ClearSwapLeftovers(GetDataFolder());
  ClearSwapLeftovers(GetHostsFolder() + L"\\");
  Store.Tidy();
}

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

// Whether the item counts as left. In the list of a pass that was cut short, an item
// found gone was removed by that pass.
bool IsLeft(const TSolveOutcome& Outcome, bool Again) {
  if (Outcome.State == TSolveState::Solved || Outcome.State == TSolveState::AtRestart) return false;
  return !(Again && Outcome.Reason == TFailReason::Gone);
}

// Carries out one solve list; Report gets the outcome of each item at its position.
// Again: the list of a pass that was cut short.
DWORD SolveList(const std::string& Data, TBackupsManager& Store, TPassReport* Report, bool Again) {
  DWORD Code = 0;
  TSolveGuard Guard;
  THostsEntryRemover Hosts;
  // Hosts items learn how they went when the file is written at the end.
  std::vector<std::pair<uint32_t, std::unique_ptr<TScanProduct>>> HostsItems;
  const auto Settle = [&](uint32_t Position, const TScanProduct& Item) {
    const TItemOutcome& Outcome = Item.Outcome();
    if (IsLeft(Outcome.Solve, Again)) Code |= kPassItemsLeft;
    if (Outcome.NeedsRestart()) Code |= kPassNeedRestart;
    if (Report) Report->Set(Position, SlotOf(Outcome.Solve));
  };
  size_t Pos = 0;
  for (uint32_t Position = 0; Pos < Data.size(); ++Position) {
    std::unique_ptr<TScanProduct> Item;
    try {
      Item = ReadItemImage(Data, Pos);
    } catch (const ESolveListError& E) {
      Log(L"Solve list unreadable at byte " + std::to_wstring(Pos) + L": " + FromUtf8(E.what()));
      Code |= kPassItemsLeft;
      break;
    }
    // The list is anyone's to write: what this computer's scan would not report stays.
    bool Gone = false;
    if (!Guard.Admits(*Item, &Gone)) {
      const TSolveOutcome Refused = SolveFailed(Gone ? TFailReason::Gone : TFailReason::Unsafe);
      if (IsLeft(Refused, Again)) Code |= kPassItemsLeft;
      if (Report) Report->Set(Position, SlotOf(Refused));
      continue;
    }
    // A folder the solve empties goes, unless the check protects it (a special folder, one
    // that holds one).
    if (auto* File = dynamic_cast<TFileProduct*>(Item.get()))
      File->KeepFolders([&Guard](const std::wstring& Folder) { return Guard.Protected().Covers(Folder); });
    SolveItem(*Item, Store);
    if (auto* HostsItem = dynamic_cast<THostsScanProduct*>(Item.get())) {
      Hosts.Mark(*HostsItem);
      HostsItems.emplace_back(Position, std::move(Item));
    } else {
      Settle(Position, *Item);
    }
  }
  Hosts.Finish();
  for (const auto& Item : HostsItems) Settle(Item.first, *Item.second);
  return Code;
}

// Restores, or deletes, the entries of one restore list.
DWORD RestoreList(const std::string& Data, TBackupsManager& Store, TPassReport* Report, bool Again) {
  TRestoreAction Action;
  std::vector<int32_t> Codes;
  if (!DecodeRestoreList(Data, Action, Codes)) {
    Log(L"Restore list unreadable: " + std::to_wstring(Data.size()) + L" bytes");
    return kPassItemsLeft;
  }
  const auto Carry = Action == TRestoreAction::Delete ? &DeleteBackupEntry : &RestoreBackupEntry;
  DWORD Code = 0;
  for (uint32_t Position = 0; Position < Codes.size(); ++Position) {
    const TRestoreOutcome Outcome = Carry(Store, Codes[Position]);
    if (!IsCarriedOut(Outcome) && !(Again && Outcome.Reason == TFailReason::Gone)) Code |= kPassItemsLeft;
    if (Report) Report->Set(Position, SlotOf(Outcome));
  }
  return Code;
}

using TListRunner = DWORD (*)(const std::string&, TBackupsManager&, TPassReport*, bool);

// Carries out one list, and writes the store's run while the list is still taken: a pass
// killed before its entries reached backups.ini leaves its list, and the next pass lists
// them from their records and carries the list out again. Should the run fail, the
// records hold its entries for the next pass, and every item's outcome stands.
DWORD CarryOut(TListRunner Run, const std::string& Data, TBackupsManager& Store, TPassReport* Report, bool Again) {
  const DWORD Code = Run(Data, Store, Report, Again);
  try {
    Store.WriteRun();
  } catch (const EBackupStoreError&) {
    Log(L"The store's listing is written by the next pass");
  }
  return Code;
}

// The lists that passes cut short left first, then the window's list, if any.
DWORD RunPass(const wchar_t* ListName, TListRunner Run) {
  TPassLock Lock;
  switch (Lock.Take(GetAppFolder(), kPassWaitMs)) {
    case TPassLock::TTake::Taken: break;
    case TPassLock::TTake::Busy: Log(L"Pass not run: another pass runs"); return kPassNotRun;
    case TPassLock::TTake::Denied: Log(L"Pass not run: the pass lock cannot be taken"); return kPassNotRun;
  }
  const std::wstring List = GetDataFolder() + ListName;
  DWORD Code = 0;
  try {
    TBackupsManager Store;
    PrepareStore(Store);
    for (const std::wstring& Left : StaleTakenLists(List)) {
      Log(L"Carrying out the list of a pass that was cut short: " + Left);
      TClaimedListFile Taken;
      if (Taken.Claim(Left, List)) Code |= CarryOut(Run, Taken.Data(), Store, nullptr, true);
    }
    if (GetFileAttributesW(List.c_str()) != INVALID_FILE_ATTRIBUTES) {
      TClaimedListFile Claimed;
      if (!Claimed.Claim(List)) return WithRestart(Code | kPassRefused);
      TPassReport Report;
      Code |= CarryOut(Run, Claimed.Data(), Store, Report.Open() ? &Report : nullptr, false);
    }
  } catch (...) {
    Log(L"Pass failed: " + CurrentExceptionText());
    Code |= kPassItemsLeft;
  }
  return WithRestart(Code);
}

}  // namespace

DWORD RunSolvePass() { return RunPass(kSolveListName, &SolveList); }

DWORD RunRestorePass() { return RunPass(kRestoreListName, &RestoreList); }
