#include "db/StatementAbort.h"

namespace {

// Virtual machine steps between two polls: often enough that an abort ends a statement
// at once to a user, rare enough that the poll costs nothing measurable.
const int kPollInterval = 1000;

thread_local const std::function<bool()>* CurrentPoll = nullptr;

int ProgressHandler(void*) { return CurrentPoll && (*CurrentPoll)() ? 1 : 0; }

}  // namespace

void WatchStatementAbort(sqlite3* Connection) {
  if (Connection) sqlite3_progress_handler(Connection, kPollInterval, ProgressHandler, nullptr);
}

TStatementAbortScope::TStatementAbortScope(std::function<bool()> Aborted)
    : FAborted(std::move(Aborted)), FPrevious(CurrentPoll) {
  CurrentPoll = &FAborted;
}

TStatementAbortScope::~TStatementAbortScope() { CurrentPoll = FPrevious; }
