/*
 * Turns system error codes into failure reasons and reasons into text for the user: RemovalFailed
 * sorts a code with IsNotFoundError, and FailReasonText looks a reason up in ReasonTexts.
 */
#include "items/ItemOutcome.h"

#include "items/ItemTexts.h"

namespace {

// None has no row and so gets the empty text; a new reason left out here would show as empty too.
const struct {
  TFailReason Reason;
  // A reference, so building the table does not read constants that another source file may not
  // have initialised yet.
  const TLangConstant& Text;
} ReasonTexts[] = {
    {TFailReason::Gone, txtOutcomeGone},
    {TFailReason::Unsafe, txtOutcomeUnsafe},
    {TFailReason::BackupNotWritten, txtOutcomeBackupNotWritten},
    {TFailReason::NoBackup, txtOutcomeNoBackup},
    {TFailReason::NoRoom, txtOutcomeNoRoom},
    {TFailReason::Refused, txtOutcomeRefused},
    {TFailReason::Raised, txtOutcomeRaised},
    {TFailReason::Untrusted, txtOutcomeUntrusted},
    {TFailReason::Incomplete, txtOutcomeIncomplete},
    {TFailReason::Occupied, txtOutcomeOccupied},
    {TFailReason::Stopped, txtOutcomeStopped},
    {TFailReason::NotRecorded, txtOutcomeNotRecorded},
    {TFailReason::OtherUsersFolder, txtOutcomeOtherUsersFolder},
    {TFailReason::InUse, txtOutcomeInUse},
};

}  // namespace

bool IsNotFoundError(DWORD Error) {
  // A key deleted while it was held is gone as well.
  return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND || Error == ERROR_KEY_DELETED;
}

// The code is kept beside the reason: 2 (file not found) gives Gone with 2, 5 (access denied)
// gives Refused with 5.
TSolveOutcome RemovalFailed(DWORD Error) {
  return SolveFailed(IsNotFoundError(Error) ? TFailReason::Gone : TFailReason::Refused, Error);
}

std::wstring FailReasonText(TFailReason Reason) {
  for (const auto& Row : ReasonTexts)
    if (Row.Reason == Reason) return LangText(Row.Text);
  return std::wstring();
}
