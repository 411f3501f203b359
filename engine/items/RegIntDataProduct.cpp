/*
 * Backs up, corrects and restores a REG_DWORD value, leaving registry access to the base class.
 * DoBackup records the number the value really holds, DoSolve writes FRightData over it, and
 * RestoreBackup works from the saved entry without an item object.
 */
#include "items/RegIntDataProduct.h"

#include <cstring>

#include "base/Format.h"
#include "backup/BackupsManager.h"
#include "items/RegDataValue.h"
#include "base/Options.h"

TRegIntDataProduct::TRegIntDataProduct(HKEY RootKey, const std::wstring& SubKey, const std::wstring& Value,
                                       uint32_t Data, uint32_t RightData)
    : TRegDataProduct(RootKey, SubKey, Value), FData(Data), FRightData(RightData) {}

TRegIntDataProduct::TRegIntDataProduct(TStreamedTag) : TRegDataProduct(Streamed) {}

const TScanProductClass& TRegIntDataProduct::Class() {
  static const TScanProductClass C = [] {
    TScanProductClass R{L"TRegIntDataProduct", StreamedFactory<TRegIntDataProduct>(), &RestoreBackup,
                        TargetProperties()};
    R.Properties.push_back(PublishCardinal(L"Data", &TRegIntDataProduct::FData));
    R.Properties.push_back(PublishCardinal(L"RightData", &TRegIntDataProduct::FRightData));
    return R;
  }();
  return C;
}

TSolveOutcome TRegIntDataProduct::DoSolve() {
  return Correct(REG_DWORD, DwordData(FRightData));
}

TBackupOutcome TRegIntDataProduct::DoBackup(TBackupsManager& BackupsManager) {
  std::vector<BYTE> Live;
  const TBackupOutcome Read = ReadWrongData(REG_DWORD, DwordData(FRightData), Live);
  if (Read.State != TBackupState::Kept) return Read;
  // The registry does not force a REG_DWORD value to be four bytes long, and the copy below reads
  // exactly four.
  if (Live.size() != sizeof(DWORD)) return BackupFailed(TFailReason::Unsafe);
  // FData must take the live number before NewEntry, because the description passed there prints
  // it.
  memcpy(&FData, Live.data(), sizeof(DWORD));
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  BackupTarget(BackupsManager);
  // Saved as signed, so 4294967295 is stored as -1; RestoreBackup casts it back to the same 32
  // bits.
  BackupsManager.BackupInteger(L"Data", static_cast<int32_t>(FData));
  BackupsManager.CommitEntry({});
  return BackupKept();
}

TRestoreOutcome TRegIntDataProduct::RestoreBackup(const TBackupEntry& Entry) {
  HKEY RootKey;
  std::wstring Key, Value;
  int Data;
  // An entry whose target or number cannot be read is refused before the registry is touched.
  if (!ReadTarget(Entry, RootKey, Key, Value) || !TryTextToInt(Entry.Get(L"Data"), Data))
    return RestoreFailed(TFailReason::Untrusted);
  return RestoreValue(RootKey, Key, Value, REG_DWORD, DwordData(static_cast<uint32_t>(Data)));
}

std::wstring TRegIntDataProduct::GetDescription() const {
  // The data is shown as a signed number: 4294967295 reads -1.
  return Format(L"%s %s = \"%d\" %s %s", LangText(txtInvalidData), FValue, static_cast<int32_t>(FData),
                LangText(txtAtKey), KeyText());
}
