// The process area against real processes under Wine: two helpers load one module that
// the test's database lists by its digest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSignatures.h"
#include "base/AppFolders.h"
#include "AreaRecorder.h"
#include "TestSupport.h"
#include "areas/processes/ProcessesScanAlgorithm.h"
#include "areas/processes/ProcessesScanIterator.h"
#include "areas/ScanAreas.h"
#include "items/FileProduct.h"
#include "items/RegValueProduct.h"
#include "scan/ScanManager.h"
#include "ScanTestSupport.h"
#include "areas/FileDetector.h"
#include "system/PathMacros.h"
#include "win/Handle.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

std::wstring BuildDir() {
  wchar_t Buf[MAX_PATH];
  DWORD Len = GetModuleFileNameW(nullptr, Buf, MAX_PATH);
  std::wstring Path(Buf, Len);
  return Path.substr(0, Path.rfind(L'\\') + 1);
}

// One running helper that holds the module loaded until the object ends.
class TModuleHost {
public:
  explicit TModuleHost(const std::wstring& ModulePath) {
    const std::wstring Name = UniqueName();
    FReady.Attach(CreateEventW(nullptr, TRUE, FALSE, (L"VnkReady" + Name).c_str()));
    FQuit.Attach(CreateEventW(nullptr, TRUE, FALSE, (L"VnkQuit" + Name).c_str()));
    std::wstring Cmd = L"\"" + BuildDir() + L"detect_module_host.exe\" \"" + ModulePath + L"\" VnkReady" + Name +
                       L" VnkQuit" + Name;
    STARTUPINFOW Si = {sizeof(Si)};
    PROCESS_INFORMATION Pi = {};
    if (CreateProcessW(nullptr, &Cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi)) {
      FProcess.Attach(Pi.hProcess);
      CloseHandle(Pi.hThread);
    }
  }
  ~TModuleHost() {
    SetEvent(FQuit);
    WaitForSingleObject(FProcess, 10000);
  }
  bool WaitReady() {
    HANDLE Both[] = {FReady, FProcess};
    return FProcess && WaitForMultipleObjects(2, Both, FALSE, 20000) == WAIT_OBJECT_0;
  }

private:
  NWindows::CHandle FReady, FQuit, FProcess;
};

// The process handles this process holds, found by asking about every possible handle
// value (Wine answers GetProcessHandleCount with 0). Only process handles count: the
// system's libraries may make lasting handles of other kinds at any moment, the more so
// while other programs start and end beside the test.
int CountOpenProcessHandles() {
  int Count = 0;
  DWORD Flags;
  for (ULONG_PTR Value = 4; Value < 0x8000; Value += 4) {
    const HANDLE Handle = reinterpret_cast<HANDLE>(Value);
    if (GetHandleInformation(Handle, &Flags) && GetProcessId(Handle) != 0) ++Count;
  }
  return Count;
}

bool SamePath(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.c_str(), -1, B.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A data folder of the test's own and a copy of the listed module in a folder of its own.
class ProcessArea : public ::testing::Test {
protected:
  void SetUp() override {
    InitPathMacros();
    ASSERT_TRUE(CopyFileW((BuildDir() + L"detect_listed_module.dll").c_str(), Module.c_str(), FALSE));
    ASSERT_TRUE(MD5OfFile(Module, Md5));
  }
  // The module's MD5 row under threat 7, with the threat's record.
  std::string ModuleRows() const { return ThreatRows(7, 7) + "INSERT INTO MD5 VALUES (" + Q(Md5) + ", 0, 7);"; }

  TTempDataFolder Data;
  TTempFolder Dir;
  const std::wstring Module = Dir.Path() + L"listed.dll";
  std::wstring Md5;
};

TEST_F(ProcessArea, ReportsAListedModuleOnceAlthoughTwoProcessesLoadIt) {
  TTestSignatures Signatures(ModuleRows());

  std::wstring Upper = Module;
  CharUpperBuffW(&Upper[0], static_cast<DWORD>(Upper.size()));
  {
    // The second loads it by another letter case.
    TModuleHost First(Module), Second(Upper);
    ASSERT_TRUE(First.WaitReady());
    ASSERT_TRUE(Second.WaitReady());

    TScanSettings Settings;
    TIntSet FoundSpywares(1024);
    {
      // A first walk lets the libraries it uses make their lasting handles.
      TAreaRecorder WarmUp;
      TProcessesScanAlgorithm Area;
      RunArea(Area, WarmUp, Settings, FoundSpywares);
    }
    const int HandlesBefore = CountOpenProcessHandles();
    TAreaRecorder Run;
    {
      TProcessesScanAlgorithm Area;
      RunArea(Area, Run, Settings, FoundSpywares);
    }
    const int HandlesAfter = CountOpenProcessHandles();

    ASSERT_EQ(Run.Found.size(), 1u);
    EXPECT_TRUE(SamePath(Run.Text(0), Module)) << Narrow(Run.Text(0));
    EXPECT_EQ(Run.Found[0].Spyware->Name(), L"Threat 7");
    EXPECT_TRUE(FoundSpywares.InSet(7));
    int Mentions = 0;
    for (const auto& P : Run.Progress) {
      EXPECT_EQ(P.Title, L"Scanning processes: ");
      if (SamePath(P.Path, Module)) ++Mentions;
    }
    EXPECT_EQ(Mentions, 1);
    // Our own program is one of the modules walked.
    bool SawSelf = false;
    for (const auto& P : Run.Progress) SawSelf = SawSelf || SamePath(P.Path, BuildDir() + L"areas_process_test.exe");
    EXPECT_TRUE(SawSelf);
    // The share of processes opened so far.
    for (size_t i = 1; i < Run.Progress.size(); ++i) {
      EXPECT_LE(Run.Progress[i - 1].Position, Run.Progress[i].Position);
      EXPECT_LE(Run.Progress[i].Position, 100);
    }
    // Every process handle the walk opened is closed again.
    EXPECT_GT(HandlesBefore, 0);
    EXPECT_EQ(HandlesAfter, HandlesBefore);
  }
}

// A module found in a process opens the registry areas for its threat.
TEST_F(ProcessArea, AThreatFoundInAProcessOpensTheRegistryAreasOfTheScan) {
  TTempRegKey Reg;
  {
    NWindows::CKey K;
    ASSERT_EQ(K.Open(Reg.Root(), Reg.Path(), KEY_SET_VALUE), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(L"Loader", Module), ERROR_SUCCESS);
  }
  TTestSignatures Signatures(ModuleRows() + "INSERT INTO REG_VALUE_VIEW VALUES (" + Q(Reg.Path()) + ", 'Loader', 7, 1);");
  TModuleHost Host(Module);
  ASSERT_TRUE(Host.WaitReady());
  for (bool Processes : {true, false}) {
    auto Settings = std::make_unique<TScanSettings>();
    Settings->Processes = Processes;
    Settings->RegValues = true;
    std::vector<std::wstring> Found;
    bool Completed = false;
    auto Manager = TScanManager::Create(ScanAreas());
    Manager->SetOnFound([&](std::unique_ptr<TScanProduct> P, std::shared_ptr<TSpyware>) {
      if (auto* V = dynamic_cast<TRegValueProduct*>(P.get())) Found.push_back(L"value " + V->Value());
      if (dynamic_cast<TFileProduct*>(P.get())) Found.push_back(L"file");
    });
    Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome&) { Completed = true; });
    ASSERT_TRUE(Manager->Start(std::move(Settings)));
    ASSERT_TRUE(PumpUntil([&] { return Completed; }));
    if (Processes)
      EXPECT_EQ(Found, (std::vector<std::wstring>{L"file", L"value Loader"}));
    else
      EXPECT_TRUE(Found.empty());
  }
}

TEST(ProcessIterator, GivesEachFileOnceAndEnds) {
  TProcessesScanIterator It;
  std::vector<std::wstring> Paths;
  for (It.First(); !It.IsDone(); It.Next()) {
    auto Item = It.ConstructCurrentItem();
    ASSERT_TRUE(Item);
    Paths.push_back(static_cast<TFileProduct&>(*Item).FilePath());
    ASSERT_LT(Paths.size(), 100000u);
  }
  ASSERT_FALSE(Paths.empty());
  for (size_t i = 0; i < Paths.size(); ++i)
    for (size_t j = i + 1; j < Paths.size(); ++j) EXPECT_FALSE(SamePath(Paths[i], Paths[j])) << Narrow(Paths[i]);
  EXPECT_EQ(It.ProgressPosition(), 100);
  It.Next();
  EXPECT_TRUE(It.IsDone());
  EXPECT_FALSE(It.ConstructCurrentItem());
}

}  // namespace
