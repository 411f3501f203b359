#pragma once
// A detected folder. On the data folder's volume its entry is recorded with the list of
// what the folder holds and solving then moves those in by renames; on another volume
// they are copied in and checked first, and solving deletes the originals. The folder
// goes once it is empty; whatever could not be moved, or came after the backup, stays.
// A link inside is moved as the link, never entered. An item whose path is itself a
// junction or folder link is left in place (see IsFolderLink in the source).
#include <string>

#include "backup/EntryFiles.h"
#include "items/ItemTexts.h"
#include "items/ProductFileOps.h"
#include "items/ScanProduct.h"

class TFolderProduct : public TScanProduct {
public:
  explicit TFolderProduct(const std::wstring& Path);
  explicit TFolderProduct(TStreamedTag);

  static const TScanProductClass& Class();
  const TScanProductClass& ProductClass() const override { return Class(); }

  const std::wstring& Path() const { return FPath; }

  std::wstring GetBackupDescription() const override { return LangText(txtFolder) + L" " + FPath; }
  std::wstring GetDescription() const override { return FPath; }
  std::wstring GetType() const override { return LangText(txtFolder); }
  int GetIcon() const override { return 5; }
  TDetailsSection DetailsSection() const override { return TDetailsSection::Folder; }

  static TRestoreOutcome RestoreBackup(const TBackupEntry& Entry);

protected:
  TBackupOutcome DoBackup(TBackupsManager& BackupsManager) override;
  // Moves the contents into the entry folder and removes the emptied folder; what is
  // in use, and then the folder, go at the next start of Windows.
  TSolveOutcome DoSolve() override;

private:
  std::wstring FPath;
  std::wstring FBackupPath;  // set only by a Backup that succeeded
  ProductFiles::TStoreMode FMode = ProductFiles::TStoreMode::Move;
  TEntryFiles FFiles;  // what the entry lists
};

// How far MoveFolderContents got, from best to worst.
enum class TFolderMove {
  All,        // everything moved now
  AtRestart,  // the rest is registered to move at the next start of Windows
  Partly,     // something stays where it was
};

// Moves every file and subfolder directly in From (only those Only lists at its top
// level, when given) into the existing folder To on the same volume, by renames only,
// one by one (a folder that cannot be moved whole is moved piece by piece; a junction or
// folder link is moved as the link or not at all, never by its target's contents). A file
// in use is registered to move at the next start of Windows, and a subfolder it keeps
// from going is registered to go after it.
TFolderMove MoveFolderContents(const std::wstring& From, const std::wstring& To, const TEntryFiles* Only);
