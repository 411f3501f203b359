/*
 * Reads the store on worker threads and hands the rows over without a lock. The worker fills Rows,
 * sets Done and then posts; Take touches the rows only once Done is set. Dropped goes the other
 * way and is looked at before each entry.
 */
#include "BackupsListing.h"

#include "backup/BackupsManager.h"

TBackupsListing::~TBackupsListing() {
  for (auto& Thread : FThreads) {
    Thread.first->Dropped = true;
    Thread.second.join();
  }
}

void TBackupsListing::Run(const std::shared_ptr<TRead>& Read, HWND Window, UINT Message) {
  {
    TBackupsManager Store;
    TBackupRows& Rows = Read->Rows;
    for (int Code : Store.EntryCodes()) {
      if (Read->Dropped) break;
      const std::wstring Desc = Store.GetEntryString(Code, L"Desc");
      Rows.Rows.push_back({Code, Rows.Texts.size(), Desc.size()});
      Rows.Texts += Desc;
    }
  }
  // Set before the post: Take refuses a read that is not done, and its message comes only once.
  Read->Done = true;
  if (!Read->Dropped) PostMessageW(Window, Message, static_cast<WPARAM>(Read->Number), 0);
}

void TBackupsListing::JoinEnded() {
  for (auto It = FThreads.begin(); It != FThreads.end();) {
    if (It->first->Done) {
      It->second.join();
      It = FThreads.erase(It);
    } else {
      ++It;
    }
  }
}

void TBackupsListing::Start() {
  JoinEnded();
  if (FRead) FRead->Dropped = true;
  FRead = std::make_shared<TRead>();
  FRead->Number = ++FLastNumber;
  const std::shared_ptr<TRead> Read = FRead;
  // The thread holds its own reference, so the read outlives a later Start replacing FRead.
  FThreads.emplace_back(Read, std::thread([Read, Window = FWindow, Message = FMessage] { Run(Read, Window, Message); }));
}

bool TBackupsListing::Take(WPARAM Read, TBackupRows& Rows) {
  if (!FRead || FRead->Number != Read || !FRead->Done) return false;
  Rows = std::move(FRead->Rows);
  FRead.reset();
  JoinEnded();
  return true;
}
