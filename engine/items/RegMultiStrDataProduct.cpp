/*
 * Backs up, corrects and restores a registry multi-string value that holds a wrong list. The
 * backup reads the live bytes, turns them into a list and goes on only when that list fits a file
 * of one string per line and builds the same bytes again. The correction then writes the right
 * list over the value. A restore has no item to work with: it takes target and list from the
 * backup entry alone.
 */
#include "items/RegMultiStrDataProduct.h"

#include "base/Format.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "items/RegDataValue.h"
#include "items/StringListFile.h"
#include "win/RegKey.h"

namespace {

// Either character counts, so a lone carriage return is enough to refuse a list.
bool HasLineBreak(const std::vector<std::wstring>& List) {
  for (const auto& Item : List)
    if (Item.find_first_of(L"\r\n") != std::wstring::npos) return true;
  return false;
}

}  // namespace

TRegMultiStrDataProduct::TRegMultiStrDataProduct(HKEY RootKey, const std::wstring& SubKey,
                                                 const std::wstring& Value, const std::vector<std::wstring>& List,
                                                 const std::vector<std::wstring>& RightList)
    : TRegDataProduct(RootKey, SubKey, Value), FList(List), FRightList(RightList) {}

// Both lists stay without a value, which is not the same as an empty list: DoSolve would write an
// empty right list but refuses a missing one.
TRegMultiStrDataProduct::TRegMultiStrDataProduct(TStreamedTag) : TRegDataProduct(Streamed) {}

const TScanProductClass& TRegMultiStrDataProduct::Class() {
  static const TScanProductClass C{L"TRegMultiStrDataProduct", StreamedFactory<TRegMultiStrDataProduct>(),
                                   &RestoreBackup, TargetProperties()};
  return C;
}

TSolveOutcome TRegMultiStrDataProduct::DoSolve() {
  if (!FRightList) {
    // Writing an empty list would wipe the user's value.
    Log(L"Registry multi-string data not corrected, the right list is unknown: " + KeyText() + L" value \"" +
        FValue + L"\"");
    return SolveFailed(TFailReason::Unsafe);
  }
  return Correct(REG_MULTI_SZ, MultiStringData(*FRightList));
}

TBackupOutcome TRegMultiStrDataProduct::DoBackup(TBackupsManager& BackupsManager) {
  // The list the value really holds is saved, whatever list the item was made with.
  std::vector<BYTE> Live;
  // Without a right list, empty data stands in for it. Kept means here only that Live may be used;
  // nothing has been saved yet.
  const TBackupOutcome Read =
      ReadWrongData(REG_MULTI_SZ, FRightList ? MultiStringData(*FRightList) : std::vector<BYTE>(), Live);
  if (Read.State != TBackupState::Kept) {
    if (Read.Reason == TFailReason::Gone)
      Log(L"Registry multi-string data not backed up, no such value: " + KeyText() + L" value \"" + FValue + L"\"");
    return Read;
  }
  // RestoreBackup builds its data with the same MultiStringData, so comparing the rebuilt bytes
  // with Live now shows whether a restore could give the value back exactly.
  const std::vector<std::wstring> Found = ParseMultiString(Live);
  // One string per line: a string that holds a line break would come back as two, and
  // what follows an empty string would not come back at all.
  if (HasLineBreak(Found) || MultiStringData(Found) != Live) {
    Log(L"Registry multi-string data not backed up, the list file could not hold it exactly: " + KeyText() +
        L" value \"" + FValue + L"\"");
    return BackupFailed(TFailReason::Unsafe);
  }
  // The entry is started only after the checks above. Any return between here and the commit
  // leaves it uncommitted, and TScanProduct::Backup then discards it.
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupTarget(BackupsManager);
  DWORD Error = ERROR_SUCCESS;
  std::vector<std::wstring> Back;
  TEntryFile File;
  // The order matters: the file is written, read back and compared before it is described for the
  // entry, so the description is of a file known to hold the list.
  if (!SaveStringListFile(BackupPath + kListFileName, Found, Error) ||
      !LoadStringListFile(BackupPath + kListFileName, Back) || Back != Found ||
      !DescribeFile(BackupPath + kListFileName, kListFileName, File, Error)) {
    // A file that reads back different, or not at all, leaves Error at success because the load
    // does not report into it. Without this the failure would be logged and classed under a
    // success code.
    if (Error == ERROR_SUCCESS) Error = ERROR_FILE_CORRUPT;
    Log(L"Writing " + BackupPath + kListFileName + L" failed " + FormatErrorCode(Error));
    return BackupFailed(ProductFiles::StoreFailure(Error), Error);
  }
  BackupsManager.CommitEntry({File});
  return BackupKept();
}

TRestoreOutcome TRegMultiStrDataProduct::RestoreBackup(const TBackupEntry& Entry) {
  HKEY RootKey;
  std::wstring Key, Value;
  if (!Entry.HasOwnFolder() || !ReadTarget(Entry, RootKey, Key, Value)) return RestoreFailed(TFailReason::Untrusted);
  // The entry must list exactly one file under the fixed name. The path opened below is built from
  // that constant, not from the text in the entry.
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != kListFileName)
    return RestoreFailed(TFailReason::Untrusted);
  std::vector<std::wstring> List;
  // The file is matched with its record before it is parsed, and both come before the registry is
  // touched.
  if (!Holds(Entry.Folder + kListFileName, Entry.Files[0]) || !LoadStringListFile(Entry.Folder + kListFileName, List)) {
    Log(L"Reading " + Entry.Folder + kListFileName + L" failed");
    return RestoreFailed(TFailReason::Incomplete);
  }
  return RestoreValue(RootKey, Key, Value, REG_MULTI_SZ, MultiStringData(List));
}

std::wstring TRegMultiStrDataProduct::GetDescription() const {
  return Format(L"%s %s %s %s %s", LangText(txtInvalidData), LangText(txtOfValue), FValue, LangText(txtAtKey),
                KeyText());
}
