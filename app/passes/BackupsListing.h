#pragma once
// The Restore page's rows: the backup store's entries, read on a thread of their own, so
// the window goes on answering however large the store is. The end of a read is posted
// to the window, which then takes its rows; a read started later makes every earlier
// one's rows worthless, and they are dropped.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The store's entries in its order: each entry's code, and where its description lies in
// one text of them all (thousands of texts of their own would take the window a tenth of
// a second to give back under Wine).
struct TBackupRows {
  struct TRow {
    int Code;
    size_t Offset;
    size_t Length;
  };
  std::vector<TRow> Rows;
  std::wstring Texts;

  std::wstring Desc(const TRow& Row) const { return Texts.substr(Row.Offset, Row.Length); }
};

class TBackupsListing {
public:
  // A read's end is posted to Window as Message, with the read's number as wParam.
  TBackupsListing(HWND Window, UINT Message) : FWindow(Window), FMessage(Message) {}
  // Waits for the reads still running; each stops at its next entry.
  ~TBackupsListing();
  TBackupsListing(const TBackupsListing&) = delete;
  TBackupsListing& operator=(const TBackupsListing&) = delete;

  // Reads the store afresh.
  void Start();
  // Whether the read started last has not been taken yet.
  bool Reading() const { return FRead != nullptr; }
  // The rows of the read whose end was posted with this number; False for a read that is
  // not the last one started.
  bool Take(WPARAM Read, TBackupRows& Rows);

private:
  struct TRead {
    uint64_t Number = 0;
    std::atomic<bool> Dropped{false};
    std::atomic<bool> Done{false};
    TBackupRows Rows;
  };
  static void Run(const std::shared_ptr<TRead>& Read, HWND Window, UINT Message);
  // Joins the threads whose reads have ended.
  void JoinEnded();

  HWND FWindow;
  UINT FMessage;
  uint64_t FLastNumber = 0;
  std::shared_ptr<TRead> FRead;
  std::vector<std::pair<std::shared_ptr<TRead>, std::thread>> FThreads;
};
