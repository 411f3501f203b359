#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings/PipeClient.h"
#include "base/Logger.h"
#include "base/PipeProtocol.h"
#include "service/PipeServer.h"
#include "TestSupport.h"
#include "win/Handle.h"

using namespace vnktest;
using NWindows::CHandle;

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

  void StartServer(LONG MaxClients = kMaxPipeClients) {
    Server = std::make_unique<TPipeServer>(PipeName, EventName, MaxClients);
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

TEST_F(PipeClientTest, ASendAfterTheServiceRestartedConnectsAgain) {
  StartConnected();
  Server->Stop();
  ASSERT_TRUE(WaitUntil([&] { return LogCount("PipeClient: ReadFile failed") == 1; }));

  // No service: the one new connection fails too, and the send gives up.
  EXPECT_FALSE(NotifyScheduleUpdated(Client));
  EXPECT_EQ(LogCount("SendToServer: WriteFile failed Error "), 1u);
  EXPECT_EQ(LogCount("SendToServer: no new connection Error 2: "), 1u);

  // The service back and listening: the next send reaches it over a new connection.
  StartServer();
  ASSERT_TRUE(WaitUntil([&] { return WaitNamedPipeW(PipeName.c_str(), 1) != FALSE; })) << "an instance waits";
  ASSERT_EQ(LogCount("PipeClient connected"), 1u) << "the client did not connect by itself";
  EXPECT_TRUE(NotifyScheduleUpdated(Client));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ServerReads).size() == 1; }));
  EXPECT_EQ(Reads(ServerReads)[0], (std::vector<BYTE>{0, 0, 0, 0, 0x7A}));
  EXPECT_EQ(LogCount("PipeClient connected again"), 1u);
  EXPECT_EQ(LogCount("SendToServer: WriteFile failed Error "), 2u) << "the broken connection was tried first";
  EXPECT_EQ(LogCount("PipeClient: ReadFile failed"), 1u) << "a broken connection is read from once";

  // The new connection is read from, and the next send goes straight over it.
  ASSERT_TRUE(Server->SendToClients(3, "ok", 2));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ClientReads).size() == 1; }));
  ASSERT_TRUE(NotifyScheduleUpdated(Client));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ServerReads).size() == 2; }));
  EXPECT_EQ(LogCount("PipeClient connected again"), 1u);
}

// The scanner's client stays connected for hours without a word; when the service drops
// it to make room for a new client, the next save connects again.
TEST_F(PipeClientTest, ASendAfterTheServiceDroppedTheIdleClientConnectsAgain) {
  StartServer(1);
  Client.Start();
  ASSERT_TRUE(WaitUntil([&] { return Connected.load(); }));
  ASSERT_TRUE(WaitUntil([&] { return Server->ClientsCount() == 1; }));
  CHandle Other;
  ASSERT_TRUE(WaitUntil([&] {
    Other.Attach(CreateFileW(PipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return Other.IsValid();
  }));
  ASSERT_TRUE(WaitUntil([&] { return LogCount("PipeServer: client dropped for a new one, 1 clients are served") == 1; }));
  EXPECT_TRUE(NotifyScheduleUpdated(Client));
  ASSERT_TRUE(WaitUntil([&] { return Reads(ServerReads).size() == 1; }));
  EXPECT_EQ(LogCount("PipeClient connected again"), 1u);
}

TEST(PipeClient, StoppedWhileConnecting) {
  TTempDataFolder Data;
  const std::wstring PipeName = L"\\\\.\\pipe\\" + UniqueName();
  // A server whose one instance is taken: the client finds the pipe but cannot connect,
  // and tries again every second.
  CHandle Busy(CreateNamedPipeW(PipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, kPipeBufferSize, kPipeBufferSize, 0,
                                nullptr));
  ASSERT_TRUE(Busy.IsValid());
  CHandle Taken(CreateFileW(PipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Taken.IsValid());
  InitLog(true);
  auto Client = std::make_unique<TPipeClient>(PipeName, L"Global\\" + UniqueName());
  Client->Start();
  ASSERT_TRUE(WaitUntil([&] { return SplitLines(ReadFileBytes(GetLogFileName())).size() == 1; }));

  // Stopped while it connects: the thread ends, and nothing connects after. The client
  // is destroyed on a thread of its own, so a thread that does not end fails the test
  // instead of holding it (the client is then left behind).
  struct TStopping {
    std::unique_ptr<TPipeClient> Client;
  };
  CHandle Stopping(CreateThread(
      nullptr, 0, [](LPVOID Stopping) -> DWORD { delete static_cast<TStopping*>(Stopping); return 0; },
      new TStopping{std::move(Client)}, 0, nullptr));
  ASSERT_TRUE(Stopping.IsValid());
  ASSERT_EQ(WaitForSingleObject(Stopping, 20000), WAIT_OBJECT_0) << "the client's thread did not end";
  Taken.Close();
  DisconnectNamedPipe(Busy);
  CHandle Connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED Connect{};
  Connect.hEvent = Connected;
  ASSERT_FALSE(ConnectNamedPipe(Busy, &Connect));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "the instance is free";
  EXPECT_EQ(WaitForSingleObject(Connected, 2500), static_cast<DWORD>(WAIT_TIMEOUT)) << "longer than two tries";
  CancelIoEx(Busy, &Connect);
  DWORD Ignored;
  GetOverlappedResult(Busy, &Connect, &Ignored, TRUE);

  auto Lines = SplitLines(ReadFileBytes(GetLogFileName()));
  InitLog(false);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NE(Lines[0].find("CreateFile failed Error 231: "), std::string::npos) << Lines[0];
}
