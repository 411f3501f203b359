#include "service/PipeServer.h"

#include <memory>

#include "base/Logger.h"
#include "base/PipeProtocol.h"

namespace {

// How long the listener waits before it tries again to make a pipe instance that it
// could not make (each failure is logged).
constexpr DWORD kRetryInstanceMs = 5000;

}  // namespace

int TClientsList::IndexOf(HANDLE Pipe) const {
  for (size_t i = 0; i < Clients.size(); ++i)
    if (Clients[i]->hPipe == Pipe) return static_cast<int>(i);
  return -1;
}

// A connected instance on its way from the listener to the thread that serves it.
struct TPipeServer::TConnection {
  TPipeServer* Server;
  NWindows::CHandle Pipe;
};

DWORD WINAPI PipeListenThread(LPVOID Server) {
  if (!Server) return 0;
  static_cast<TPipeServer*>(Server)->Listen();
  static_cast<TPipeServer*>(Server)->ThreadEnded();
  return 0;
}

DWORD WINAPI PipeClientThread(LPVOID Connection) {
  if (!Connection) return 0;
  std::unique_ptr<TPipeServer::TConnection> Owned(static_cast<TPipeServer::TConnection*>(Connection));
  TPipeServer* Server = Owned->Server;
  Server->Serve(Owned->Pipe);
  Owned.reset();  // the instance is closed before the thread counts as ended
  Server->ThreadEnded();
  return 0;
}

TPipeServer::TPipeServer(const std::wstring& PipeName, const std::wstring& StartEventName, LONG MaxClients)
    : FPipeName(PipeName), FStartEventName(StartEventName), FMaxClients(MaxClients),
      FStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FIdleEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

TPipeServer::~TPipeServer() { Stop(); }

void TPipeServer::Start() {
  if (FStarted) return;
  FStarted = true;
  // Built once and shared by every instance: the descriptors are only read.
  BuildSAAccessEveryone(FPipeSecurity, kPipeEveryoneAccess);
  BuildSAAccessEveryone(FEventSecurity, kEventEveryoneAccess);
  StartThread(PipeListenThread, this);
}

void TPipeServer::Stop() {
  SetEvent(FStopEvent);
  WaitForSingleObject(FIdleEvent, INFINITE);
}

bool TPipeServer::StartThread(LPTHREAD_START_ROUTINE Routine, LPVOID Parameter) {
  if (InterlockedIncrement(&FThreads) == 1) ResetEvent(FIdleEvent);
  NWindows::CHandle Thread(CreateThread(nullptr, 0, Routine, Parameter, 0, nullptr));
  if (Thread) return true;
  Log(L"PipeServer: CreateThread failed " + FormatErrorCode(GetLastError()));
  ThreadEnded();
  return false;
}

void TPipeServer::ThreadEnded() {
  // The last thing a thread of the server does: Stop may free the server as soon as
  // the last one has ended.
  if (InterlockedDecrement(&FThreads) == 0) SetEvent(FIdleEvent);
}

bool TPipeServer::WaitOrStop(HANDLE Event) {
  HANDLE Events[2] = {Event, FStopEvent};
  return WaitForMultipleObjects(2, Events, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void TPipeServer::Listen() {
  // Signalled whenever an instance waits, so that a waiting client tries at once.
  // Nothing resets it.
  NWindows::CHandle StartEvent(CreateEventW(FEventSecurity.Get(), TRUE, TRUE, FStartEventName.c_str()));
  NWindows::CHandle ConnectEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const auto NewInstance = [&](bool First) {
    // Only the first instance may create the pipe: when the name is taken already,
    // someone else's server would get our clients.
    const DWORD OpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    NWindows::CHandle Pipe(CreateNamedPipeW(
        FPipeName.c_str(), OpenMode, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBufferSize, kPipeBufferSize, 0, FPipeSecurity.Get()));
    if (!Pipe) Log(L"PipeServer: CreateNamedPipeW failed " + FormatErrorCode(GetLastError()) + L" Name: " + FPipeName);
    return Pipe;
  };
  NWindows::CHandle Waiting = NewInstance(true);
  if (!Waiting) return;
  while (WaitForSingleObject(FStopEvent, 0) != WAIT_OBJECT_0) {
    if (StartEvent) SetEvent(StartEvent);  // it may have been made by a waiting client
    OVERLAPPED Connect{};
    Connect.hEvent = ConnectEvent;
    ResetEvent(ConnectEvent);
    // A client that came before the wait counts as connected; a failed connection
    // shows as a failing first read.
    if (!ConnectNamedPipe(Waiting, &Connect) && GetLastError() == ERROR_IO_PENDING && !WaitOrStop(ConnectEvent)) {
      DWORD Ignored;
      CancelIoEx(Waiting, &Connect);
      GetOverlappedResult(Waiting, &Connect, &Ignored, TRUE);
      return;
    }
    NWindows::CHandle Connected(Waiting.Detach());
    // The next instance is made before the connected one is handed over: the pipe's
    // name never lapses, so no one else can take it while the service runs.
    Waiting = NewInstance(false);
    Accept(Connected);
    // An instance that cannot be made now is tried again, not given up.
    while (!Waiting) {
      if (WaitForSingleObject(FStopEvent, kRetryInstanceMs) == WAIT_OBJECT_0) return;
      Waiting = NewInstance(false);
    }
  }
}

void TPipeServer::Accept(NWindows::CHandle& Pipe) {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    ++FServing;
    MakeRoom();
  }
  auto Connection = std::make_unique<TConnection>();
  Connection->Server = this;
  Connection->Pipe.Attach(Pipe.Detach());
  if (StartThread(PipeClientThread, Connection.get())) {
    Connection.release();  // the thread owns it now
    FRefusing = false;
    return;
  }
  // A thread that could not start costs this one client, not the listening.
  {
    std::lock_guard<std::mutex> Guard(FLock);
    --FServing;
  }
  Pipe.Attach(Connection->Pipe.Detach());
  Refuse(Pipe, L"PipeServer: client refused, no thread for it");
}

void TPipeServer::MakeRoom() {
  while (FServing - FDropping > FMaxClients) {
    TClientInfo* Idlest = nullptr;
    for (size_t i = 0; i < ClientsList.Count(); ++i) {
      TClientInfo& Client = ClientsList[i];
      if (!Client.Dropping && (!Idlest || Client.LastFrame < Idlest->LastFrame)) Idlest = &Client;
    }
    // None yet when every served client's thread is still starting: each makes room
    // once it is listed.
    if (!Idlest) return;
    Idlest->Dropping = true;
    ++FDropping;
    SetEvent(Idlest->hDrop);
  }
}

void TPipeServer::Refuse(NWindows::CHandle& Pipe, const std::wstring& Why) {
  if (!FRefusing) Log(Why);
  FRefusing = true;
  DisconnectNamedPipe(Pipe);
  Pipe.Close();
}

TPipeServer::TWaitEnd TPipeServer::WaitForMessage(HANDLE ReadEvent, const TClientInfo& Client) {
  HANDLE Events[3] = {ReadEvent, FStopEvent, Client.hDrop};
  switch (WaitForMultipleObjects(3, Events, FALSE, INFINITE)) {
    case WAIT_OBJECT_0: return TWaitEnd::Read;
    case WAIT_OBJECT_0 + 2: return TWaitEnd::Drop;
    default: return TWaitEnd::Stop;  // told to stop, or a wait that cannot be made ends it too
  }
}

void TPipeServer::Serve(HANDLE Pipe) {
  NWindows::CHandle WriteEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  NWindows::CHandle ReadEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  NWindows::CHandle DropEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  TClientInfo Client;
  Client.hPipe = Pipe;
  Client.hEvent = WriteEvent;
  Client.Overlap.hEvent = WriteEvent;
  Client.hDrop = DropEvent;
  Client.LastFrame = GetTickCount64();
  OVERLAPPED Read{};
  Read.hEvent = ReadEvent;

  Log(L"PipeServer: New client connected");
  {
    std::lock_guard<std::mutex> Guard(FLock);
    ClientsList.Add(&Client);
    MakeRoom();
  }

  // A frame never spans two messages: each is one write of the client, so a message
  // that holds half a frame is dropped when it is read and the next starts afresh.
  std::vector<BYTE> Buffer(kPipeBufferSize);
  bool InLongMessage = false;
  for (;;) {
    DWORD Count = 0;
    DWORD Err = ReadFile(Pipe, Buffer.data(), kPipeBufferSize, &Count, &Read) ? ERROR_SUCCESS : GetLastError();
    if (Err == ERROR_IO_PENDING) {
      const TWaitEnd End = WaitForMessage(ReadEvent, Client);
      if (End != TWaitEnd::Read) {
        CancelIoEx(Pipe, &Read);
        // A message that arrived as the wait ended is read all the same: the client is
        // dropped at the next wait, once nothing it sent is left.
        Err = GetOverlappedResult(Pipe, &Read, &Count, TRUE) ? ERROR_SUCCESS : GetLastError();
        if (End == TWaitEnd::Stop || (Err != ERROR_SUCCESS && Err != ERROR_MORE_DATA)) {
          if (End == TWaitEnd::Drop)
            Log(L"PipeServer: client dropped for a new one, " + std::to_wstring(FMaxClients) + L" clients are served");
          break;
        }
      } else {
        Err = GetOverlappedResult(Pipe, &Read, &Count, FALSE) ? ERROR_SUCCESS : GetLastError();
        // A read that did not complete ends the connection here: the client is gone or
        // the pipe is broken, and a thread that tried again could wait for ever.
        if (Err != ERROR_SUCCESS && Err != ERROR_MORE_DATA) {
          Log(L"PipeServer: GetOverlappedResult failed " + FormatErrorCode(Err) + L" Name: " + FPipeName);
          break;
        }
      }
    } else if (Err != ERROR_SUCCESS && Err != ERROR_MORE_DATA) {
      Log(L"PipeServer: ReadFile failed: " + FormatErrorCode(Err) + L" Name: " + FPipeName);
      break;
    }
    ResetEvent(ReadEvent);
    // No frame is larger than one read. A longer message is read to its end and
    // dropped whole: its pieces must not be taken for frames of their own.
    if (Err == ERROR_MORE_DATA) {
      if (!InLongMessage) Log(L"PipeServer: message longer than one read skipped");
      InLongMessage = true;
      continue;
    }
    if (InLongMessage) {
      InLongMessage = false;
      continue;
    }
    bool WholeFrame = false;
    WalkPipeFrames(Buffer.data(), Count, [&](BYTE, const BYTE*, DWORD) { WholeFrame = true; });
    if (WholeFrame) {
      std::lock_guard<std::mutex> Guard(FLock);
      Client.LastFrame = GetTickCount64();
    }
    if (Count > 0 && OnResponse) {
      try {
        OnResponse(Buffer.data(), Count);
      } catch (...) {
      }
    }
  }

  // The place is free for the next client before this one leaves the list, so a client
  // that is not in the list any more is never counted for it.
  {
    std::lock_guard<std::mutex> Guard(FLock);
    --FServing;
    if (Client.Dropping) --FDropping;
    int Index = ClientsList.IndexOf(Pipe);
    if (Index >= 0) ClientsList.Delete(Index);
  }
  DisconnectNamedPipe(Pipe);
}

bool TPipeServer::SendToClients(BYTE Command, const void* Data, DWORD DataSize) {
  std::vector<BYTE> Frame;
  if (!BuildPipeFrame(Command, Data, DataSize, Frame)) return false;
  bool Result = true;
  std::lock_guard<std::mutex> Guard(FLock);
  for (size_t i = ClientsList.Count(); i-- > 0;) {
    TClientInfo& Client = ClientsList[i];
    DWORD Written = 0;
    if (!WriteFile(Client.hPipe, Frame.data(), static_cast<DWORD>(Frame.size()), &Written, &Client.Overlap)) {
      DWORD Err = GetLastError();
      if (Err == ERROR_IO_PENDING) {
        DWORD Wait = WaitForSingleObject(Client.hEvent, 1000);
        if (Wait != WAIT_OBJECT_0) {
          Log(Wait == WAIT_TIMEOUT     ? L"PipeServer: WaitForSingleObject failed WAIT_TIMEOUT"
              : Wait == WAIT_ABANDONED ? L"PipeServer: WaitForSingleObject failed WAIT_ABANDONED"
                                       : L"PipeServer: WaitForSingleObject failed WAIT_FAILED");
          Result = false;
          // The record must stay untouched until the write is over: end it now.
          CancelIoEx(Client.hPipe, &Client.Overlap);
          GetOverlappedResult(Client.hPipe, &Client.Overlap, &Written, TRUE);
        }
      } else if (Err != ERROR_NO_DATA) {
        LogFmt(L"PipeServer: WriteFile failed %s Name: %s", FormatErrorCode(Err), FPipeName);
        ClientsList.Delete(i);
        continue;
      }
    }
    ResetEvent(Client.hEvent);
  }
  return Result;
}

size_t TPipeServer::ClientsCount() {
  std::lock_guard<std::mutex> Guard(FLock);
  return ClientsList.Count();
}
