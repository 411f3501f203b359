/*
 * Hands the process handle to a one-shot thread-pool wait whose callback touches nothing but the
 * window's message queue.
 */
#include "ProcessWatch.h"

#include "base/Logger.h"

TProcessWatch::TProcessWatch(NWindows::CHandle Process, HWND Window, UINT Message)
    : FProcess(std::move(Process)), FWindow(Window), FMessage(Message) {
  if (!RegisterWaitForSingleObject(&FWait, FProcess, &TProcessWatch::Ended, this, INFINITE,
                                   WT_EXECUTEONLYONCE)) {
    FWait = nullptr;
    Log(L"Cannot watch the elevated copy: " + FormatErrorCode(GetLastError()));
  }
}

TProcessWatch::~TProcessWatch() {
  // INVALID_HANDLE_VALUE makes this call block until a running callback has returned; Ended still
  // reads FWindow and FMessage through this.
  if (FWait) UnregisterWaitEx(FWait, INVALID_HANDLE_VALUE);
}

void CALLBACK TProcessWatch::Ended(void* Context, BOOLEAN) {
  auto* Self = static_cast<TProcessWatch*>(Context);
  PostMessageW(Self->FWindow, Self->FMessage, reinterpret_cast<WPARAM>(Self), 0);
}

bool TProcessWatch::GetExitCode(DWORD& Code) const {
  return FProcess && GetExitCodeProcess(FProcess, &Code) && Code != STILL_ACTIVE;
}
