#pragma once
// Runs a piece of work on a chosen thread (the window's main thread) from a worker
// thread, the way the scan hands "started", its finds and "completed" to the main
// window. The target thread owns a message-only window; the worker posts the call to
// it and either waits until the call has run or a cancel event is set (Call), so an
// owner that stops the worker never deadlocks with it, or goes on at once (Post). A
// call that is cancelled before the target thread has begun it never runs.
#include <windows.h>

#include <functional>

class TMainThreadCaller {
public:
  // Binds to the calling thread (creating its message-only window on first use). The
  // thread must pump messages while workers call it.
  static TMainThreadCaller ForCurrentThread();

  // Runs Work on the bound thread and waits. Returns true when Work ran; false when
  // Cancel was set before it began (then it never runs) or it could not be posted. An
  // exception thrown by Work is rethrown here, on the worker.
  bool Call(const std::function<void()>& Work, HANDLE Cancel) const;
  // Queues Work for the bound thread and returns at once: it runs after the messages
  // already waiting there, unless Cancel is set before it begins. Work must not throw.
  // False when it could not be posted (then it never runs).
  bool Post(std::function<void()> Work, HANDLE Cancel) const;

  HWND Window() const { return FWindow; }

private:
  explicit TMainThreadCaller(HWND Window) : FWindow(Window) {}
  HWND FWindow;
};
