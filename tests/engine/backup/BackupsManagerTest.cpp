#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "base/AppFolders.h"
#include "ChildProcess.h"
#include "LinkFixture.h"
#include "PlantedNames.h"
#include "base/Logger.h"
#include "base/OpenedItself.h"
#include "TestSupport.h"
#include "backup/BackupRecords.h"
#include "backup/BackupsManager.h"
#include "backup/FolderTree.h"
#include "backup/StrictIni.h"
#include "win/Handle.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// One backup as a file item makes it: entry, folder, keys, its file, committed; its code.
std::wstring CommitFileEntry(TBackupsManager& M, const std::wstring& Path) {
  M.NewEntry(L"TFileProduct", L"File: " + Path);
  std::wstring BackupPath, BackupFolder;
  EXPECT_TRUE(M.CreateBackupFolder(BackupPath, BackupFolder));
  M.BackupString(L"FilePath", Path);
  M.BackupString(L"BackupFolder", BackupFolder);
  WriteFileBytes(BackupPath + L"f.exe", "saved");
  TEntryFile File;
  DWORD Error;
  EXPECT_TRUE(DescribeFile(BackupPath + L"f.exe", L"f.exe", File, Error));
  M.CommitEntry({File});
  return BackupFolder;
}

class BackupsManagerTest : public ::testing::Test {
public:
  std::wstring Ini() const { return Data.Path() + L"backups.ini"; }
  std::wstring Folder(const std::wstring& Code) const { return Data.Path() + L"backuped\\" + Code; }
  bool FolderExists(const std::wstring& Code) const { return FileExists(Folder(Code)); }

  // The file as text, as the store wrote it.
  std::wstring FileText() const {
    TStrictIni File;
    DWORD Error;
    File.LoadFromFile(Ini(), Error);
    return File.GetText();
  }
  std::wstring Key(const std::wstring& Section, const std::wstring& Name) const {
    TStrictIni File;
    DWORD Error;
    File.LoadFromFile(Ini(), Error);
    std::wstring V;
    return File.ReadString(Section, Name, V) ? V : L"(missing)";
  }
  void WriteIni(const std::wstring& Text) {
    TStrictIni File;
    File.SetText(Text);
    DWORD Error;
    ASSERT_TRUE(File.SaveToFile(Ini(), Error));
  }

  // A file entry of a store object of its own, listed when it ends.
  static std::wstring AddFileEntry(const std::wstring& Path) {
    TBackupsManager M;
    return CommitFileEntry(M, Path);
  }
  static void AddBareEntry(const std::wstring& Type, const std::wstring& Desc) {
    TBackupsManager M;
    M.NewEntry(Type, Desc);
    M.CommitEntry({});
  }

  TTempDataFolder Data;
};

// The record is written whole at the commit, before the item is touched; the section
// follows with the store's run, and a reader sees the whole entry or none of it.
TEST_F(BackupsManagerTest, AnEntryIsRecordedAtItsCommitAndListedWithItsRun) {
  TBackupsManager M;
  EXPECT_FALSE(FileExists(Ini()));
  EXPECT_EQ(M.BackupsCount(), 0);

  M.NewEntry(L"TFileProduct", L"File: C:\\bad.exe");
  std::wstring BackupPath, BackupFolder;
  ASSERT_TRUE(M.CreateBackupFolder(BackupPath, BackupFolder));
  EXPECT_EQ(BackupFolder, L"0");
  EXPECT_EQ(BackupPath, Data.Path() + L"backuped\\0\\");
  EXPECT_TRUE(FolderExists(L"0"));
  M.BackupString(L"FilePath", L"C:\\bad.exe");
  M.BackupString(L"BackupFolder", BackupFolder);
  M.BackupInteger(L"RootKey", static_cast<int>(0x80000002u));
  TBackupRecord Record;
  EXPECT_TRUE(BackupRecordExists(0)) << "the code is claimed before its folder is made";
  EXPECT_FALSE(ReadBackupRecord(0, Record)) << "but nothing of the entry is recorded before its commit";

  const TEntryFile File{L'F', L"bad.exe", 5, std::wstring(64, L'a')};
  M.CommitEntry({File});
  EXPECT_EQ(M.CommittedCode(), 0);
  ASSERT_TRUE(ReadBackupRecord(0, Record));
  EXPECT_TRUE(Record.Listed);
  EXPECT_EQ(Record.Type, L"TFileProduct");
  EXPECT_EQ(Record.Keys, (std::vector<std::wstring>{L"Type=TFileProduct", L"Desc=File: C:\\bad.exe",
                                                     L"FilePath=C:\\bad.exe", L"BackupFolder=0",
                                                     L"RootKey=-2147483646"}));
  EXPECT_EQ(Record.Files, EntryFileLines({File}));
  EXPECT_EQ(M.EntryCodes(), std::vector<int>{0}) << "its own store object lists it at once";
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0) << "others once its run is written";

  M.WriteRun();
  EXPECT_EQ(FileText(),
            L"[Count]\r\nCount=1\r\nLastCode=1\r\n\r\n"
            L"[0]\r\nType=TFileProduct\r\nDesc=File: C:\\bad.exe\r\nFilePath=C:\\bad.exe\r\nBackupFolder=0\r\n"
            L"RootKey=-2147483646\r\n");
  TBackupsManager Reader;
  EXPECT_EQ(Reader.BackupsCount(), 1);
  EXPECT_EQ(Reader.EntryCodes(), std::vector<int>{0});
  EXPECT_EQ(Reader.GetBackupedString(0, L"desc"), L"File: C:\\bad.exe");
  EXPECT_EQ(Reader.GetEntryString(0, L"FilePath"), L"C:\\bad.exe");
  EXPECT_EQ(Reader.GetBackupedInteger(0, L"RootKey"), -2147483646);
  for (int Index : {-1, 1, 100}) EXPECT_EQ(Reader.GetBackupedString(Index, L"Type"), L"") << Index;
  EXPECT_EQ(Reader.GetBackupedInteger(0, L"Desc"), 0) << "not a number";
}

// An entry dropped before its commit needs no rewrite of backups.ini, which a full drive
// could refuse: only its folder and its claim go. A commit whose run cannot be written
// leaves nothing of its entry (its item is not touched), and the entries committed before
// it in the run stay recorded and are listed by the next run.
TEST_F(BackupsManagerTest, ADroppedOrFailedEntryLeavesNothing) {
  AddFileEntry(L"C:\\a");  // code 0
  const std::string Before = ReadFileBytes(Ini());
  // The new backups.ini cannot be written: the old one is read-only, which no swap
  // replaces.
  ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
  std::vector<std::wstring> Kept;
  {
    TBackupsManager M;
    M.NewEntry(L"TFileProduct", L"dropped");
    std::wstring Path, Name;
    ASSERT_TRUE(M.CreateBackupFolder(Path, Name));
    WriteFileBytes(Path + L"half.dat", "half a copy");
    M.DiscardEntry();
    EXPECT_FALSE(FolderExists(Name));
    EXPECT_FALSE(BackupRecordExists(std::stoi(Name))) << "its claim goes with it";

    // Commits until one writes its run, which fails.
    std::wstring Failed;
    for (int I = 0; I < 100 && Failed.empty(); ++I) {
      M.NewEntry(L"TFileProduct", L"entry " + std::to_wstring(I));
      ASSERT_TRUE(M.CreateBackupFolder(Path, Name));
      try {
        M.CommitEntry({});
        Kept.push_back(Name);
      } catch (const EBackupStoreError&) {
        Failed = Name;
      }
    }
    ASSERT_FALSE(Failed.empty()) << "a run is written within 100 commits";
    ASSERT_FALSE(Kept.empty());
    EXPECT_FALSE(FolderExists(Failed));
    EXPECT_FALSE(BackupRecordExists(std::stoi(Failed))) << "the record written first goes again";
    for (const std::wstring& Code : Kept) {
      TBackupRecord Record;
      EXPECT_TRUE(ReadBackupRecord(std::stoi(Code), Record) && Record.Listed) << Narrow(Code);
    }
    EXPECT_EQ(ReadFileBytes(Ini()), Before);

    M.NewEntry(L"TFileProduct", L"never committed");
    ASSERT_TRUE(M.CreateBackupFolder(Path, Name));
    ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL));
    // The store object ends without a commit: the entry goes with it, and the run is
    // written.
  }
  std::vector<std::wstring> Folders;
  WIN32_FIND_DATAW Found;
  HANDLE Find = FindFirstFileW((Data.Path() + L"backuped\\*").c_str(), &Found);
  do {
    if (Found.cFileName[0] != L'.') Folders.push_back(Found.cFileName);
  } while (FindNextFileW(Find, &Found));
  FindClose(Find);
  std::vector<std::wstring> Listed = {L"0"};
  Listed.insert(Listed.end(), Kept.begin(), Kept.end());
  std::sort(Folders.begin(), Folders.end());
  std::sort(Listed.begin(), Listed.end());
  EXPECT_EQ(Folders, Listed);
  EXPECT_EQ(TBackupsManager().BackupsCount(), static_cast<int>(Listed.size()));
}

// Another user put hard links to a file of the system's and folders at the names the
// new backups.ini may take (the one older versions used, which every user can foresee,
// and the first ones this store draws), with the store fresh or holding entries: every
// entry is listed, and nothing of the index reaches the linked file.
TEST_F(BackupsManagerTest, TheIndexIsNeverWrittenThroughWhatStandsAtItsNewNames) {
  const std::wstring Victim = Data.Path() + L"win.ini";
  WriteFileBytes(Victim, "the system's");
  for (const bool Fresh : {true, false}) {
    SCOPED_TRACE(Fresh ? "a fresh store" : "a store with entries");
    ASSERT_EQ(FileExists(Ini()), !Fresh);
    TCountedNameDraws Draws;
    std::vector<std::wstring> Planted = {PidName(Ini(), L"vnknew"), DrawnName(Ini(), L"vnknew", 1),
                                         DrawnName(Ini(), L"vnknew", 2)};
    for (const std::wstring& At : Planted) ASSERT_NO_FATAL_FAILURE(HardLink(At, Victim));
    const std::wstring Folder = DrawnName(Ini(), L"vnknew", 3);
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    Planted.push_back(Folder);

    AddFileEntry(Fresh ? L"C:\\first" : L"C:\\second");
    EXPECT_EQ(TBackupsManager().BackupsCount(), Fresh ? 1 : 2);
    EXPECT_EQ(ReadFileBytes(Victim), "the system's");
    EXPECT_EQ(LinkCount(Ini()), 1u);
    for (const std::wstring& At : Planted) {
      EXPECT_TRUE(FileExists(At)) << "left as it stood: " << Narrow(At);
      if (!RemoveDirectoryW(At.c_str())) DeleteFileW(At.c_str());
    }
  }
}

TEST_F(BackupsManagerTest, EntriesAreDeletedByCodeAndCodesAreNeverGivenTwice) {
  for (auto P : {L"C:\\a", L"C:\\b", L"C:\\c"}) AddFileEntry(P);
  {
    TBackupsManager M;
    ASSERT_EQ(M.BackupsCount(), 3);
    M.DeleteEntry(1);
    EXPECT_EQ(M.EntryCodes(), (std::vector<int>{0, 2}));
    M.DeleteEntry(7);   // no such code: nothing
    M.DeleteEntry(-1);  // nothing
    EXPECT_EQ(M.BackupsCount(), 2);
  }
  TBackupRecord Record;
  EXPECT_FALSE(FolderExists(L"1"));
  EXPECT_FALSE(ReadBackupRecord(1, Record));
  EXPECT_TRUE(FolderExists(L"0") && FolderExists(L"2"));
  EXPECT_TRUE(ReadBackupRecord(2, Record));
  EXPECT_EQ(Key(L"Count", L"Count"), L"2");
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"3");
  EXPECT_EQ(AddFileEntry(L"C:\\d"), L"3") << "a code is never given twice";
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"4");
}

TEST_F(BackupsManagerTest, NewCodesNeverReuseAnEntryOrAFolder) {
  struct {
    const wchar_t* File;  // nullptr: no backups.ini (lost)
    std::vector<const wchar_t*> Folders;
    const wchar_t* Expected;
  } Cases[] = {
      {nullptr, {}, L"0"},
      {nullptr, {L"0", L"1", L"2"}, L"3"},
      {nullptr, {L"7", L"notanumber", L"007"}, L"8"},
      {L"[Count]\r\nLastCode=5\r\n", {L"2"}, L"5"},
      {L"[Count]\r\nLastCode=1\r\n[0]\r\nType=x\r\n[4]\r\nType=y\r\n", {}, L"5"},
      {L"[Count]\r\nLastCode=-3\r\n", {}, L"0"},
      {L"[Count]\r\nLastCode=junk\r\n[2]\r\nType=x\r\n", {L"9"}, L"10"},
  };
  for (auto& C : Cases) {
    DeleteFileW(Ini().c_str());
    DeleteTree(Data.Path() + L"backuped");
    CreateDirectoryW((Data.Path() + L"backuped").c_str(), nullptr);
    if (C.File) WriteIni(C.File);
    for (auto F : C.Folders) CreateDirectoryW(Folder(F).c_str(), nullptr);
    // A folder left from an earlier backup keeps its content.
    for (auto F : C.Folders) WriteFileBytes(Folder(F) + L"\\old.dat", "earlier backup");

    TBackupsManager M;
    M.NewEntry(L"TFileProduct", L"new");
    std::wstring Path, Name;
    EXPECT_TRUE(M.CreateBackupFolder(Path, Name)) << Narrow(C.Expected);
    EXPECT_EQ(Name, C.Expected);
    M.CommitEntry({});
    M.WriteRun();
    EXPECT_EQ(Key(C.Expected, L"Desc"), L"new");
    for (auto F : C.Folders) EXPECT_EQ(ReadFileBytes(Folder(F) + L"\\old.dat"), "earlier backup");
    DeleteBackupRecord(M.CommittedCode());
  }
  // A record left of an entry whose backups.ini went keeps its code too.
  DeleteFileW(Ini().c_str());
  DeleteTree(Data.Path() + L"backuped");
  ASSERT_EQ(WriteBackupRecord(12, {L"TFileProduct", {L"Type=TFileProduct"}, {}}), ERROR_SUCCESS);
  EXPECT_EQ(AddFileEntry(L"C:\\x"), L"13");
}

TEST_F(BackupsManagerTest, EntriesAreTheNumericSectionsAndCountIsAlwaysReal) {
  WriteIni(
      L"[Notes]\r\nby=hand\r\n"
      L"[0]\r\nType=TFileProduct\r\n"
      L"[Count]\r\nCount=7\r\nLastCode=3\r\n"
      L"[abc]\r\nType=TFileProduct\r\n"
      L"[-1]\r\nType=TFileProduct\r\n"
      L"[02]\r\nType=TFileProduct\r\n"
      L"[2]\r\nType=THostsScanProduct\r\n");
  {
    TBackupsManager M;
    EXPECT_EQ(M.BackupsCount(), 2);
    EXPECT_EQ(M.GetBackupedString(1, L"Type"), L"THostsScanProduct");
    M.NewEntry(L"TRegKeyProduct", L"key");
    M.CommitEntry({});
    EXPECT_EQ(M.BackupsCount(), 3);
  }
  EXPECT_EQ(Key(L"Count", L"Count"), L"3");
  EXPECT_EQ(Key(L"Notes", L"by"), L"hand") << "what else the file holds stays";
  TStrictIni File;
  DWORD Error;
  File.LoadFromFile(Ini(), Error);
  EXPECT_EQ(File.Sections().front().Name, L"Count");

  // A count removed by hand.
  TStrictIni Edited = File;
  Edited.SetText(FileText());
  std::wstring Text = FileText();
  Text.replace(Text.find(L"Count=3\r\n"), 9, L"");
  WriteIni(Text);
  EXPECT_EQ(TBackupsManager().BackupsCount(), 3);
}

TEST_F(BackupsManagerTest, ValuesWithLineBreaksStayInTheirKey) {
  const std::wstring Evil = L"name\r\n[5]\r\nType=TRegKeyProduct\r\nKey=SOFTWARE\nLastCode=0";
  {
    TBackupsManager M;
    M.NewEntry(L"TRegValueProduct", L"Value: " + Evil);
    M.BackupString(L"Value", Evil);
    M.CommitEntry({});
  }
  TBackupsManager M;
  EXPECT_EQ(M.BackupsCount(), 1);
  EXPECT_EQ(M.GetBackupedString(0, L"Value"), Evil);
  EXPECT_EQ(M.GetBackupedString(0, L"Desc"), L"Value: " + Evil);
  EXPECT_EQ(M.GetBackupedString(0, L"Key"), L"");
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"1");
  EXPECT_EQ(AddFileEntry(L"C:\\x"), L"1");
}

TEST_F(BackupsManagerTest, EntryWithoutFolderKeysGoesWithItsEmptyFolder) {
  {
    TBackupsManager M;
    M.NewEntry(L"THostsScanProduct", L"hosts");
    std::wstring Path, Name;
    ASSERT_TRUE(M.CreateBackupFolder(Path, Name));
    M.BackupString(L"IP", L"127.0.0.1");
    M.BackupString(L"HostName", L"bad.example");
    M.CommitEntry({});
    M.NewEntry(L"TRegStrDataProduct", L"data");  // a kind without a folder
    M.CommitEntry({});
  }
  TBackupsManager M;
  M.DeleteEntry(1);
  M.DeleteEntry(0);
  EXPECT_EQ(M.BackupsCount(), 0);
  EXPECT_FALSE(FolderExists(L"0"));
  M.WriteRun();
  EXPECT_EQ(Key(L"Count", L"Count"), L"0");
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"2");
  EXPECT_TRUE(BackupRecordCodes().empty());
  EXPECT_TRUE(GoingBackupCodes().empty());
}

TEST_F(BackupsManagerTest, FolderDeletionTakesReadOnlyFilesAndNeverFollowsLinks) {
  const std::wstring Code = AddFileEntry(L"C:\\a");
  CreateDirectoryW((Folder(Code) + L"\\sub").c_str(), nullptr);
  WriteFileBytes(Folder(Code) + L"\\sub\\f.dat", "x");
  SetFileAttributesW((Folder(Code) + L"\\sub\\f.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  // A folder link inside the entry folder that points outside the store.
  TTempFolder Outside;
  WriteFileBytes(Outside.Path() + L"keep.dat", "outside");
  const bool Linked = CreateSymbolicLinkW((Folder(Code) + L"\\link").c_str(), Outside.Path().c_str(),
                                          SYMBOLIC_LINK_FLAG_DIRECTORY) != FALSE;
  TBackupsManager().DeleteEntry(std::stoi(Code));
  EXPECT_FALSE(FolderExists(Code));
  if (Linked) {
    EXPECT_EQ(ReadFileBytes(Outside.Path() + L"keep.dat"), "outside");
  }
}

// A delete that fails part way leaves what stays as protected as it was.
TEST_F(BackupsManagerTest, FolderDeletionThatFailsPutsAttributesBack) {
  TTempFolder Work;
  const std::wstring Tree = Work.Path() + L"tree", Sub = Tree + L"\\sub", File = Sub + L"\\busy.dat";
  ASSERT_TRUE(CreateDirectoryW(Tree.c_str(), nullptr) && CreateDirectoryW(Sub.c_str(), nullptr));
  WriteFileBytes(File, "x");
  ASSERT_TRUE(SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(Sub.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const DWORD Protected = GetFileAttributesW(File.c_str()), SubProtected = GetFileAttributesW(Sub.c_str());
  ASSERT_EQ(Protected & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SubProtected & FILE_ATTRIBUTE_HIDDEN);
  // Held by a reader that lets nobody delete it.
  {
    NWindows::CHandle Held(CreateFileW(File.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Held.IsValid());
    unsigned long Error = 0;
    EXPECT_FALSE(DeleteFolderTree(Tree, Error));
    EXPECT_NE(Error, 0u);
    unsigned long FileError = 0;
    EXPECT_FALSE(DeleteFileOrTree(File, FileError));
  }
  EXPECT_EQ(GetFileAttributesW(File.c_str()), Protected);
  EXPECT_EQ(GetFileAttributesW(Sub.c_str()), SubProtected);
  unsigned long Error = 0;
  EXPECT_TRUE(DeleteFolderTree(Tree, Error)) << "once free, the protected file goes too";
  EXPECT_FALSE(FileExists(Tree));
}

TEST_F(BackupsManagerTest, ChangesOfOtherStoreObjectsAreRespected) {
  AddFileEntry(L"C:\\a");  // code 0
  TBackupsManager Window;  // reads the store as it is now
  ASSERT_EQ(Window.BackupsCount(), 1);

  // Meanwhile another copy adds two entries and deletes the first.
  AddBareEntry(L"TFileProduct", L"b");
  AddBareEntry(L"TFileProduct", L"c");
  TBackupsManager().DeleteEntry(0);

  // The window's own entry takes the next code; its delete removes exactly that code.
  Window.NewEntry(L"TFileProduct", L"w");
  Window.BackupString(L"FilePath", L"C:\\w");
  Window.CommitEntry({});
  Window.WriteRun();
  EXPECT_EQ(Key(L"3", L"FilePath"), L"C:\\w");
  EXPECT_EQ(Window.EntryCodes(), (std::vector<int>{1, 2, 3})) << "it re-read the file for its run";
  EXPECT_EQ(Window.DeleteEntry(1), TBackupsManager::TEntryDelete::Deleted);
  EXPECT_EQ(Window.DeleteEntry(1), TBackupsManager::TEntryDelete::NotFound) << "gone already: nothing else goes";
  Window.WriteRun();
  EXPECT_EQ(Key(L"2", L"Desc"), L"c");
  EXPECT_EQ(Key(L"Count", L"Count"), L"2");
}

TEST_F(BackupsManagerTest, AnUnreadableFileIsNeverReplacedByAnEmptyStore) {
  AddFileEntry(L"C:\\a");
  const std::string Before = ReadFileBytes(Ini());
  HANDLE Held = CreateFileW(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  {
    TBackupsManager M;
    M.NewEntry(L"TFileProduct", L"x");
    M.CommitEntry({});
    EXPECT_THROW(M.WriteRun(), EBackupStoreError) << "its run waits";
    M.Tidy();  // unreadable: nothing is taken for unlisted
    CloseHandle(Held);
    EXPECT_EQ(ReadFileBytes(Ini()), Before);
    EXPECT_TRUE(FolderExists(L"0"));
    TBackupRecord Record;
    EXPECT_TRUE(ReadBackupRecord(0, Record));
  }
  EXPECT_EQ(TBackupsManager().BackupsCount(), 2) << "the run that waited is written once the file can be read";
}

TEST_F(BackupsManagerTest, FolderCreationFailureIsLoggedAndReported) {
  InitLog(true);
  const std::wstring Log = GetLogFileName();
  // The data folder cannot be made: a file stands where a folder of its path would be.
  WriteFileBytes(Data.Path() + L"file", "not a folder");
  SetDataFolder(Data.Path() + L"file\\data\\");
  TBackupsManager M;
  M.NewEntry(L"TFileProduct", L"x");
  std::wstring Path, Name;
  EXPECT_FALSE(M.CreateBackupFolder(Path, Name));
  EXPECT_TRUE(Name.empty());
  SetDataFolder(Data.Path());
  InitLog(false);
  std::string LogText = ReadFileBytes(Log);
  EXPECT_NE(LogText.find(" Failed create folder for backup: Error "), std::string::npos) << LogText;

  TBackupsManager Fresh;  // no entry started: nothing to create
  EXPECT_FALSE(Fresh.CreateBackupFolder(Path, Name));
  EXPECT_TRUE(Name.empty());
}

// The data folder is every user's: what another user made at the store's name before
// the first backup (a file, a hard link to a file of the system's, a link) goes out of
// the way as itself, never followed, and the store is made; entries go on being made.
// A real folder stays the store.
TEST_F(BackupsManagerTest, WhatStandsAtTheStoresNameIsSetAsideAndTheStoreIsMade) {
  const std::wstring Store = Data.Path() + L"backuped", Victim = Data.Path() + L"win.ini";
  WriteFileBytes(Victim, "the system's");
  TTurnedLink Link;
  const struct {
    const char* Name;
    std::function<void()> Plant;
    std::function<void()> CheckAside;
  } Cases[] = {
      {"a file of another user's", [&] { WriteFileBytes(Store, "theirs"); },
       [&] {
         const std::vector<std::wstring> Aside = NamesIn(Data.Path(), L"backuped.*.vnkaside");
         ASSERT_EQ(Aside.size(), 1u);
         EXPECT_EQ(ReadFileBytes(Data.Path() + Aside[0]), "theirs") << "kept as it was";
         DeleteFileW((Data.Path() + Aside[0]).c_str());
       }},
      {"a hard link to a file of the system's", [&] { HardLink(Store, Victim); },
       [&] {
         const std::vector<std::wstring> Aside = NamesIn(Data.Path(), L"backuped.*.vnkaside");
         ASSERT_EQ(Aside.size(), 1u);
         EXPECT_EQ(LinkCount(Data.Path() + Aside[0]), 2u) << "moved as the link";
         DeleteFileW((Data.Path() + Aside[0]).c_str());
       }},
      // Moved as the link where the system opens links as themselves; where it follows
      // them whatever the flags say (Wine, with the links made on its Unix side), only the
      // link goes.
      {"a link to a file", [&] { Link.Turn(Store, Victim); },
       [&] {
         for (const std::wstring& Aside : NamesIn(Data.Path(), L"backuped.*.vnkaside"))
           EXPECT_EQ(FinalPathOf(Data.Path() + Aside), FinalPathOf(Victim));
       }},
  };
  int Entries = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_NO_FATAL_FAILURE(C.Plant());
    ASSERT_TRUE(FileExists(Store));
    ASSERT_FALSE(GetFileAttributesW(Store.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    const std::wstring Code = AddFileEntry(L"C:\\a" + std::to_wstring(Entries++));
    ASSERT_FALSE(Code.empty());
    EXPECT_EQ(ReadFileBytes(Folder(Code) + L"\\f.exe"), "saved");
    const DWORD Made = GetFileAttributesW(Store.c_str());
    EXPECT_EQ(Made & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY))
        << "the store is a folder of its own";
    EXPECT_EQ(TBackupsManager().BackupsCount(), Entries);
    EXPECT_EQ(ReadFileBytes(Victim), "the system's");
    C.CheckAside();
    // A real folder stays the store, with its entries.
    const size_t Asides = NamesIn(Data.Path(), L"backuped.*.vnkaside").size();
    AddFileEntry(L"C:\\b" + std::to_wstring(Entries++));
    EXPECT_EQ(TBackupsManager().BackupsCount(), Entries);
    EXPECT_EQ(NamesIn(Data.Path(), L"backuped.*.vnkaside").size(), Asides);
    DeleteTree(Store);
  }
}

TEST_F(BackupsManagerTest, EntriesAreValidatedBeforeUse) {
  const auto Entry = [](int Code, std::vector<std::pair<std::wstring, std::wstring>> Keys) {
    TBackupEntry E;
    E.Code = Code;
    E.Keys = std::move(Keys);
    return E;
  };
  const TBackupEntry Good = Entry(0, {{L"BackupFolder", L"0"}, {L"RootKey", L"-2147483646"},
                                      {L"Name", L"HKEY_CURRENT_USER"}, {L"Key", L"Software\\x"}, {L"Path", L"C:\\x"}});
  const TBackupEntry Bad1 = Entry(1, {{L"BackupFolder", L"0"}, {L"RootKey", L"-2147483644"},
                                      {L"Name", L"hkey_current_user"}, {L"Key", L""}, {L"Path", L"x"}});
  const TBackupEntry Bad2 = Entry(2, {{L"BackupFolder", L"..\\..\\Windows"}, {L"RootKey", L"5"},
                                      {L"Name", L"HKEY_PERFORMANCE_DATA"}, {L"Path", L"\\x"}});
  std::wstring S;
  HKEY Root = nullptr;
  EXPECT_TRUE(Good.HasOwnFolder());
  EXPECT_FALSE(Bad1.HasOwnFolder()) << "another entry's folder";
  EXPECT_FALSE(Bad2.HasOwnFolder());
  ASSERT_TRUE(Good.ReadRootKey(L"RootKey", Root));
  EXPECT_EQ(Root, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(Bad1.ReadRootKey(L"RootKey", Root)) << "HKEY_PERFORMANCE_DATA is no key to restore";
  EXPECT_FALSE(Bad2.ReadRootKey(L"RootKey", Root));
  ASSERT_TRUE(Good.ReadRootKeyName(L"Name", Root));
  EXPECT_EQ(Root, HKEY_CURRENT_USER);
  EXPECT_FALSE(Bad1.ReadRootKeyName(L"Name", Root));
  EXPECT_FALSE(Bad2.ReadRootKeyName(L"Name", Root));
  EXPECT_TRUE(Good.ReadKeyPath(L"Key", S));
  EXPECT_EQ(S, L"Software\\x");
  EXPECT_FALSE(Bad1.ReadKeyPath(L"Key", S));
  EXPECT_FALSE(Bad2.ReadKeyPath(L"Key", S));
  EXPECT_TRUE(Good.ReadFullPath(L"Path", S));
  EXPECT_FALSE(Bad1.ReadFullPath(L"Path", S));
  EXPECT_FALSE(Bad2.ReadFullPath(L"Path", S));

  struct {
    const wchar_t* Path;
    bool Full;
  } Paths[] = {
      {L"C:\\x", true},          {L"c:/x", true},         {L"\\\\server\\share", true},
      {L"\\\\server\\share\\f", true}, {L"C:", false},    {L"C:x", false},
      {L"\\x", false},           {L"x\\y", false},        {L"\\\\server", false},
      {L"\\\\\\x", false},       {L"", false},            {L"\\\\s\\\\x", false},
      // The long-path prefix before a real path; devices are no place to restore to.
      {L"\\\\?\\C:\\x", true},    {L"\\\\?\\UNC\\server\\share\\f", true},
      {L"\\\\.\\C:\\x", false},   {L"\\\\.\\PhysicalDrive0", false}, {L"\\\\.\\pipe\\x", false},
      {L"//./C:/x", false},      {L"\\\\?\\GLOBALROOT\\Device\\x", false}, {L"\\\\?\\C:", false},
      {L"\\\\?\\UNC\\.\\pipe\\x", false},
      // A last name the system reads as a device; behind "\\?\" the name is a file's.
      {L"C:\\x\\NUL", false},  {L"c:\\x\\nul.txt", false}, {L"C:\\x\\COM1", false},
      {L"C:\\Con .log", false},  {L"C:\\x\\aux:", false},    {L"\\\\server\\share\\lpt9", false},
      {L"C:\\x\\conin$", false}, {L"C:\\x\\CONSOLE.txt", true}, {L"C:\\x\\COM10", true},
      {L"C:\\x\\nullify", true}, {L"C:\\NUL\\x", true},     {L"\\\\?\\C:\\x\\NUL", true},
  };
  for (auto& P : Paths) EXPECT_EQ(TBackupsManager::IsFullPath(P.Path), P.Full) << Narrow(P.Path);
}

// Another user of the computer edits backups.ini and the store (Wine enforces no file
// access lists, so this is what the record alone must stop): only an entry exactly as
// the elevated copy recorded it is carried out.
TEST_F(BackupsManagerTest, OnlyAnEntryAsItsRecordHasItIsOpened) {
  using TCheck = TBackupsManager::TEntryCheck;
  struct {
    const char* Name;
    std::function<void(BackupsManagerTest&)> Edit;
    TCheck Expected;
  } Cases[] = {
      {"untouched", [](BackupsManagerTest&) {}, TCheck::Trusted},
      {"its path edited",
       [](BackupsManagerTest& T) {
         std::wstring Text = T.FileText();
         Text.replace(Text.find(L"C:\\user\\a.exe"), 13, L"C:\\windows\\system32\\x.dll");
         T.WriteIni(Text);
       },
       TCheck::Untrusted},
      {"a key added",
       [](BackupsManagerTest& T) {
         std::wstring Text = T.FileText();
         T.WriteIni(Text + L"Extra=1\r\n");
       },
       TCheck::Untrusted},
      {"its type changed",
       [](BackupsManagerTest& T) {
         std::wstring Text = T.FileText();
         Text.replace(Text.find(L"TFileProduct"), 12, L"TRegKeyProduct");
         T.WriteIni(Text);
       },
       TCheck::Untrusted},
      {"an entry slipped in under the code",
       [](BackupsManagerTest&) { DeleteBackupRecord(0); },
       TCheck::NotRecorded},
      {"its record damaged",
       [](BackupsManagerTest&) {
         NWindows::CKey Record;
         ASSERT_EQ(Record.Open(HKEY_LOCAL_MACHINE, BackupRecordsKey() + L"\\0", KEY_SET_VALUE), ERROR_SUCCESS);
         ASSERT_EQ(Record.DeleteValue(L"Keys"), ERROR_SUCCESS);
       },
       TCheck::Untrusted},
      {"taken out of backups.ini",
       [](BackupsManagerTest& T) { T.WriteIni(L"[Count]\r\nCount=0\r\nLastCode=1\r\n"); },
       TCheck::NotListed},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DeleteFileW(Ini().c_str());
    DeleteTree(Data.Path() + L"backuped");
    DeleteBackupRecord(0);
    ASSERT_EQ(AddFileEntry(L"C:\\user\\a.exe"), L"0");
    C.Edit(*this);
    TBackupsManager M;
    TBackupEntry Entry;
    std::wstring Why;
    EXPECT_EQ(M.OpenEntry(0, Entry, Why), C.Expected) << Narrow(Why);
    if (C.Expected != TCheck::Trusted) continue;
    EXPECT_EQ(Entry.Type, L"TFileProduct");
    EXPECT_EQ(Entry.Get(L"FilePath"), L"C:\\user\\a.exe");
    ASSERT_EQ(Entry.Files.size(), 1u);
    EXPECT_EQ(Entry.Files[0].Path, L"f.exe");
    EXPECT_EQ(Entry.Folder, Folder(L"0") + L"\\");
  }
  // An entry of an older version, never recorded, is listed but never carried out.
  WriteIni(L"[Count]\r\nCount=1\r\nLastCode=6\r\n[5]\r\nType=TFileProduct\r\nDesc=old\r\n");
  TBackupsManager M;
  EXPECT_EQ(M.EntryCodes(), std::vector<int>{5});
  TBackupEntry Entry;
  std::wstring Why;
  EXPECT_EQ(M.OpenEntry(5, Entry, Why), TCheck::NotRecorded);
}

// The records, which only administrators can change, say which entries exist; what
// anyone can write (backups.ini), a pass killed before its run was written, or a change
// cut short at any of its steps is set right by them. Only what the current order proves
// half-made goes.
TEST_F(BackupsManagerTest, TidyListsWhatTheRecordsHoldAndTakesOnlyWhatIsHalfMade) {
  const auto EraseSection = [](BackupsManagerTest& T, const wchar_t* Name) {
    std::wstring Text = T.FileText();
    const size_t At = Text.find(Name);
    ASSERT_NE(At, std::wstring::npos);
    const size_t Next = Text.find(L"\r\n[", At);
    Text.erase(At, Next == std::wstring::npos ? std::wstring::npos : Next + 2 - At);
    T.WriteIni(Text);
  };
  // The record of Code as a commit cut short before its mark leaves it.
  const auto Rerecord = [](int Code, const std::function<void(TBackupRecord&)>& Edit) {
    TBackupRecord Record;
    ASSERT_TRUE(ReadBackupRecord(Code, Record));
    Record.Listed = false;
    Edit(Record);
    ASSERT_EQ(WriteBackupRecord(Code, Record), ERROR_SUCCESS);
  };
  const auto HalfFolder = [](BackupsManagerTest& T, const wchar_t* Code) {
    ASSERT_TRUE(CreateDirectoryW(T.Folder(Code).c_str(), nullptr));
    WriteFileBytes(T.Folder(Code) + L"\\half.dat", "half");
  };
  struct {
    const char* Name;
    std::function<void(BackupsManagerTest&)> Edit;
    std::vector<int> Listed;  // in file order
    std::set<int> Records, Folders;
  } Cases[] = {
      {"untouched", [](BackupsManagerTest&) {}, {0, 1, 2}, {0, 1, 2}, {0, 1}},
      {"backups.ini emptied by another user",
       [](BackupsManagerTest& T) { T.WriteIni(L"[Count]\r\nCount=0\r\nLastCode=0\r\n"); },
       {0, 1, 2}, {0, 1, 2}, {0, 1}},
      {"backups.ini lost", [](BackupsManagerTest& T) { DeleteFileW(T.Ini().c_str()); }, {0, 1, 2}, {0, 1, 2}, {0, 1}},
      {"one entry taken out, or its run never written (a pass killed)",
       [&](BackupsManagerTest& T) { EraseSection(T, L"[0]"); }, {1, 2, 0}, {0, 1, 2}, {0, 1}},
      {"a folder-less entry taken out", [&](BackupsManagerTest& T) { EraseSection(T, L"[2]"); }, {0, 1, 2}, {0, 1, 2},
       {0, 1}},
      // A commit cut short at each of its steps: its item was never touched.
      {"a code claimed", [](BackupsManagerTest&) { ASSERT_EQ(ClaimBackupRecord(5), ERROR_SUCCESS); }, {0, 1, 2},
       {0, 1, 2}, {0, 1}},
      {"a code claimed and its folder made",
       [&](BackupsManagerTest& T) {
         ASSERT_EQ(ClaimBackupRecord(5), ERROR_SUCCESS);
         HalfFolder(T, L"5");
       },
       {0, 1, 2}, {0, 1, 2}, {0, 1}},
      {"a record written without its mark",
       [&](BackupsManagerTest& T) {
         EraseSection(T, L"[1]");
         Rerecord(1, [](TBackupRecord&) {});
       },
       {0, 2}, {0, 2}, {0}},
      {"an older version's commit cut short after its section",
       [&](BackupsManagerTest&) { Rerecord(1, [](TBackupRecord&) {}); }, {0, 1, 2}, {0, 1, 2}, {0, 1}},
      // A delete cut short at each of its steps: it is finished.
      {"a delete noted", [](BackupsManagerTest&) { MarkBackupGoing(1); }, {0, 2}, {0, 2}, {0}},
      {"a delete cut short after its folder",
       [](BackupsManagerTest& T) {
         MarkBackupGoing(1);
         DeleteTree(T.Folder(L"1"));
       },
       {0, 2}, {0, 2}, {0}},
      {"a delete cut short after its section",
       [&](BackupsManagerTest& T) {
         MarkBackupGoing(1);
         DeleteTree(T.Folder(L"1"));
         EraseSection(T, L"[1]");
       },
       {0, 2}, {0, 2}, {0}},
      {"a delete cut short after its record",
       [&](BackupsManagerTest& T) {
         MarkBackupGoing(1);
         DeleteTree(T.Folder(L"1"));
         EraseSection(T, L"[1]");
         DeleteBackupRecord(1);
       },
       {0, 2}, {0, 2}, {0}},
      {"an older version's delete cut short after its section",
       [&](BackupsManagerTest& T) {
         MarkBackupRecordListed(1, false);
         EraseSection(T, L"[1]");
       },
       {0, 2}, {0, 2}, {0}},
      {"a record gone under its section (an older version's delete cut short)",
       [](BackupsManagerTest&) { DeleteBackupRecord(1); }, {0, 1, 2}, {0, 2}, {0, 1}},
      {"the store's folder lost and backups.ini emptied: the records stay",
       [](BackupsManagerTest& T) {
         DeleteTree(T.Data.Path() + L"backuped");
         T.WriteIni(L"");
       },
       {0, 1, 2}, {0, 1, 2}, {}},
      {"a folder that no section and no record names stays",
       [&](BackupsManagerTest& T) { HalfFolder(T, L"7"); }, {0, 1, 2}, {0, 1, 2}, {0, 1, 7}},
      {"an older version's entry without record",
       [](BackupsManagerTest& T) {
         T.WriteIni(T.FileText() + L"[4]\r\nType=TFileProduct\r\nDesc=an older version's\r\n");
         ASSERT_TRUE(CreateDirectoryW(T.Folder(L"4").c_str(), nullptr));
       },
       {0, 1, 2, 4}, {0, 1, 2}, {0, 1, 4}},
      {"a damaged record of an entry taken out",
       [&](BackupsManagerTest& T) {
         EraseSection(T, L"[1]");
         Rerecord(1, [](TBackupRecord& R) { R.Keys[0] = L"Type=TOther"; });
         MarkBackupRecordListed(1);
       },
       {0, 2}, {0, 1, 2}, {0, 1}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    DeleteFileW(Ini().c_str());
    DeleteTree(Data.Path() + L"backuped");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, Data.RecordsKey().c_str());
    AddFileEntry(L"C:\\user\\a.exe");
    AddFileEntry(L"C:\\user\\b.exe");
    AddBareEntry(L"THostsScanProduct", L"a hosts line");
    ASSERT_TRUE(TBackupsManager().EntryCodes() == (std::vector<int>{0, 1, 2}));
    const std::wstring Before = FileText();
    C.Edit(*this);

    TBackupsManager().Tidy();
    TBackupsManager M;
    EXPECT_EQ(M.EntryCodes(), C.Listed);
    std::set<int> Records, Folders;
    for (int Code : BackupRecordCodes()) Records.insert(Code);
    for (int Code = 0; Code < 8; ++Code)
      if (FolderExists(std::to_wstring(Code))) Folders.insert(Code);
    EXPECT_EQ(Records, C.Records);
    EXPECT_EQ(Folders, C.Folders);
    EXPECT_TRUE(GoingBackupCodes().empty());
    for (int Code : C.Listed) {
      TBackupRecord Record;
      if (!ReadBackupRecord(Code, Record) || Record.Keys[0] != L"Type=" + Record.Type) continue;
      TBackupEntry Entry;
      std::wstring Why;
      EXPECT_EQ(M.OpenEntry(Code, Entry, Why), TBackupsManager::TEntryCheck::Trusted) << Code << ": " << Narrow(Why);
      EXPECT_EQ(Entry.Keys.size(), Record.Keys.size());
    }
    if (C.Listed == std::vector<int>{0, 1, 2}) {
      EXPECT_EQ(Narrow(FileText()), Narrow(Before)) << "listed as it was";
    }
  }
}

// A store as older versions wrote it: backups.ini alone, no records, and the folders its
// entries name, beside a folder that no entry names any more (its section lost). Every
// folder stays, the entries are listed and kept as before, each refused for the want of
// a record; the unknown folder is told of in the log once, not at every pass.
TEST_F(BackupsManagerTest, AnOlderVersionsStoreKeepsEveryFolder) {
  const std::string Ini =
      "[Count]\r\nCount=3\r\nLastCode=4\r\n"
      "[0]\r\nType=TFileProduct\r\nDesc=File: C:\\old\\a.exe\r\nFilePath=C:\\old\\a.exe\r\nBackupFolder=0\r\n"
      "[2]\r\nType=TRegKeyProduct\r\nDesc=Registry key: HKEY_LOCAL_MACHINE\\SOFTWARE\\Old\r\n"
      "BackupFolder=2\r\nRootKey=-2147483646\r\nKey=SOFTWARE\\Old\r\n"
      "[3]\r\nType=THostsScanProduct\r\nDesc=Hosts entry: 6.6.6.6 old.example\r\nIP=6.6.6.6\r\nHostName=old.example\r\n";
  WriteFileBytes(this->Ini(), Ini);
  const std::vector<std::pair<std::wstring, std::string>> Files = {
      {L"0\\a.exe", "the only copy of a.exe"},
      {L"1\\b.exe", "the only copy of b.exe, whose section an older window lost"},
      {L"2\\backuped_key.dat", "saved key"},
  };
  ASSERT_TRUE(CreateDirectoryW((Data.Path() + L"backuped").c_str(), nullptr));
  for (const wchar_t* Code : {L"0", L"1", L"2", L"3"}) ASSERT_TRUE(CreateDirectoryW(Folder(Code).c_str(), nullptr));
  for (const auto& File : Files) WriteFileBytes(Data.Path() + L"backuped\\" + File.first, File.second);
  ASSERT_TRUE(BackupRecordCodes().empty());
  InitLog(true);
  for (int Pass = 0; Pass < 2; ++Pass) {
    TBackupsManager Store;
    Store.Tidy();
    TBackupEntry Entry;
    std::wstring Why;
    for (int Code : {0, 2, 3}) EXPECT_EQ(Store.OpenEntry(Code, Entry, Why), TBackupsManager::TEntryCheck::NotRecorded);
  }
  InitLog(false);
  const std::string Log = ReadFileBytes(GetLogFileName());
  size_t Told = 0;
  for (size_t At = Log.find("backuped\\1 belongs to no entry"); At != std::string::npos;
       At = Log.find("backuped\\1 belongs to no entry", At + 1))
    ++Told;
  EXPECT_EQ(Told, 1u) << Log;
  EXPECT_EQ(ReadFileBytes(this->Ini()), Ini) << "nothing of backups.ini was rewritten";
  for (const auto& File : Files) EXPECT_EQ(ReadFileBytes(Data.Path() + L"backuped\\" + File.first), File.second);
  EXPECT_TRUE(FolderExists(L"3"));
  TBackupsManager Store;
  EXPECT_EQ(Store.EntryCodes(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(Store.GetEntryString(2, L"Desc"), L"Registry key: HKEY_LOCAL_MACHINE\\SOFTWARE\\Old");
  // The next entry takes a code no folder has.
  Store.NewEntry(L"TFileProduct", L"new");
  std::wstring Path, Name;
  ASSERT_TRUE(Store.CreateBackupFolder(Path, Name));
  EXPECT_EQ(Name, L"4");
  Store.DiscardEntry();
  // The user's delete of an older version's entry takes its folder, and only that.
  EXPECT_EQ(Store.DeleteEntry(0), TBackupsManager::TEntryDelete::Deleted);
  Store.WriteRun();
  EXPECT_EQ(TBackupsManager().EntryCodes(), (std::vector<int>{2, 3}));
  EXPECT_FALSE(FolderExists(L"0"));
  EXPECT_EQ(ReadFileBytes(Data.Path() + L"backuped\\1\\b.exe"), Files[1].second);
}

// An entry is deleted in the elevated copy by its code, whatever backups.ini says of it,
// and only inside the store.
TEST_F(BackupsManagerTest, ADeleteTakesFolderSectionAndRecordOfTheCodeOnly) {
  using TDelete = TBackupsManager::TEntryDelete;
  AddFileEntry(L"C:\\a");
  AddFileEntry(L"C:\\b");
  WriteIni(FileText() + L"[4]\r\nType=TFileProduct\r\nDesc=never recorded\r\n");
  // Entry 1's path edited by another user: it goes all the same, as the user asked.
  std::wstring Text = FileText();
  Text.replace(Text.find(L"C:\\b"), 4, L"C:\\windows\\system32\\x.dll");
  WriteIni(Text);
  TBackupsManager M;
  EXPECT_EQ(M.DeleteEntry(1), TDelete::Deleted);
  EXPECT_EQ(M.DeleteEntry(4), TDelete::Deleted) << "an entry without record is deleted too";
  EXPECT_EQ(M.DeleteEntry(1), TDelete::NotFound);
  EXPECT_EQ(M.DeleteEntry(9), TDelete::NotFound);
  EXPECT_EQ(M.DeleteEntry(-1), TDelete::NotFound);
  EXPECT_EQ(M.EntryCodes(), std::vector<int>{0});
  M.WriteRun();
  EXPECT_EQ(TBackupsManager().EntryCodes(), std::vector<int>{0});
  TBackupRecord Record;
  EXPECT_FALSE(ReadBackupRecord(1, Record));
  EXPECT_FALSE(FolderExists(L"1"));
  EXPECT_TRUE(FolderExists(L"0") && ReadBackupRecord(0, Record));

  // A file of the entry in use: the entry goes, and the rest of its folder, its record
  // and its note at a later pass.
  WriteFileBytes(Folder(L"0") + L"\\busy.dat", "x");
  {
    NWindows::CHandle Busy(CreateFileW((Folder(L"0") + L"\\busy.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Busy.IsValid());
    EXPECT_EQ(M.DeleteEntry(0), TDelete::Deleted);
    M.WriteRun();
    EXPECT_TRUE(FolderExists(L"0"));
  }
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0);
  EXPECT_TRUE(ReadBackupRecord(0, Record)) << "the record stays with what is left of the entry";
  EXPECT_EQ(GoingBackupCodes(), std::vector<int>{0});
  TBackupsManager().Tidy();
  EXPECT_FALSE(FolderExists(L"0")) << "once free";
  EXPECT_FALSE(BackupRecordExists(0));
  EXPECT_TRUE(GoingBackupCodes().empty());
}

// ---- a pass killed before its run is written ----

constexpr DWORD kKilled = 0xDEAD;

// The child's part: commits entries of files, or deletes every entry, as a pass does,
// and is killed before its store object ends, so its run is never written.
TEST(BackupsKilledPassTest, DISABLED_WorksAndIsKilled) {
  wchar_t Folder[MAX_PATH], Records[MAX_PATH], Work[16];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", Folder, MAX_PATH), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_BACKUP_TEST_RECORDS", Records, MAX_PATH), 0u);
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_BACKUP_TEST_WORK", Work, 16), 0u);
  SetDataFolder(Folder);
  SetBackupRecordsKey(Records);
  TBackupsManager M;
  if (std::wstring(Work) == L"commit") {
    for (int I = 0; I < 5; ++I) CommitFileEntry(M, L"C:\\killed\\" + std::to_wstring(I));
  } else {
    for (int Code : M.EntryCodes()) ASSERT_EQ(M.DeleteEntry(Code), TBackupsManager::TEntryDelete::Deleted);
  }
  TerminateProcess(GetCurrentProcess(), kKilled);
}

// A pass killed after its commits or its deletes, before it wrote its run: the records
// and the going notes carry what it did, so nothing is lost and nothing comes back.
TEST_F(BackupsManagerTest, APassKilledBeforeItsRunEndsWhole) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", Data.Path().c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_RECORDS", Data.RecordsKey().c_str()));
  AddFileEntry(L"C:\\kept.exe");  // code 0
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_WORK", L"commit"));
  ASSERT_EQ(RunSelfTest(L"BackupsKilledPassTest.DISABLED_WorksAndIsKilled"), static_cast<int>(kKilled));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 1) << "its run was never written";
  ASSERT_EQ(BackupRecordCodes().size(), 6u);
  TBackupsManager().Tidy();
  {
    TBackupsManager M;
    ASSERT_EQ(M.EntryCodes(), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "listed again from their records";
    for (int Code : M.EntryCodes()) {
      TBackupEntry Entry;
      std::wstring Why;
      EXPECT_EQ(M.OpenEntry(Code, Entry, Why), TBackupsManager::TEntryCheck::Trusted) << Code << ": " << Narrow(Why);
    }
  }

  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_WORK", L"delete"));
  ASSERT_EQ(RunSelfTest(L"BackupsKilledPassTest.DISABLED_WorksAndIsKilled"), static_cast<int>(kKilled));
  EXPECT_EQ(TBackupsManager().BackupsCount(), 0) << "a going entry is not listed";
  EXPECT_EQ(TBackupsManager().EntryCodes(), std::vector<int>{});
  EXPECT_EQ(GoingBackupCodes().size(), 6u);
  TBackupsManager().Tidy();
  EXPECT_TRUE(GoingBackupCodes().empty());
  EXPECT_TRUE(BackupRecordCodes().empty());
  EXPECT_EQ(Key(L"Count", L"Count"), L"0");
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"6");
  for (int Code = 0; Code < 6; ++Code) EXPECT_FALSE(FolderExists(std::to_wstring(Code))) << Code;
  for (const wchar_t* Name : {L"VNK_BACKUP_TEST_DATA", L"VNK_BACKUP_TEST_RECORDS", L"VNK_BACKUP_TEST_WORK"})
    SetEnvironmentVariableW(Name, nullptr);
}

// ---- two processes writing at once ----

const int kEntriesPerProcess = 20;

TEST(BackupsTwoProcessesTest, DISABLED_WriterProcess) {
  wchar_t Folder[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", Folder, MAX_PATH), 0u);
  SetDataFolder(Folder);
  wchar_t Records[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_BACKUP_TEST_RECORDS", Records, MAX_PATH), 0u);
  SetBackupRecordsKey(Records);
  const std::wstring Me = std::to_wstring(GetCurrentProcessId());
  for (int i = 0; i < kEntriesPerProcess; ++i) {
    TBackupsManager M;
    M.NewEntry(L"TFileProduct", Me + L"/" + std::to_wstring(i));
    std::wstring Path, Name;
    ASSERT_TRUE(M.CreateBackupFolder(Path, Name));
    WriteFileBytes(Path + L"owner.txt", Narrow(Me));
    M.BackupString(L"BackupFolder", Name);
    M.BackupString(L"FilePath", L"C:\\" + Me);
    M.CommitEntry({});
    // Now and then the other side's undo page deletes an entry of its own.
    if (i % 5 == 4) {
      TBackupsManager Undo;
      for (int Code : Undo.EntryCodes()) {
        if (Undo.GetEntryString(Code, L"Desc") == Me + L"/" + std::to_wstring(i - 1)) {
          Undo.DeleteEntry(Code);
          break;
        }
      }
    }
  }
}

TEST_F(BackupsManagerTest, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", Data.Path().c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_RECORDS", Data.RecordsKey().c_str()));
  NWindows::CHandle A = StartSelfTest(L"BackupsTwoProcessesTest.DISABLED_WriterProcess");
  NWindows::CHandle B = StartSelfTest(L"BackupsTwoProcessesTest.DISABLED_WriterProcess");
  EXPECT_EQ(WaitExitCode(A), 0);
  EXPECT_EQ(WaitExitCode(B), 0);
  SetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", nullptr);

  const int Deleted = kEntriesPerProcess / 5;
  TBackupsManager M;
  ASSERT_EQ(M.BackupsCount(), 2 * (kEntriesPerProcess - Deleted));
  EXPECT_EQ(Key(L"Count", L"Count"), std::to_wstring(2 * (kEntriesPerProcess - Deleted)));
  EXPECT_EQ(Key(L"Count", L"LastCode"), std::to_wstring(2 * kEntriesPerProcess));
  std::set<std::wstring> Descs;
  for (int i = 0; i < M.BackupsCount(); ++i) {
    int Code;
    ASSERT_TRUE(M.GetEntryCode(i, Code));
    TBackupEntry Entry;
    std::wstring Why;
    ASSERT_EQ(M.OpenEntry(Code, Entry, Why), TBackupsManager::TEntryCheck::Trusted) << Narrow(Why);
    const std::wstring Path = Entry.Folder;
    EXPECT_TRUE(Entry.HasOwnFolder()) << "every entry has its own complete keys";
    std::wstring Desc = M.GetBackupedString(i, L"Desc");
    std::wstring Pid = Desc.substr(0, Desc.find(L'/'));
    EXPECT_EQ(M.GetBackupedString(i, L"FilePath"), L"C:\\" + Pid);
    EXPECT_EQ(ReadFileBytes(Path + L"owner.txt"), Narrow(Pid)) << "no folder was shared";
    Descs.insert(Desc);
  }
  EXPECT_EQ(Descs.size(), static_cast<size_t>(M.BackupsCount()));
}

}  // namespace
