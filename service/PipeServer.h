#pragma once
// The service's end of the scheduler pipe. One listening thread keeps an instance
// waiting for a client; each connected client is served on a thread of its own, and
// every block read from a client goes to OnResponse on that thread. At most a set
// number of clients are served at once; the listener refuses the rest and goes on
// listening, whatever clients send and however many come.
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "service/PipeSecurity.h"
#include "win/Handle.h"

using TResponseEvent = std::function<void(const BYTE* Data, DWORD DataSize)>;

// The only real client is the scanner, one per logged-on user: a few dozen is plenty.
constexpr LONG kMaxPipeClients = 32;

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
  TPipeServer(const std::wstring& PipeName, const std::wstring& StartEventName, LONG MaxClients = kMaxPipeClients);
  ~TPipeServer();  // stops first
  TPipeServer(const TPipeServer&) = delete;
  TPipeServer& operator=(const TPipeServer&) = delete;

  const std::wstring& PipeName() const { return FPipeName; }
  const std::wstring& StartEventName() const { return FStartEventName; }

  // Set before Start. Called on a client's thread, possibly on two at once.
  TResponseEvent OnResponse;

  // Starts the listening thread and returns at once.
  void Start();
  // Ends listening and every connection, and returns when every thread has ended.
  void Stop();

  // Sends one frame to every connected client; false when DataSize is too large or a
  // write did not finish within a second.
  bool SendToClients(BYTE Command, const void* Data, DWORD DataSize);
  size_t ClientsCount();

private:
  struct TConnection;
  friend DWORD WINAPI PipeListenThread(LPVOID Server);
  friend DWORD WINAPI PipeClientThread(LPVOID Connection);
  // Runs Routine on a thread of its own, counted for Stop; false when it could not start.
  bool StartThread(LPTHREAD_START_ROUTINE Routine, LPVOID Parameter);
  void ThreadEnded();
  void Listen();
  // Hands a connected instance to a thread of its own, or refuses the client.
  void Accept(NWindows::CHandle& Pipe);
  void Refuse(NWindows::CHandle& Pipe, const std::wstring& Why);
  void Serve(HANDLE Pipe);
  // Waits for Event; false when the server is told to stop first.
  bool WaitOrStop(HANDLE Event);

  std::wstring FPipeName;
  std::wstring FStartEventName;
  const LONG FMaxClients;
  TSecurityAttributes FPipeSecurity, FEventSecurity;
  TClientsList ClientsList;
  std::mutex FLock;  // guards ClientsList
  NWindows::CHandle FStopEvent;  // set by Stop
  NWindows::CHandle FIdleEvent;  // set while no thread of the server runs
  LONG FThreads = 0;
  LONG FServing = 0;       // clients being served; changed with Interlocked calls
  bool FRefusing = false;  // the listener's: a refusal is logged once until a client is served again
  bool FStarted = false;
};
