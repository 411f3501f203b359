#include "items/ItemOutcome.h"

namespace {

const TFailReasonText ReasonTexts[] = {
    {TFailReason::None, L"Outcome_none", L""},
    {TFailReason::Gone, L"Outcome_gone", L"The item is not there any more"},
    {TFailReason::Unsafe, L"Outcome_unsafe", L"Left alone: it cannot be removed without risk"},
    {TFailReason::BackupNotWritten, L"Outcome_backup_not_written", L"The backup could not be written"},
    {TFailReason::NoBackup, L"Outcome_no_backup", L"Not removed, because no backup could be kept"},
    {TFailReason::NoRoom, L"Outcome_no_room", L"Not enough free space for the backup"},
    {TFailReason::Refused, L"Outcome_refused", L"The system refused the change"},
    {TFailReason::Raised, L"Outcome_raised", L"An unexpected error stopped it"},
};

}  // namespace

bool IsNotFoundError(DWORD Error) { return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND; }

TSolveOutcome RemovalFailed(DWORD Error) {
  return SolveFailed(IsNotFoundError(Error) ? TFailReason::Gone : TFailReason::Refused, Error);
}

const TFailReasonText& FailReasonText(TFailReason Reason) {
  for (const TFailReasonText& Text : ReasonTexts)
    if (Text.Reason == Reason) return Text;
  return ReasonTexts[0];
}
