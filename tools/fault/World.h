#pragma once
// The computer of the fault runs as the scanner sees it: its data folder (on the
// prefix's own drive, or moved to a small drive), the database in it, the pending
// lists the window writes, the real program's passes, and the checks that follow.
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "Planted.h"

class TWorld {
public:
  TWorld(std::wstring Program, const TPlantedSet& Set);
  // Gives the shared documents folder (and so the data folder) back its first place.
  ~TWorld();

  const std::wstring& Program() const { return FProgram; }
  const TPlantedSet& Set() const { return FSet; }
  // The scanner's data folder, ending in a backslash.
  const std::wstring& DataFolder() const { return FDataFolder; }
  std::wstring DataFile(const wchar_t* Name) const { return FDataFolder + Name; }

  // Moves the shared documents folder, and with it the data folder, to Documents
  // (empty: back to where it was), as a user's setting of that folder does. False
  // when the scanner would not find its data folder there.
  bool MoveDocuments(const std::wstring& Documents);

  // Empties the data folder and puts Database in it as database.db.
  void ResetDataFolder(const std::wstring& Database) const;
  // Plants every thing, with the data folder reset.
  void Plant(const std::wstring& Database) const;
  // solve.dat with every item, in an order drawn from Rng, written as the window
  // writes it.
  void WriteSolveList(std::mt19937_64& Rng) const;
  // restore.dat with every entry the Restore page lists, as its Undo writes it with
  // all of them checked; the number of entries, or -1 when the list could not be
  // written (a full drive), as the window's Undo then fails.
  int WriteUndoList() const;
  bool ListWaiting() const;

  // A plain start, as a user starts the program again after it was stopped: it carries
  // out a list left waiting, or opens its window, which is closed again. Starts again
  // while a list still waits, a few times at most. False when a start did not end.
  bool StartAgain() const;
  // Undo of everything the Restore page lists, through the program's restore pass.
  enum class TUndo { Done, NothingListed, ListNotWritten, DidNotEnd };
  TUndo UndoAll() const;

  // Cuts every file of the entry listed as Description to half its size, as a copy
  // into the store stopped part-way leaves it; the number of files cut.
  int CutBackup(const std::wstring& Description) const;

  // Per planted thing: whether it is exactly as planted.
  std::vector<bool> InPlace() const;
  // One line per thing that is not as planted: what it is, what differs, and whether
  // a backup entry for it is still listed.
  std::vector<std::wstring> Losses() const;
  // What a run leaves that should not stay: entries the store still lists, entry
  // folders without an entry, files of the programs in the data folder that no
  // finished program keeps.
  std::vector<std::wstring> Leftovers() const;
  // The data folder right after a fault: whether backups.ini is there, and the files
  // of the programs that a finished program does not keep.
  std::wstring DataFolderState() const;
  // Keeps what tells how a run went into Folder: backups.ini, options.ini, the program's
  // log and a list of the data folder's files with their sizes, each named after Moment.
  void SaveEvidence(const std::wstring& Folder, const std::wstring& Moment) const;

private:
  std::vector<std::wstring> StrayFiles() const;

  std::wstring FProgram;
  const TPlantedSet& FSet;
  std::wstring FDataFolder;
  std::wstring FDocumentsValue;  // the shared documents setting as found, to give back
  bool FDocumentsMoved = false;
};
