#include <gtest/gtest.h>

#include <set>

#include "base/AppFolders.h"
#include "ChildProcess.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "backup/BackupsManager.h"
#include "backup/FolderTree.h"
#include "backup/StrictIni.h"
#include "win/Handle.h"

using namespace vnktest;

namespace {

class BackupsManagerTest : public ::testing::Test {
protected:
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

  // One backup as a file item makes it: entry, folder, keys.
  std::wstring AddFileEntry(const std::wstring& Path) {
    TBackupsManager M;
    M.NewEntry(L"TFileProduct", L"File: " + Path);
    std::wstring BackupPath, BackupFolder;
    EXPECT_TRUE(M.CreateBackupFolder(BackupPath, BackupFolder));
    M.BackupString(L"FilePath", Path);
    M.BackupString(L"BackupFolder", BackupFolder);
    return BackupFolder;
  }

  TTempDataFolder Data;
};

TEST_F(BackupsManagerTest, FirstEntryInAnEmptyDataFolder) {
  TBackupsManager M;
  EXPECT_TRUE(FileExists(Data.Path() + L"backuped")) << "created with the store object";
  EXPECT_FALSE(FileExists(Ini()));
  EXPECT_EQ(M.BackupsCount(), 0);

  M.NewEntry(L"TFileProduct", L"File: C:\\bad.exe");
  EXPECT_EQ(M.BackupsCount(), 1);
  std::wstring BackupPath, BackupFolder;
  ASSERT_TRUE(M.CreateBackupFolder(BackupPath, BackupFolder));
  EXPECT_EQ(BackupFolder, L"0");
  EXPECT_EQ(BackupPath, Data.Path() + L"backuped\\0\\");
  EXPECT_TRUE(FolderExists(L"0"));
  M.BackupString(L"FilePath", L"C:\\bad.exe");
  M.BackupString(L"BackupFolder", BackupFolder);
  M.BackupInteger(L"RootKey", static_cast<int>(0x80000002u));

  EXPECT_EQ(FileText(),
            L"[Count]\r\nCount=1\r\nLastCode=1\r\n\r\n"
            L"[0]\r\nType=TFileProduct\r\nDesc=File: C:\\bad.exe\r\nFilePath=C:\\bad.exe\r\nBackupFolder=0\r\n"
            L"RootKey=-2147483646\r\n");

  TBackupsManager Reader;
  EXPECT_EQ(Reader.BackupsCount(), 1);
  EXPECT_EQ(Reader.GetBackupedString(0, L"Type"), L"TFileProduct");
  EXPECT_EQ(Reader.GetBackupedString(0, L"desc"), L"File: C:\\bad.exe");
  EXPECT_EQ(Reader.GetBackupedInteger(0, L"RootKey"), -2147483646);
  EXPECT_EQ(Reader.GetBackupedInteger(0, L"BackupFolder"), 0);
  for (int Index : {-1, 1, 100}) {
    EXPECT_EQ(Reader.GetBackupedString(Index, L"Type"), L"") << Index;
    EXPECT_EQ(Reader.GetBackupedInteger(Index, L"RootKey"), 0) << Index;
  }
  EXPECT_EQ(Reader.GetBackupedString(0, L"Missing"), L"");
  EXPECT_EQ(Reader.GetBackupedInteger(0, L"Desc"), 0) << "not a number";
}

TEST_F(BackupsManagerTest, DeletingKeepsCodesAndIndexesFollowFileOrder) {
  for (auto P : {L"C:\\a", L"C:\\b", L"C:\\c"}) AddFileEntry(P);
  {
    TBackupsManager M;
    ASSERT_EQ(M.BackupsCount(), 3);
    M.DeleteEntry(1);
    EXPECT_EQ(M.BackupsCount(), 2);
    EXPECT_EQ(M.GetBackupedString(1, L"FilePath"), L"C:\\c") << "index 1 is now the entry with code 2";
    M.DeleteEntry(2);   // outside: nothing
    M.DeleteEntry(-1);  // outside: nothing
    EXPECT_EQ(M.BackupsCount(), 2);
  }
  EXPECT_FALSE(FolderExists(L"1"));
  EXPECT_TRUE(FolderExists(L"0"));
  EXPECT_TRUE(FolderExists(L"2"));
  EXPECT_EQ(Key(L"Count", L"Count"), L"2");
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"3");
  EXPECT_EQ(Key(L"1", L"Type"), L"(missing)");

  EXPECT_EQ(AddFileEntry(L"C:\\d"), L"3") << "a code is never given twice";
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"4");

  // Two at once, from the highest index down: exactly the two chosen go.
  TBackupsManager M;
  ASSERT_EQ(M.BackupsCount(), 3);  // codes 0, 2, 3
  M.DeleteEntry(2);
  M.DeleteEntry(0);
  ASSERT_EQ(M.BackupsCount(), 1);
  EXPECT_EQ(M.GetBackupedString(0, L"FilePath"), L"C:\\c");
  EXPECT_FALSE(FolderExists(L"0"));
  EXPECT_FALSE(FolderExists(L"3"));
  EXPECT_TRUE(FolderExists(L"2"));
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
    EXPECT_EQ(Key(C.Expected, L"Desc"), L"new");
    for (auto F : C.Folders) EXPECT_EQ(ReadFileBytes(Folder(F) + L"\\old.dat"), "earlier backup");
  }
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
    M.NewEntry(L"TRegStrDataProduct", L"data");  // a kind without a folder
  }
  TBackupsManager M;
  M.DeleteEntry(1);
  M.DeleteEntry(0);
  EXPECT_EQ(M.BackupsCount(), 0);
  EXPECT_FALSE(FolderExists(L"0"));
  EXPECT_EQ(Key(L"Count", L"Count"), L"0");
  EXPECT_EQ(Key(L"Count", L"LastCode"), L"2");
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
  TBackupsManager().DeleteEntry(0);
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
  TBackupsManager Elevated;
  Elevated.NewEntry(L"TFileProduct", L"b");
  Elevated.NewEntry(L"TFileProduct", L"c");
  Elevated.DeleteEntry(0);

  // The window writes into its own entry and deletes the one its index meant.
  Window.NewEntry(L"TFileProduct", L"w");
  Window.BackupString(L"FilePath", L"C:\\w");
  EXPECT_EQ(Key(L"3", L"FilePath"), L"C:\\w");
  EXPECT_EQ(Key(L"2", L"FilePath"), L"(missing)") << "another object's newest entry is not touched";
  ASSERT_EQ(Window.BackupsCount(), 3);  // it re-read the file for its change: 1, 2, 3
  Window.DeleteEntry(0);                // code 1
  EXPECT_EQ(Key(L"1", L"Type"), L"(missing)");
  EXPECT_EQ(Key(L"2", L"Desc"), L"c");
  EXPECT_EQ(Key(L"Count", L"Count"), L"2");

  // A stale index whose entry is already gone deletes nothing else.
  TBackupsManager Stale;  // sees 2, 3
  Window.DeleteEntry(0);  // code 2
  Stale.DeleteEntry(0);   // meant code 2, already gone
  EXPECT_EQ(Key(L"3", L"Desc"), L"w");
  // Keys for an entry deleted meanwhile are not written as a fragment.
  Elevated.BackupString(L"FilePath", L"C:\\c");
  EXPECT_EQ(Key(L"2", L"FilePath"), L"(missing)");
}

TEST_F(BackupsManagerTest, AnUnreadableFileIsNeverReplacedByAnEmptyStore) {
  AddFileEntry(L"C:\\a");
  TBackupsManager M;
  M.NewEntry(L"THostsScanProduct", L"made before the trouble");
  const std::string Before = ReadFileBytes(Ini());
  HANDLE Held = CreateFileW(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(M.NewEntry(L"TFileProduct", L"x"), EBackupStoreError);
  EXPECT_THROW(M.DeleteEntry(0), EBackupStoreError);
  CloseHandle(Held);
  EXPECT_EQ(ReadFileBytes(Ini()), Before);
  EXPECT_TRUE(FolderExists(L"0"));

  // The new file cannot be written (a folder stands where it would go): the change
  // fails as a whole and says so.
  const std::wstring Temp = Ini() + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  ASSERT_TRUE(CreateDirectoryW(Temp.c_str(), nullptr));
  EXPECT_THROW(M.NewEntry(L"TFileProduct", L"x"), EBackupStoreError);
  EXPECT_THROW(M.DeleteEntry(0), EBackupStoreError);
  RemoveDirectoryW(Temp.c_str());
  M.BackupString(L"FilePath", L"C:\\late");  // neither into the failed entry nor the one before
  std::wstring Path, Name;
  EXPECT_FALSE(M.CreateBackupFolder(Path, Name));
  EXPECT_EQ(ReadFileBytes(Ini()), Before);
  EXPECT_TRUE(FolderExists(L"0"));
}

TEST_F(BackupsManagerTest, FolderCreationFailureIsLoggedAndReported) {
  InitLog(true);
  TBackupsManager M;
  M.NewEntry(L"TFileProduct", L"x");
  // Something put a folder of that name in place after the code was chosen.
  CreateDirectoryW(Folder(L"0").c_str(), nullptr);
  std::wstring Path, Name;
  EXPECT_FALSE(M.CreateBackupFolder(Path, Name));
  EXPECT_EQ(Path, Data.Path() + L"backuped\\0\\");
  EXPECT_EQ(Name, L"0");
  InitLog(false);
  std::string LogText = ReadFileBytes(GetLogFileName());
  EXPECT_NE(LogText.find(" Failed create folder for backup: Error 183: "), std::string::npos) << LogText;
  EXPECT_NE(LogText.find(" BackupPath: " + Narrow(Path)), std::string::npos);
  EXPECT_NE(LogText.find(" BackupFolder: 0"), std::string::npos);

  TBackupsManager Fresh;  // no entry started: nothing to create
  EXPECT_FALSE(Fresh.CreateBackupFolder(Path, Name));
  EXPECT_TRUE(Name.empty());
}

TEST_F(BackupsManagerTest, EntriesAreValidatedBeforeUse) {
  WriteIni(
      L"[0]\r\nBackupFolder=0\r\nRootKey=-2147483646\r\nName=HKEY_CURRENT_USER\r\nKey=Software\\x\r\n"
      L"Path=C:\\x\r\n"
      L"[1]\r\nBackupFolder=0\r\nRootKey=-2147483644\r\nName=hkey_current_user\r\nKey=\r\nPath=x\r\n"
      L"[2]\r\nBackupFolder=..\\..\\Windows\r\nRootKey=5\r\nName=HKEY_PERFORMANCE_DATA\r\nPath=\\x\r\n");
  TBackupsManager M;
  std::wstring S;
  HKEY Root = nullptr;
  int Code;

  ASSERT_TRUE(M.ReadBackupFolder(0, S));
  EXPECT_EQ(S, Data.Path() + L"backuped\\0\\");
  EXPECT_FALSE(M.ReadBackupFolder(1, S)) << "another entry's folder";
  EXPECT_FALSE(M.ReadBackupFolder(2, S));
  EXPECT_FALSE(M.ReadBackupFolder(3, S));

  ASSERT_TRUE(M.ReadRootKey(0, L"RootKey", Root));
  EXPECT_EQ(Root, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(M.ReadRootKey(1, L"RootKey", Root)) << "HKEY_PERFORMANCE_DATA is no key to restore";
  EXPECT_FALSE(M.ReadRootKey(2, L"RootKey", Root));
  ASSERT_TRUE(M.ReadRootKeyName(0, L"Name", Root));
  EXPECT_EQ(Root, HKEY_CURRENT_USER);
  EXPECT_FALSE(M.ReadRootKeyName(1, L"Name", Root));
  EXPECT_FALSE(M.ReadRootKeyName(2, L"Name", Root));

  EXPECT_TRUE(M.ReadKeyPath(0, L"Key", S));
  EXPECT_EQ(S, L"Software\\x");
  EXPECT_FALSE(M.ReadKeyPath(1, L"Key", S));
  EXPECT_FALSE(M.ReadKeyPath(2, L"Key", S));
  EXPECT_TRUE(M.ReadFullPath(0, L"Path", S));
  EXPECT_FALSE(M.ReadFullPath(1, L"Path", S));
  EXPECT_FALSE(M.ReadFullPath(2, L"Path", S));

  EXPECT_TRUE(M.GetEntryCode(2, Code));
  EXPECT_EQ(Code, 2);
  EXPECT_FALSE(M.GetEntryCode(3, Code));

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

// ---- two processes writing at once ----

const int kEntriesPerProcess = 20;

TEST(BackupsTwoProcessesTest, DISABLED_WriterProcess) {
  wchar_t Folder[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", Folder, MAX_PATH), 0u);
  SetDataFolder(Folder);
  const std::wstring Me = std::to_wstring(GetCurrentProcessId());
  for (int i = 0; i < kEntriesPerProcess; ++i) {
    TBackupsManager M;
    M.NewEntry(L"TFileProduct", Me + L"/" + std::to_wstring(i));
    std::wstring Path, Name;
    ASSERT_TRUE(M.CreateBackupFolder(Path, Name));
    WriteFileBytes(Path + L"owner.txt", Narrow(Me));
    M.BackupString(L"BackupFolder", Name);
    M.BackupString(L"FilePath", L"C:\\" + Me);
    // Now and then the other side's undo page deletes an entry of its own.
    if (i % 5 == 4) {
      TBackupsManager Undo;
      for (int Index = Undo.BackupsCount() - 1; Index >= 0; --Index) {
        if (Undo.GetBackupedString(Index, L"Desc") == Me + L"/" + std::to_wstring(i - 1)) {
          Undo.DeleteEntry(Index);
          break;
        }
      }
    }
  }
}

TEST_F(BackupsManagerTest, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_BACKUP_TEST_DATA", Data.Path().c_str()));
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
    std::wstring Path;
    EXPECT_TRUE(M.ReadBackupFolder(i, Path)) << "every entry has its own complete keys";
    std::wstring Desc = M.GetBackupedString(i, L"Desc");
    std::wstring Pid = Desc.substr(0, Desc.find(L'/'));
    EXPECT_EQ(M.GetBackupedString(i, L"FilePath"), L"C:\\" + Pid);
    EXPECT_EQ(ReadFileBytes(Path + L"owner.txt"), Narrow(Pid)) << "no folder was shared";
    Descs.insert(Desc);
  }
  EXPECT_EQ(Descs.size(), static_cast<size_t>(M.BackupsCount()));
}

}  // namespace
