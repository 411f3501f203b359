#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PipeClient.h"
#include "base/Logger.h"
#include "base/PipeProtocol.h"
#include "service/PipeServer.h"
#include "TestSupport.h"

using namespace vnktest;

namespace {

// A client and the service's server on a pipe and start event of the test's own;
// what the server read, and what the client read.
class PipeClientTest : public ::testing::Test {
protected:
  PipeClientTest()
      : PipeName(L"\\\\.\\pipe\\" + UniqueName()), EventName(L"Global\\" + UniqueName()),
        Client(PipeName, EventName) {
    Client.OnConnected = [this] { Connected = true; };
    Client.OnResponse = [this](const BYTE* Data, DWORD Size) {
      std::lock_guard<std::mutex> Guard(Lock);
      ClientReads.emplace_back(Data, Data + Size);
    };
  }
  void SetUp() override { InitLog(true); }
  void TearDown() override {
    if (Server) Server->Stop();
    InitLog(false);
  }

  void StartServer() {
    Server = std::make_unique<TPipeServer>(PipeName, EventName);
    Server->OnResponse = [this](const BYTE* Data, DWORD Size) {
      std::lock_guard<std::mutex> Guard(Lock);
      ServerReads.emplace_back(Data, Data + Size);
    };
    Server->Start();
  }
  void StartConnected() {
    StartServer();
    Client.Start();
    ASSERT_TRUE(WaitUntil([&] { return Connected.load(); }));
  }
  std::vector<std::vector<BYTE>> Reads(std::vector<std::vector<BYTE>>& Of) {
    std::lock_guard<std::mutex> Guard(Lock);
    return Of;
  }
  std::vector<std::string> LogLines() { return SplitLines(ReadFileBytes(GetLogFileName())); }
  size_t LogCount(const std::string& Text) {
    size_t Count = 0;
    for (const std::string& Line : LogLines()) Count += Line.find(Text) != std::string::npos;
    return Count;
  }

  TTempDataFolder Data;
  std::wstring PipeName, EventName;
  std::unique_ptr<TPipeServer> Server;
  std::atomic<bool> Connected{false};
  std::mutex Lock;
  std::vector<std::vector<BYTE>> ServerReads, ClientReads;
  TPipeClient Client;  // last: its thread ends before the members it reports to
};

}  // namespace

TEST_F(PipeClientTest, ConnectsWhenTheServiceComesUp) {
  Client.Start();
  ASSERT_TRUE(WaitUntil([&] { return LogCount("CreateFile failed Error 2: ") == 1; }));
  EXPECT_EQ(LogCount(" Name: " + Narrow(PipeName)), 1u) << "the line names the pipe it could not open";
  EXPECT_FALSE(NotifyScheduleUpdated(Client)) << "not connected yet";
  EXPECT_EQ(LogLines().size(), 1u) << "a send before the connection logs nothing";

  StartServer();
  ASSERT_TRUE(WaitUntil([&] { return Connected.load(); }));
  ASSERT_TRUE(NotifyScheduleUpdated(Client));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ServerReads).size() == 1; }));
  EXPECT_EQ(Reads(ServerReads)[0], (std::vector<BYTE>{0, 0, 0, 0, 0x7A}));
  EXPECT_EQ(LogCount("CreateFile failed"), 1u) << "only the first failure is logged";
  EXPECT_EQ(LogCount("PipeClient connected"), 1u);
}

TEST_F(PipeClientTest, ConnectsAtOnceToARunningService) {
  StartServer();
  ASSERT_TRUE(WaitUntil([&] { return WaitNamedPipeW(PipeName.c_str(), 1) != FALSE; })) << "an instance waits";
  Client.Start();
  ASSERT_TRUE(WaitUntil([&] { return Connected.load(); }));
  EXPECT_EQ(LogCount("CreateFile failed"), 0u);
  EXPECT_EQ(LogCount("PipeClient connected"), 1u);
}

TEST_F(PipeClientTest, FrameSizeLimit) {
  StartConnected();
  std::vector<BYTE> Data(kPipeMaxDataSize + 1, 'd');
  ASSERT_TRUE(Client.SendToServer(1, Data.data(), kPipeMaxDataSize));
  EXPECT_FALSE(Client.SendToServer(1, Data.data(), kPipeMaxDataSize + 1));
  EXPECT_EQ(LogCount("SendToServer: too large DataSize: 10236"), 1u);
  ASSERT_TRUE(Client.SendToServer(2, nullptr, 0));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ServerReads).size() == 2; }));
  auto R = Reads(ServerReads);
  EXPECT_EQ(R[0].size(), 10240u);
  EXPECT_EQ(R[1], (std::vector<BYTE>{0, 0, 0, 0, 2})) << "the too large frame was not sent";

  // What the service sends reaches the client's handler.
  ASSERT_TRUE(Server->SendToClients(3, "ok", 2));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ClientReads).size() == 1; }));
  EXPECT_EQ(Reads(ClientReads)[0], (std::vector<BYTE>{2, 0, 0, 0, 3, 'o', 'k'}));
}

TEST_F(PipeClientTest, AfterTheServiceStoppedSendsFail) {
  StartConnected();
  Server->Stop();
  ASSERT_TRUE(WaitUntil([&] { return LogCount("PipeClient: ReadFile failed") == 1; }));
  EXPECT_FALSE(NotifyScheduleUpdated(Client));
  EXPECT_EQ(LogCount("SendToServer: WriteFile failed Error "), 1u);

  // The client does not connect again.
  StartServer();
  EXPECT_FALSE(NotifyScheduleUpdated(Client));
  EXPECT_EQ(LogCount("PipeClient connected"), 1u);
}

TEST(PipeClient, StoppedWhileConnecting) {
  TTempDataFolder Data;
  InitLog(true);
  {
    TPipeClient Client(L"\\\\.\\pipe\\" + UniqueName(), L"Global\\" + UniqueName());
    Client.Start();
    ASSERT_TRUE(WaitUntil([&] { return FileExists(GetLogFileName()); }));
  }  // ends the thread while it waits for the service
  auto Lines = SplitLines(ReadFileBytes(GetLogFileName()));
  InitLog(false);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find("CreateFile failed"), std::string::npos);
}
