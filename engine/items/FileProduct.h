#pragma once
// A detected file. Solving moves it into its backup entry's folder (a rename when the
// data folder lies on the same volume); a file is never deleted without a copy.
#include <string>

#include "items/ItemTexts.h"
#include "items/ScanProduct.h"

class TFileProduct : public TScanProduct {
public:
  explicit TFileProduct(const std::wstring& FilePath);
  explicit TFileProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  const std::wstring& FilePath() const { return FFilePath; }

  std::wstring GetBackupDescription() const override { return FFilePath; }
  std::wstring GetDescription() const override { return FFilePath; }
  std::wstring GetType() const override { return LangText(txtFile); }
  int GetIcon() const override { return 2; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::File; }

  static bool RestoreBackup(TBackupsManager& BackupsManager, int Index);
  // True when at least 4096 bytes stay free on the volume of Drive after a copy of
  // FileName; logs why not.
  static bool HasBackupSpace(const std::wstring& Drive, const std::wstring& FileName);

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Moves the file into the entry folder; a file in use moves at the next start of
  // Windows.
  TSolveOutcome DoSolve() override;

private:
  std::wstring FFilePath;
  // The entry folder (with a final backslash); set only by a Backup that succeeded.
  std::wstring FBackupPath;
};
