/*
 * Prepares the machine for a fault run, drives the real program over it and reports what differs
 * afterwards. A run plants things and writes a pending list, which the next start of the program
 * finds in the data folder; the checks then compare the planted things, the store's entries and
 * the files on disk. FDataFolder ties these steps together: the constructor and MoveDocuments look
 * it up and pass it to SetDataFolder. Each TBackupsManager lives in a short block or helper, so it
 * is gone before the program starts or files are changed.
 */
#include "World.h"

#include <algorithm>
#include <map>
#include <set>

#include "FileShape.h"
#include "RegShape.h"
#include "ScannerProcess.h"
#include "app/passes/ListFile.h"
#include "app/passes/SolveList.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/FoldCase.h"
#include "base/WholeFile.h"
#include "system/SpecialFolders.h"
#include "win/FindFile.h"
#include "win/Handle.h"
#include "win/RegKey.h"

namespace {

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kCommonDocuments[] = L"Common Documents";

// Three minutes for each start, not for a whole series of starts.
constexpr DWORD kPassTimeoutMs = 180000;
constexpr int kMaxStarts = 3;

// Files a finished program keeps in the data folder.
const wchar_t* const kKeptFiles[] = {L"database.db", L"backups.ini",    L"options.ini", L"Varnokel.exe.log",
                                     L"lastupdate.xml", L"webupdate.xml"};

// Windows file names ignore case, so names and paths are compared folded.
bool SameText(const std::wstring& A, const std::wstring& B) { return FoldCase(A) == FoldCase(B); }

bool IsKeptFile(const std::wstring& Name) {
  for (const wchar_t* Kept : kKeptFiles)
    if (SameText(Name, Kept)) return true;
  return false;
}

// An empty Value deletes the entry instead of storing an empty string. A key that cannot be opened
// is passed over silently; MoveDocuments notices a move that had no effect by looking the folder
// up again.
void SetDocumentsValue(const wchar_t* Key, DWORD Type, const std::wstring& Value) {
  NWindows::CKey Open;
  if (Open.Create(HKEY_LOCAL_MACHINE, Key) != ERROR_SUCCESS) return;
  if (Value.empty()) Open.DeleteValue(kCommonDocuments);
  else Open.SetString(kCommonDocuments, Value, Type);
}

// Descriptions of the entries the store lists, with their number.
std::map<std::wstring, int> ListedEntries() {
  std::map<std::wstring, int> Listed;
  TBackupsManager Store;
  // Entries with the same description share one key and raise its count.
  for (int Code : Store.EntryCodes()) ++Listed[Store.GetEntryString(Code, L"Desc")];
  return Listed;
}

}  // namespace

// The documents setting is read here, before any move can overwrite it. If it cannot be read,
// FDocumentsValue stays empty, and giving it back means deleting the value. Set is held by
// reference and must outlive this object.
TWorld::TWorld(std::wstring Program, const TPlantedSet& Set) : FProgram(std::move(Program)), FSet(Set) {
  NWindows::CKey Key;
  if (Key.Open(HKEY_LOCAL_MACHINE, kUserShellFolders) == ERROR_SUCCESS) Key.QueryString(kCommonDocuments, FDocumentsValue);
  FDataFolder = GetSharedDataFolder();
  SetDataFolder(FDataFolder);
}

TWorld::~TWorld() {
  if (FDocumentsMoved) MoveDocuments(std::wstring());
}

bool TWorld::MoveDocuments(const std::wstring& Documents) {
  if (Documents.empty()) {
    SetDocumentsValue(kUserShellFolders, REG_EXPAND_SZ, FDocumentsValue);
    // Deleted, so that no path of the moved folder stays behind in this key.
    SetDocumentsValue(kShellFolders, REG_SZ, std::wstring());
    FDocumentsMoved = false;
  } else {
    MakeFolders(Documents);
    SetDocumentsValue(kUserShellFolders, REG_EXPAND_SZ, Documents);
    SetDocumentsValue(kShellFolders, REG_SZ, Documents);
    FDocumentsMoved = true;
  }
  // Looked up afresh rather than built from Documents, so the comparison below tests what the
  // lookup really finds. For D:\Docs it must be D:\Docs\Varnokel\, which is why Documents comes
  // without a closing backslash.
  FDataFolder = GetSharedDataFolder();
  SetDataFolder(FDataFolder);
  return Documents.empty() || SameText(FDataFolder, Documents + L"\\Varnokel\\");
}

void TWorld::ResetDataFolder(const std::wstring& Database) const {
  // The store's records of its entries live outside the data folder; a store begins
  // with none.
  RemoveKey(HKEY_LOCAL_MACHINE, BackupRecordsKey());
  MakeFolders(ExcludeTrailingBackslash(FDataFolder));
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Find;
  if (Find.FindFirst(FDataFolder + L"*", Data)) {
    do {
      // The dots must be skipped, or the removal would reach the data folder itself and its
      // parent.
      if (!NWindows::CFindFile::IsDots(Data.cFileName)) RemovePath(FDataFolder + Data.cFileName);
    } while (Find.FindNext(Data));
  }
  // A run without its database would measure nothing useful, so a failed copy throws.
  if (!CopyFileW(Database.c_str(), DataFile(L"database.db").c_str(), FALSE))
    throw std::runtime_error("cannot install the database");
}

// The reset comes first because it wipes the store's records and the whole data folder.
void TWorld::Plant(const std::wstring& Database) const {
  ResetDataFolder(Database);
  FSet.PlantAll();
}

void TWorld::WriteSolveList(std::mt19937_64& Rng) const {
  std::vector<std::unique_ptr<TScanProduct>> Items;
  for (const auto& Thing : FSet.Things())
    if (Thing->IsItem()) Items.push_back(Thing->Item());
  // The order comes from Rng alone, so a generator in the same state repeats it on a replay.
  std::shuffle(Items.begin(), Items.end(), Rng);
  std::string List;
  for (const auto& Item : Items) WriteItemImage(List, *Item);
  if (!WriteListFile(DataFile(kSolveListName), List)) throw std::runtime_error("cannot write solve.dat");
}

int TWorld::WriteUndoList() const {
  // The page lists the entries in the store's order and takes the checked rows from
  // the last up.
  std::vector<int32_t> Codes;
  {
    TBackupsManager Store;
    // Inserting at the front reverses the order: entries 3, 5, 8 are written as 8, 5, 3.
    for (int Code : Store.EntryCodes()) Codes.insert(Codes.begin(), Code);
  }
  // With no entries no file is written and the result is 0, which UndoAll tells apart from the -1
  // of a failed write.
  if (!Codes.empty() && !WriteListFile(DataFile(kRestoreListName), EncodeRestoreList(Codes))) return -1;
  return static_cast<int>(Codes.size());
}

bool TWorld::ListWaiting() const {
  return GetFileAttributesW(DataFile(kSolveListName).c_str()) != INVALID_FILE_ATTRIBUTES ||
         GetFileAttributesW(DataFile(kRestoreListName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The list is checked after a start, so the program runs at least once even when nothing waits.
// True means that each start ended; a list may still wait after the third, which ListWaiting
// tells.
bool TWorld::StartAgain() const {
  DWORD Code;
  bool Windowed;
  for (int Start = 0; Start < kMaxStarts; ++Start) {
    if (!RunToEnd(FProgram, kPassTimeoutMs, Code, Windowed)) return false;
    if (!ListWaiting()) break;
  }
  return true;
}

// The program is started only once a list is written, since a start without one would open its
// window. Done says that the pass ended, not that everything came back; InPlace and Losses show
// that.
TWorld::TUndo TWorld::UndoAll() const {
  const int Entries = WriteUndoList();
  if (Entries < 0) return TUndo::ListNotWritten;
  if (Entries == 0) return TUndo::NothingListed;
  DWORD Code;
  bool Windowed;
  return RunToEnd(FProgram, kPassTimeoutMs, Code, Windowed) ? TUndo::Done : TUndo::DidNotEnd;
}

int TWorld::CutBackup(const std::wstring& Description) const {
  std::vector<std::wstring> Folders;
  {
    TBackupsManager Store;
    // Every entry with this description is taken, so duplicates are all cut.
    for (int Code : Store.EntryCodes())
      if (Store.GetEntryString(Code, L"Desc") == Description)
        Folders.push_back(DataFile(L"backuped\\") + std::to_wstring(Code));
  }
  int Cut = 0;
  for (const std::wstring& Folder : Folders) {
    std::map<std::wstring, uint64_t> Files;
    std::set<std::wstring> Subfolders;
    ListTree(Folder, Files, Subfolders);
    for (const auto& File : Files) {
      const std::wstring Path = Folder + L"\\" + File.first;
      // A read-only file would refuse to be opened for writing.
      SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
      NWindows::CHandle Open(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      LARGE_INTEGER Half;
      // Whole division: 5 bytes become 2 and 1 byte becomes 0.
      Half.QuadPart = static_cast<LONGLONG>(File.second / 2);
      // Adds 1 only if the open, the seek and the cut all succeed.
      Cut += Open && SetFilePointerEx(Open, Half, nullptr, FILE_BEGIN) && SetEndOfFile(Open);
    }
  }
  return Cut;
}

// The results follow the order of FSet.Things(), so those of two calls can be compared index by
// index.
std::vector<bool> TWorld::InPlace() const {
  std::vector<bool> Result;
  for (const auto& Thing : FSet.Things()) Result.push_back(Thing->Check().empty());
  return Result;
}

std::vector<std::wstring> TWorld::Losses() const {
  std::vector<std::wstring> Losses;
  std::map<std::wstring, int> Listed;
  bool Read = false;
  for (const auto& Thing : FSet.Things()) {
    const std::wstring What = Thing->Check();
    if (What.empty()) continue;
    std::wstring Line = Thing->Name() + L": " + What;
    if (Thing->IsItem()) {
      // The store is read at the first lost item and only once. Read is a flag of its own because
      // an empty Listed is a valid answer.
      if (!Read) {
        Listed = ListedEntries();
        Read = true;
      }
      const auto It = Listed.find(Thing->Item()->GetBackupDescription());
      Line += It == Listed.end() ? L" (no backup entry is listed for it)" : L" (its backup entry is still listed)";
    }
    Losses.push_back(Line);
  }
  return Losses;
}

std::vector<std::wstring> TWorld::Leftovers() const {
  std::vector<std::wstring> Left;
  std::set<std::wstring> Codes;
  {
    TBackupsManager Store;
    for (int Code : Store.EntryCodes()) {
      // Kept as text, to be matched with folder names below: entry 12 belongs to the folder "12".
      Codes.insert(std::to_wstring(Code));
      Left.push_back(L"backup entry still listed: " + Store.GetEntryString(Code, L"Desc"));
    }
  }
  for (const std::wstring& Name : StrayFiles()) Left.push_back(L"file left in the data folder: " + Name);
  for (const auto& Thing : FSet.Things()) {
    const std::wstring There = Thing->LeftThere();
    if (!There.empty()) Left.push_back(L"left in the " + Thing->Name() + L": " + There);
  }
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Entries;
  if (Entries.FindFirst(FDataFolder + L"backuped\\*", Data)) {
    do {
      // Plain files here count too, as their names match no code.
      if (!NWindows::CFindFile::IsDots(Data.cFileName) && !Codes.count(Data.cFileName))
        Left.push_back(std::wstring(L"entry folder without an entry: backuped\\") + Data.cFileName);
    } while (Entries.FindNext(Data));
  }
  return Left;
}

std::vector<std::wstring> TWorld::StrayFiles() const {
  std::vector<std::wstring> Stray;
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Find;
  if (Find.FindFirst(FDataFolder + L"*", Data)) {
    do {
      const std::wstring Name = Data.cFileName;
      if (NWindows::CFindFile::IsDots(Name.c_str()) || IsKeptFile(Name)) continue;
      // Only a folder may bear this name; a file called backuped is stray.
      if (SameText(Name, L"backuped") && NWindows::CFindFile::IsFolder(Data)) continue;
      Stray.push_back(Name);
    } while (Find.FindNext(Data));
  }
  return Stray;
}

std::wstring TWorld::DataFolderState() const {
  std::wstring Text = GetFileAttributesW(DataFile(L"backups.ini").c_str()) == INVALID_FILE_ATTRIBUTES
                          ? L"no backups.ini"
                          : L"backups.ini there";
  const std::vector<std::wstring> Stray = StrayFiles();
  // Gives, for example, "no backups.ini; also a.tmp, b.tmp".
  for (size_t i = 0; i < Stray.size(); ++i) Text += (i ? L", " : L"; also ") + Stray[i];
  return Text;
}

void TWorld::SaveEvidence(const std::wstring& Folder, const std::wstring& Moment) const {
  MakeFolders(Folder);
  // The copies are best effort: a file that is not there simply leaves no copy, and a repeated
  // Moment overwrites the earlier one.
  CopyFileW(DataFile(L"backups.ini").c_str(), (Folder + L"\\" + Moment + L"-backups.ini").c_str(), FALSE);
  CopyFileW(DataFile(L"options.ini").c_str(), (Folder + L"\\" + Moment + L"-options.ini").c_str(), FALSE);
  CopyFileW(DataFile(L"Varnokel.exe.log").c_str(), (Folder + L"\\" + Moment + L"-Varnokel.exe.log").c_str(), FALSE);
  std::map<std::wstring, uint64_t> Files;
  std::set<std::wstring> Folders;
  ListTree(ExcludeTrailingBackslash(FDataFolder), Files, Folders);
  std::string Text;
  // Folders come first, marked by a closing backslash, then each file with its size in bytes, as
  // in "database.db 4096".
  for (const std::wstring& Sub : Folders) Text += ToUtf8(Sub) + "\\\r\n";
  for (const auto& File : Files) Text += ToUtf8(File.first) + " " + std::to_string(File.second) + "\r\n";
  DWORD Error;
  WriteWholeFile(Folder + L"\\" + Moment + L"-files.txt", Text, Error);
}
