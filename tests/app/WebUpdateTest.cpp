// Whole update runs against the local servers: what arrives, what is recorded, what is
// refused, and what a cancel leaves. The end of a run is wired to the scanner's own
// step (the check and hand-over of the archive, then its count and date recorded).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "DbFixtures.h"
#include "PlantedNames.h"
#include "TestSupport.h"
#include "app/update/UpdateAuthenticity.h"
#include "app/update/UpdateInfo.h"
#include "UpdateServer.h"
#include "UpdateSet.h"
#include "UpdateSigner.h"
#include "app/update/UpdateSteps.h"
#include "app/update/WebUpdate.h"
#include "base/AppFolders.h"
#include "base/DataFolderNames.h"
#include "base/Options.h"
#include "db/Database.h"

namespace {

using vnktest::FileExists;
using vnktest::UpdateServer;

const int kThreats = 42;
const int kRows = 7;

struct TErrorEvent {
  int UpdateNo;
  std::wstring Text;
  int Code;
};

class WebUpdateTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_NE(UpdateServer().HttpPort, 0) << "the update_server fixture starts the servers";
    ASSERT_NE(UpdateServer().HttpsPort, 0);
    ASSERT_TRUE(vnktest::TrustTestAuthority());
    ASSERT_TRUE(GenerateSigningKey(Maker));
    ASSERT_TRUE(GenerateSigningKey(Stranger));
    MakerPublic = PublicKeyText(Maker);
    ASSERT_FALSE(MakerPublic.empty());
  }
  static void TearDownTestSuite() {
    vnktest::DistrustTestAuthority();
    Maker.Close();
    Stranger.Close();
  }

  void SetUp() override {
    CaseName = vnktest::UniqueName();
    CaseFolder = UpdateServer().Root + CaseName + L"\\";
    SetFolder = CaseFolder + L"VarnokUpdateDB\\";
    ASSERT_TRUE(CreateDirectoryW(CaseFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(SetFolder.c_str(), nullptr));
    Update = std::make_unique<TWebUpdate>();
    Update->SetUpdateDir(GetDataFolder());
    Update->PublicKey = MakerPublic;
    Update->AppFolder = GetAppFolder();
    Update->UpdateURL = HttpsUrl();
    Update->OnDownloadProgress = [this](int No, int64_t Done, int64_t Total) {
      Progress.push_back({No, Done, Total});
    };
    Update->OnRunUpdate = [this](const std::vector<std::wstring>&, bool, bool&, TUpdateResult&, std::wstring&) {
      ++RunUpdates;
    };
    Update->OnNoUpdatesFound = [this] { ++NoUpdates; };
    Update->OnError = [this](int No, const std::wstring& Text, int Code) { Errors.push_back({No, Text, Code}); };
    Update->OnProcessCompleted = [this](TUpdateResult& Result, std::wstring& Error) {
      ++Completed;
      TOptions Options;
      if (!TakeOverUpdate(Options, Error)) Result = urError;
    };
    Update->OnTerminating = [this] { ++Terminating; };
  }

  void TearDown() override {
    Update.reset();
    vnktest::DeleteTree(CaseFolder);
  }

  std::wstring SetPath() const { return L"/" + CaseName + L"/VarnokUpdateDB/"; }
  std::wstring HttpUrl(const std::wstring& Name = L"webupdate.xml") const {
    return L"http://127.0.0.1:" + std::to_wstring(UpdateServer().HttpPort) + SetPath() + Name;
  }
  std::wstring HttpsUrl(const std::wstring& Name = L"webupdate.xml") const {
    return L"https://localhost:" + std::to_wstring(UpdateServer().HttpsPort) + SetPath() + Name;
  }

  // An update archive as the maker makes it: the database, the threat count as comment.
  static std::string ArchiveBytes() {
    vnktest::TTempFolder Temp;
    vnktest::WriteArchive(Temp.Path() + L"a.zip", "database.db",
                          vnktest::PlainDatabaseBytes(vnktest::SchemaSql("upd", kRows)), DatabasePassword(),
                          std::to_string(kThreats));
    return vnktest::ReadFileBytes(Temp.Path() + L"a.zip");
  }
  static TUpdateSetFile ArchiveFile() {
    TUpdateSetFile File;
    File.LocalFile = kDownloadedUpdateFileName;
    File.Bytes = ArchiveBytes();
    return File;
  }
  // dbaseup.db with the bytes Raw, or else an archive of the entry Entry made with Key.
  static TUpdateSetFile ArchiveWith(const std::string& Raw, const std::string& Entry, const std::string& Key) {
    TUpdateSetFile File;
    File.LocalFile = kDownloadedUpdateFileName;
    File.Bytes = Raw;
    if (Raw.empty()) {
      vnktest::TTempFolder Temp;
      vnktest::WriteArchive(Temp.Path() + L"a.zip", "database.db", Entry, Key, std::to_string(kThreats));
      File.Bytes = vnktest::ReadFileBytes(Temp.Path() + L"a.zip");
    }
    return File;
  }
  static TUpdateSetFile ScriptFile(const std::wstring& Line) {
    TUpdateSetFile File;
    File.LocalFile = L"readme.txt";
    File.Bytes = "notes";
    File.Script = {Line};
    return File;
  }

  void Publish(const std::vector<TUpdateSetFile>& Files, const NWindows::CCngKey* Key,
               const std::wstring& Version = L"2024-05-01T12:00:00Z") {
    std::wstring Error;
    ASSERT_TRUE(WriteUpdateSet(SetFolder, Version, Files, Key, Error)) << Error;
  }

  // Pumps the messages of this (the owning) thread until Until holds; a safety bound
  // only, far above any run here.
  bool Pump(const std::function<bool()>& Until) {
    const DWORD Start = GetTickCount();
    while (!Until()) {
      if (GetTickCount() - Start > 60000) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG Msg;
      while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.message == WM_QUIT) {
          ++QuitMessages;
          continue;
        }
        DispatchMessageW(&Msg);
      }
    }
    return true;
  }
  void Run() {
    ASSERT_TRUE(Update->Start());
    ASSERT_TRUE(Pump([this] { return !Update->Busy(); })) << "the run did not end";
  }

  static std::wstring DataFile(const std::wstring& Name) { return GetDataFolder() + Name; }
  static bool LeftoverDownloads() {
    WIN32_FIND_DATAW Data;
    HANDLE Find = FindFirstFileW(DataFile(std::wstring(L"*.") + kCopySuffix).c_str(), &Data);
    if (Find == INVALID_HANDLE_VALUE) return false;
    FindClose(Find);
    return true;
  }
  // Nothing of a run is left in the data folder: no file, no record, no archive, no
  // settings.
  void ExpectNothingStored(const std::wstring& LocalFile) {
    ExpectNoFiles(LocalFile);
    EXPECT_EQ(RunUpdates, 0);
    EXPECT_EQ(TOptions().GetOption(L"LastUpdate", 0.0), 0.0);
  }
  void ExpectNoFiles(const std::wstring& LocalFile) {
    EXPECT_FALSE(FileExists(DataFile(LocalFile))) << LocalFile;
    EXPECT_FALSE(FileExists(DataFile(kDownloadedUpdateFileName)));
    EXPECT_FALSE(FileExists(DataFile(kPendingUpdateFileName)));
    EXPECT_FALSE(FileExists(DataFile(L"lastupdate.xml")));
    EXPECT_FALSE(LeftoverDownloads());
  }

  static NWindows::CCngKey Maker, Stranger;
  static std::wstring MakerPublic;

  vnktest::TTempDataFolder Data;
  std::wstring CaseName, CaseFolder, SetFolder;
  std::unique_ptr<TWebUpdate> Update;
  struct TProgress {
    int No;
    int64_t Done, Total;
  };
  std::vector<TProgress> Progress;
  std::vector<TErrorEvent> Errors;
  int RunUpdates = 0, NoUpdates = 0, Completed = 0, Terminating = 0, QuitMessages = 0;
};
NWindows::CCngKey WebUpdateTest::Maker, WebUpdateTest::Stranger;
std::wstring WebUpdateTest::MakerPublic;

TEST_F(WebUpdateTest, FullRunOverHttpsIsAppliedAtTheNextOpen) {
  const TUpdateSetFile Archive = ArchiveFile();
  Publish({Archive}, nullptr);
  Run();
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(RunUpdates, 1);
  EXPECT_EQ(Completed, 1);
  ASSERT_FALSE(Progress.empty());
  for (size_t i = 0; i < Progress.size(); ++i) {
    EXPECT_EQ(Progress[i].No, 0);
    EXPECT_EQ(Progress[i].Total, static_cast<int64_t>(Archive.Bytes.size()));
    if (i) {
      EXPECT_GT(Progress[i].Done, Progress[i - 1].Done);
    }
  }
  EXPECT_EQ(Progress.back().Done, Progress.back().Total);

  // Recorded for the Welcome page, handed over to the next open, nothing half left.
  TOptions Options;
  EXPECT_EQ(Options.GetOption(L"KnownSpywares", 0), kThreats);
  EXPECT_GT(Options.GetOption(L"LastUpdate", 0.0), 0.0);
  EXPECT_FALSE(FileExists(DataFile(kDownloadedUpdateFileName)));
  ASSERT_TRUE(FileExists(DataFile(kPendingUpdateFileName)));
  EXPECT_TRUE(FileExists(DataFile(L"lastupdate.xml")));
  EXPECT_FALSE(LeftoverDownloads());
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), kRows);
  EXPECT_TRUE(CloseDatabase());
  EXPECT_FALSE(FileExists(DataFile(kPendingUpdateFileName)));

  // The same information again: nothing new, nothing written.
  Options.DeleteKey(L"LastUpdate");
  Run();
  EXPECT_EQ(NoUpdates, 1);
  EXPECT_EQ(RunUpdates, 1);
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Options.GetOption(L"LastUpdate", 0.0), 0.0);
  EXPECT_FALSE(FileExists(DataFile(kDownloadedUpdateFileName)));
  EXPECT_FALSE(FileExists(DataFile(kPendingUpdateFileName)));

  // A later time stamp makes it new again.
  Publish({Archive}, nullptr, L"2024-05-01T12:00:01Z");
  Run();
  EXPECT_EQ(RunUpdates, 2);
  EXPECT_TRUE(Errors.empty());
  EXPECT_TRUE(FileExists(DataFile(kPendingUpdateFileName)));
}

// Another user put hard links to a file of its own at the names the run's files take
// while they are written (the ones older versions used for this process, which every
// user can foresee, and the first ones drawn here): the copy of the information, the
// record and the settings are written all the same, and nothing reaches the linked file.
TEST_F(WebUpdateTest, NothingAtTheNamesOfTheRunsNewFilesIsWrittenThrough) {
  const std::wstring Victim = DataFile(L"own.ini");
  vnktest::WriteFileBytes(Victim, "the user's own");
  vnktest::TCountedNameDraws Draws;
  std::vector<std::wstring> Links;
  for (const wchar_t* File : {kUpdateInfoFileName, kUpdateRecordFileName, kOptionsFileName}) {
    Links.push_back(vnktest::PidName(DataFile(File), kNewSuffix));
    for (int Draw = 1; Draw <= 2; ++Draw) Links.push_back(vnktest::DrawnName(DataFile(File), kNewSuffix, Draw));
  }
  for (const std::wstring& Link : Links) ASSERT_NO_FATAL_FAILURE(vnktest::HardLink(Link, Victim));
  Publish({ArchiveFile()}, nullptr);
  Run();
  ASSERT_TRUE(Errors.empty()) << vnktest::Narrow(Errors[0].Text);
  EXPECT_EQ(RunUpdates, 1);
  EXPECT_GT(TOptions().GetOption(L"LastUpdate", 0.0), 0.0);
  for (const wchar_t* File : {kUpdateInfoFileName, kUpdateRecordFileName, kOptionsFileName})
    EXPECT_EQ(vnktest::LinkCount(DataFile(File)), 1u) << vnktest::Narrow(File);
  EXPECT_EQ(vnktest::ReadFileBytes(Victim), "the user's own");
  EXPECT_EQ(vnktest::LinkCount(Victim), Links.size() + 1) << "every link stays as it was";
}

// The same at the names a download is written under before it is checked: hard links
// and folders at the first names drawn beside the archive, and folders at the names older
// versions wrote downloads under ("~vnkupdate<pid>-<count>.tmp", which stopped them). The
// archive arrives checked, and nothing at those names is written through or taken in its
// place.
TEST_F(WebUpdateTest, ADownloadIsMadeWhereNothingStands) {
  const std::wstring Victim = DataFile(L"own.ini");
  vnktest::WriteFileBytes(Victim, "the user's own");
  vnktest::TCountedNameDraws Draws;
  std::vector<std::wstring> Links, Folders;
  for (int Draw = 1; Draw <= 10; ++Draw) {
    const std::wstring Name = vnktest::DrawnName(DataFile(kDownloadedUpdateFileName), kCopySuffix, Draw);
    if (Draw % 2) {
      ASSERT_NO_FATAL_FAILURE(vnktest::HardLink(Name, Victim));
      Links.push_back(Name);
    } else {
      ASSERT_TRUE(CreateDirectoryW(Name.c_str(), nullptr));
      Folders.push_back(Name);
    }
  }
  for (int Count = 1; Count <= 64; ++Count) {
    Folders.push_back(DataFile(L"~vnkupdate" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(Count) + L".tmp"));
    ASSERT_TRUE(CreateDirectoryW(Folders.back().c_str(), nullptr));
  }
  Publish({ArchiveFile()}, nullptr);
  Run();
  ASSERT_TRUE(Errors.empty()) << vnktest::Narrow(Errors[0].Text);
  EXPECT_EQ(RunUpdates, 1);
  ASSERT_TRUE(FileExists(DataFile(kPendingUpdateFileName)));
  EXPECT_EQ(vnktest::LinkCount(DataFile(kPendingUpdateFileName)), 1u);
  EXPECT_EQ(vnktest::ReadFileBytes(Victim), "the user's own");
  EXPECT_EQ(vnktest::LinkCount(Victim), Links.size() + 1) << "every link stays as it was";
  for (const std::wstring& Folder : Folders)
    EXPECT_TRUE(GetFileAttributesW(Folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) << vnktest::Narrow(Folder);
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(GetRowCount(L"MD5"), kRows);
  EXPECT_TRUE(CloseDatabase());
}

TEST_F(WebUpdateTest, AHostileRecordDoesNotStopTheUpdate) {
  // What another user of the computer can write into lastupdate.xml: an element of 400
  // attributes full of references (17 KB), and references in a run too long to read.
  auto Attributes = [](const char* Reference) {
    std::string Xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updateinfo><update";
    for (int i = 0; i < 400; ++i) {
      Xml += " a" + std::to_string(i) + "=\"";
      for (int r = 0; r < 7; ++r) Xml += Reference;
      Xml += "\"";
    }
    return Xml + "/></updateinfo>\n";
  };
  std::string Run = "<updateinfo><update url=\"";
  while (Run.size() < 4000) Run += "&amp;";
  Run += "\"/></updateinfo>";
  for (const std::string& Record : {Attributes("&amp;"), Attributes("&#10;"), Run}) {
    SCOPED_TRACE(Record.substr(0, 80));
    Errors.clear();
    vnktest::WriteFileBytes(DataFile(L"lastupdate.xml"), Record);
    Publish({ArchiveFile()}, nullptr);
    this->Run();
    ASSERT_TRUE(Errors.empty()) << vnktest::Narrow(Errors[0].Text);
    EXPECT_TRUE(FileExists(DataFile(kPendingUpdateFileName)));
    // The record is the run's own now.
    std::vector<TUpdateItem> Items;
    std::wstring Error;
    ASSERT_TRUE(ParseUpdateInfo(vnktest::ReadFileBytes(DataFile(L"lastupdate.xml")), Items, Error)) << Error;
    ASSERT_EQ(Items.size(), 1u);
    EXPECT_EQ(Items[0].LocalFile, kDownloadedUpdateFileName);
  }
}

TEST_F(WebUpdateTest, TheRecordKeepsOnlyTheFilesStillListed) {
  auto Plain = [](const wchar_t* Name) {
    TUpdateSetFile File;
    File.LocalFile = Name;
    File.Bytes = "notes";
    return File;
  };
  auto RecordedUrls = [] {
    std::vector<TUpdateItem> Items;
    std::wstring Error;
    EXPECT_TRUE(ParseUpdateInfo(vnktest::ReadFileBytes(DataFile(L"lastupdate.xml")), Items, Error)) << Error;
    std::vector<std::wstring> Urls;
    for (const TUpdateItem& Item : Items) Urls.push_back(Item.Url);
    std::sort(Urls.begin(), Urls.end());
    return Urls;
  };
  Publish({Plain(L"a.txt"), Plain(L"b.txt")}, nullptr);
  Run();
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  ASSERT_EQ(RecordedUrls(), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));

  // a.txt is no longer listed, b.txt unchanged, c.txt new: only c.txt is fetched.
  Publish({Plain(L"b.txt"), Plain(L"c.txt")}, nullptr);
  Run();
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(RunUpdates, 3);
  EXPECT_EQ(RecordedUrls(), (std::vector<std::wstring>{L"b.txt", L"c.txt"}));
}

TEST_F(WebUpdateTest, SignedInformationOverHttpRunsItsScripts) {
  struct TCase {
    const char* Name;
    std::wstring Line;
    bool Succeeds;
  };
  const TCase Cases[] = {
      {"quiet script", L"echo ran> \"$(UPDATE)script-ran.txt\"", true},
      {"script reporting an error word", L"echo ran> \"$(update)script-ran.txt\" & echo Fatal: disk full", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    DeleteFileW(DataFile(L"lastupdate.xml").c_str());
    DeleteFileW(DataFile(L"script-ran.txt").c_str());
    Errors.clear();
    Publish({ScriptFile(C.Line)}, &Maker);
    Update->UpdateURL = HttpUrl();
    Run();
    EXPECT_TRUE(FileExists(DataFile(L"script-ran.txt")));
    EXPECT_TRUE(FileExists(DataFile(L"readme.txt")));
    if (C.Succeeds) {
      EXPECT_TRUE(Errors.empty());
      EXPECT_TRUE(FileExists(DataFile(L"lastupdate.xml")));
    } else {
      ASSERT_EQ(Errors.size(), 1u);
      EXPECT_EQ(Errors[0].UpdateNo, 0);
      // Not recorded: the next run tries the file again.
      EXPECT_FALSE(FileExists(DataFile(L"lastupdate.xml")));
    }
  }
}

TEST_F(WebUpdateTest, UnauthenticInformationOverHttpIsRefused) {
  const TUpdateSetFile File = ScriptFile(L"echo ran> \"$(update)script-ran.txt\"");
  struct TCase {
    const char* Name;
    const NWindows::CCngKey* Key;
    bool ChangeAfterSigning;
  };
  const TCase Cases[] = {
      {"unsigned", nullptr, false},
      {"signed by another key", &Stranger, false},
      {"changed after signing", &Maker, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Errors.clear();
    Publish({File}, C.Key);
    if (C.ChangeAfterSigning) {
      std::string Info = vnktest::ReadFileBytes(SetFolder + L"webupdate.xml");
      ASSERT_NE(Info.find("script-ran"), std::string::npos);
      Info.replace(Info.find("script-ran"), 10, "script-RAN");
      vnktest::WriteFileBytes(SetFolder + L"webupdate.xml", Info);
    }
    ASSERT_EQ(FileExists(SetFolder + L"webupdate.xml.sig"), C.Key != nullptr);
    Update->UpdateURL = HttpUrl();
    Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].UpdateNo, -1);
    EXPECT_FALSE(FileExists(DataFile(L"script-ran.txt")));
    EXPECT_FALSE(FileExists(DataFile(L"webupdate.xml")));
    ExpectNothingStored(File.LocalFile);
  }
}

TEST_F(WebUpdateTest, FailuresLeaveNothingBehind) {
  struct TCase {
    const char* Name;
    std::function<void()> Prepare;  // publishes; may point UpdateURL elsewhere
    int UpdateNo;
    int Code;
    bool Completes;  // the run got as far as the scanner's check of the archive
  };
  const TCase Cases[] = {
      {"server down",
       [&] { Update->UpdateURL = L"http://127.0.0.1:" + std::to_wstring(vnktest::ClosedPort()) + SetPath() + L"webupdate.xml"; },
       -1, ERROR_WINHTTP_CANNOT_CONNECT, false},
      {"no update information (404)",
       [&] {
         Publish({ArchiveFile()}, &Maker);
         Update->UpdateURL = HttpsUrl(L"missing.xml");
       },
       -1, 404, false},
      {"certificate for another name",
       [&] {
         Publish({ArchiveFile()}, nullptr);
         Update->UpdateURL =
             L"https://127.0.0.1:" + std::to_wstring(UpdateServer().HttpsPort) + SetPath() + L"webupdate.xml";
       },
       -1, ERROR_WINHTTP_SECURE_CHANNEL_ERROR, false},
      {"truncated update information",
       [&] {
         Publish({ArchiveFile()}, nullptr);
         std::string Info = vnktest::ReadFileBytes(SetFolder + L"webupdate.xml");
         vnktest::WriteFileBytes(SetFolder + L"webupdate.xml", Info.substr(0, Info.size() / 2));
       },
       -1, ERROR_INVALID_DATA, false},
      {"listed file missing (404)",
       [&] {
         Publish({ArchiveFile()}, nullptr);
         DeleteFileW((SetFolder + kDownloadedUpdateFileName).c_str());
       },
       0, 404, false},
      {"wrong digest",
       [&] {
         TUpdateSetFile File = ArchiveFile();
         Publish({File}, nullptr);
         File.Bytes[File.Bytes.size() / 2] ^= 1;
         vnktest::WriteFileBytes(SetFolder + kDownloadedUpdateFileName, File.Bytes);
       },
       0, ERROR_INVALID_DATA, false},
      // Archives the next start would throw away: the run fails at its end.
      {"archive that is no update archive",
       [&] { Publish({ArchiveWith("no zip file", "", "")}, nullptr); }, -1, ERROR_INVALID_DATA, true},
      {"archive of random bytes instead of a database",
       [&] { Publish({ArchiveWith("", std::string(8192, '\x5A'), DatabasePassword())}, nullptr); }, -1,
       ERROR_INVALID_DATA, true},
      {"archive whose database has no table COOKIE",
       [&] {
         Publish({ArchiveWith("", vnktest::PlainDatabaseBytes("CREATE TABLE MD5 (checksum TEXT);"), DatabasePassword())},
                 nullptr);
       },
       -1, ERROR_INVALID_DATA, true},
      {"archive made with another key",
       [&] { Publish({ArchiveWith("", vnktest::PlainDatabaseBytes(vnktest::SchemaSql("upd", 1)), "another key")}, nullptr); },
       -1, ERROR_INVALID_DATA, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Errors.clear();
    Update->UpdateURL = HttpsUrl();
    C.Prepare();
    Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].UpdateNo, C.UpdateNo) << Errors[0].Text;
    EXPECT_EQ(Errors[0].Code, C.Code) << Errors[0].Text;
    EXPECT_EQ(Completed, C.Completes ? 1 : 0);
    // A rejected archive is deleted, so it is never applied, and nothing claims that
    // an update arrived: no count, no date, no record (the next run fetches again).
    EXPECT_EQ(RunUpdates, C.Completes ? 1 : 0);
    RunUpdates = 0;
    ExpectNothingStored(kDownloadedUpdateFileName);
    EXPECT_EQ(TOptions().GetOption(L"KnownSpywares", -1), -1);
    Completed = 0;
  }
}

TEST_F(WebUpdateTest, AnArchiveThatCannotBeHandedOverLeavesTheCountAlone) {
  // A folder under the pending name: the rename of the downloaded archive fails.
  ASSERT_TRUE(CreateDirectoryW(DataFile(kPendingUpdateFileName).c_str(), nullptr));
  Publish({ArchiveFile()}, nullptr);
  Run();
  RemoveDirectoryW(DataFile(kPendingUpdateFileName).c_str());
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].UpdateNo, -1);
  ASSERT_NE(Errors[0].Text.find(L"cannot rename"), std::wstring::npos) << vnktest::Narrow(Errors[0].Text);
  EXPECT_EQ(RunUpdates, 1);
  // The archive arrived, but it is not the one the next open applies: nothing says so.
  EXPECT_EQ(TOptions().GetOption(L"LastUpdate", 0.0), 0.0);
  EXPECT_EQ(TOptions().GetOption(L"KnownSpywares", -1), -1);
  EXPECT_FALSE(FileExists(DataFile(L"lastupdate.xml")));
}

TEST_F(WebUpdateTest, HostileLocalFileNamesFailTheirFile) {
  const std::wstring Evil = vnktest::UniqueName() + L".txt";
  const std::wstring Outside = GetDataFolder() + L"..\\" + Evil;
  for (const std::wstring& LocalFile : {L"..\\" + Evil, L"sub\\" + Evil, L"C:\\" + Evil, Evil + L":hidden",
                                       std::wstring(L"nul"), std::wstring(L"COM\u00B9"), std::wstring(L"lpt\u00B3.txt"),
                                       std::wstring(L"")}) {
    SCOPED_TRACE(vnktest::Narrow(LocalFile));
    Errors.clear();
    TUpdateSetFile File;
    File.LocalFile = LocalFile;
    File.Url = L"payload.txt";
    File.Bytes = "payload";
    Publish({File}, nullptr);
    ASSERT_TRUE(FileExists(SetFolder + L"payload.txt"));
    Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].UpdateNo, 0);
    // Refused for its name before anything was fetched.
    EXPECT_EQ(Errors[0].Code, ERROR_INVALID_NAME) << Errors[0].Text;
    EXPECT_TRUE(Progress.empty());
    EXPECT_FALSE(FileExists(Outside));
    EXPECT_FALSE(FileExists(DataFile(Evil)));
    EXPECT_FALSE(FileExists(L"C:\\" + Evil));
    ExpectNothingStored(L"payload.txt");
  }
}

TEST_F(WebUpdateTest, NoListedFileTakesANameOfTheDataFoldersOwnAndTheFilesBesideItArrive) {
  // The settings, the backup index and store, the lists the elevated copy carries out,
  // the service's triggers, the database, its hand-over and the record are written only
  // by their own code, which checks what it writes; so are the names made beside them
  // while a process works: a list taken by a pass that ended is carried out by the next
  // one with administrator rights, an ended writer's new contents are renamed in, a
  // claimed archive is applied. A listed file under any of them would bypass that.
  const std::wstring Pid = L"4242";
  // What the run writes itself: the date in options.ini (whose save, with no options.ini
  // there, takes in the new contents an ended writer left beside it), the record and the
  // copy of the information.
  const auto RunWrites = [&Pid](const std::wstring& Name) {
    return _wcsicmp(Name.c_str(), L"options.ini") == 0 || Name == L"options.ini." + Pid + L".vnknew" ||
           Name == L"lastupdate.xml" || Name == L"webupdate.xml";
  };
  const std::wstring Names[] = {L"Options.ini",
                                L"backups.INI",
                                L"backuped",
                                L"solve.dat",
                                L"restore.dat",
                                L"solve.dat." + Pid + L".taken",
                                L"RESTORE.DAT." + Pid + L".Taken",
                                L"scan.now",
                                L"update.now",
                                L"Database.DB",
                                L"database.db-journal",
                                L"database.db-wal",
                                L"tempfile.db",
                                L"DBASEUP_RUN.db",
                                L"dbaseup_run.db." + Pid + L".vnkapply",
                                L"backups.ini." + Pid + L".vnknew",
                                L"options.ini." + Pid + L".vnknew",
                                L"hosts." + Pid + L".vnkcopy",
                                L"rf1A2B.tmp",
                                L"Varnokel.exe.log",
                                L"VarnokelSchedule.exe.log",
                                L"lastupdate.xml",
                                L"webupdate.xml",
                                L"dbaseup.db." + Pid + L"-0123456789abcdef.vnkcopy"};
  for (const std::wstring& LocalFile : Names) {
    SCOPED_TRACE(vnktest::Narrow(LocalFile));
    Errors.clear();
    Progress.clear();
    RunUpdates = 0;
    vnktest::WriteFileBytes(DataFile(LocalFile), "own");
    TUpdateSetFile Legit;
    Legit.LocalFile = L"readme.txt";
    Legit.Bytes = "notes";
    TUpdateSetFile Hostile;
    Hostile.LocalFile = LocalFile;
    Hostile.Url = L"payload.txt";
    Hostile.Bytes = "the listed file's bytes";
    Publish({Legit, Hostile}, &Maker);
    Update->UpdateURL = HttpUrl();  // the maker's signature: every check passes but the name's
    Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].UpdateNo, 1);
    EXPECT_EQ(Errors[0].Code, ERROR_INVALID_NAME) << vnktest::Narrow(Errors[0].Text);
    // The file beside it arrived, and only it was fetched.
    EXPECT_EQ(vnktest::ReadFileBytes(DataFile(L"readme.txt")), "notes");
    EXPECT_EQ(RunUpdates, 1);
    for (const TProgress& P : Progress) EXPECT_EQ(P.No, 0);
    // Its own code's contents: as they were, or what the run itself writes there.
    const std::string Bytes = vnktest::ReadFileBytes(DataFile(LocalFile));
    EXPECT_EQ(Bytes.find(Hostile.Bytes), std::string::npos) << Bytes;
    if (!RunWrites(LocalFile)) {
      EXPECT_EQ(Bytes, "own");
    }
    DeleteFileW(DataFile(LocalFile).c_str());
    EXPECT_EQ(vnktest::ReadFileBytes(DataFile(L"lastupdate.xml")).find("payload"), std::string::npos);
    for (const wchar_t* Written : {L"readme.txt", L"lastupdate.xml", L"webupdate.xml", L"options.ini"})
      DeleteFileW(DataFile(Written).c_str());
  }
}

TEST_F(WebUpdateTest, AShortNameOfAFileOfTheDataFolderIsRefusedToo) {
  for (const wchar_t* Own : {L"lastupdate.xml", L"dbaseup_run.db"}) {
    SCOPED_TRACE(vnktest::Narrow(Own));
    Errors.clear();
    vnktest::WriteFileBytes(DataFile(Own), "own");
    wchar_t Short[MAX_PATH], Long[MAX_PATH];
    ASSERT_NE(GetShortPathNameW(DataFile(Own).c_str(), Short, MAX_PATH), 0u);
    const std::wstring ShortName = std::wstring(Short).substr(std::wstring(Short).rfind(L'\\') + 1);
    // The condition: the short name is another name that opens the very same file.
    ASSERT_NE(ShortName, Own);
    ASSERT_NE(GetLongPathNameW((GetDataFolder() + ShortName).c_str(), Long, MAX_PATH), 0u);
    ASSERT_EQ(std::wstring(Long), DataFile(Own));
    TUpdateSetFile File;
    File.LocalFile = ShortName;
    File.Url = L"payload.txt";
    File.Bytes = "payload";
    Publish({File}, nullptr);
    Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].Code, ERROR_INVALID_NAME) << Errors[0].Text;
    EXPECT_EQ(vnktest::ReadFileBytes(DataFile(Own)), "own");
    DeleteFileW(DataFile(Own).c_str());
  }
}

TEST_F(WebUpdateTest, ATransferThatTricklesEndsAtItsDeadline) {
  // The server sends one byte every 300 ms: no read waits anywhere near the time a
  // single read may take, but the whole transfer would take minutes.
  struct TCase {
    const char* Name;
    bool InformationTrickles;  // else the listed archive does
    int UpdateNo;
  };
  const TCase Cases[] = {{"update information", true, -1}, {"listed archive", false, 0}};
  Update->TransferDeadline = 2000;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Errors.clear();
    Publish({ArchiveFile()}, nullptr);
    const std::wstring Trickle = L"/trickle/300" + SetPath();
    if (C.InformationTrickles) {
      Update->UpdateURL = L"https://localhost:" + std::to_wstring(UpdateServer().HttpsPort) + Trickle + L"webupdate.xml";
    } else {
      std::vector<TUpdateItem> Items;
      std::wstring Error;
      ASSERT_TRUE(ParseUpdateInfo(vnktest::ReadFileBytes(SetFolder + L"webupdate.xml"), Items, Error)) << Error;
      Items[0].Url = Trickle + kDownloadedUpdateFileName;
      vnktest::WriteFileBytes(SetFolder + L"webupdate.xml", UpdateInfoXml(Items));
      Update->UpdateURL = HttpsUrl();
    }
    Run();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].UpdateNo, C.UpdateNo);
    EXPECT_EQ(Errors[0].Code, ERROR_TIMEOUT) << Errors[0].Text;
    EXPECT_NE(Errors[0].Text.find(L"did not end within 2 s"), std::wstring::npos) << vnktest::Narrow(Errors[0].Text);
    ExpectNothingStored(kDownloadedUpdateFileName);
  }
}

TEST_F(WebUpdateTest, CancelMidDownloadLeavesNoFileAndANewRunStartsFresh) {
  // The stalling path of the server sends half of the file and then holds the line.
  std::string Big(2 * 1024 * 1024, 'x');
  vnktest::WriteFileBytes(SetFolder + L"big.db", Big);
  TUpdateItem Item;
  Item.Url = L"/stall" + SetPath() + L"big.db";
  Item.LocalFile = L"big.db";
  Item.Version = L"2024-05-01T12:00:00Z";
  Item.Sha256 = HexText(Sha256(Big));
  vnktest::WriteFileBytes(SetFolder + L"webupdate.xml", UpdateInfoXml({Item}));

  ASSERT_TRUE(Update->Start());
  EXPECT_FALSE(Update->Start()) << "a second start while busy does nothing";
  ASSERT_TRUE(Pump([this] { return !Progress.empty(); }));
  ASSERT_TRUE(Update->Busy());
  Update->Stop();
  EXPECT_FALSE(Update->Busy());
  EXPECT_TRUE(Errors.empty()) << "a cancel is no failure";
  EXPECT_FALSE(LeftoverDownloads());
  EXPECT_FALSE(FileExists(DataFile(L"big.db")));
  EXPECT_FALSE(FileExists(DataFile(L"lastupdate.xml")));

  Publish({ArchiveFile()}, nullptr);
  Run();
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(RunUpdates, 1);
  EXPECT_TRUE(FileExists(DataFile(kPendingUpdateFileName)));
}

TEST_F(WebUpdateTest, TerminateFlagEndsTheApplication) {
  TUpdateSetFile File = ArchiveFile();
  File.Terminate = true;
  Publish({File}, nullptr);
  Run();
  ASSERT_TRUE(Errors.empty());
  EXPECT_EQ(Terminating, 1);
  EXPECT_EQ(QuitMessages, 1);
}

}  // namespace
