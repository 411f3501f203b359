#include "PipeClient.h"

#include "base/Logger.h"
#include "base/PipeProtocol.h"

TPipeClient::TPipeClient(const std::wstring& PipeName, const std::wstring& StartEventName)
    : FPipeName(PipeName), FStartEventName(StartEventName),
      FEventWrt(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FConnectAgain(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      FConnectedAgain(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      FBuffer(kPipeBufferSize) {
  FOverLapWrt.hEvent = FEventWrt;
}

TPipeClient::~TPipeClient() {
  SetEvent(FStopEvent);
  if (FThread.joinable()) FThread.join();
  HANDLE Pipe = FPipe.exchange(INVALID_HANDLE_VALUE);
  if (Pipe != INVALID_HANDLE_VALUE) CloseHandle(Pipe);
}

void TPipeClient::Start() {
  if (!FThread.joinable()) FThread = std::thread(&TPipeClient::Execute, this);
}

HANDLE TPipeClient::OpenPipe() {
  // Read and write data only: write access to a pipe in general would include creating
  // instances of it, which the service grants to nobody else.
  return CreateFileW(FPipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

bool TPipeClient::Connect() {
  HANDLE Pipe = OpenPipe();
  if (Pipe == INVALID_HANDLE_VALUE) {
    LogFmt(L"CreateFile failed %s Name: %s", FormatErrorCode(GetLastError()), FPipeName);

    // The service signals this event whenever an instance waits. Every account may
    // wait for the service's event; only the service may change it.
    NWindows::CHandle StartEvent(OpenEventW(SYNCHRONIZE, FALSE, FStartEventName.c_str()));
    if (!StartEvent) StartEvent.Attach(CreateEventW(nullptr, TRUE, FALSE, FStartEventName.c_str()));
    bool Pause = !StartEvent;
    while (Pipe == INVALID_HANDLE_VALUE) {
      DWORD Wait;
      if (Pause) {
        Wait = WaitForSingleObject(FStopEvent, 1000);
      } else {
        HANDLE Events[2] = {FStopEvent, StartEvent};
        Wait = WaitForMultipleObjects(2, Events, FALSE, 1000);
      }
      if (Wait == WAIT_OBJECT_0) return false;  // told to stop
      Pipe = OpenPipe();
      // Nothing resets the event, so once signalled it stays so also when no instance
      // waits any more; the next try then comes after a pause instead of at once.
      Pause = !StartEvent || Wait == WAIT_OBJECT_0 + 1;
    }
  }
  FPipe = Pipe;
  return true;
}

void TPipeClient::Execute() {
  if (!Connect()) return;
  Log(L"PipeClient connected");
  if (OnConnected) {
    try {
      OnConnected();
    } catch (...) {
    }
  }
  for (bool Broken = false;;) {
    TReadEnd End = Broken ? TReadEnd::Broken : ReadUntilBroken(FPipe);
    if (End == TReadEnd::Broken) {
      // The service has gone; a send that fails asks for the next connection.
      HANDLE Events[2] = {FStopEvent, FConnectAgain};
      End = WaitForMultipleObjects(2, Events, FALSE, INFINITE) == WAIT_OBJECT_0 ? TReadEnd::Stopped
                                                                                : TReadEnd::NewConnectionWanted;
    }
    if (End == TReadEnd::Stopped) return;
    Broken = !ConnectAgain();
  }
}

TPipeClient::TReadEnd TPipeClient::ReadUntilBroken(HANDLE Pipe) {
  NWindows::CHandle ReadEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED Read{};
  Read.hEvent = ReadEvent;
  for (;;) {
    DWORD Count = 0;
    if (!ReadFile(Pipe, FBuffer.data(), kPipeBufferSize, &Count, &Read)) {
      DWORD Err = GetLastError();
      if (Err != ERROR_IO_PENDING) {
        Log(L"PipeClient: ReadFile failed " + FormatErrorCode(Err) + L" Name: " + FPipeName);
        return TReadEnd::Broken;
      }
      HANDLE Events[3] = {ReadEvent, FStopEvent, FConnectAgain};
      DWORD Wait = WaitForMultipleObjects(3, Events, FALSE, INFINITE);
      if (Wait != WAIT_OBJECT_0) {
        CancelIoEx(Pipe, &Read);
        GetOverlappedResult(Pipe, &Read, &Count, TRUE);
        return Wait == WAIT_OBJECT_0 + 1 ? TReadEnd::Stopped : TReadEnd::NewConnectionWanted;
      }
      if (!GetOverlappedResult(Pipe, &Read, &Count, FALSE))
        Log(L"PipeClient: GetOverlappedResult failed " + FormatErrorCode(GetLastError()) + L" Name: " + FPipeName);
    }
    ResetEvent(ReadEvent);
    if (Count > 0 && OnResponse) {
      try {
        OnResponse(FBuffer.data(), Count);
      } catch (...) {
      }
    }
  }
}

bool TPipeClient::ConnectAgain() {
  HANDLE Pipe = OpenPipe();
  // Every instance busy for a moment (another client just connected): wait a little.
  if (Pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY && WaitNamedPipeW(FPipeName.c_str(), 2000))
    Pipe = OpenPipe();
  FConnectAgainError = Pipe == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (Pipe != INVALID_HANDLE_VALUE) {
    // The sender that asked waits, so nobody writes on the old handle any more.
    CloseHandle(FPipe.exchange(Pipe));
    Log(L"PipeClient connected again");
  }
  SetEvent(FConnectedAgain);
  return Pipe != INVALID_HANDLE_VALUE;
}

DWORD TPipeClient::Write(const std::vector<BYTE>& Frame) {
  HANDLE Pipe = FPipe;
  DWORD Written = 0;
  if (WriteFile(Pipe, Frame.data(), static_cast<DWORD>(Frame.size()), &Written, &FOverLapWrt)) return ERROR_SUCCESS;
  DWORD Err = GetLastError();
  if (Err == ERROR_IO_PENDING) {
    if (GetOverlappedResult(Pipe, &FOverLapWrt, &Written, TRUE)) return ERROR_SUCCESS;
    Err = GetLastError();
  }
  Log(L"SendToServer: WriteFile failed " + FormatErrorCode(Err) + L" Name: " + FPipeName);
  return Err;
}

bool TPipeClient::SendToServer(BYTE Command, const void* Data, DWORD DataSize) {
  std::vector<BYTE> Frame;
  if (!BuildPipeFrame(Command, Data, DataSize, Frame)) {
    Log(L"SendToServer: too large DataSize: " + std::to_wstring(DataSize));
    return false;
  }
  std::lock_guard<std::mutex> Guard(FSendLock);
  if (FPipe == INVALID_HANDLE_VALUE) return false;  // never connected
  if (Write(Frame) == ERROR_SUCCESS) return true;
  // The service may have restarted since the connection was made (a schedule saved
  // now would otherwise wait for its next start): one new connection, one more write.
  SetEvent(FConnectAgain);
  WaitForSingleObject(FConnectedAgain, INFINITE);
  if (FConnectAgainError != ERROR_SUCCESS) {
    Log(L"SendToServer: no new connection " + FormatErrorCode(FConnectAgainError));
    return false;
  }
  return Write(Frame) == ERROR_SUCCESS;
}

bool NotifyScheduleUpdated(TPipeClient& Client) { return Client.SendToServer(SCHEDULE_UPDATED, nullptr, 0); }
