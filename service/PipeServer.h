#pragma once
// The service's end of the scheduler pipe. One listening thread keeps an instance
// waiting for a client; each connected client is served on a thread of its own, and
// every block read from a client goes to OnResponse on that thread. A client stays
// connected for as long as it likes (the scanner keeps one connection for its life and
// writes only when a schedule is saved), but at most a set number of clients are served
// at once: a new one takes the place of the one that has sent no whole frame for the
// longest time. So however many clients connect and send nothing, a client with a frame
// is read at once.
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
  // Set when the client is to make room for a new one; its thread then drops it.
  HANDLE hDrop = nullptr;
  bool Dropping = false;
  // When it connected or last sent a whole frame (GetTickCount64).
  ULONGLONG LastFrame = 0;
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
  // Hands a connected instance to a thread of its own (making room first), or refuses
  // the client when no thread can be had.
  void Accept(NWindows::CHandle& Pipe);
  // While more clients are served than the limit, tells the listed one that has been idle
  // longest to make room. Called with FLock held.
  void MakeRoom();
  void Refuse(NWindows::CHandle& Pipe, const std::wstring& Why);
  void Serve(HANDLE Pipe);
  // What ended the wait for the client's next message.
  enum class TWaitEnd { Read, Stop, Drop };
  TWaitEnd WaitForMessage(HANDLE ReadEvent, const TClientInfo& Client);
  // Waits for Event; false when the server is told to stop first.
  bool WaitOrStop(HANDLE Event);

  std::wstring FPipeName;
  std::wstring FStartEventName;
  const LONG FMaxClients;
  TSecurityAttributes FPipeSecurity, FEventSecurity;
  TClientsList ClientsList;
  std::mutex FLock;  // guards ClientsList, FServing and FDropping
  NWindows::CHandle FStopEvent;  // set by Stop
  NWindows::CHandle FIdleEvent;  // set while no thread of the server runs
  LONG FThreads = 0;
  LONG FServing = 0;   // clients handed to a thread that has not ended yet
  LONG FDropping = 0;  // of them, those told to make room
  bool FRefusing = false;  // the listener's: a refusal is logged once until a client is served again
  bool FStarted = false;
};
