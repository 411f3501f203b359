/*
 * Backs up, corrects and restores a REG_SZ value that holds wrong text. The backup reads the live
 * value again, puts its text in FData and stores it as a string in the entry itself, so it needs
 * no folder or file. The correction writes FRightData, and the restore builds the data again from
 * the stored string.
 */
#include "items/RegStrDataProduct.h"

#include "base/Format.h"
#include "backup/BackupsManager.h"
#include "items/RegDataValue.h"

TRegStrDataProduct::TRegStrDataProduct(HKEY RootKey, const std::wstring& SubKey, const std::wstring& Value,
                                       const std::wstring& Data, const std::wstring& RightData)
    : TRegDataProduct(RootKey, SubKey, Value), FData(Data), FRightData(RightData) {}

TRegStrDataProduct::TRegStrDataProduct(TStreamedTag) : TRegDataProduct(Streamed) {}

const TScanProductClass& TRegStrDataProduct::Class() {
  static const TScanProductClass C = [] {
    TScanProductClass R{L"TRegStrDataProduct", StreamedFactory<TRegStrDataProduct>(), &RestoreBackup,
                        TargetProperties()};
    // Both texts travel with the item, so one read back from a stream still knows what DoSolve has
    // to write.
    R.Properties.push_back(PublishString(L"Data", &TRegStrDataProduct::FData));
    R.Properties.push_back(PublishString(L"RightData", &TRegStrDataProduct::FRightData));
    return R;
  }();
  return C;
}

TSolveOutcome TRegStrDataProduct::DoSolve() {
  return Correct(REG_SZ, StringData(FRightData));
}

TBackupOutcome TRegStrDataProduct::DoBackup(TBackupsManager& BackupsManager) {
  std::vector<BYTE> Live;
  const TBackupOutcome Read = ReadWrongData(REG_SZ, StringData(FRightData), Live);
  if (Read.State != TBackupState::Kept) return Read;
  // Only a text the restore gives back byte for byte: one ended by its NUL, no other.
  const std::wstring Text(reinterpret_cast<const wchar_t*>(Live.data()), Live.size() / sizeof(wchar_t));
  // "ab" with its NUL is 6 bytes, or 3 characters with the NUL at index 2, and passes; without the
  // NUL the search finds nothing and the value is refused. The test for empty text is needed:
  // size() - 1 would wrap round to npos, which is also what find returns there.
  if (Live.size() % sizeof(wchar_t) != 0 || Text.empty() || Text.find(L'\0') != Text.size() - 1)
    return BackupFailed(TFailReason::Unsafe);
  // From here on GetDescription shows the text really found, not the one the item was made with.
  FData = Text.substr(0, Text.size() - 1);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  BackupTarget(BackupsManager);
  BackupsManager.BackupString(L"Data", FData);
  BackupsManager.CommitEntry({});
  return BackupKept();
}

TRestoreOutcome TRegStrDataProduct::RestoreBackup(const TBackupEntry& Entry) {
  HKEY RootKey;
  std::wstring Key, Value;
  if (!ReadTarget(Entry, RootKey, Key, Value)) return RestoreFailed(TFailReason::Untrusted);
  return RestoreValue(RootKey, Key, Value, REG_SZ, StringData(Entry.Get(L"Data")));
}

std::wstring TRegStrDataProduct::GetDescription() const {
  return Format(L"%s %s = \"%s\" %s %s", LangText(txtInvalidData), FValue, FData, LangText(txtAtKey), KeyText());
}
