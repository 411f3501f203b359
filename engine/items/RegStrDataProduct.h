/*
 * Pairs the text found in a string value with the text that belongs there: Backup refreshes the
 * first from the registry, and Solve writes the second.
 */
#pragma once
// A string value that holds wrong text.
#include "items/ItemTexts.h"
#include "items/RegDataProduct.h"

class TRegStrDataProduct : public TRegDataProduct {
public:
  TRegStrDataProduct(HKEY RootKey, const std::wstring& SubKey, const std::wstring& Value, const std::wstring& Data,
                     const std::wstring& RightData);
  explicit TRegStrDataProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  // The text the item was made with, until DoBackup accepts the live value and puts its text here
  // without the closing NUL.
  const std::wstring& Data() const { return FData; }
  const std::wstring& RightData() const { return FRightData; }

  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  std::wstring GetDescription() const override;
  std::wstring GetType() const override { return LangText(txtRegistryStrData); }

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  TSolveOutcome DoSolve() override;

private:
  std::wstring FData;
  std::wstring FRightData;
};
