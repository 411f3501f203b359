#include "HttpTransfer.h"

#include <winhttp.h>

#include <vector>

#include "base/Logger.h"
#include "win/Handle.h"
#include "win/WinHttpHandle.h"

namespace {

// Bounds for a server that stops answering.
const int kResolveTimeout = 30000;
const int kConnectTimeout = 30000;
const int kSendTimeout = 30000;
const int kReceiveTimeout = 60000;
const DWORD kReadSize = 64 * 1024;

// What the WinHTTP callback reports for one request. WinHTTP holds it from the moment
// it is set as the request's context until the request handle's closing callback,
// which frees it: a request cancelled while WinHTTP still works on it may call back
// long after the worker has gone.
struct TRequestState {
  NWindows::CHandle Done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  DWORD Status = 0;  // the last completion
  DWORD Error = 0;
  DWORD Bytes = 0;
  std::vector<char> Buffer = std::vector<char>(kReadSize);
};

void CALLBACK RequestCallback(HINTERNET, DWORD_PTR Context, DWORD Status, LPVOID Info, DWORD InfoLength) {
  auto* State = reinterpret_cast<TRequestState*>(Context);
  if (!State) return;
  switch (Status) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      delete State;
      return;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      State->Bytes = InfoLength;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      State->Error = static_cast<WINHTTP_ASYNC_RESULT*>(Info)->dwError;
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    default:
      return;
  }
  State->Status = Status;
  SetEvent(State->Done);
}

// The request handle: closing it hands its state over to WinHTTP for good.
class TRequest {
public:
  ~TRequest() { Close(); }
  HINTERNET Handle = nullptr;
  TRequestState* State = nullptr;  // valid until Close
  void Close() {
    if (Handle) WinHttpCloseHandle(Handle);
    Handle = nullptr;
    State = nullptr;
  }
};

uint64_t HeaderNumber(HINTERNET Request, DWORD Query) {
  wchar_t Buf[32];
  DWORD Size = sizeof(Buf);
  if (!WinHttpQueryHeaders(Request, Query, WINHTTP_HEADER_NAME_BY_INDEX, Buf, &Size, WINHTTP_NO_HEADER_INDEX))
    return 0;
  uint64_t Value = 0;
  for (const wchar_t* P = Buf; *P; ++P) {
    if (*P < L'0' || *P > L'9' || Value > UINT64_MAX / 10) return 0;
    Value = Value * 10 + static_cast<uint64_t>(*P - L'0');
  }
  return Value;
}

// The parts of an address the request needs.
struct TUrlParts {
  bool Https = false;
  std::wstring Host;
  INTERNET_PORT Port = 0;
  std::wstring Path;
};

// The system's error code, 0 when Url is an http: or https: address.
DWORD CrackUrl(const std::wstring& Url, TUrlParts& Out) {
  URL_COMPONENTS Parts = {sizeof(Parts)};
  Parts.dwHostNameLength = static_cast<DWORD>(-1);
  Parts.dwUrlPathLength = static_cast<DWORD>(-1);
  Parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(Url.c_str(), static_cast<DWORD>(Url.size()), 0, &Parts)) return GetLastError();
  if (Parts.nScheme != INTERNET_SCHEME_HTTP && Parts.nScheme != INTERNET_SCHEME_HTTPS)
    return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
  Out.Https = Parts.nScheme == INTERNET_SCHEME_HTTPS;
  Out.Host.assign(Parts.lpszHostName, Parts.dwHostNameLength);
  Out.Port = Parts.nPort;
  Out.Path.assign(Parts.lpszUrlPath, Parts.dwUrlPathLength);
  Out.Path.append(Parts.lpszExtraInfo, Parts.dwExtraInfoLength);
  if (Out.Path.empty()) Out.Path = L"/";
  return 0;
}

// Hands the request the state its callback fills in; the system's error code, 0 when
// the request has it.
DWORD AttachState(TRequest& Request) {
  auto* State = new TRequestState;
  if (!State->Done ||
      WinHttpSetStatusCallback(Request.Handle, RequestCallback,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    DWORD Error = State->Done ? GetLastError() : ERROR_OUTOFMEMORY;
    delete State;
    return Error;
  }
  DWORD_PTR Context = reinterpret_cast<DWORD_PTR>(State);
  if (!WinHttpSetOption(Request.Handle, WINHTTP_OPTION_CONTEXT_VALUE, &Context, sizeof(Context))) {
    DWORD Error = GetLastError();
    delete State;  // WinHTTP never saw it
    return Error;
  }
  Request.State = State;
  return 0;
}

}  // namespace

THttpTransfer::THttpTransfer(const std::wstring& Agent, HANDLE Cancel, DWORD Deadline)
    : FAgent(Agent), FCancel(Cancel), FDeadline(Deadline) {}

bool THttpTransfer::Fail(DWORD Error) {
  FError = Error;
  return false;
}

std::wstring THttpTransfer::ErrorText() const {
  if (FError == 0 && FHttpStatus != 200) return L"HTTP status " + std::to_wstring(FHttpStatus);
  if (FError == ERROR_TIMEOUT)
    return L"the transfer did not end within " + std::to_wstring(FDeadline / 1000) + L" s (" + FormatErrorCode(FError) + L")";
  if (FError >= WINHTTP_ERROR_BASE && FError <= WINHTTP_ERROR_LAST) return L"WinHTTP error " + std::to_wstring(FError);
  return FormatErrorCode(FError);
}

bool THttpTransfer::Get(const std::wstring& Url, uint64_t MaxSize, const TDataSink& Sink, const TProgress& Progress) {
  const ULONGLONG Start = GetTickCount64();
  FError = 0;
  FHttpStatus = 0;
  FSecure = false;

  TUrlParts Parts;
  if (const DWORD Error = CrackUrl(Url, Parts)) return Fail(Error);

  NWindows::CWinHttpHandle Session(
      WinHttpOpen(FAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                  WINHTTP_FLAG_ASYNC));
  if (!Session) return Fail(GetLastError());
  WinHttpSetTimeouts(Session, kResolveTimeout, kConnectTimeout, kSendTimeout, kReceiveTimeout);
  NWindows::CWinHttpHandle Connection(WinHttpConnect(Session, Parts.Host.c_str(), Parts.Port, 0));
  if (!Connection) return Fail(GetLastError());

  // Declared after the session and connection, so it is closed before them.
  TRequest Request;
  Request.Handle = WinHttpOpenRequest(Connection, L"GET", Parts.Path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, Parts.Https ? WINHTTP_FLAG_SECURE : 0);
  if (!Request.Handle) return Fail(GetLastError());
  // HTTPS stays HTTPS: WinHTTP's default already refuses a redirect to plain HTTP, and
  // this says so where the rule matters.
  DWORD Policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(Request.Handle, WINHTTP_OPTION_REDIRECT_POLICY, &Policy, sizeof(Policy));
  if (const DWORD Error = AttachState(Request)) return Fail(Error);

  // Waits for the step just started; false (request given up) on cancel, failure or
  // the end of the time the whole transfer has.
  auto Await = [&](DWORD Expected) {
    HANDLE Waits[2] = {Request.State->Done.Get(), FCancel};
    const ULONGLONG Spent = GetTickCount64() - Start;
    const DWORD Left = Spent < FDeadline ? static_cast<DWORD>(FDeadline - Spent) : 0;
    DWORD Wait = WaitForMultipleObjects(FCancel ? 2 : 1, Waits, FALSE, Left);
    if (Wait != WAIT_OBJECT_0) {
      Request.Close();
      return Fail(Wait == WAIT_OBJECT_0 + 1 ? ERROR_CANCELLED : Wait == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError());
    }
    if (Request.State->Status != Expected) {
      DWORD Error = Request.State->Error ? Request.State->Error : ERROR_WINHTTP_INTERNAL_ERROR;
      Request.Close();
      return Fail(Error);
    }
    return true;
  };

  if (!WinHttpSendRequest(Request.Handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          reinterpret_cast<DWORD_PTR>(Request.State)))
    return Fail(GetLastError());
  if (!Await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE)) return false;
  if (!WinHttpReceiveResponse(Request.Handle, nullptr)) return Fail(GetLastError());
  if (!Await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE)) return false;

  FHttpStatus = static_cast<DWORD>(HeaderNumber(Request.Handle, WINHTTP_QUERY_STATUS_CODE));
  if (FHttpStatus != 200) return false;
  const uint64_t Total = HeaderNumber(Request.Handle, WINHTTP_QUERY_CONTENT_LENGTH);
  if (Total > MaxSize) return Fail(ERROR_FILE_TOO_LARGE);

  uint64_t Received = 0;
  for (;;) {
    if (!WinHttpReadData(Request.Handle, Request.State->Buffer.data(), kReadSize, nullptr)) return Fail(GetLastError());
    if (!Await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE)) return false;
    const DWORD Bytes = Request.State->Bytes;
    if (Bytes == 0) break;
    Received += Bytes;
    if (Received > MaxSize || (Total && Received > Total)) return Fail(ERROR_FILE_TOO_LARGE);
    if (!Sink(Request.State->Buffer.data(), Bytes)) return Fail(ERROR_WRITE_FAULT);
    if (Progress && !Progress(Received, Total)) return Fail(ERROR_CANCELLED);
  }
  // A connection that ended before the announced length is a broken transfer.
  if (Total && Received != Total) return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
  FSecure = Parts.Https;
  return true;
}
