#include "app/PipeClient.h"

#include "base/Logger.h"
#include "base/PipeProtocol.h"

TPipeClient::TPipeClient(const std::wstring& PipeName, const std::wstring& StartEventName)
    : FPipeName(PipeName), FStartEventName(StartEventName),
      FEventWrt(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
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

bool TPipeClient::WaitOrStop(HANDLE Event) {
  HANDLE Events[2] = {Event, FStopEvent};
  return WaitForMultipleObjects(2, Events, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool TPipeClient::OpenPipe() {
  // Read and write data only: write access to a pipe in general would include creating
  // instances of it, which the service grants to nobody else.
  HANDLE Pipe = CreateFileW(FPipeName.c_str(), GENERIC_READ | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (Pipe == INVALID_HANDLE_VALUE) return false;
  FPipe = Pipe;
  return true;
}

bool TPipeClient::Connect() {
  if (OpenPipe()) return true;
  LogFmt(L"CreateFile failed %s Name: %s", FormatErrorCode(GetLastError()), FPipeName);

  // The service signals this event whenever an instance waits. Every account may wait
  // for the service's event; only the service may change it.
  NWindows::CHandle StartEvent(OpenEventW(SYNCHRONIZE, FALSE, FStartEventName.c_str()));
  if (!StartEvent) StartEvent.Attach(CreateEventW(nullptr, TRUE, FALSE, FStartEventName.c_str()));
  bool Pause = !StartEvent;
  for (;;) {
    DWORD Wait;
    if (Pause) {
      Wait = WaitForSingleObject(FStopEvent, 1000);
    } else {
      HANDLE Events[2] = {FStopEvent, StartEvent};
      Wait = WaitForMultipleObjects(2, Events, FALSE, 1000);
    }
    if (Wait == WAIT_OBJECT_0) return false;  // told to stop
    if (OpenPipe()) return true;
    // Nothing resets the event, so once signalled it stays so also when no instance
    // waits any more; the next try then comes after a pause instead of at once.
    Pause = !StartEvent || Wait == WAIT_OBJECT_0 + 1;
  }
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
  ReadUntilBroken();
}

void TPipeClient::ReadUntilBroken() {
  HANDLE Pipe = FPipe;
  NWindows::CHandle ReadEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED Read{};
  Read.hEvent = ReadEvent;
  for (;;) {
    DWORD Count = 0;
    if (!ReadFile(Pipe, FBuffer.data(), kPipeBufferSize, &Count, &Read)) {
      DWORD Err = GetLastError();
      if (Err != ERROR_IO_PENDING) {
        Log(L"PipeClient: ReadFile failed " + FormatErrorCode(Err) + L" Name: " + FPipeName);
        return;
      }
      if (!WaitOrStop(ReadEvent)) {
        CancelIoEx(Pipe, &Read);
        GetOverlappedResult(Pipe, &Read, &Count, TRUE);
        return;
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

bool TPipeClient::SendToServer(BYTE Command, const void* Data, DWORD DataSize) {
  std::vector<BYTE> Frame;
  if (!BuildPipeFrame(Command, Data, DataSize, Frame)) {
    Log(L"SendToServer: too large DataSize: " + std::to_wstring(DataSize));
    return false;
  }
  HANDLE Pipe = FPipe;
  if (Pipe == INVALID_HANDLE_VALUE) return false;  // never connected
  DWORD Written = 0;
  if (WriteFile(Pipe, Frame.data(), static_cast<DWORD>(Frame.size()), &Written, &FOverLapWrt)) return true;
  DWORD Err = GetLastError();
  if (Err == ERROR_IO_PENDING) {
    if (GetOverlappedResult(Pipe, &FOverLapWrt, &Written, TRUE)) return true;
    Err = GetLastError();
  }
  Log(L"SendToServer: WriteFile failed " + FormatErrorCode(Err) + L" Name: " + FPipeName);
  return false;
}

bool NotifyScheduleUpdated(TPipeClient& Client) { return Client.SendToServer(SCHEDULE_UPDATED, nullptr, 0); }
