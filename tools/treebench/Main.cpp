// vnktreebench: 10,000 found items reach the results tree of the real main window the
// way a scan hands them over (a worker thread, each item run on the main thread and
// waited for), while a second thread keeps asking the window for an answer. Prints how
// long the items took and how long the window kept anyone waiting.
//
//   vnktreebench [ITEMS [THREATS]]        (default 10000 items under 50 threats)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "MainForm.h"
#include "ResultsController.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "items/FileProduct.h"
#include "items/Spyware.h"
#include "scan/MainThreadCall.h"

namespace {

double Ms(LARGE_INTEGER From, LARGE_INTEGER To) {
  static LARGE_INTEGER Frequency = [] {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return F;
  }();
  return (To.QuadPart - From.QuadPart) * 1000.0 / Frequency.QuadPart;
}

LARGE_INTEGER Tick() {
  LARGE_INTEGER T;
  QueryPerformanceCounter(&T);
  return T;
}

void Pump() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

double Percentile(std::vector<double> Values, double P) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[std::min(Values.size() - 1, static_cast<size_t>(P * Values.size()))];
}

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
  const int Items = Argc > 1 ? _wtoi(Argv[1]) : 10000;
  const int Threats = Argc > 2 ? std::max(1, _wtoi(Argv[2])) : 50;

  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  SetDataFolder(std::wstring(Temp) + L"vnktreebench\\");
  TOptions().SetOption(L"FirstRun", false);
  TOptions().SetOption(L"LastRemind", Now());
  CreateResultsController();
  std::unique_ptr<TVarnokelMainForm> Form = TVarnokelMainForm::Create(GetModuleHandleW(nullptr), {});
  HWND Window = Form->Handle();
  Form->ShowPage(kPageScan);
  const TMainThreadCaller Caller = TMainThreadCaller::ForCurrentThread();
  HANDLE Cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  // The scan's side: one record per find, as the areas make them.
  std::atomic<bool> Done{false};
  const LARGE_INTEGER Start = Tick();
  std::thread Scan([&] {
    for (int I = 0; I < Items; ++I) {
      wchar_t Path[64];
      swprintf(Path, 64, L"C:\\Bench\\folder%03d\\file%06d.exe", I % Threats, I);
      auto Product = std::make_unique<TFileProduct>(Path);
      auto Spyware = std::make_shared<TSpyware>(L"VnkBench.Threat" + std::to_wstring(I % Threats), L"Adware", I % 3);
      Caller.Call([&] { gAdd2ResultsListStrategy->ProcessElement(std::move(Product), std::move(Spyware)); }, Cancel);
    }
    Done = true;
    PostMessageW(Window, WM_NULL, 0, 0);
  });

  // Someone else asking the window for an answer meanwhile.
  std::vector<double> Waits;
  std::thread Probe([&] {
    while (!Done) {
      const LARGE_INTEGER Asked = Tick();
      DWORD_PTR Result;
      SendMessageTimeoutW(Window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &Result);
      Waits.push_back(Ms(Asked, Tick()));
      Sleep(5);
    }
  });
  while (!Done) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    Pump();
  }
  Scan.join();
  Probe.join();
  const double Feed = Ms(Start, Tick());
  Form->ResultsView().Refresh();
  Pump();

  // Opening every threat and showing the last row; checking all.
  LARGE_INTEGER T = Tick();
  for (const auto& Root : gResultsController->Tree().Roots()) gResultsController->Tree().SetExpanded(Root.get(), true);
  Form->ResultsView().Refresh();
  HWND List = Form->ResultsView().Handle();
  ListView_EnsureVisible(List, ListView_GetItemCount(List) - 1, FALSE);
  UpdateWindow(List);
  const double Expand = Ms(T, Tick());
  T = Tick();
  Form->CheckAll();
  UpdateWindow(List);
  const double CheckAll = Ms(T, Tick());

  wprintf(L"items %d under %d threats, %d rows shown when all are open\n", gResultsController->ResultsCount(),
          gResultsController->SpywaresCount(), ListView_GetItemCount(List));
  wprintf(L"feeding: %.0f ms in all, %.1f us per item\n", Feed, Feed * 1000.0 / Items);
  wprintf(L"window's answer while fed: %zu asks, median %.2f ms, 99%% %.2f ms, longest %.2f ms\n", Waits.size(),
          Percentile(Waits, 0.5), Percentile(Waits, 0.99), Waits.empty() ? 0.0 : *std::max_element(Waits.begin(), Waits.end()));
  wprintf(L"open every threat and show the last row: %.1f ms; check all: %.1f ms\n", Expand, CheckAll);
  Form.reset();
  FreeResultsController();
  CloseHandle(Cancel);
  return 0;
}
