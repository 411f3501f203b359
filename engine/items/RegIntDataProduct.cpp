#include "items/RegIntDataProduct.h"

#include "base/Format.h"
#include "backup/BackupsManager.h"
#include "items/RegDataValue.h"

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
  return CorrectedOutcome(CorrectRegValue(FRootKey, FKey, FValue, REG_DWORD, DwordData(FRightData)));
}

TBackupOutcome TRegIntDataProduct::DoBackup(TBackupsManager& BackupsManager) {
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  BackupTarget(BackupsManager);
  BackupsManager.BackupInteger(L"Data", static_cast<int32_t>(FData));
  return BackupKept();
}

bool TRegIntDataProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  HKEY RootKey;
  std::wstring Key, Value;
  if (!ReadTarget(BackupsManager, Index, RootKey, Key, Value)) return false;
  const uint32_t Data = static_cast<uint32_t>(BackupsManager.GetBackupedInteger(Index, L"Data"));
  return RestoreValue(BackupsManager, Index, RootKey, Key, Value, REG_DWORD, DwordData(Data));
}

std::wstring TRegIntDataProduct::GetDescription() const {
  // The data is shown as a signed number: 4294967295 reads -1.
  return Format(L"%s %s = \"%d\" %s %s", LangText(txtInvalidData), FValue, static_cast<int32_t>(FData),
                LangText(txtAtKey), KeyText());
}
