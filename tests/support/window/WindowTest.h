#pragma once
// What the tests of the real main window in this process share: the program's state
// around the window (a data folder of its own with the sample signature database open,
// the item classes, the results controller) set up and freed again, and pumping the
// window's messages, reading and clicking its controls as a person would.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStandIns.h"
#include "app/window/MainForm.h"

namespace vnktest {

// Runs the messages of this thread until Done or TimeoutMs; false on the timeout. With
// Form, keys go to the window first, as in the program's own loop.
bool PumpUntil(const std::function<bool()>& Done, TVarnokelMainForm* Form = nullptr, DWORD TimeoutMs = 30000);
void PumpFor(DWORD Ms);
std::wstring TextOf(HWND Control);
// A click on a link as the mouse makes it: pressed and released inside.
void ClickLink(HWND Link);
// A click on the check box of a list's row, where the list shows it (scrolled to it
// first).
void ClickCheckBox(HWND List, int Row);
bool Checked(HWND Button);
// A list's selection as the user makes it: the list tells its page.
void Choose(HWND List, int Index);
std::wstring SelectedText(HWND List);

class TWindowTest : public ::testing::Test {
protected:
  // The database is open, and this computer has seen the window before and was
  // reminded of updates just now. A fixture's own SetUp calls this first and returns
  // when it failed (HasFatalFailure).
  void SetUp() override;
  // Closes the window, stops a scan still running and frees the program's state.
  void TearDown() override;
  // Scans (Prefix "" for the user's, "Schedule" for the scheduled) walk Files alone
  // with the file area alone.
  void ScanFilesAlone(const std::wstring& Prefix = L"");
  // The window, made with Args as the program makes it; Opened then sets it up as the
  // fixture needs.
  void Open(std::vector<std::wstring> Args = {});
  virtual void Opened() {}

  TTempDataFolder Data;
  TTempFolder Files;
  std::unique_ptr<TVarnokelMainForm> Form;
};

}  // namespace vnktest
