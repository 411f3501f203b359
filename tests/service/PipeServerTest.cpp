#include <gtest/gtest.h>

#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "base/PipeProtocol.h"
#include "service/PipeServer.h"
#include "TestSupport.h"
#include "win/Handle.h"
#include "win/Token.h"

using namespace vnktest;
using NWindows::CHandle;

namespace {

// A server on a pipe and start event of the test's own, with what it read. It serves
// three clients at once.
class PipeServerTest : public ::testing::Test {
protected:
  static constexpr LONG kMaxClients = 3;
  PipeServerTest()
      : PipeName(L"\\\\.\\pipe\\" + UniqueName()), EventName(L"Global\\" + UniqueName()),
        Server(PipeName, EventName, kMaxClients) {
    Server.OnResponse = [this](const BYTE* Data, DWORD Size) {
      std::lock_guard<std::mutex> Guard(Lock);
      Reads.emplace_back(Data, Data + Size);
    };
  }
  void SetUp() override { InitLog(true); }
  void TearDown() override {
    Server.Stop();
    InitLog(false);
  }

  // A client as the scanner opens it: read and write data, no more.
  CHandle Connect() {
    CHandle Pipe;
    WaitUntil([&] {
      Pipe.Attach(CreateFileW(PipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      return Pipe.IsValid();
    });
    return Pipe;
  }
  static bool Write(HANDLE Pipe, const std::vector<BYTE>& Bytes) {
    DWORD Written = 0;
    return WriteFile(Pipe, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
           Written == Bytes.size();
  }
  std::vector<std::vector<BYTE>> ReadsSoFar() {
    std::lock_guard<std::mutex> Guard(Lock);
    return Reads;
  }
  bool WaitForReads(size_t Count) {
    return WaitUntil([&] { return ReadsSoFar().size() >= Count; });
  }
  bool WaitForClients(size_t Count) {
    return WaitUntil([&] { return Server.ClientsCount() == Count; });
  }
  size_t LogCount(const std::string& Text) {
    size_t Count = 0;
    for (const std::string& Line : SplitLines(ReadFileBytes(GetLogFileName())))
      Count += Line.find(Text) != std::string::npos;
    return Count;
  }

  TTempDataFolder Data;
  std::wstring PipeName, EventName;
  TPipeServer Server;
  std::mutex Lock;
  std::vector<std::vector<BYTE>> Reads;
};

const std::vector<BYTE> kUpdated = {0, 0, 0, 0, 0x7A};

}  // namespace

TEST_F(PipeServerTest, EachMessageIsOneRead) {
  Server.Start();
  CHandle Client = Connect();
  ASSERT_TRUE(Client.IsValid());
  std::vector<BYTE> Two = kUpdated;
  Two.insert(Two.end(), kUpdated.begin(), kUpdated.end());
  std::vector<BYTE> TooLong(kPipeBufferSize * 2 + 100, 0);  // zero sizes: would read as frames if cut up
  TooLong[4] = 0x7A;

  ASSERT_TRUE(Write(Client, kUpdated));
  ASSERT_TRUE(Write(Client, kUpdated));
  ASSERT_TRUE(Write(Client, Two));
  ASSERT_TRUE(Write(Client, {1, 2, 3}));
  ASSERT_TRUE(Write(Client, TooLong));
  ASSERT_TRUE(Write(Client, {9, 0, 0, 0, 0}));  // the last one: all before it were read

  ASSERT_TRUE(WaitUntil([&] {
    auto R = ReadsSoFar();
    return !R.empty() && R.back()[0] == 9;
  }));
  auto R = ReadsSoFar();
  ASSERT_EQ(R.size(), 5u) << "a message longer than a read is dropped whole";
  EXPECT_EQ(R[0], kUpdated);
  EXPECT_EQ(R[1], kUpdated);
  EXPECT_EQ(R[2], Two);
  EXPECT_EQ(R[3], (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(LogCount("PipeServer: message longer than one read skipped"), 1u);
  EXPECT_EQ(Server.ClientsCount(), 1u) << "the connection stays";
}

TEST_F(PipeServerTest, EachClientHasItsOwnInstance) {
  Server.Start();
  CHandle First = Connect();
  ASSERT_TRUE(WaitForClients(1));
  CHandle Second = Connect();
  ASSERT_TRUE(Second.IsValid());
  ASSERT_TRUE(WaitForClients(2));
  EXPECT_EQ(LogCount("PipeServer: New client connected"), 2u);

  First.Close();
  ASSERT_TRUE(WaitForClients(1));
  // The entry that stays is the second client's: a send reaches it.
  const char Hello[] = "hi";
  ASSERT_TRUE(Server.SendToClients(5, Hello, 2));
  BYTE Buffer[kPipeBufferSize];
  DWORD Read = 0;
  ASSERT_TRUE(ReadFile(Second, Buffer, sizeof(Buffer), &Read, nullptr));
  EXPECT_EQ(std::vector<BYTE>(Buffer, Buffer + Read), (std::vector<BYTE>{2, 0, 0, 0, 5, 'h', 'i'}));
  ASSERT_TRUE(Write(Second, kUpdated));
  ASSERT_TRUE(WaitForReads(1));

  std::vector<BYTE> Largest(kPipeMaxDataSize + 1, 'x');
  EXPECT_FALSE(Server.SendToClients(5, Largest.data(), kPipeMaxDataSize + 1));
  ASSERT_TRUE(Server.SendToClients(5, Largest.data(), kPipeMaxDataSize));
  ASSERT_TRUE(ReadFile(Second, Buffer, sizeof(Buffer), &Read, nullptr));
  EXPECT_EQ(Read, kPipeBufferSize) << "the too large frame was not sent";

  Second.Close();
  EXPECT_TRUE(WaitForClients(0));
}

// Beyond the limit a new client takes the place of the one that has sent no frame for
// the longest time, so a client with a frame is always read at once.
TEST_F(PipeServerTest, ANewClientTakesThePlaceOfTheLongestIdle) {
  Server.Start();
  std::vector<CHandle> Served;
  for (LONG i = 1; i <= kMaxClients; ++i) {
    Served.push_back(Connect());
    ASSERT_TRUE(WaitForClients(i));
  }
  // The first one sends a frame: now the second has been idle longest.
  ASSERT_TRUE(Write(Served[0], kUpdated));
  ASSERT_TRUE(WaitForReads(1));
  CHandle Next = Connect();
  ASSERT_TRUE(Write(Next, kUpdated));
  ASSERT_TRUE(WaitForReads(2)) << "the new client is read";
  DWORD Available = 0;
  EXPECT_TRUE(WaitUntil([&] { return !PeekNamedPipe(Served[1], nullptr, 0, nullptr, &Available, nullptr); }))
      << "the longest idle one is dropped";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  for (HANDLE Client : {Served[0].Get(), Served[2].Get(), Next.Get()})
    EXPECT_TRUE(PeekNamedPipe(Client, nullptr, 0, nullptr, nullptr, nullptr)) << "the others stay";
  EXPECT_EQ(Server.ClientsCount(), static_cast<size_t>(kMaxClients));
  EXPECT_EQ(LogCount("PipeServer: client dropped for a new one, 3 clients are served"), 1u);

  // Many that connect and send nothing: a client with a frame is still read.
  std::vector<CHandle> Idle;
  for (int i = 0; i < 20; ++i) {
    Idle.push_back(Connect());
    ASSERT_TRUE(Idle.back().IsValid()) << i;
  }
  CHandle Scanner = Connect();
  ASSERT_TRUE(Write(Scanner, kUpdated));
  ASSERT_TRUE(WaitForReads(3));
  EXPECT_TRUE(WaitUntil([&] { return Server.ClientsCount() <= static_cast<size_t>(kMaxClients); }))
      << "those that made room are gone";
}

// A client that sends nothing for a long time (the scanner, between two saves of a
// schedule) stays connected while there is room. When a new one needs its place, a
// message that holds only part of a frame counts for nothing: of the idle ones, the one
// connected first goes, also when it wrote such a part since.
TEST_F(PipeServerTest, AnIdleClientStaysUntilANewOneNeedsItsPlace) {
  Server.Start();
  CHandle Partial = Connect();
  ASSERT_TRUE(WaitForClients(1));
  CHandle Silent = Connect();
  ASSERT_TRUE(WaitForClients(2));
  ASSERT_TRUE(Write(Partial, {2, 0, 0, 0, 0x7A})) << "a frame's head without its data";
  CHandle Scanner = Connect();
  ASSERT_TRUE(WaitForClients(kMaxClients));
  // Seconds of silence, as the scanner's client keeps between two saves of a schedule.
  Sleep(8000);
  for (HANDLE Client : {Partial.Get(), Silent.Get(), Scanner.Get()})
    EXPECT_TRUE(PeekNamedPipe(Client, nullptr, 0, nullptr, nullptr, nullptr)) << "no one idle is dropped";
  ASSERT_TRUE(Write(Scanner, kUpdated));
  ASSERT_TRUE(WaitUntil([&] {
    const auto R = ReadsSoFar();
    return std::count(R.begin(), R.end(), kUpdated) == 1;
  }));
  EXPECT_EQ(LogCount("dropped"), 0u);

  CHandle Next = Connect();
  ASSERT_TRUE(Next.IsValid());
  DWORD Available = 0;
  EXPECT_TRUE(WaitUntil([&] { return !PeekNamedPipe(Partial, nullptr, 0, nullptr, &Available, nullptr); }))
      << "the part of a frame made it no less idle";
  for (HANDLE Client : {Silent.Get(), Scanner.Get(), Next.Get()})
    EXPECT_TRUE(PeekNamedPipe(Client, nullptr, 0, nullptr, nullptr, nullptr)) << "the others stay";
  EXPECT_EQ(LogCount("PipeServer: client dropped for a new one, 3 clients are served"), 1u);
}

TEST_F(PipeServerTest, StopEndsListeningAndConnections) {
  Server.Start();
  CHandle Client = Connect();
  ASSERT_TRUE(WaitForClients(1));
  Server.Stop();
  EXPECT_EQ(Server.ClientsCount(), 0u);
  EXPECT_FALSE(Write(Client, kUpdated));
  CHandle Late(CreateFileW(PipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(Late.IsValid());
}

TEST_F(PipeServerTest, StartEventIsSignalledWhenAnInstanceWaits) {
  // A client waiting for the service made the event first.
  CHandle Event(CreateEventW(nullptr, TRUE, FALSE, EventName.c_str()));
  ASSERT_TRUE(Event.IsValid());
  ASSERT_EQ(WaitForSingleObject(Event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  Server.Start();
  EXPECT_EQ(WaitForSingleObject(Event, 20000), WAIT_OBJECT_0);
}

TEST_F(PipeServerTest, EveryAccountMayWaitForTheStartEventButNotChangeIt) {
  Server.Start();
  CHandle Event;
  ASSERT_TRUE(WaitUntil([&] {
    Event.Attach(OpenEventW(READ_CONTROL | SYNCHRONIZE, FALSE, EventName.c_str()));
    return Event.IsValid();
  }));
  PACL Dacl = nullptr;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(Event, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &Dacl, nullptr,
                            &Descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::unique_ptr<void, decltype(&LocalFree)> Owned(Descriptor, LocalFree);
  ASSERT_NE(Dacl, nullptr);
  BYTE Everyone[SECURITY_MAX_SID_SIZE];
  DWORD EveryoneSize = sizeof(Everyone);
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, Everyone, &EveryoneSize));
  DWORD EveryoneAccess = 0;
  for (WORD i = 0; i < Dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* Ace = nullptr;
    ASSERT_TRUE(GetAce(Dacl, i, reinterpret_cast<void**>(&Ace)));
    if (Ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && EqualSid(&Ace->SidStart, Everyone))
      EveryoneAccess |= Ace->Mask;
  }
  EXPECT_EQ(EveryoneAccess, static_cast<DWORD>(SYNCHRONIZE));
}

TEST_F(PipeServerTest, AnInstanceThatCannotBeMadeEndsListening) {
  TPipeServer Broken(L"\\\\.\\" + UniqueName(), EventName);  // not in the pipe namespace
  Broken.Start();
  EXPECT_TRUE(WaitUntil([&] { return LogCount("PipeServer: CreateNamedPipeW failed Error ") == 1; }));
  Broken.Stop();  // nothing left to wait for
}

TEST(PipeSecurity, EveryoneMayUseButNotCreateThePipe) {
  std::vector<BYTE> Own, Owner;
  NWindows::CAccessToken Token;
  ASSERT_TRUE(Token.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY));
  ASSERT_TRUE(Token.GetUserSid(Own));
  ASSERT_TRUE(GetOwnerSid(Owner));
  EXPECT_EQ(Owner, Own);
  BYTE Everyone[SECURITY_MAX_SID_SIZE];
  DWORD EveryoneSize = sizeof(Everyone);
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, Everyone, &EveryoneSize));

  const struct {
    const char* Object;
    DWORD EveryoneAccess;
    DWORD Granted;  // Everyone has all of these
    DWORD Denied;   // and none of these
  } Cases[] = {
      {"pipe", kPipeEveryoneAccess, FILE_READ_DATA | FILE_WRITE_DATA | SYNCHRONIZE,
       FILE_CREATE_PIPE_INSTANCE | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC | WRITE_OWNER},
      {"event", kEventEveryoneAccess, SYNCHRONIZE, ~static_cast<DWORD>(SYNCHRONIZE)},
  };
  for (const auto& C : Cases) {
    TSecurityAttributes Security;
    ASSERT_EQ(Security.Get(), nullptr) << C.Object;
    ASSERT_TRUE(BuildSAAccessEveryone(Security, C.EveryoneAccess)) << C.Object;
    ASSERT_NE(Security.Get(), nullptr);
    ACL* Acl = const_cast<ACL*>(Security.Acl());
    ASSERT_EQ(Acl->AceCount, 2) << C.Object;
    ACCESS_ALLOWED_ACE* Ace = nullptr;
    ASSERT_TRUE(GetAce(Acl, 0, reinterpret_cast<void**>(&Ace)));
    EXPECT_EQ(Ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(Ace->Mask, static_cast<DWORD>(GENERIC_ALL)) << C.Object;
    EXPECT_TRUE(EqualSid(&Ace->SidStart, Owner.data())) << C.Object;
    ASSERT_TRUE(GetAce(Acl, 1, reinterpret_cast<void**>(&Ace)));
    EXPECT_EQ(Ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(EqualSid(&Ace->SidStart, Everyone)) << C.Object;
    EXPECT_EQ(Ace->Mask & C.Granted, C.Granted) << C.Object;
    EXPECT_EQ(Ace->Mask & C.Denied, 0u) << C.Object;
  }
}
