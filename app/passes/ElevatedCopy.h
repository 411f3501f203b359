#pragma once
// The one elevated copy of the program that carries out a list for the window: the
// solve list of the Scan page or the restore list of the Restore page. One copy at a
// time: each takes the list files in the same order, so a second copy could carry out
// the first one's list, and a restore copy still moving the store's entries would make
// the Restore page's positions name other entries.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PassReport.h"
#include "ProcessWatch.h"

class TElevatedCopy {
public:
  // The copy's end is posted to Window as Message, with the watch as wParam; the window
  // hands it to Ended.
  TElevatedCopy(HWND Window, UINT Message) : FWindow(Window), FMessage(Message) {}

  bool Running() const { return FWatch != nullptr; }
  // Whether the running copy restores backups (else it solves).
  bool Restores() const { return FRestores; }
  // A restore copy ran that could not be watched: when it has changed the store is
  // unknown, so the Restore page no longer knows which entries it lists.
  bool BackupsUnknown() const { return FBackupsUnknown; }

  // Writes List as ListName in the data folder, makes the report of Count slots and
  // starts the copy; OnEnded learns its exit code (Known false when it could not be
  // read) while the report still holds what the copy did. False when the list could
  // not be written or the copy not started: the list file is gone then, and nothing
  // waits for an end.
  bool Start(const wchar_t* ListName, const std::string& List, uint32_t Count, bool Restore,
             std::function<void(DWORD Code, bool Known)> OnEnded);
  // The end the window was told of; one of a copy it no longer watches is ignored.
  void Ended(TProcessWatch* Watch);
  const TPassReport& Report() const { return FReport; }

  // The copy started or ended: the pages enable what may act now.
  std::function<void()> OnChanged;

private:
  HWND FWindow;
  UINT FMessage;
  std::unique_ptr<TProcessWatch> FWatch;
  bool FRestores = false;
  bool FBackupsUnknown = false;
  TPassReport FReport;
  std::function<void(DWORD, bool)> FOnEnded;
};

// Whether the copy may have left any of its list: its exit code says so, or is unknown.
bool MayHaveLeft(DWORD ExitCode, bool CodeKnown);
// Why the copy left the item or entry of this slot.
std::wstring WhyText(const TPassSlot& Slot);
