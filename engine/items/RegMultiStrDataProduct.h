#pragma once
// A multi-string value that holds a wrong list. The lists are not published: an item
// read back from the pending solve list has none, so its Backup saves the value as it
// is now and its Solve refuses to write (it does not know the right list).
#include <optional>
#include <vector>

#include "items/ItemTexts.h"
#include "items/RegDataProduct.h"

class TRegMultiStrDataProduct : public TRegDataProduct {
public:
  TRegMultiStrDataProduct(HKEY RootKey, const std::wstring& SubKey, const std::wstring& Value,
                          const std::vector<std::wstring>& List, const std::vector<std::wstring>& RightList);
  explicit TRegMultiStrDataProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  // Empty for an item read back from a stream.
  const std::optional<std::vector<std::wstring>>& List() const { return FList; }
  const std::optional<std::vector<std::wstring>>& RightList() const { return FRightList; }

  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  std::wstring GetDescription() const override;
  std::wstring GetType() const override { return LangText(txtRegMultistrData); }

  static constexpr const wchar_t* kListFileName = L"list.dat";

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Writes the right list; an item without one (read back from the solve list) is
  // left alone.
  TSolveOutcome DoSolve() override;

private:
  std::optional<std::vector<std::wstring>> FList;
  std::optional<std::vector<std::wstring>> FRightList;
};
