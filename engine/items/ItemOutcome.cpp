#include "items/ItemOutcome.h"

#include "base/LangTable.h"

namespace {

const TLangConstant txtOutcomeGone(L"Outcome_gone", L"The item is not there any more");
const TLangConstant txtOutcomeUnsafe(L"Outcome_unsafe", L"Left alone: it cannot be removed without risk");
const TLangConstant txtOutcomeBackupNotWritten(L"Outcome_backup_not_written", L"The backup could not be written");
const TLangConstant txtOutcomeNoBackup(L"Outcome_no_backup", L"Not removed, because no backup could be kept");
const TLangConstant txtOutcomeNoRoom(L"Outcome_no_room", L"Not enough free space for the backup");
const TLangConstant txtOutcomeRefused(L"Outcome_refused", L"The system refused the change");
const TLangConstant txtOutcomeRaised(L"Outcome_raised", L"An unexpected error stopped it");

const struct {
  TFailReason Reason;
  const TLangConstant& Text;
} ReasonTexts[] = {
    {TFailReason::Gone, txtOutcomeGone},
    {TFailReason::Unsafe, txtOutcomeUnsafe},
    {TFailReason::BackupNotWritten, txtOutcomeBackupNotWritten},
    {TFailReason::NoBackup, txtOutcomeNoBackup},
    {TFailReason::NoRoom, txtOutcomeNoRoom},
    {TFailReason::Refused, txtOutcomeRefused},
    {TFailReason::Raised, txtOutcomeRaised},
};

}  // namespace

bool IsNotFoundError(DWORD Error) { return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND; }

TSolveOutcome RemovalFailed(DWORD Error) {
  return SolveFailed(IsNotFoundError(Error) ? TFailReason::Gone : TFailReason::Refused, Error);
}

std::wstring FailReasonText(TFailReason Reason) {
  for (const auto& Row : ReasonTexts)
    if (Row.Reason == Reason) return LangText(Row.Text);
  return std::wstring();
}
