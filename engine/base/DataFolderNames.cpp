#include "base/DataFolderNames.h"

#include <windows.h>

#include <cwctype>

#include "base/FoldCase.h"
#include "base/ProcessGone.h"

const wchar_t kOptionsFileName[] = L"options.ini";
const wchar_t kBackupsIniName[] = L"backups.ini";
const wchar_t kBackupFolderName[] = L"backuped";
const wchar_t kSolveListName[] = L"solve.dat";
const wchar_t kRestoreListName[] = L"restore.dat";
const wchar_t kUpdateNowFileName[] = L"update.now";
const wchar_t kScanNowFileName[] = L"scan.now";
const wchar_t kDatabaseFileName[] = L"database.db";
const wchar_t kTempDatabaseFileName[] = L"tempfile.db";
const wchar_t kPendingUpdateFileName[] = L"dbaseup_run.db";
const wchar_t kUpdateRecordFileName[] = L"lastupdate.xml";
const wchar_t kUpdateInfoFileName[] = L"webupdate.xml";
const wchar_t kDownloadedUpdateFileName[] = L"dbaseup.db";

// The product's own suffixes, so that nothing another program left beside a file is
// ever taken for one of ours.
const wchar_t kNewSuffix[] = L"vnknew";
const wchar_t kCopySuffix[] = L"vnkcopy";
const wchar_t kTakenSuffix[] = L"taken";
const wchar_t kClaimedSuffix[] = L"vnkapply";
const wchar_t kAsideSuffix[] = L"vnkaside";
const wchar_t kLogSuffix[] = L".log";

const std::vector<TOwnName>& DataFolderOwnNames() {
  using F = TNameForm;
  using L = TLeftover;
  static const std::vector<TOwnName> Rows = {
      {kOptionsFileName, F::Whole, L::Kept},
      {kBackupsIniName, F::Whole, L::Kept},
      {kBackupFolderName, F::Whole, L::Kept},
      {kSolveListName, F::Whole, L::Kept},
      {kRestoreListName, F::Whole, L::Kept},
      {kUpdateNowFileName, F::Whole, L::Kept},
      {kScanNowFileName, F::Whole, L::Kept},
      {kDatabaseFileName, F::Whole, L::Kept},
      {kTempDatabaseFileName, F::Whole, L::Kept},
      {kPendingUpdateFileName, F::Whole, L::Kept},
      {kUpdateRecordFileName, F::Whole, L::Kept},
      {kUpdateInfoFileName, F::Whole, L::Kept},
      // SQLite's companions of a database file: a journal found beside database.db is
      // played into it at the next open.
      {L"*.db-journal", F::Pattern, L::Kept},
      {L"*.db-wal", F::Pattern, L::Kept},
      {L"*.db-shm", F::Pattern, L::Kept},
      {std::wstring(L"*") + kLogSuffix, F::Pattern, L::Kept},
      {kNewSuffix, F::PidMade, L::Recovered},
      {kCopySuffix, F::PidMade, L::Cleared},
      {kTakenSuffix, F::PidMade, L::CarriedOut},
      {kClaimedSuffix, F::PidMade, L::CarriedOut},
      // Set aside (base/FilesBeside.h): it may hold another user's files,
      // so nothing of the product takes or removes it.
      {kAsideSuffix, F::PidMade, L::Kept},
      // Where ReplaceFileW of older versions moved the old file.
      {L"rf", F::TempFile, L::Cleared},
  };
  return Rows;
}

namespace {

// Text against a pattern in which "*" stands for any run of characters; both folded.
bool FitsPattern(const std::wstring& Text, const std::wstring& Pattern) {
  size_t T = 0, P = 0, StarP = std::wstring::npos, StarT = 0;
  while (T < Text.size()) {
    if (P < Pattern.size() && Pattern[P] == L'*') {
      StarP = P++;
      StarT = T;
    } else if (P < Pattern.size() && Pattern[P] == Text[T]) {
      ++P;
      ++T;
    } else if (StarP != std::wstring::npos) {
      P = StarP + 1;
      T = ++StarT;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == L'*') ++P;
  return P == Pattern.size();
}

bool FitsTempFile(const std::wstring& Name, const std::wstring& Prefix) {
  if (Name.size() < Prefix.size() + 5 || Name.size() > Prefix.size() + 8 || Name.compare(0, Prefix.size(), Prefix) != 0 ||
      Name.compare(Name.size() - 4, 4, L".TMP") != 0)
    return false;
  for (size_t I = Prefix.size(); I < Name.size() - 4; ++I)
    if (!iswxdigit(Name[I])) return false;
  return true;
}

}  // namespace

bool FitsOwnName(const TOwnName& Row, const std::wstring& FileName) {
  const std::wstring Name = FoldCase(FileName), Text = FoldCase(Row.Text);
  switch (Row.Form) {
    case TNameForm::Whole: return Name == Text;
    case TNameForm::Pattern: return FitsPattern(Name, Text);
    case TNameForm::PidMade: {
      std::wstring Base;
      DWORD Pid;
      return ParsePidName(FileName, Row.Text, Base, Pid);
    }
    case TNameForm::TempFile: return FitsTempFile(Name, Text);
  }
  return false;
}

bool IsDataFolderOwnName(const std::wstring& FileName) {
  for (const TOwnName& Row : DataFolderOwnNames())
    if (FitsOwnName(Row, FileName)) return true;
  return false;
}

std::wstring PidMadeName(const std::wstring& Path, const wchar_t* Suffix) {
  return Path + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + Suffix;
}
