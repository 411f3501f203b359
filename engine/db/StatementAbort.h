#pragma once
// Stopping a running statement when the work that runs it is aborted. A hostile or
// broken schema (a recursive view under a table's name) can keep one step busy for
// hours, and an abort polled between rows never gets its turn.
//
// The connection is process-wide and shared by threads, so the stop is per thread:
// the connection's progress handler asks the abort poll of the thread that is
// stepping, and statements of threads without a poll run on.
#include <functional>

#include "sqlite3.h"

// Installs the progress handler on Connection (once per connection; installing it
// again changes nothing). A statement then fails with SQLITE_INTERRUPT soon after the
// stepping thread's poll says abort.
void WatchStatementAbort(sqlite3* Connection);

// While it lives, Aborted is this thread's abort poll; the previous poll comes back
// afterwards.
class TStatementAbortScope {
public:
  explicit TStatementAbortScope(std::function<bool()> Aborted);
  ~TStatementAbortScope();
  TStatementAbortScope(const TStatementAbortScope&) = delete;
  TStatementAbortScope& operator=(const TStatementAbortScope&) = delete;

private:
  std::function<bool()> FAborted;
  const std::function<bool()>* FPrevious;
};
