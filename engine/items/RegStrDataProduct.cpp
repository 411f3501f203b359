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
    R.Properties.push_back(PublishString(L"Data", &TRegStrDataProduct::FData));
    R.Properties.push_back(PublishString(L"RightData", &TRegStrDataProduct::FRightData));
    return R;
  }();
  return C;
}

TSolveOutcome TRegStrDataProduct::DoSolve() {
  return CorrectedOutcome(CorrectRegValue(FRootKey, FKey, FValue, REG_SZ, StringData(FRightData)));
}

TBackupOutcome TRegStrDataProduct::DoBackup(TBackupsManager& BackupsManager) {
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  BackupTarget(BackupsManager);
  BackupsManager.BackupString(L"Data", FData);
  return BackupKept();
}

bool TRegStrDataProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  HKEY RootKey;
  std::wstring Key, Value;
  if (!ReadTarget(BackupsManager, Index, RootKey, Key, Value)) return false;
  const std::wstring Data = BackupsManager.GetBackupedString(Index, L"Data");
  return RestoreValue(BackupsManager, Index, RootKey, Key, Value, REG_SZ, StringData(Data));
}

std::wstring TRegStrDataProduct::GetDescription() const {
  return Format(L"%s %s = \"%s\" %s %s", LangText(txtInvalidData), FValue, FData, LangText(txtAtKey), KeyText());
}
