#include "service/PipeServer.h"

#include "base/Logger.h"
#include "base/PipeProtocol.h"

int TClientsList::IndexOf(HANDLE Pipe) const {
  for (size_t i = 0; i < Clients.size(); ++i)
    if (Clients[i]->hPipe == Pipe) return static_cast<int>(i);
  return -1;
}

DWORD WINAPI PipeServerThread(LPVOID Server) {
  if (Server) static_cast<TPipeServer*>(Server)->ServeInstance();
  return 0;
}

TPipeServer::TPipeServer(const std::wstring& PipeName, const std::wstring& StartEventName)
    : FPipeName(PipeName), FStartEventName(StartEventName),
      FStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FIdleEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

TPipeServer::~TPipeServer() { Stop(); }

void TPipeServer::Start() {
  if (FStarted) return;
  FStarted = true;
  // Built once and shared by every instance: the descriptors are only read.
  BuildSAAccessEveryone(FPipeSecurity, kPipeEveryoneAccess);
  BuildSAAccessEveryone(FEventSecurity, kEventEveryoneAccess);
  ResetEvent(FIdleEvent);
  StartInstanceThread();
}

void TPipeServer::Stop() {
  SetEvent(FStopEvent);
  WaitForSingleObject(FIdleEvent, INFINITE);
}

void TPipeServer::StartInstanceThread() {
  InterlockedIncrement(&FThreads);
  NWindows::CHandle Thread(CreateThread(nullptr, 0, PipeServerThread, this, 0, nullptr));
  if (!Thread) {
    Log(L"PipeServer: CreateThread failed " + FormatErrorCode(GetLastError()));
    if (InterlockedDecrement(&FThreads) == 0) SetEvent(FIdleEvent);
  }
}

bool TPipeServer::WaitOrStop(HANDLE Event) {
  HANDLE Events[2] = {Event, FStopEvent};
  return WaitForMultipleObjects(2, Events, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void TPipeServer::ServeInstance() {
  if (WaitForSingleObject(FStopEvent, 0) != WAIT_OBJECT_0) {
    // Only the first instance may create the pipe: when the name is taken already,
    // someone else's server would get our clients.
    DWORD OpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    if (FFirstInstance.exchange(false)) OpenMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    NWindows::CHandle Pipe(CreateNamedPipeW(FPipeName.c_str(), OpenMode,
                                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT |
                                                PIPE_REJECT_REMOTE_CLIENTS,
                                            PIPE_UNLIMITED_INSTANCES, kPipeBufferSize, kPipeBufferSize, 0,
                                            FPipeSecurity.Get()));
    if (!Pipe)
      Log(L"PipeServer: CreateNamedPipeW failed " + FormatErrorCode(GetLastError()) + L" Name: " + FPipeName);
    else
      Serve(Pipe);
  }
  // The last thing this thread touches: Stop may free the server as soon as it is set.
  if (InterlockedDecrement(&FThreads) == 0) SetEvent(FIdleEvent);
}

void TPipeServer::Serve(HANDLE Pipe) {
  // Signalled whenever an instance waits, so that a waiting client tries at once.
  NWindows::CHandle StartEvent(CreateEventW(FEventSecurity.Get(), TRUE, TRUE, FStartEventName.c_str()));
  if (StartEvent && GetLastError() == ERROR_ALREADY_EXISTS) SetEvent(StartEvent);

  NWindows::CHandle ConnectEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED Connect{};
  Connect.hEvent = ConnectEvent;
  // A client that came before the wait counts as connected; a failed connection
  // shows as a failing first read.
  if (!ConnectNamedPipe(Pipe, &Connect) && GetLastError() == ERROR_IO_PENDING && !WaitOrStop(ConnectEvent)) {
    DWORD Ignored;
    CancelIoEx(Pipe, &Connect);
    GetOverlappedResult(Pipe, &Connect, &Ignored, TRUE);
    return;
  }

  NWindows::CHandle WriteEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  NWindows::CHandle ReadEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  TClientInfo Client;
  Client.hPipe = Pipe;
  Client.hEvent = WriteEvent;
  Client.Overlap.hEvent = WriteEvent;
  OVERLAPPED Read{};
  Read.hEvent = ReadEvent;

  Log(L"PipeServer: New client connected");
  {
    std::lock_guard<std::mutex> Guard(FLock);
    ClientsList.Add(&Client);
  }
  StartInstanceThread();

  std::vector<BYTE> Buffer(kPipeBufferSize);
  bool InLongMessage = false;
  for (;;) {
    DWORD Count = 0;
    DWORD Err = ReadFile(Pipe, Buffer.data(), kPipeBufferSize, &Count, &Read) ? ERROR_SUCCESS : GetLastError();
    if (Err == ERROR_IO_PENDING) {
      if (!WaitOrStop(ReadEvent)) {
        CancelIoEx(Pipe, &Read);
        GetOverlappedResult(Pipe, &Read, &Count, TRUE);
        break;
      }
      Err = GetOverlappedResult(Pipe, &Read, &Count, FALSE) ? ERROR_SUCCESS : GetLastError();
      if (Err != ERROR_SUCCESS && Err != ERROR_MORE_DATA)
        Log(L"PipeServer: GetOverlappedResult failed " + FormatErrorCode(Err) + L" Name: " + FPipeName);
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
    if (Count > 0 && OnResponse) {
      try {
        OnResponse(Buffer.data(), Count);
      } catch (...) {
      }
    }
  }

  {
    std::lock_guard<std::mutex> Guard(FLock);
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
