#include "scan/MainThreadCall.h"

#include <atomic>
#include <exception>
#include <memory>

#include "win/Handle.h"

namespace {

const UINT WM_RUN_CALL = WM_APP + 0x51;
const wchar_t* const WindowClassName = L"VarnokelMainThreadCall";

// One posted call. Pending -> Running -> Done on the target thread, or Pending ->
// Cancelled by the worker; whoever moves it out of Pending decides whether it runs.
// Only a call that is waited for has the event that tells its end.
struct TCallRequest {
  enum TState { Pending, Running, Done, Cancelled };
  std::function<void()> Work;
  HANDLE Cancel = nullptr;
  NWindows::CHandle Finished;
  std::atomic<int> State{Pending};
  std::exception_ptr Error;
};

void RunRequest(TCallRequest& Request) {
  // The cancel flag is set on this very thread (the owner aborts from its main thread),
  // so testing it here is exact: nothing runs after the owner has cancelled.
  if (Request.Cancel && WaitForSingleObject(Request.Cancel, 0) == WAIT_OBJECT_0) return;
  int Expected = TCallRequest::Pending;
  if (!Request.State.compare_exchange_strong(Expected, TCallRequest::Running)) return;
  try {
    Request.Work();
  } catch (...) {
    Request.Error = std::current_exception();
  }
  Request.State = TCallRequest::Done;
  if (Request.Finished) SetEvent(Request.Finished);
}

LRESULT CALLBACK CallWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_RUN_CALL) {
    std::unique_ptr<std::shared_ptr<TCallRequest>> Request(reinterpret_cast<std::shared_ptr<TCallRequest>*>(LParam));
    RunRequest(**Request);
    return 0;
  }
  return DefWindowProcW(Window, Msg, WParam, LParam);
}

HWND CreateCallWindow() {
  static const ATOM Class = [] {
    WNDCLASSW WindowClass = {};
    WindowClass.lpfnWndProc = CallWindowProc;
    WindowClass.hInstance = GetModuleHandleW(nullptr);
    WindowClass.lpszClassName = WindowClassName;
    return RegisterClassW(&WindowClass);
  }();
  if (!Class) return nullptr;
  return CreateWindowExW(0, WindowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

bool PostRequest(HWND Window, const std::shared_ptr<TCallRequest>& Request) {
  auto* Posted = new std::shared_ptr<TCallRequest>(Request);
  if (Window && PostMessageW(Window, WM_RUN_CALL, 0, reinterpret_cast<LPARAM>(Posted))) return true;
  delete Posted;
  return false;
}

}  // namespace

TMainThreadCaller TMainThreadCaller::ForCurrentThread() {
  // The window dies with its thread; one per thread is all a thread ever needs.
  thread_local HWND Window = CreateCallWindow();
  return TMainThreadCaller(Window);
}

bool TMainThreadCaller::Call(const std::function<void()>& Work, HANDLE Cancel) const {
  auto Request = std::make_shared<TCallRequest>();
  Request->Work = Work;
  Request->Cancel = Cancel;
  Request->Finished.Attach(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!Request->Finished || !PostRequest(FWindow, Request)) return false;

  HANDLE Waits[2] = {Request->Finished.Get(), Cancel};
  const DWORD Count = Cancel ? 2 : 1;
  if (WaitForMultipleObjects(Count, Waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    int Expected = TCallRequest::Pending;
    if (Request->State.compare_exchange_strong(Expected, TCallRequest::Cancelled)) return false;
    // The call is already running (its own handler may have cancelled): let it end.
    WaitForSingleObject(Request->Finished, INFINITE);
  }
  if (Request->Error) std::rethrow_exception(Request->Error);
  return true;
}

bool TMainThreadCaller::Post(std::function<void()> Work, HANDLE Cancel) const {
  auto Request = std::make_shared<TCallRequest>();
  Request->Work = std::move(Work);
  Request->Cancel = Cancel;
  return PostRequest(FWindow, Request);
}
