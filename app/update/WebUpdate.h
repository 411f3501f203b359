#pragma once
// The web-update component: reads the update information from UpdateURL, downloads
// every listed file that is newer than lastupdate.xml records into UpdateDir, and
// runs each file's script. The network work runs on a thread of its own; every event
// is raised on the thread that created the component (it must pump messages), and the
// worker waits while the handler runs.
//
// What is accepted: the update information only when it came over HTTPS with a valid
// server certificate, or when its detached signature (UpdateURL + ".sig", RSA with
// SHA-256) verifies with PublicKey; each file only when its SHA-256 is the one the
// information gives, stored under a plain file name that names no device and is none
// of the data folder's own names (base/DataFolderNames.h: the settings, the backup
// store, the solve and restore lists and their taken forms, the service's triggers,
// the database, its journals and its hand-over, the logs, the record, what a writer
// makes beside a file), not even by its short name; dbaseup.db, the archive the update
// brings, is the one exception. A file is downloaded under a temporary name and gets
// its own name only once it is complete and checked; a cancelled, failed or overlong
// transfer leaves no file behind.
//
// A run, in order: the information; which listed files are new; their downloads, one
// after the other (progress events); then per new file in list order the run-update
// event and its script; the process-completed event; lastupdate.xml. A failure at any
// step raises the error event and ends the run; lastupdate.xml records the files only
// after the whole run succeeded, so what failed is fetched again next time. A listed
// file that cannot be taken at all (its name, address, time stamp, digest or size) is
// refused alone: the files beside it take their course, and then the run ends with the
// error event for the first one refused, which is not recorded.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "UpdateInfo.h"
#include "scan/MainThreadCall.h"
#include "win/Handle.h"

class THttpTransfer;

// The record of the files an update folder was brought to: url -> what was recorded.
using TRecord = std::map<std::wstring, TUpdateItem>;

enum TUpdateResult { urSuccess, urError, urCancel };

class TWebUpdate {
public:
  using TDownloadProgressEvent = std::function<void(int UpdateNo, int64_t Downloaded, int64_t Total)>;
  // Before a new file's script runs. Script: its lines with the placeholders replaced.
  // CanRun false or a Result other than urSuccess keeps the script from running; urError
  // fails the run with ErrorText, urCancel ends it quietly.
  using TRunUpdateEvent = std::function<void(const std::vector<std::wstring>& Script, bool Terminate, bool& CanRun,
                                             TUpdateResult& Result, std::wstring& ErrorText)>;
  using TNoUpdatesFoundEvent = std::function<void()>;
  // UpdateNo: the index of the failed file in the update information, -1 for the
  // information itself. ErrorCode: the system or WinHTTP error, else the HTTP status.
  using TErrorEvent = std::function<void(int UpdateNo, const std::wstring& ErrorText, int ErrorCode)>;
  // After every new file's script ran; Result urError fails the run as above.
  using TProcessCompletedEvent = std::function<void(TUpdateResult& Result, std::wstring& ErrorText)>;
  using TTerminatingEvent = std::function<void()>;

  TWebUpdate();
  // Stops a run that is still busy.
  ~TWebUpdate();
  TWebUpdate(const TWebUpdate&) = delete;
  TWebUpdate& operator=(const TWebUpdate&) = delete;

  // Settings; change them only while no run is busy.
  std::wstring UpdateURL;
  std::wstring UpdateDir;             // ends in a backslash
  std::wstring ActualUpdateInfoFile;  // the record; UpdateDir + "lastupdate.xml" by default
  std::wstring PublicKey;             // Base64 DER SubjectPublicKeyInfo; empty: HTTPS only
  std::wstring AppFolder;             // "$(app)"
  std::vector<std::wstring> ErrorWords{L"fatal", L"failed", L"error"};
  std::wstring InternetAgent{L"Mozilla/5.0 (compatible; Varnokel update)"};
  // How long each transfer (the information, its signature, each file) may take in
  // all, in milliseconds: a server that trickles its answer is cut off here, not only
  // one that stops. Half an hour: a signature archive of tens of megabytes arrives
  // well within it even on a slow line.
  DWORD TransferDeadline = 30 * 60 * 1000;
  // Sets UpdateDir (a backslash added where it lacks one) and ActualUpdateInfoFile to
  // UpdateDir + "lastupdate.xml"; no file is moved.
  void SetUpdateDir(const std::wstring& Folder);

  TDownloadProgressEvent OnDownloadProgress;
  TRunUpdateEvent OnRunUpdate;
  TNoUpdatesFoundEvent OnNoUpdatesFound;
  TErrorEvent OnError;
  TProcessCompletedEvent OnProcessCompleted;
  // Raised when a processed file carries the terminate flag; the application is then
  // told to end (WM_QUIT to the thread that created the component).
  TTerminatingEvent OnTerminating;

  // Begins a run, unless one is busy (then nothing happens and the result is false).
  bool Start();
  // Ends the current run: the transfer is cancelled, a half-downloaded file removed,
  // a running script ended. Called outside the events it returns once the worker has
  // ended; from inside an event handler it only tells the worker to end.
  void Stop();
  bool Busy() const { return FBusy; }

private:
  // Why a run failed: the number of the file (-1: none), a text and an error code.
  struct TRunError {
    int FailedNo = -1;
    std::wstring Text;
    int Code = 0;
    bool Fail(int No, const std::wstring& FailText, int FailCode);
    bool TransferFailure(int No, const std::wstring& What, const THttpTransfer& Http);
  };
  void Run();
  bool RunSteps(int& FailedNo, std::wstring& ErrorText, int& ErrorCode);
  // The steps of a run, in order; each false when the run ends there (Error says why,
  // unless it was stopped).
  bool FetchUpdateInfo(THttpTransfer& Http, std::vector<TUpdateItem>& Items, TRunError& Error);
  void FindNewItems(const std::vector<TUpdateItem>& Items, const TRecord& Record, std::vector<int>& New,
                    TRunError& Refused);
  bool Download(THttpTransfer& Http, const std::vector<TUpdateItem>& Items, const std::vector<int>& New,
                TRunError& Error);
  bool RunUpdateScripts(const std::vector<TUpdateItem>& Items, const std::vector<int>& New, TRunError& Error);
  bool Complete(const std::vector<TUpdateItem>& Items, const std::vector<int>& New, const TRecord& Record,
                TRunError& Error);
  void TerminateIfAsked(const std::vector<TUpdateItem>& Items, const std::vector<int>& New);
  // Raises an event on the starting thread; false when the run was stopped meanwhile.
  bool Raise(const std::function<void()>& Handler);

  TMainThreadCaller FCaller;
  NWindows::CHandle FStopEvent;
  std::thread FThread;
  std::atomic<bool> FBusy{false};
  bool FInEvent = false;  // the owning thread is inside an event handler
};

// What a run of the update needs from core.dll: UpdateURL and UpdatePublicKey. Without
// an address every run fails at once.
void ConfigureWebUpdate(TWebUpdate& Update, const std::wstring& CoreIniPath);
