#pragma once
// One HTTP or HTTPS GET through WinHTTP on the calling (worker) thread, cancelable at
// any moment by an event: WinHTTP runs asynchronously underneath, and the worker
// waits for each step or for the cancel event, whichever comes first. A cancelled
// request is handed back to WinHTTP, which finishes it in the background, so the
// worker is free at once even while a server holds the connection.
//
// HTTPS uses WinHTTP's full certificate checks (never relaxed): a response that came
// over HTTPS came from the server the address names.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

class THttpTransfer {
public:
  // Data of the body as it arrives; false stops the transfer (Error: ERROR_WRITE_FAULT).
  using TDataSink = std::function<bool(const char* Data, size_t Size)>;
  // Bytes so far and the size the server announced (0 when it did not); false stops
  // the transfer (Error: ERROR_CANCELLED).
  using TProgress = std::function<bool(uint64_t Received, uint64_t Total)>;

  // Cancel: a manual-reset event, or nullptr. Deadline: how long one Get may take in
  // all, in milliseconds, from the connection to the last byte; a server that keeps
  // each read alive with a trickle is cut off there (Error: ERROR_TIMEOUT).
  THttpTransfer(const std::wstring& Agent, HANDLE Cancel, DWORD Deadline);

  // Fetches Url (http: or https: only) and hands its body to Sink. True only for a 200
  // response whose whole body (as announced, at most MaxSize bytes) went to Sink
  // within the deadline.
  bool Get(const std::wstring& Url, uint64_t MaxSize, const TDataSink& Sink, const TProgress& Progress = nullptr);

  // After Get: the system or WinHTTP error (ERROR_CANCELLED when stopped), 0 when the
  // server answered; the HTTP status; whether the answer came over checked HTTPS.
  DWORD Error() const { return FError; }
  DWORD HttpStatus() const { return FHttpStatus; }
  bool Secure() const { return FSecure; }
  // Why Get failed, for the log and the error event.
  std::wstring ErrorText() const;

private:
  bool Fail(DWORD Error);

  std::wstring FAgent;
  HANDLE FCancel;
  DWORD FDeadline;
  DWORD FError = 0;
  DWORD FHttpStatus = 0;
  bool FSecure = false;
};
