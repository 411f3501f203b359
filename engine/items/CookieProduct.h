#pragma once
// A tracking cookie: one file in the user's Cookies folder, named without a folder.
// Its backup is a copy; solving deletes the file only when that copy was made. The file
// is held as itself from the check on (Hold), and the undo writes only into the Cookies
// folder that was there at the backup.
#include <string>

#include "items/ItemTexts.h"
#include "items/ProductFileOps.h"
#include "items/ScanProduct.h"

class TCookieProduct : public TScanProduct {
public:
  explicit TCookieProduct(const std::wstring& FileName);
  explicit TCookieProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  const std::wstring& FileName() const { return FFileName; }

  std::wstring GetBackupDescription() const override { return LangText(txtTrackingCookie) + L" " + FFileName; }
  std::wstring GetDescription() const override { return FFileName; }
  std::wstring GetType() const override { return LangText(txtCookie); }
  int GetIcon() const override { return 3; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Cookie; }

  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);

protected:
  THold DoHold() override;
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  TSolveOutcome DoSolve() override;

private:
  std::wstring FFileName;
  ProductFiles::THeldFile FHeld;
};
