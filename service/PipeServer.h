#pragma once
// The service's end of the scheduler pipe: one instance always waits for a client,
// each connected client is served on a thread of its own, and every block read from a
// client goes to OnResponse on that thread.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "service/PipeSecurity.h"
#include "win/Handle.h"

using TResponseEvent = std::function<void(const BYTE* Data, DWORD DataSize)>;

// One connected pipe instance: its handle, and the event and overlapped record the
// server's writes to it use. The instance's thread owns it; the list only points to
// it, so the overlapped record never moves while a write is pending.
struct TClientInfo {
  HANDLE hPipe = nullptr;
  HANDLE hEvent = nullptr;
  OVERLAPPED Overlap{};
};

// The connected instances in the order they connected.
class TClientsList {
public:
  void Add(TClientInfo* Client) { Clients.push_back(Client); }
  void Delete(size_t Index) { Clients.erase(Clients.begin() + Index); }
  size_t Count() const { return Clients.size(); }
  TClientInfo& operator[](size_t Index) { return *Clients[Index]; }
  // The index of the entry with this pipe handle, or -1.
  int IndexOf(HANDLE Pipe) const;

private:
  std::vector<TClientInfo*> Clients;
};

class TPipeServer {
public:
  TPipeServer(const std::wstring& PipeName, const std::wstring& StartEventName);
  ~TPipeServer();  // stops first
  TPipeServer(const TPipeServer&) = delete;
  TPipeServer& operator=(const TPipeServer&) = delete;

  const std::wstring& PipeName() const { return FPipeName; }
  const std::wstring& StartEventName() const { return FStartEventName; }

  // Set before Start. Called on an instance thread, possibly on two at once.
  TResponseEvent OnResponse;

  // Puts up the first waiting instance and returns at once.
  void Start();
  // Ends listening and every connection, and returns when every instance thread has ended.
  void Stop();

  // Sends one frame to every connected client; false when DataSize is too large or a
  // write did not finish within a second.
  bool SendToClients(BYTE Command, const void* Data, DWORD DataSize);
  size_t ClientsCount();

private:
  friend DWORD WINAPI PipeServerThread(LPVOID Server);
  void StartInstanceThread();
  void ServeInstance();
  void Serve(HANDLE Pipe);
  // Waits for Event; false when the server is told to stop first.
  bool WaitOrStop(HANDLE Event);

  std::wstring FPipeName;
  std::wstring FStartEventName;
  TSecurityAttributes FPipeSecurity, FEventSecurity;
  TClientsList ClientsList;
  std::mutex FLock;  // guards ClientsList
  std::atomic<bool> FFirstInstance{true};
  NWindows::CHandle FStopEvent;  // set by Stop
  NWindows::CHandle FIdleEvent;  // set while no instance thread runs
  LONG FThreads = 0;
  bool FStarted = false;
};
