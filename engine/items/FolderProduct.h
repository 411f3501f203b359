#pragma once
// A detected folder. On the data folder's volume its entry is recorded with the list of
// what the folder holds and solving then moves those in by renames, one by one; on another
// volume they are copied in and checked first, and solving deletes the originals. The
// folder goes once it is empty; whatever could not be moved, or came after the backup,
// stays. The folder and everything in it are held as themselves from the check on (Hold,
// Backup): each is moved or deleted through its own handle, never by a name resolved
// again, so a folder inside turned into a link meanwhile leads nowhere. A link inside is
// moved as the link, never entered. An item whose path is itself a junction or folder
// link, or lies behind one, is left in place.
#include <deque>
#include <string>

#include "backup/EntryFiles.h"
#include "items/ItemTexts.h"
#include "items/ProductFileOps.h"
#include "items/ScanProduct.h"

class TFolderProduct : public TScanProduct {
public:
  explicit TFolderProduct(const std::wstring& Path);
  explicit TFolderProduct(TStreamedTag);
  ~TFolderProduct() override;

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  const std::wstring& Path() const { return FPath; }

  std::wstring GetBackupDescription() const override { return LangText(txtFolder) + L" " + FPath; }
  std::wstring GetDescription() const override { return FPath; }
  std::wstring GetType() const override { return LangText(txtFolder); }
  int GetIcon() const override { return 5; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Folder; }

  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);

  // One entry below the folder as held, for reading: its line, the folder it lies in,
  // and, where the system opened it as itself, its handle (a link the system opens only
  // as what it leads to has none and stays where it is).
  struct THeldEntry {
    TEntryFile Line;
    const THeldFolder* In = nullptr;
    THeldFolder Held;  // a file's or link's handle too
  };

protected:
  THold DoHold() override;
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Moves the contents into the entry folder and removes the emptied folder; what is
  // in use, and then the folder, go at the next start of Windows.
  TSolveOutcome DoSolve() override;
  // Nothing moved into the entry, and no folder of it went.
  bool EntryLeftEmpty() const override { return FMode == ProductFiles::TStoreMode::Move && !FMovedAny; }

private:
  std::wstring FPath;
  std::wstring FBackupPath;  // set only by a Backup that succeeded
  ProductFiles::TStoreMode FMode = ProductFiles::TStoreMode::Move;
  bool FMovedAny = false;             // the last solve moved or removed something of it
  TFolderChain FPlace;                // the folders above it
  THeldEntry FFolder;                 // the folder itself
  // What the entry lists, parents before what they hold (a deque: a folder's entry stays
  // where it is while what it holds is added).
  std::deque<THeldEntry> FEntries;
};
