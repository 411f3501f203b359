#pragma once
// What the solve pass did with one detected item, as the item itself reports it: was
// its backup kept (so the removal can be undone), is the trace gone now or at the next
// start of Windows, and why not when a step failed. Backup and Solve of every kind
// fill it on the item (TScanProduct::Outcome); the solve pass and the window read it.
#include <windows.h>

#include <string>

enum class TBackupState {
  NotRun,  // Backup has not run on this item
  Kept,    // the entry is in the store with everything its restore needs
  Failed,  // no entry was kept (a half-made one is discarded): see Reason
};

enum class TSolveState {
  NotRun,     // Solve has not run on this item
  Solved,     // the trace is gone (a wrong value holds the right data)
  AtRestart,  // what is left goes at the next start of Windows
  Pending,    // a hosts line: it goes when the solve pass writes the hosts file
  Failed,     // the trace stays, whole or in part: see Reason
};

// Why a step failed. Each reason has a constant name for the localisation table and
// an English text (FailReasonText).
enum class TFailReason {
  None,
  Gone,              // the trace is not there (any more)
  Unsafe,            // left alone: it cannot be backed up or changed without risk
  BackupNotWritten,  // the store, the entry folder or the saved data could not be written
  NoBackup,          // not removed, because its backup was not kept
  NoRoom,            // too little free space for the backup
  Refused,           // the system refused the removal or the change (see Error)
  Raised,            // an unexpected error stopped the step (it is in the log)
  Untrusted,         // a backup entry that does not match the record the elevated copy made of it
  Incomplete,        // a backup entry whose files are not all there as they were saved
  Occupied,          // something else stands where the item would come back
  Stopped,           // the pass ended before it came to this item (it waits for the next start)
  NotRecorded,       // a backup entry of which the elevated copy made no record (an older version's)
  OtherUsersFolder,  // a folder on the way back was made anew, since the solve, by another user
  InUse,             // another program holds it: it could not go now, nor safely at the next start of Windows
};

enum class TRestoreState {
  NotRun,
  Restored,  // the item is back, as the entry saved it
  InPlace,   // the item was there already, as saved (never removed, or put back before)
  Failed,    // nothing was changed: see Reason
  Deleted,   // the entry was deleted from the store, as the user asked; the item stays as it is
};

// One step's result: the state, and for a failure its reason and, where the system
// gave one, its error code (0 otherwise).
template <class TState>
struct TStepOutcome {
  TState State = TState::NotRun;
  TFailReason Reason = TFailReason::None;
  DWORD Error = 0;
};
using TBackupOutcome = TStepOutcome<TBackupState>;
using TSolveOutcome = TStepOutcome<TSolveState>;
using TRestoreOutcome = TStepOutcome<TRestoreState>;

struct TItemOutcome {
  TBackupOutcome Backup;
  TSolveOutcome Solve;

  bool BackedUp() const { return Backup.State == TBackupState::Kept; }
  // Removed now or registered to go at the next start of Windows.
  bool Solved() const { return Solve.State == TSolveState::Solved || Solve.State == TSolveState::AtRestart; }
  bool NeedsRestart() const { return Solve.State == TSolveState::AtRestart; }
};

// What Backup and Solve of a kind return.
inline TBackupOutcome BackupKept() { return {TBackupState::Kept}; }
inline TBackupOutcome BackupFailed(TFailReason Reason, DWORD Error = 0) {
  return {TBackupState::Failed, Reason, Error};
}
inline TSolveOutcome Solved() { return {TSolveState::Solved}; }
inline TSolveOutcome SolvedAtRestart() { return {TSolveState::AtRestart}; }
inline TSolveOutcome SolvePending() { return {TSolveState::Pending}; }
inline TSolveOutcome SolveFailed(TFailReason Reason, DWORD Error = 0) { return {TSolveState::Failed, Reason, Error}; }
inline TRestoreOutcome Restored() { return {TRestoreState::Restored}; }
inline TRestoreOutcome RestoredInPlace() { return {TRestoreState::InPlace}; }
inline TRestoreOutcome RestoreFailed(TFailReason Reason, DWORD Error = 0) {
  return {TRestoreState::Failed, Reason, Error};
}
inline TRestoreOutcome EntryDeleted() { return {TRestoreState::Deleted}; }
inline bool IsBack(const TRestoreOutcome& Outcome) {
  return Outcome.State == TRestoreState::Restored || Outcome.State == TRestoreState::InPlace;
}
// The entry did what it was asked: its item is back, or the entry was deleted.
inline bool IsCarriedOut(const TRestoreOutcome& Outcome) {
  return IsBack(Outcome) || Outcome.State == TRestoreState::Deleted;
}
// A removal or change the system refused with Error: a trace found missing is Gone.
TSolveOutcome RemovalFailed(DWORD Error);
bool IsNotFoundError(DWORD Error);

// The reason in the user's language; empty for None.
std::wstring FailReasonText(TFailReason Reason);
