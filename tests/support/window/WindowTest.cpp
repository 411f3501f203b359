/*
 * Runs the real main window inside a test: SetUp prepares the database and program state, Open
 * creates the form, and TearDown takes it all down in reverse dependency order. The free functions
 * act on controls by sending them mouse and notification messages, and the pumps let the window
 * handle whatever is posted in between.
 */
#include "ScanOptions.h"
#include "WindowTest.h"

#include <commctrl.h>

#include "app/results/ResultsController.h"
#include "app/results/ScanControl.h"
#include "base/DateTime.h"
#include "base/Options.h"
#include "db/Database.h"
#include "items/ItemClasses.h"
#include "items/ScanProductsList.h"
#include "scan/ScanManager.h"
#include "scan/ScanPathes.h"

namespace vnktest {

bool PumpUntil(const std::function<bool()>& Done, TVarnokelMainForm* Form, DWORD TimeoutMs) {
  const ULONGLONG End = GetTickCount64() + TimeoutMs;
  while (!Done()) {
    if (GetTickCount64() > End) return false;
    MSG Msg;
    if (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message the form has handled must not be dispatched a second time. Done is asked again
      // after each message, so the loop stops as soon as one fulfils it.
      if (Form && Form->PreTranslateMessage(Msg)) continue;
      TranslateMessage(&Msg);
      DispatchMessageW(&Msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  return true;
}

void PumpFor(DWORD Ms) {
  const ULONGLONG End = GetTickCount64() + Ms;
  // The extra second makes the condition end the wait, not the timeout.
  PumpUntil([&] { return GetTickCount64() > End; }, nullptr, Ms + 1000);
}

std::wstring TextOf(HWND Control) {
  wchar_t Text[1024] = L"";
  GetWindowTextW(Control, Text, 1024);
  return Text;
}

void ClickLink(HWND Link) {
  ASSERT_TRUE(IsWindow(Link));
  SendMessageW(Link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(Link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

void ClickCheckBox(HWND List, int Row) {
  ASSERT_TRUE(ListView_EnsureVisible(List, Row, FALSE));
  RECT Bounds;
  ASSERT_TRUE(ListView_GetItemRect(List, Row, &Bounds, LVIR_BOUNDS));
  LVHITTESTINFO Hit{};
  Hit.pt = {Bounds.left, (Bounds.top + Bounds.bottom) / 2};
  // Moves right pixel by pixel at the row's middle height until the hit test reports the check
  // box, so no position or size is assumed. Reaching the right edge means the row has none.
  while (Hit.pt.x < Bounds.right && !(ListView_HitTest(List, &Hit) == Row && (Hit.flags & LVHT_ONITEMSTATEICON)))
    ++Hit.pt.x;
  ASSERT_LT(Hit.pt.x, Bounds.right) << "the row shows a check box";
  SendMessageW(List, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Hit.pt.x, Hit.pt.y));
  SendMessageW(List, WM_LBUTTONUP, 0, MAKELPARAM(Hit.pt.x, Hit.pt.y));
}

bool Checked(HWND Button) { return SendMessageW(Button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Choose(HWND List, int Index) {
  SendMessageW(List, CB_SETCURSEL, Index, 0);
  // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent by
  // hand.
  SendMessageW(GetParent(List), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(List), CBN_SELCHANGE), reinterpret_cast<LPARAM>(List));
}

std::wstring SelectedText(HWND List) {
  const int Index = static_cast<int>(SendMessageW(List, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected.
  if (Index < 0) return L"";
  wchar_t Text[256] = L"";
  SendMessageW(List, CB_GETLBTEXT, Index, reinterpret_cast<LPARAM>(Text));
  return Text;
}

void TWindowTest::SetUp() {
  const std::wstring Build = EnvPath(L"VNK_BUILD_DIR");
  // The copy has to be in the data folder before OpenDatabase runs.
  ASSERT_TRUE(CopyFileW((Build + L"\\data\\database.db").c_str(), (Data.Path() + L"database.db").c_str(), FALSE));
  ASSERT_TRUE(OpenDatabase());
  RegisterScanProductClasses();
  CreateResultsController();
  TOptions Options;
  Options.SetOption(L"FirstRun", false);
  Options.SetOption(L"LastRemind", Now());
}

void TWindowTest::TearDown() {
  // The window goes first, then the scan is aborted and handed to KeepUntilShutdown before the
  // global reference is dropped. The item classes and database are freed only after the wait,
  // since a scan that is still stopping may use them.
  Form.reset();
  if (gScanManager) {
    gScanManager->Abort();
    KeepUntilShutdown(gScanManager);
    gScanManager.reset();
  }
  WaitForStoppedScans(10000);
  FreeResultsController();
  FreeScanProductClasses();
  CloseDatabase();
}

void TWindowTest::Open(std::vector<std::wstring> Args) {
  Form = TVarnokelMainForm::Create(GetModuleHandleW(nullptr), std::move(Args));
  ASSERT_TRUE(Form);
  Opened();
}

void TWindowTest::ScanFilesAlone(const std::wstring& Prefix) {
  TOptions Options;
  StoreAreasAlone(Options, Prefix, &TScanSettings::Files);
  // Prefix is put before the option's name: "Schedule" gives "ScheduleScanMode", and an empty one
  // "ScanMode".
  Options.SetOption(Prefix + L"ScanMode", 2);
  Options.SetOption(Prefix + L"ScanRegion", 3);
  TScanPathes Pathes;
  Pathes.AddPath(Files.Path());
  Pathes.Save(Options, Prefix);
}

}  // namespace vnktest
