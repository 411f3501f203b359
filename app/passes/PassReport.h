#pragma once
// How the elevated copy did each item or entry of the list the window wrote, handed to
// the window through memory the two share (the data folder may be on a full drive where
// nothing can be written, not even the log). The window makes the report before it
// starts the copy, one slot per list position, every slot "not run"; the pass fills in
// the slots as it goes; the window reads them once the copy has ended.
#include <windows.h>

#include <cstdint>

#include "items/ItemOutcome.h"
#include "win/Handle.h"

struct TPassSlot {
  uint32_t State = 0;   // a TSolveState or TRestoreState; 0 (NotRun): not reached
  uint32_t Reason = 0;  // a TFailReason
  uint32_t Error = 0;   // the system's error code, 0 when none
};

class TPassReport {
public:
  TPassReport() = default;
  ~TPassReport();
  TPassReport(const TPassReport&) = delete;
  TPassReport& operator=(const TPassReport&) = delete;

  // The window's side: a fresh report of Count slots. False (logged, the system's
  // error in Error) when it cannot be made, and then no copy is started: without it the
  // window could not tell which items the copy carried out.
  bool Create(uint32_t Count, DWORD& Error);
  // The pass's side: the report the window made, if one is there.
  bool Open();
  void Close();

  uint32_t Count() const;
  TPassSlot Slot(uint32_t Index) const;
  // How many slots the pass has filled in so far: its progress while it runs.
  uint32_t Filled() const;
  void Set(uint32_t Index, const TPassSlot& Slot);

private:
  NWindows::CHandle FMapping;
  void* FView = nullptr;
};

// The slot of an item's solve, and of an entry's restore.
TPassSlot SlotOf(const TSolveOutcome& Outcome);
TPassSlot SlotOf(const TRestoreOutcome& Outcome);
