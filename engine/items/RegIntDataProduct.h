/*
 * Declares the item for a wrong DWORD value, which keeps the number found beside the number that
 * should replace it.
 */
#pragma once
// A DWORD value that holds wrong data.
#include <cstdint>

#include "items/ItemTexts.h"
#include "items/RegDataProduct.h"

class TRegIntDataProduct : public TRegDataProduct {
public:
  TRegIntDataProduct(HKEY RootKey, const std::wstring& SubKey, const std::wstring& Value, uint32_t Data,
                     uint32_t RightData);
  explicit TRegIntDataProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  uint32_t Data() const { return FData; }
  uint32_t RightData() const { return FRightData; }

  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  std::wstring GetDescription() const override;
  std::wstring GetType() const override { return LangText(txtRegistryIntData); }

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  TSolveOutcome DoSolve() override;

private:
  // Starts as the number given at construction and is replaced by the live one during DoBackup.
  uint32_t FData = 0;
  // Not written to the backup entry, since restoring needs only the old number.
  uint32_t FRightData = 0;
};
