#pragma once
// The scanner's end of the scheduler pipe: a thread that connects to the service in
// the background (for as long as it takes) and then reads, and the send that tells the
// service about a change. The scanner keeps one client for the life of its process;
// when the service has restarted since, or let the connection go to make room for
// another client, a send connects once more.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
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
  // Writes one frame to the service and waits until it is written. When the write
  // fails (the service went away, perhaps restarted), the client connects once more and
  // writes again. False when DataSize is too large, before the first connection, and
  // when the new connection cannot be made or the write fails on it too (logged).
  bool SendToServer(BYTE Command, const void* Data, DWORD DataSize);

private:
  enum class TReadEnd { Stopped, Broken, NewConnectionWanted };
  void Execute();
  // A new handle of the pipe, or INVALID_HANDLE_VALUE with the reason in GetLastError.
  HANDLE OpenPipe();
  bool Connect();
  TReadEnd ReadUntilBroken(HANDLE Pipe);
  // The thread's part of a send's new connection, while the sender waits; false when
  // none could be made (the old, broken one stays).
  bool ConnectAgain();
  DWORD Write(const std::vector<BYTE>& Frame);

  std::wstring FPipeName;
  std::wstring FStartEventName;
  // Set by the thread; replaced only by the thread while the one sender waits for it.
  std::atomic<HANDLE> FPipe{INVALID_HANDLE_VALUE};
  NWindows::CHandle FEventWrt;
  OVERLAPPED FOverLapWrt{};
  NWindows::CHandle FStopEvent;
  NWindows::CHandle FConnectAgain;    // auto reset: a sender asks for a new connection
  NWindows::CHandle FConnectedAgain;  // auto reset: the thread has tried; FConnectAgainError says how
  DWORD FConnectAgainError = ERROR_SUCCESS;
  std::mutex FSendLock;  // one send at a time
  std::vector<BYTE> FBuffer;
  std::thread FThread;
};

// Tells the service that a schedule page was saved, so that it reads the schedules
// again; false when the service could not be told (it reads them at its next start).
bool NotifyScheduleUpdated(TPipeClient& Client);
