#pragma once
// The scanner's end of the scheduler pipe: a thread that connects to the service in
// the background (for as long as it takes) and then reads, and the send that tells the
// service about a change. The scanner keeps one client for the life of its process.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win/Handle.h"

class TPipeClient {
public:
  TPipeClient(const std::wstring& PipeName, const std::wstring& StartEventName);
  ~TPipeClient();  // stops the thread and closes the pipe
  TPipeClient(const TPipeClient&) = delete;
  TPipeClient& operator=(const TPipeClient&) = delete;

  // Both are called on the client's thread, and only when set before Start; what
  // they raise is dropped. The scanner sets neither.
  std::function<void()> OnConnected;
  std::function<void(const BYTE* Data, DWORD DataSize)> OnResponse;

  void Start();
  // Writes one frame to the service and waits until it is written. False when DataSize
  // is too large, before the first connection, and when the write fails (the service
  // went away: the client does not connect again).
  bool SendToServer(BYTE Command, const void* Data, DWORD DataSize);

private:
  void Execute();
  bool OpenPipe();
  bool Connect();
  void ReadUntilBroken();
  // Waits for Event; false when told to stop first.
  bool WaitOrStop(HANDLE Event);

  std::wstring FPipeName;
  std::wstring FStartEventName;
  std::atomic<HANDLE> FPipe{INVALID_HANDLE_VALUE};  // set once by the thread, read by senders
  NWindows::CHandle FEventWrt;
  OVERLAPPED FOverLapWrt{};
  NWindows::CHandle FStopEvent;
  std::vector<BYTE> FBuffer;
  std::thread FThread;
};

// Tells the service that a schedule page was saved, so that it reads the schedules
// again; false when the service could not be told (it reads them at its next start).
bool NotifyScheduleUpdated(TPipeClient& Client);
