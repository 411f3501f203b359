// The scan manager running the file area against a signature database of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "AreaRecorder.h"
#include "ScanOptions.h"
#include "TestSignatures.h"
#include "base/CodePage.h"
#include "base/Logger.h"
#include "DbFixtures.h"
#include "base/Options.h"
#include "ScanTestSupport.h"
#include "TestSupport.h"
#include "db/Database.h"
#include "items/FileProduct.h"
#include "items/RegValueProduct.h"
#include "items/Spyware.h"
#include "areas/FileDetector.h"
#include "areas/files/FilesIterator.h"
#include "areas/files/FilesScanProcessor.h"
#include "areas/Md5.h"
#include "areas/ScanAreas.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"
#include "scan/ScanSettings.h"
#include "items/IntSet.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// Runs one scan to its end on this thread's message loop.
struct TScanRun {
  std::shared_ptr<TScanManager> Manager = TScanManager::Create(ScanAreas());
  std::vector<TFound> Found;
  int Started = 0, Completed = 0;
  TScanOutcome Outcome;
  size_t ReportEntries = 0;

  TScanRun() {
    Manager->SetOnStarted([this] { ++Started; });
    Manager->SetOnFound([this](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware> Spyware) {
      Found.push_back({std::move(Item), std::move(Spyware)});
    });
    Manager->SetOnCompleted([this](TFilesForReport& Files, const TScanOutcome& Result) {
      ++Completed;
      Outcome = Result;
      ReportEntries = Files.size();
    });
  }

  static std::unique_ptr<TScanSettings> FilesOnly(const std::wstring& Path, int64_t MaxFileSize = 12) {
    auto Settings = std::make_unique<TScanSettings>();
    Settings->Files = true;
    Settings->Recursive = true;
    Settings->MaxFileSize = MaxFileSize;
    Settings->Pathes.push_back(TScanPath{Path, std::nullopt});
    return Settings;
  }

  void Run(std::unique_ptr<TScanSettings> Settings) {
    ASSERT_TRUE(Manager->Start(std::move(Settings)));
    ASSERT_TRUE(PumpUntil([this] { return Completed > 0; }));
    EXPECT_TRUE(Manager->WaitFor(5000));
    PumpUntil([] { return false; }, 50);  // nothing more may arrive
  }

  std::vector<std::wstring> FoundFiles() const {
    std::vector<std::wstring> Files;
    for (const TFound& F : Found)
      if (auto* File = dynamic_cast<TFileProduct*>(F.Item.get())) Files.push_back(File->FilePath());
    std::sort(Files.begin(), Files.end());
    return Files;
  }
};

class FileScan : public ::testing::Test {
protected:
  void SetUp() override { InitLog(true); }
  // A test that opens a database file of its own leaves it open.
  void TearDown() override { CloseDatabase(); }
  TTempDataFolder Data;
  std::wstring Tree() const { return Data.Path() + L"tree\\"; }
};

}  // namespace

TEST(Md5, KnownDigestsAndBlockBoundaries) {
  const std::pair<std::string, std::wstring> Cases[] = {
      {"", L"D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57EDF4A22BE3C955AC49DA2E2107B67A"}};
  for (const auto& Case : Cases) EXPECT_EQ(Md5Of(Case.first), Case.second);
  // Fed in odd pieces, the digest is that of the whole.
  std::string Big(300000, '\0');
  for (size_t i = 0; i < Big.size(); ++i) Big[i] = static_cast<char>(i * 7 + i / 251);
  TMd5 Pieces;
  for (size_t At = 0, Step = 1; At < Big.size(); At += Step, Step = Step * 3 % 997 + 1)
    Pieces.Update(Big.data() + At, std::min(Step, Big.size() - At));
  EXPECT_EQ(Pieces.FinalHex(), Md5Of(Big));

  TTempFolder Folder;
  WriteFileBytes(Folder.Path() + L"big.bin", Big);
  std::wstring Hex;
  ASSERT_TRUE(MD5OfFile(Folder.Path() + L"big.bin", Hex));
  EXPECT_EQ(Hex, Md5Of(Big));
  ASSERT_TRUE(MD5OfFile(Folder.Path() + L"big.bin", Hex, 3));
  EXPECT_EQ(Hex, Md5Of(Big.substr(0, 3)));
  EXPECT_FALSE(MD5OfFile(Folder.Path() + L"none.bin", Hex));
  EXPECT_TRUE(Hex.empty());
  // An empty file has no digest of its own (the threat details show "0x" for it).
  WriteFileBytes(Folder.Path() + L"empty.bin", "");
  Hex = L"stale";
  EXPECT_FALSE(MD5OfFile(Folder.Path() + L"empty.bin", Hex));
  EXPECT_TRUE(Hex.empty());
}

TEST_F(FileScan, ListedFilesOfEveryKindAreFoundAndTheRestIsNot) {
  const std::string Bad = "bad program", Clean = "known clean", Other = "unlisted";
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 7}, {Md5Of(Clean), 1, 8}}));
  MakeFile(Tree() + L"bad.exe", Bad);
  MakeFile(Tree() + L"sub\\hidden.exe", Bad);
  SetFileAttributesW((Tree() + L"sub\\hidden.exe").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  MakeFile(Tree() + L"sub\\readonly.exe", Bad);
  SetFileAttributesW((Tree() + L"sub\\readonly.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  MakeFile(Tree() + L"clean.exe", Clean);
  MakeFile(Tree() + L"other.exe", Other);
  MakeFile(Tree() + L"empty.exe", "");
  MakeFile(Data.Path() + L"backuped\\0\\bad.exe", Bad);

  TScanRun Scan;
  Scan.Run(TScanRun::FilesOnly(Data.Path()));
  EXPECT_EQ(Scan.Started, 1);
  EXPECT_EQ(Scan.Completed, 1);
  EXPECT_FALSE(Scan.Outcome.Failed);
  EXPECT_EQ(Scan.FoundFiles(), (std::vector<std::wstring>{Tree() + L"bad.exe", Tree() + L"sub\\hidden.exe",
                                                           Tree() + L"sub\\readonly.exe"}));
  for (const TFound& F : Scan.Found) {
    ASSERT_TRUE(F.Spyware);
    EXPECT_EQ(F.Spyware->Name(), L"Threat 7");
  }
  EXPECT_FALSE(Scan.Manager->Active());
  EXPECT_TRUE(Scan.Manager->Completed());
  EXPECT_FALSE(Scan.Manager->Aborted());
  SetFileAttributesW((Tree() + L"sub\\readonly.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileScan, SizeLimitIsInclusiveAndSizesAre64Bit) {
  const int64_t Limit = 1048576;  // a byte count
  const std::string AtLimit(static_cast<size_t>(Limit), 'a'), OverLimit(static_cast<size_t>(Limit) + 1, 'b');
  TTestSignatures Signatures(Md5Rows({{Md5Of(AtLimit), 0, 3}, {Md5Of(OverLimit), 0, 3}}));
  MakeFile(Tree() + L"at.bin", AtLimit);
  MakeFile(Tree() + L"over.bin", OverLimit);
  TScanRun Scan;
  Scan.Run(TScanRun::FilesOnly(Tree(), Limit));
  EXPECT_EQ(Scan.FoundFiles(), std::vector<std::wstring>{Tree() + L"at.bin"});
  // 1 MiB given as mebibytes takes both; a limit past 4 GiB is no overflow.
  EXPECT_EQ(MaxFileSizeBytes(1), Limit);
  EXPECT_EQ(MaxFileSizeBytes(5LL * 1024 * 1024 * 1024), 5LL * 1024 * 1024 * 1024);
  TScanRun Mebibytes;
  Mebibytes.Run(TScanRun::FilesOnly(Tree(), 2));
  EXPECT_EQ(Mebibytes.FoundFiles().size(), 2u);
}

TEST_F(FileScan, FileHeldWithoutSharingIsLoggedAndTheScanGoesOn) {
  const std::string Bad = "locked bad";
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 4}}));
  MakeFile(Tree() + L"locked.exe", Bad);
  MakeFile(Tree() + L"open.exe", Bad);
  HANDLE Held = CreateFileW((Tree() + L"locked.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  TScanRun Scan;
  Scan.Run(TScanRun::FilesOnly(Tree()));
  CloseHandle(Held);
  EXPECT_EQ(Scan.FoundFiles(), std::vector<std::wstring>{Tree() + L"open.exe"});
  bool Logged = false;
  for (const std::string& Line : ReadLogLines())
    if (Line.find("CreateFile failed " + Narrow(Tree()) + "locked.exe") != std::string::npos) Logged = true;
  EXPECT_TRUE(Logged);
}

TEST_F(FileScan, RunValueStartingAFoundFileIsReportedUnderTheSameThreat) {
  const std::string Bad = "started at logon";
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 9}}));
  const std::wstring RunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::wstring Name = UniqueName();
  // Each found file has one Run value of its own; only data that is the bare path,
  // whatever its letter case, pairs.
  const struct {
    const wchar_t* File;
    std::wstring Data;
  } Values[] = {
      {L"bad.exe", Tree() + L"BAD.EXE"},
      {L"quoted.exe", L"\"" + Tree() + L"quoted.exe\""},
      {L"tail.exe", Tree() + L"tail.exe" + std::wstring(1, L'\0') + L"-tail"},  // more after a NUL
  };
  NWindows::CKey Run;
  ASSERT_EQ(Run.Create(HKEY_CURRENT_USER, RunKey), ERROR_SUCCESS);
  for (const auto& V : Values) {
    MakeFile(Tree() + V.File, Bad);
    ASSERT_EQ(Run.SetValue(Name + V.File, REG_SZ, V.Data.c_str(),
                           static_cast<DWORD>((V.Data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  TScanRun Scan;
  Scan.Run(TScanRun::FilesOnly(Tree()));
  for (const auto& V : Values) Run.DeleteValue(Name + V.File);
  ASSERT_EQ(Scan.FoundFiles().size(), 3u);
  ASSERT_EQ(Scan.Found.size(), 4u);
  size_t At = 0;
  while (At < Scan.Found.size() && !dynamic_cast<TRegValueProduct*>(Scan.Found[At].Item.get())) ++At;
  ASSERT_LT(At + 1, Scan.Found.size());
  auto* Value = static_cast<TRegValueProduct*>(Scan.Found[At].Item.get());
  EXPECT_EQ(Value->RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(Value->Key(), RunKey);
  EXPECT_EQ(Value->Value(), Name + L"bad.exe");
  // Reported just before its file, under the same threat record.
  auto* File = dynamic_cast<TFileProduct*>(Scan.Found[At + 1].Item.get());
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(File->FilePath(), Tree() + L"bad.exe");
  EXPECT_EQ(Scan.Found[At].Spyware, Scan.Found[At + 1].Spyware);
}

TEST_F(FileScan, EveryAreaOffStillStartsAndCompletes) {
  TTestSignatures Signatures;
  TScanRun Scan;
  Scan.Run(std::make_unique<TScanSettings>());
  EXPECT_EQ(Scan.Started, 1);
  EXPECT_EQ(Scan.Completed, 1);
  EXPECT_FALSE(Scan.Outcome.Failed);
  EXPECT_EQ(Scan.ReportEntries, 0u);
  bool Logged = false;
  for (const std::string& Line : ReadLogLines())
    if (Line.find("ScanManager: scan started") != std::string::npos) Logged = true;
  EXPECT_TRUE(Logged);
}

TEST_F(FileScan, FailedDatabaseEndsInAFailedCompletion) {
  ASSERT_EQ(DatabaseConnection, nullptr) << "no database at all";
  MakeFile(Tree() + L"a.exe", "x");
  TScanRun Scan;
  Scan.Run(TScanRun::FilesOnly(Tree()));
  EXPECT_EQ(Scan.Completed, 1);
  EXPECT_TRUE(Scan.Outcome.Failed);
  EXPECT_NE(Scan.Outcome.FailReason.find(L"SQLite3 Error"), std::wstring::npos) << Narrow(Scan.Outcome.FailReason);
  EXPECT_TRUE(Scan.Found.empty());
}

TEST_F(FileScan, AbortDuringTheFileAreaSendsNothingMore) {
  const std::string Bad = "many";
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 5}}));
  for (int i = 0; i < 300; ++i) MakeFile(Tree() + L"f" + std::to_wstring(i) + L".exe", Bad);
  TScanRun Scan;
  // The first find aborts the scan from inside the owner's handler.
  Scan.Manager->SetOnFound([&](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware> Spyware) {
    Scan.Found.push_back({std::move(Item), std::move(Spyware)});
    Scan.Manager->Abort();
  });
  ASSERT_TRUE(Scan.Manager->Start(TScanRun::FilesOnly(Tree())));
  ASSERT_TRUE(PumpUntil([&] { return Scan.Manager->WaitFor(0); }));
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(Scan.Found.size(), 1u);
  EXPECT_EQ(Scan.Completed, 0);
  EXPECT_TRUE(Scan.Manager->Aborted());
  EXPECT_FALSE(Scan.Manager->Active());
}

TEST_F(FileScan, AbortBeforeTheThreadRunsSendsNotEvenStarted) {
  TTestSignatures Signatures;
  TScanRun Scan;
  ASSERT_TRUE(Scan.Manager->Start(std::make_unique<TScanSettings>()));
  Scan.Manager->Abort();  // "started" may already be posted: it must not run now
  ASSERT_TRUE(PumpUntil([&] { return Scan.Manager->WaitFor(0); }));
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(Scan.Started, 0);
  EXPECT_EQ(Scan.Completed, 0);
}

TEST_F(FileScan, OwnerMayDropTheManagerWhileItRuns) {
  TTestSignatures Signatures;
  for (int i = 0; i < 50; ++i) MakeFile(Tree() + L"f" + std::to_wstring(i) + L".txt", "x");
  std::weak_ptr<TScanManager> Weak;
  {
    auto Manager = TScanManager::Create(ScanAreas());
    Weak = Manager;
    ASSERT_TRUE(Manager->Start(TScanRun::FilesOnly(Tree())));
    Manager->Abort();
  }
  // The thread keeps it alive until it has finished with it, then it goes.
  EXPECT_TRUE(PumpUntil([&] { return Weak.expired(); }));
}

namespace {

// Areas of the test's own, to see the manager's run order and failure handling.
std::vector<std::wstring> GAreasRun;

class TTestProcessor : public TScanProcessor {
public:
  TTestProcessor(std::wstring Name, bool Throws) : TScanProcessor(nullptr), FName(std::move(Name)), FThrows(Throws) {}
  void Work() override {
    GAreasRun.push_back(FName);
    OnProgress(FName, L"", 100);
    if (FThrows) throw std::runtime_error("area broke");
  }

private:
  std::wstring FName;
  bool FThrows;
};

template <int N, bool Throws>
class TTestAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput&) override {
    SetProcessor(std::make_unique<TTestProcessor>(ClassName(), Throws));
  }
  std::wstring ClassName() const override { return L"TTestArea" + std::to_wstring(N); }
};

template <class T>
TScanArea Area(bool TScanSettings::*Flag) {
  return {AreaKey(Flag), Flag, MakeScanAlgorithm<T>};
}

}  // namespace

TEST_F(FileScan, AnAreaThatFailsEndsTheScanOnceAndLaterAreasDoNotRun) {
  GAreasRun.clear();
  TScanRun Scan;
  Scan.Manager = TScanManager::Create({Area<TTestAlgorithm<1, false>>(&TScanSettings::Files),
                                       Area<TTestAlgorithm<2, false>>(&TScanSettings::Hosts),  // switched off
                                       Area<TTestAlgorithm<3, false>>(&TScanSettings::Processes),
                                       Area<TTestAlgorithm<4, true>>(&TScanSettings::Cookies),
                                       Area<TTestAlgorithm<5, false>>(&TScanSettings::Startup)});
  Scan.Manager->SetOnStarted([&] { ++Scan.Started; });
  Scan.Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome& Outcome) {
    ++Scan.Completed;
    Scan.Outcome = Outcome;
  });
  auto Settings = std::make_unique<TScanSettings>();
  Settings->Files = Settings->Processes = Settings->Cookies = Settings->Startup = true;
  Scan.Run(std::move(Settings));
  EXPECT_EQ(GAreasRun, (std::vector<std::wstring>{L"TTestArea1", L"TTestArea3", L"TTestArea4"}));
  EXPECT_EQ(Scan.Started, 1);
  EXPECT_EQ(Scan.Completed, 1);
  EXPECT_TRUE(Scan.Outcome.Failed);
  EXPECT_EQ(Scan.Outcome.FailReason, L"area broke");
  EXPECT_EQ(Scan.Manager->ProgressTitle(), L"TTestArea4");
  EXPECT_EQ(Scan.Manager->ProgressPosition(), 100);

  // The log names each area that ran, in order, after the start line.
  std::vector<std::string> Lines;
  for (const std::string& Line : ReadLogLines())
    if (Line.find("ScanManager: ") != std::string::npos) Lines.push_back(Line.substr(Line.find("ScanManager: ")));
  ASSERT_GE(Lines.size(), 5u);
  const std::vector<std::string> Last(Lines.end() - 5, Lines.end());
  EXPECT_EQ(Last, (std::vector<std::string>{"ScanManager: scan started", "ScanManager: TTestArea1",
                                            "ScanManager: TTestArea3", "ScanManager: TTestArea4",
                                            "ScanManager: scan failed: area broke"}));
}

namespace {

// An area that reports Count finds as fast as it can, each a file named by its number.
int GFindCount = 0;

class TManyFinds : public TScanProcessor {
public:
  TManyFinds() : TScanProcessor(nullptr) {}
  void Work() override {
    for (int I = 0; I < GFindCount && !OnAbort(); ++I)
      OnFound(std::make_unique<TFileProduct>(std::to_wstring(I)), std::make_shared<TSpyware>(L"Many", L"Adware", 0));
  }
};

class TManyFindsArea : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput&) override { SetProcessor(std::make_unique<TManyFinds>()); }
  std::wstring ClassName() const override { return L"TManyFindsArea"; }
};

}  // namespace

// Finds go to the owner in runs, not one waited-for call each: still every one arrives,
// in the order found and before "completed", also past the queue's bound; an abort or a
// broken handler stops them as a waited-for call would.
TEST_F(FileScan, FindsReachTheOwnerInOrderBeforeCompletedAndNoneAfterAnAbort) {
  struct TCase {
    const char* Name;
    int Finds;
    int AbortAt;  // the owner aborts from inside its handler at this find; -1 never
    int ThrowAt;  // the owner's handler throws at this find; -1 never
  };
  const TCase Cases[] = {
      {"many, past the queue's bound", 10000, -1, -1},
      {"abort at the 100th", 10000, 99, -1},
      {"broken handler at the 10th", 10000, -1, 9},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    GFindCount = C.Finds;
    TScanRun Scan;
    Scan.Manager = TScanManager::Create({Area<TManyFindsArea>(&TScanSettings::Files)});
    std::vector<int> Got;
    Scan.Manager->SetOnFound([&](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware>) {
      const int Index = std::stoi(Item->GetDescription());
      Got.push_back(Index);
      if (Index % 50 == 0) Sleep(1);  // a window slower than the scan: finds queue up
      if (Index == C.AbortAt) Scan.Manager->Abort();
      if (Index == C.ThrowAt) throw std::runtime_error("handler broke");
    });
    Scan.Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome& Outcome) {
      ++Scan.Completed;
      Scan.Outcome = Outcome;
      Scan.Found.resize(Got.size());  // how many had arrived by then
    });
    auto Settings = std::make_unique<TScanSettings>();
    Settings->Files = true;
    ASSERT_TRUE(Scan.Manager->Start(std::move(Settings)));
    ASSERT_TRUE(PumpUntil([&] { return Scan.Manager->WaitFor(0); }));
    PumpUntil([] { return false; }, 200);  // anything still posted would arrive now

    for (size_t I = 1; I < Got.size(); ++I) ASSERT_LT(Got[I - 1], Got[I]) << "in the order found, each once";
    if (C.AbortAt >= 0) {
      EXPECT_EQ(Got.size(), static_cast<size_t>(C.AbortAt + 1)) << "nothing after the abort";
      EXPECT_EQ(Scan.Completed, 0);
    } else if (C.ThrowAt >= 0) {
      EXPECT_EQ(Scan.Completed, 1);
      EXPECT_TRUE(Scan.Outcome.Failed);
      EXPECT_EQ(Scan.Outcome.FailReason, L"handler broke");
      EXPECT_LT(Got.size(), static_cast<size_t>(C.Finds)) << "the area stopped";
      EXPECT_EQ(Scan.Found.size(), Got.size()) << "what was found arrived before completed";
    } else {
      EXPECT_EQ(Got.size(), static_cast<size_t>(C.Finds));
      EXPECT_EQ(Scan.Completed, 1);
      EXPECT_FALSE(Scan.Outcome.Failed);
      EXPECT_EQ(Scan.Found.size(), Got.size()) << "every find before completed";
    }
  }
}

namespace {

// A walk over the test's files that says which of them keep their data elsewhere: no
// cloud file can be made here, so the test gives what the listing would.
class TGivenFiles : public TScanIterator {
public:
  explicit TGivenFiles(std::vector<std::pair<std::wstring, bool>> Files) : FFiles(std::move(Files)) {}
  int64_t ProgressPosition() override { return PercentDone(FAt, static_cast<int64_t>(FFiles.size())); }
  void First() override { FAt = 0; }
  std::unique_ptr<TScanProduct> ConstructCurrentItem() override {
    return std::make_unique<TFileProduct>(FFiles[FAt].first);
  }
  void Next() override { ++FAt; }
  bool IsDone() override { return FAt >= FFiles.size(); }
  bool CurrentFileDataElsewhere() const override { return FFiles[FAt].second; }

private:
  std::vector<std::pair<std::wstring, bool>> FFiles;
  size_t FAt = 0;
};

}  // namespace

// A file whose data is not on this computer is never read (reading would download it):
// it is walked, skipped, and counted in the outcome.
TEST_F(FileScan, FileWhoseDataIsElsewhereIsNotReadAndCountedAsSkipped) {
  const std::string Bad = "bad program";
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 7}}));
  MakeFile(Tree() + L"here.exe", Bad);
  MakeFile(Tree() + L"cloud.exe", Bad);
  TIntSet Found(1024);
  TFilesScanProcessor Processor(
      std::make_unique<TGivenFiles>(std::vector<std::pair<std::wstring, bool>>{
          {Tree() + L"here.exe", false}, {Tree() + L"cloud.exe", true}}),
      L"Scanning files", Found, 12);
  std::vector<std::wstring> Reported;
  Processor.OnFound = [&](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware>) {
    Reported.push_back(Item->GetDescription());
  };
  Processor.OnProgress = [](const std::wstring&, const std::wstring&, int64_t) {};
  Processor.OnAbort = [] { return false; };
  Processor.Work();
  TFilesForReport Files;
  TScanOutcome Outcome;
  Processor.TakeReport(Files, Outcome);
  EXPECT_EQ(Reported, std::vector<std::wstring>{Tree() + L"here.exe"});
  EXPECT_EQ(Outcome.FilesScanned, 2u);
  EXPECT_EQ(Outcome.FilesSkipped, 1u);
  EXPECT_EQ(Outcome.BytesHashed, Bad.size());
}

TEST_F(FileScan, SystemPlacesAreKeptForTheReport) {
  InitPathMacros();
  TTestSignatures Signatures;
  TIntSet Found(1024);
  TFilesScanProcessor Processor(nullptr, L"Scanning files", Found, 12);
  const std::wstring Windows = GetWindowsDir();
  const std::wstring Profile = GetProfileDir();
  const std::wstring Users = Profile.substr(0, Profile.find_last_of(L'\\'));
  const std::pair<std::wstring, bool> Cases[] = {
      {L"C:\\root.exe", true},
      {Windows + L"\\system32\\x.dll", true},
      {GetCommonAppDataDir() + L"\\v\\y.exe", true},
      {Profile + L"\\z.exe", true},
      {Users + L"\\Someone Else\\w.exe", true},
      {L"C:\\Tools\\bad.exe", false},
      {Windows + L"x\\lookalike.exe", false},  // only the folder itself counts
  };
  for (const auto& Case : Cases) EXPECT_EQ(Processor.NeedsReport(Case.first), Case.second) << Narrow(Case.first);
}

namespace {

// What a completed handler holds, and whether it was freed; kept outside the handler so
// the test can look even after the handler's own captures are gone.
bool GHeldFreed = false;
struct THeldByHandler {
  int Value = 7;
  ~THeldByHandler() { GHeldFreed = true; }
};
std::shared_ptr<TScanManager> GOwnedManager;
int GValueSeen = 0;
bool GFreedWhileRunning = false;

}  // namespace

// The window's completed handler clears its own events and lets go of the manager; what
// it captured must live until it returns.
TEST_F(FileScan, CompletedHandlerMayClearItselfAndDropTheManager) {
  TTestSignatures Signatures;
  GHeldFreed = GFreedWhileRunning = false;
  GValueSeen = 0;
  GOwnedManager = TScanManager::Create(ScanAreas());
  std::weak_ptr<TScanManager> Weak = GOwnedManager;
  auto Held = std::make_shared<THeldByHandler>();
  GOwnedManager->SetOnCompleted([Held](TFilesForReport&, const TScanOutcome&) {
    GOwnedManager->SetOnCompleted(nullptr);
    GOwnedManager->SetOnFound(nullptr);
    GOwnedManager.reset();
    GFreedWhileRunning = GHeldFreed;
    if (!GHeldFreed) GValueSeen = Held->Value;
  });
  Held.reset();  // the handler holds the only reference
  ASSERT_FALSE(GHeldFreed);
  ASSERT_TRUE(GOwnedManager->Start(std::make_unique<TScanSettings>()));
  ASSERT_TRUE(PumpUntil([] { return GOwnedManager == nullptr; }));
  EXPECT_FALSE(GFreedWhileRunning);
  EXPECT_EQ(GValueSeen, 7);
  EXPECT_TRUE(GHeldFreed);  // and freed once it returned
  EXPECT_TRUE(PumpUntil([&] { return Weak.expired(); }));
}

// A damaged page of a table a scan reads fails the scan with the reason, instead of
// leaving the cookie area without patterns or every find without its threat's name.
TEST_F(FileScan, DamagedTablePagesFailTheScan) {
  const std::string Bad = "bad program";
  MakeFile(Tree() + L"bad.exe", Bad);
  struct {
    const char* Table;
    bool TScanSettings::*Area;
  } Cases[] = {{"COOKIE", &TScanSettings::Cookies}, {"SPYWARE_NAME_CATEGORY", &TScanSettings::Files}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Table);
    const std::wstring File = Data.Path() + kDatabaseFileName;
    ASSERT_TRUE(CloseDatabase());
    DeleteFileW(File.c_str());
    WriteEncryptedDatabase(File, SignatureTablesSql() + Md5Rows({{Md5Of(Bad), 0, 7}}), DatabasePassword());
    DamageTablePage(File, DatabasePassword(), C.Table);
    ASSERT_TRUE(OpenDatabase());
    EXPECT_THROW(CountRows(FromUtf8(C.Table)), ESQLite3) << "the page is damaged";
    EXPECT_EQ(CountRows(L"MD5"), 1) << "the rest is not";

    TScanRun Scan;
    auto Settings = TScanRun::FilesOnly(Tree());
    Settings->Files = false;
    (*Settings).*C.Area = true;
    Scan.Run(std::move(Settings));
    EXPECT_EQ(Scan.Completed, 1);
    EXPECT_TRUE(Scan.Outcome.Failed);
    EXPECT_NE(Scan.Outcome.FailReason.find(L"SQLite3 Error"), std::wstring::npos) << Narrow(Scan.Outcome.FailReason);
    EXPECT_TRUE(Scan.Found.empty());
  }
}

namespace {

// Counts the rows a view of the test walks: a function of every connection opened
// while it lives.
std::atomic<long long> GViewRows{0};

void CountViewRow(sqlite3_context* Context, int, sqlite3_value** Args) {
  ++GViewRows;
  sqlite3_result_value(Context, Args[0]);
}

int AddViewRowCounter(sqlite3* Db, const char**, const sqlite3_api_routines*) {
  return sqlite3_create_function(Db, "vnk_view_row", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, CountViewRow, nullptr,
                                 nullptr);
}

class TViewRowCounter {
public:
  TViewRowCounter() {
    GViewRows = 0;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(AddViewRowCounter));
  }
  ~TViewRowCounter() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(AddViewRowCounter)); }
};

}  // namespace

// A hostile schema: a view under the cookie table's name whose statement would walk
// rows for minutes without giving one. The scan's abort stops the running statement;
// a build that cannot stop it walks every row and fails here, late.
TEST_F(FileScan, AbortStopsARunningStatement) {
  const long long kRows = 300000000;
  TViewRowCounter Counter;
  TTestSignatures Signatures(
      "DROP TABLE COOKIE;"
      "CREATE VIEW COOKIE AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
      std::to_string(kRows) + ") SELECT 'never' AS cookie FROM n WHERE vnk_view_row(x) < 0;");
  TScanRun Scan;
  auto Settings = std::make_unique<TScanSettings>();
  Settings->Cookies = true;
  ASSERT_TRUE(Scan.Manager->Start(std::move(Settings)));
  ASSERT_TRUE(PumpUntil([] { return GViewRows > 0; })) << "the statement runs";
  Scan.Manager->Abort();
  EXPECT_TRUE(Scan.Manager->WaitFor(INFINITE));
  EXPECT_LT(GViewRows, kRows);
  EXPECT_TRUE(Scan.Manager->Aborted());
  EXPECT_TRUE(Scan.Manager->Completed());
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(Scan.Completed, 0);
  for (const std::string& Line : ReadLogLines())
    EXPECT_EQ(Line.find("scan failed"), std::string::npos) << "a stopped statement is no failure: " << Line;
}

// A deep scan of a custom area, built from options.ini as a scan started by the user:
// the folder unchecked inside the included one is not scanned, the folder checked again
// inside it is.
TEST_F(FileScan, DeepScanOfACustomAreaLeavesOutItsExcludedFolders) {
  const std::string Bad = "unwanted program";
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 5}}));
  for (const wchar_t* Name : {L"a.exe", L"excluded\\b.exe", L"excluded\\again\\c.exe", L"excluded\\other\\d.exe"})
    MakeFile(Tree() + Name, Bad);
  TOptions Options;
  StoreAreasAlone(Options, L"", &TScanSettings::Files);
  Options.SetOption(L"ScanMode", 2);
  Options.SetOption(L"ScanRegion", 3);
  TScanPathes Area;
  Area.AddPathes({Tree(), Tree() + L"excluded\\again\\"});
  Area.AddExcludePathes({Tree() + L"excluded\\"});
  Area.Save(Options, L"");

  TScanRun Scan;
  Scan.Run(LoadScanSettings(Options, L"", ScanAreas()));
  EXPECT_FALSE(Scan.Outcome.Failed);
  EXPECT_EQ(Scan.FoundFiles(), (std::vector<std::wstring>{Tree() + L"a.exe", Tree() + L"excluded\\again\\c.exe"}));
}

namespace {

// The file area's processor over a real walk of Tree, with what it sends recorded in
// order: "progress <path>", "found file <path> <threat>" and "found value <name> <threat>".
struct TWalkedArea {
  TScanPathList Pathes;
  TIntSet FoundIds{1024};
  std::unique_ptr<TFilesScanProcessor> Processor;
  std::vector<std::wstring> Events;
  size_t Finds = 0;

  explicit TWalkedArea(const std::wstring& Tree) {
    Pathes.push_back(TScanPath{Tree, std::nullopt});
    auto Walk = std::make_unique<TFilesScanIterator>(true);
    Walk->SetupFilesIterator(Pathes);
    Processor = std::make_unique<TFilesScanProcessor>(std::move(Walk), L"Scanning files", FoundIds, 12);
    Processor->OnProgress = [this](const std::wstring&, const std::wstring& Path, int64_t) {
      Events.push_back(L"progress " + Path);
    };
    Processor->OnFound = [this](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware> Spyware) {
      ++Finds;
      const std::wstring Threat = L" " + (Spyware ? Spyware->Name() : L"-");
      if (auto* File = dynamic_cast<TFileProduct*>(Item.get()))
        Events.push_back(L"found file " + File->FilePath() + Threat);
      else if (auto* Value = dynamic_cast<TRegValueProduct*>(Item.get()))
        Events.push_back(L"found value " + Value->Value() + Threat);
      else
        Events.push_back(L"found other" + Threat);
    };
    Processor->OnAbort = [] { return false; };
  }
};

// The files below Tree in the order of a walk on this thread alone.
std::vector<std::wstring> WalkOrder(const std::wstring& Tree) {
  TScanPathList Pathes{TScanPath{Tree, std::nullopt}};
  TFilesScanIterator Walk(true);
  Walk.SetupFilesIterator(Pathes);
  std::vector<std::wstring> Files;
  for (Walk.First(); !Walk.IsDone(); Walk.Next())
    Files.push_back(static_cast<TFileProduct&>(*Walk.ConstructCurrentItem()).FilePath());
  return Files;
}

}  // namespace

// Files are read and hashed on worker threads, large ones beside small ones, yet all
// the area sends keeps the walk's order, exactly as a scan that reads one file after
// the other: the progress of every file, each find under its own threat (a Run value
// that starts a found file just before it), the report entries with each file's own
// digest and size, and the counts. A file that cannot be opened half-way is logged,
// kept with no digest, and the scan goes on.
TEST_F(FileScan, FindsReportsAndCountsKeepTheWalksOrder) {
  InitPathMacros();
  const std::string Bad = "bad program", Other = "other threat", Big(1536 * 1024, 'b'), BigClean(1200 * 1024, 'c');
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 7}, {Md5Of(Other), 0, 8}, {Md5Of(Big), 0, 9}}));
  const std::map<std::string, std::wstring> Threats = {{Bad, L"Threat 7"}, {Other, L"Threat 8"}, {Big, L"Threat 9"}};
  std::map<std::wstring, std::string> Contents;
  for (int Folder = 0; Folder < 5; ++Folder)
    for (int i = 0; i < 40; ++i) {
      const std::wstring Path = Tree() + L"d" + std::to_wstring(Folder) + L"\\f" + std::to_wstring(i) + L".exe";
      std::string Content = "clean " + std::to_string(Folder * 100 + i);
      if (i == 1) Content = Folder % 2 ? Big : BigClean;  // large files early, small ones after them
      if (i % 9 == 4) Content = Bad;
      if (i % 13 == 6) Content = Other;
      if (i == 30) Content.clear();
      MakeFile(Path, Content);
      Contents[Path] = Content;
    }
  const std::wstring Locked = Tree() + L"d2\\f22.exe", Started = Tree() + L"d3\\f13.exe";
  ASSERT_EQ(Contents[Locked], Bad);
  ASSERT_EQ(Contents[Started], Bad);
  // The Run-value snapshot is taken when the processor is made, from the real key.
  NWindows::CKey Run;
  const std::wstring RunPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", ValueName = UniqueName();
  ASSERT_EQ(Run.Create(HKEY_CURRENT_USER, RunPath), ERROR_SUCCESS);
  ASSERT_EQ(Run.SetValue(ValueName, REG_SZ, Started.c_str(), static_cast<DWORD>((Started.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  HANDLE Held = CreateFileW(Locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Held, INVALID_HANDLE_VALUE);

  TWalkedArea Area(Tree());
  Run.DeleteValue(ValueName);
  Area.Processor->Work();
  CloseHandle(Held);
  TFilesForReport Report;
  TScanOutcome Outcome;
  Area.Processor->TakeReport(Report, Outcome);

  // What reading one file after the other in the walk's order gives.
  const std::vector<std::wstring> Order = WalkOrder(Tree());
  ASSERT_EQ(Order.size(), Contents.size());
  std::vector<std::wstring> Events;
  std::vector<std::wstring> ReportLines;
  uint64_t Bytes = 0;
  for (const std::wstring& Path : Order) {
    const std::string& Content = Contents.at(Path);
    const bool Readable = Path != Locked && !Content.empty();
    Events.push_back(L"progress " + Path);
    if (Readable && Threats.count(Content)) {
      if (Path == Started) Events.push_back(L"found value " + ValueName + L" " + Threats.at(Content));
      Events.push_back(L"found file " + Path + L" " + Threats.at(Content));
    }
    ASSERT_TRUE(Area.Processor->NeedsReport(Path)) << "the test's files are kept for the report";
    ReportLines.push_back(Path + L" " + (Readable ? Md5Of(Content) : L"") + L" " +
                          std::to_wstring(Path == Locked ? 0 : Content.size()));
    if (Readable) Bytes += Content.size();
  }
  ASSERT_GT(Area.Finds, 30u);
  EXPECT_EQ(Area.Events, Events);
  std::vector<std::wstring> Got;
  for (const auto& Entry : Report)
    Got.push_back(Entry->FilePath + L" " + Entry->MD5 + L" " + std::to_wstring(Entry->Size));
  EXPECT_EQ(Got, ReportLines);
  EXPECT_EQ(Outcome.FilesScanned, Order.size());
  EXPECT_EQ(Outcome.BytesHashed, Bytes);
  EXPECT_EQ(Outcome.FilesSkipped, 0u);
  EXPECT_TRUE(Area.FoundIds.InSet(7) && Area.FoundIds.InSet(8) && Area.FoundIds.InSet(9));
  bool Logged = false;
  for (const std::string& Line : ReadLogLines())
    if (Line.find("CreateFile failed " + Narrow(Locked)) != std::string::npos) Logged = true;
  EXPECT_TRUE(Logged);
}

// An abort half-way ends the area at once: nothing is found or shown after it, and
// the workers, some of them still reading, are stopped and waited for (the test ends).
TEST_F(FileScan, AbortHalfWayStopsTheWorkersAndSendsNothingMore) {
  const std::string Bad = "bad program", Big(3 * 1024 * 1024, 'b');
  TTestSignatures Signatures(Md5Rows({{Md5Of(Bad), 0, 7}}));
  for (int i = 0; i < 200; ++i)
    MakeFile(Tree() + L"d" + std::to_wstring(i / 50) + L"\\f" + std::to_wstring(i) + L".exe",
             i % 50 == 3 ? Big : i % 4 == 0 ? Bad : "clean " + std::to_string(i));
  TWalkedArea Area(Tree());
  bool Aborted = false;
  size_t EventsAtAbort = 0;
  Area.Processor->OnAbort = [&] { return Aborted; };
  const TFoundEvent Record = Area.Processor->OnFound;
  Area.Processor->OnFound = [&](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware> Spyware) {
    Record(std::move(Item), std::move(Spyware));
    if (Area.Finds == 5) {
      Aborted = true;
      EventsAtAbort = Area.Events.size();
    }
  };
  Area.Processor->Work();
  ASSERT_TRUE(Aborted);
  EXPECT_EQ(Area.Finds, 5u);
  EXPECT_EQ(Area.Events.size(), EventsAtAbort);
  TFilesForReport Report;
  TScanOutcome Outcome;
  Area.Processor->TakeReport(Report, Outcome);
  EXPECT_LT(Outcome.FilesScanned, 200u);
}
