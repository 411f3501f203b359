#pragma once
// The one elevated copy of the program that carries out a list for the window: the
// solve list of the Scan page or the restore list of the Restore page. One copy at a
// time: each takes the list files in the same order, so a second copy could carry out
// the first one's list, and a restore copy still moving the store's entries would make
// the Restore page's positions name other entries.
//
// The window never waits for the copy: the elevated start (where the system may ask
// the user for as long as they take) runs on a thread of its own, and the copy's end
// is learnt from the system's thread pool; both are posted to the window.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PassReport.h"
#include "ProcessWatch.h"

class TElevatedCopy {
public:
  // The timer on the window while a copy runs: the window hands its ticks to
  // ShowProgress.
  static constexpr UINT_PTR kProgressTimer = 2;

  // The start's end is posted to Window as StartedMessage, with the start's number as
  // wParam, and the copy's end as EndedMessage, with the watch as wParam; the window
  // hands them to Started and Ended.
  TElevatedCopy(HWND Window, UINT StartedMessage, UINT EndedMessage)
      : FWindow(Window), FStartedMessage(StartedMessage), FEndedMessage(EndedMessage) {}
  // Lets go of a start still waiting for the system; the window is closing.
  ~TElevatedCopy();
  TElevatedCopy(const TElevatedCopy&) = delete;
  TElevatedCopy& operator=(const TElevatedCopy&) = delete;

  // Being started or running.
  bool Running() const { return FStart != nullptr || FWatch != nullptr; }
  // Waiting for the system to start it.
  bool Starting() const { return FStart != nullptr; }
  // Whether the running copy restores backups (else it solves).
  bool Restores() const { return FRestores; }
  // A restore copy ran that could not be watched: when it has changed the store is
  // unknown, so the Restore page no longer knows which entries it lists.
  bool BackupsUnknown() const { return FBackupsUnknown; }

  // What the page that asked for the copy learns of it, on the main thread.
  struct TEvents {
    // The copy was started: the page takes out what the copy carries out. Not called
    // when the user declined the elevation or the start failed; the list file is gone
    // then, and nothing is carried out later without being asked again.
    std::function<void()> OnStarted;
    // Now and then while it runs: how many of the list it has done.
    std::function<void(uint32_t Done)> OnProgress;
    // Its exit code (Known false when it could not be read), while the report still
    // holds what the copy did.
    std::function<void(DWORD Code, bool Known)> OnEnded;
  };
  // Makes the report of Count slots, writes List as ListName in the data folder and
  // starts the copy. False, with WhyNotStarted, when the report or the list could not
  // be made: nothing is left of them then.
  bool Start(const wchar_t* ListName, const std::string& List, uint32_t Count, bool Restore, TEvents Events);
  // Why the last start failed, for the user.
  const std::wstring& WhyNotStarted() const { return FWhyNotStarted; }
  // The start the window was told of; one that is not the current one is ignored.
  void Started(WPARAM Start);
  // The end the window was told of; one of a copy it no longer watches is ignored.
  void Ended(TProcessWatch* Watch);
  // A tick of the progress timer.
  void ShowProgress();
  const TPassReport& Report() const { return FReport; }

  // The copy is being started, started or ended: the pages enable what may act now.
  std::function<void()> OnChanged;

private:
  struct TStart;

  HWND FWindow;
  UINT FStartedMessage;
  UINT FEndedMessage;
  uint64_t FLastStart = 0;
  std::shared_ptr<TStart> FStart;
  std::thread FStartThread;
  std::unique_ptr<TProcessWatch> FWatch;
  bool FRestores = false;
  bool FBackupsUnknown = false;
  TPassReport FReport;
  TEvents FEvents;
  uint32_t FShownDone = 0;
  std::wstring FWhyNotStarted;
};

// Whether the copy may have left any of its list: its exit code says so, or is unknown.
bool MayHaveLeft(DWORD ExitCode, bool CodeKnown);
// Why the copy left the item or entry of this slot.
std::wstring WhyText(const TPassSlot& Slot);
// The user's text for a list file that could not be written (a full drive named as
// such), with the system's error.
std::wstring ListNotWrittenText(const std::wstring& FileName, DWORD Error);
