// The areas of this part run by the real scan manager, in its order, on the real Run
// key, hosts file and drive root of the prefix.
#include <gtest/gtest.h>

#include "AreaRecorder.h"
#include "HostsFileGuard.h"
#include "TestSignatures.h"
#include "base/Logger.h"
#include "TestSupport.h"
#include "areas/ScanAreas.h"
#include "scan/ScanManager.h"
#include "system/PathMacros.h"
#include "system/SpecialFolders.h"
#include "win/RegKey.h"

using namespace vnktest;

namespace {

// What one scan delivered. The callbacks in RunScan fill it, and Done is what ends the waiting
// loop there.
struct TRun {
  std::vector<std::wstring> Found;  // class name and description
  bool Done = false;
  TScanOutcome Outcome;
};

// Runs a whole scan and returns when it has completed or 20 seconds have passed. The callbacks
// hold Run by reference, so it must outlive the manager, which is destroyed on return. A failed
// ASSERT here leaves only this function; the calling test goes on with whatever Run holds.
void RunScan(std::unique_ptr<TScanSettings> Settings, TRun& Run) {
  auto Manager = TScanManager::Create(ScanAreas());
  Manager->SetOnFound([&](std::unique_ptr<TScanProduct> Item, std::shared_ptr<TSpyware>) {
    // Only text is kept, since the item is owned by this callback and is gone when it returns.
    Run.Found.push_back(Item->ClassName() + L" " + Item->GetDescription());
  });
  Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome& O) {
    Run.Outcome = O;
    Run.Done = true;
  });
  ASSERT_TRUE(Manager->Start(std::move(Settings)));
  DWORD Until = GetTickCount() + 20000;
  MSG Msg;
  while (!Run.Done && GetTickCount() < Until) {
    if (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    } else {
      // With no message waiting, the thread sleeps for at most 50 ms, so Done and the time limit
      // are looked at again even if no message ever comes.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  ASSERT_TRUE(Run.Done);
  Manager->WaitFor(5000);
}

class ManagerRunTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitPathMacros(); }
  // Puts one real startup entry under a unique name in the user's Run key, and a STARTUP_N row
  // naming it with "*" for the file, so the startup area has exactly this entry to recognise.
  void SetUp() override {
    InitLog(true);
    Name = L"VarnokelTest" + UniqueName();
    NWindows::CKey K;
    ASSERT_EQ(K.Create(HKEY_CURRENT_USER, Run), ERROR_SUCCESS);
    ASSERT_EQ(K.SetString(Name, L"C:\\x\\" + Name + L".exe"), ERROR_SUCCESS);
    Db.Exec("INSERT INTO STARTUP_N VALUES ('" + Narrow(Name) + "', '*', 'Ours');"
            "INSERT INTO HOST VALUES ('', 'ads.example', 1);");
  }
  void TearDown() override {
    NWindows::CKey K;
    if (K.Open(HKEY_CURRENT_USER, Run, KEY_SET_VALUE) == ERROR_SUCCESS) K.DeleteValue(Name);
    InitLog(false);
  }
  std::unique_ptr<TScanSettings> Settings() {
    auto S = std::make_unique<TScanSettings>();
    S->Folders = S->Startup = S->Cookies = S->Hosts = S->AutorunInf = true;
    return S;
  }
  // The log's lines about areas, each cut to start at "ScanManager: ". The "T" in the search text
  // picks the lines that go on with a class name.
  std::vector<std::string> AreaLines() {
    std::vector<std::string> Areas;
    for (const std::string& L : SplitLines(ReadFileBytes(GetLogFileName())))
      if (L.find("ScanManager: T") != std::string::npos) Areas.push_back(L.substr(L.find("ScanManager: ")));
    return Areas;
  }
  const std::wstring Run = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::wstring Name;
  TTempDataFolder Data;
  TTestSignatures Db;
};

// The folders and cookies areas find nothing here, so the found items alone can't show that they
// ran; the log lines prove that all five did, and in which order.
TEST_F(ManagerRunTest, AreasRunInTheirOrder) {
  THostsFileGuard Hosts;
  WriteFileBytes(Hosts.FileName(), "127.0.0.1 localhost\r\n0.0.0.0 ads.example\r\n");
  std::wstring Autorun = GetSystemDir() + L"\\autorun.inf";
  WriteFileBytes(Autorun, "[autorun]\r\nopen=x.exe\r\n");
  TRun R;
  RunScan(Settings(), R);
  DeleteFileW(Autorun.c_str());
  EXPECT_FALSE(R.Outcome.Failed) << Narrow(R.Outcome.FailReason);
  EXPECT_EQ(R.Found, (std::vector<std::wstring>{L"TNStartupScanProduct " + Name, L"THostsScanProduct 0.0.0.0 -> ads.example",
                                                L"TFileProduct " + Autorun}));
  EXPECT_EQ(AreaLines(), (std::vector<std::string>{
                             "ScanManager: TFoldersScanAlgorithm", "ScanManager: TStartupScanAlgorithm",
                             "ScanManager: TCookiesScanAlgorithm", "ScanManager: THostsScanAlgorithm",
                             "ScanManager: TAutorunInfScanAlgorithm"}));
}

// The autorun.inf area comes after the hosts area, so its item in the result shows that the scan
// went on past the missing file.
TEST_F(ManagerRunTest, MissingHostsFileDoesNotEndTheScan) {
  THostsFileGuard Hosts;
  DeleteFileW(Hosts.FileName().c_str());
  std::wstring Autorun = GetSystemDir() + L"\\autorun.inf";
  // An empty autorun.inf is enough for a find, because a file without sections counts as infected.
  WriteFileBytes(Autorun, "");
  TRun R;
  RunScan(Settings(), R);
  DeleteFileW(Autorun.c_str());
  EXPECT_FALSE(R.Outcome.Failed) << Narrow(R.Outcome.FailReason);
  EXPECT_EQ(R.Found, (std::vector<std::wstring>{L"TNStartupScanProduct " + Name, L"TFileProduct " + Autorun}));
}

}  // namespace
