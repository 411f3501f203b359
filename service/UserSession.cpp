#include "service/UserSession.h"

#include <userenv.h>
#include <wtsapi32.h>

#include "base/Logger.h"
#include "win/Handle.h"

namespace {

// The session list of this computer, freed by the terminal-services allocator.
class TSessionList {
public:
  TSessionList() {
    if (!WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &FSessions, &FCount)) {
      FSessions = nullptr;
      FCount = 0;
    }
  }
  ~TSessionList() {
    if (FSessions) WTSFreeMemory(FSessions);
  }
  TSessionList(const TSessionList&) = delete;
  TSessionList& operator=(const TSessionList&) = delete;

  // The first active session, or session 0 when none is active or none is listed.
  DWORD ActiveSession() const {
    for (DWORD i = 0; i < FCount; ++i)
      if (FSessions[i].State == WTSActive) return FSessions[i].SessionId;
    return 0;
  }

private:
  PWTS_SESSION_INFOW FSessions = nullptr;
  DWORD FCount = 0;
};

// A user's environment block, destroyed on every path.
class TEnvironmentBlock {
public:
  ~TEnvironmentBlock() {
    if (FBlock) DestroyEnvironmentBlock(FBlock);
  }
  // The user's own variables, none of the calling process's.
  bool Create(HANDLE Token) { return CreateEnvironmentBlock(&FBlock, Token, FALSE) != FALSE; }
  void* Get() const { return FBlock; }

private:
  void* FBlock = nullptr;
};

}  // namespace

DWORD StartAsUser(HANDLE Token, const std::wstring& CommandLine) {
  TEnvironmentBlock Environment;
  if (!Environment.Create(Token)) {
    DWORD Err = GetLastError();
    Log(L"RunInUserSession: CreateEnvironmentBlock failed " + FormatErrorCode(Err));
    return Err;
  }
  STARTUPINFOW StartupInfo{};
  StartupInfo.cb = sizeof(StartupInfo);
  // The user's own desktop. Without a name the program would inherit the service's
  // window station, which nobody sees and which takes no input: the scanner's window
  // and tray icon would never reach the user.
  wchar_t Desktop[] = L"winsta0\\default";
  StartupInfo.lpDesktop = Desktop;
  StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  StartupInfo.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION Process{};
  std::wstring Line = CommandLine;  // the call may write into its command line
  if (!CreateProcessAsUserW(Token, nullptr, &Line[0], nullptr, nullptr, FALSE,
                            CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS, Environment.Get(), nullptr,
                            &StartupInfo, &Process)) {
    DWORD Err = GetLastError();
    Log(L"RunInUserSession: CreateProcessAsUserW failed " + FormatErrorCode(Err));
    return Err;
  }
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return ERROR_SUCCESS;
}

DWORD RunInUserSession(const std::wstring& CommandLine) {
  const DWORD Session = TSessionList().ActiveSession();
  HANDLE UserToken = nullptr;
  if (!WTSQueryUserToken(Session, &UserToken)) {  // nobody logged on
    DWORD Err = GetLastError();
    Log(L"RunInUserSession: WTSQueryUserToken failed " + FormatErrorCode(Err));
    return Err;
  }
  NWindows::CHandle Token(UserToken);
  return StartAsUser(Token, CommandLine);
}
