#pragma once
// A detected file. On the data folder's volume its entry is recorded first and solving
// then moves the file in by one rename; on another volume the file is copied in and the
// copy checked before the entry is recorded, and solving deletes the original. A file is
// never removed without a whole copy that its record vouches for. The file is held as
// itself from the check on (Hold): what was checked and backed up is what goes, and the
// undo writes only into the folders the entry recorded, or ones made anew by an owner the
// elevated copy trusts, none a link.
#include <functional>
#include <string>

#include "backup/EntryFiles.h"
#include "items/ItemTexts.h"
#include "items/ProductFileOps.h"
#include "items/ScanProduct.h"

class TFileProduct : public TScanProduct {
public:
  explicit TFileProduct(const std::wstring& FilePath);
  explicit TFileProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  const std::wstring& FilePath() const { return FFilePath; }
  // The file as held (Hold), for the check to read.
  HANDLE HeldFile() const { return FHeld.Handle(); }
  // Whether a folder (a full path in the normal folder form) stays though the solve
  // emptied it: the places the elevated copy protects. Without it an emptied folder goes.
  void KeepFolders(std::function<bool(const std::wstring& Folder)> Kept) { FKept = std::move(Kept); }

  std::wstring GetBackupDescription() const override { return FFilePath; }
  std::wstring GetDescription() const override { return FFilePath; }
  std::wstring GetType() const override { return LangText(txtFile); }
  int GetIcon() const override { return 2; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::File; }

  // Moves the file back, unless a file of that name stands there (kept as it is, with
  // the entry) or stands there already as saved (InPlace).
  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);
  // True when at least 4096 bytes stay free on the volume of Drive after a copy of
  // FileName; logs why not.
  static bool HasBackupSpace(const std::wstring& Drive, const std::wstring& FileName);

protected:
  THold DoHold() override { return FHeld.Open(FFilePath); }
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Moves the file into the entry folder, or deletes it once its copy is in. A file in use
  // moves at the next start of Windows where no other user can change the paths of the
  // move, and otherwise stays (InUse); one whose copy is in stays in use all the same.
  TSolveOutcome DoSolve() override;
  // A move that failed moved nothing; a copy is in the entry.
  bool EntryLeftEmpty() const override { return FMode == ProductFiles::TStoreMode::Move; }

private:
  std::wstring FFilePath;
  // The entry folder (with a final backslash); set only by a Backup that succeeded.
  std::wstring FBackupPath;
  ProductFiles::TStoreMode FMode = ProductFiles::TStoreMode::Move;
  ProductFiles::THeldFile FHeld;
  std::function<bool(const std::wstring& Folder)> FKept;
};
