// vnktreebench: 10,000 found items reach the results tree of the real main window the
// way a scan hands them over (a scan manager whose one area reports them from its
// thread, the window's found handler taking them on the main thread), while a second
// thread keeps asking the window for an answer. Prints how long the items took, how
// much of that was the window's own work with them, and how long the window kept
// anyone waiting.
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

#include "BenchClock.h"
#include "app/results/ResultsController.h"
#include "app/window/MainForm.h"
#include "app/window/resource.h"
#include "areas/ScanAreas.h"
#include "base/AppFolders.h"
#include "base/Options.h"
#include "items/FileProduct.h"
#include "items/Spyware.h"
#include "scan/ScanAlgorithm.h"
#include "scan/ScanManager.h"

namespace {

void Pump() {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

int gItems = 10000;
int gThreats = 50;

// The bench's area: one record per find, as the areas make them, as fast as it can.
class TBenchProcessor : public TScanProcessor {
public:
  TBenchProcessor() : TScanProcessor(nullptr) {}
  void Work() override {
    for (int I = 0; I < gItems && !OnAbort(); ++I) {
      wchar_t Path[64];
      swprintf(Path, 64, L"C:\\Bench\\folder%03d\\file%06d.exe", I % gThreats, I);
      OnFound(std::make_unique<TFileProduct>(Path),
              std::make_shared<TSpyware>(L"VnkBench.Threat" + std::to_wstring(I % gThreats), L"Adware", I % 3));
    }
  }
};

class TBenchAlgorithm : public TScanAlgorithm {
public:
  void Prepare(const TScanAreaInput&) override { SetProcessor(std::make_unique<TBenchProcessor>()); }
  std::wstring ClassName() const override { return L"TBenchAlgorithm"; }
};

std::unique_ptr<TScanAlgorithm> CreateBenchArea() { return std::make_unique<TBenchAlgorithm>(); }

}  // namespace

int wmain(int Argc, wchar_t** Argv) {
  if (Argc > 1) gItems = _wtoi(Argv[1]);
  if (Argc > 2) gThreats = std::max(1, _wtoi(Argv[2]));

  wchar_t Temp[MAX_PATH];
  GetTempPathW(MAX_PATH, Temp);
  SetDataFolder(std::wstring(Temp) + L"vnktreebench\\");
  TOptions().SetOption(L"FirstRun", false);
  TOptions().SetOption(L"LastRemind", Now());
  CreateResultsController();
  std::unique_ptr<TVarnokelMainForm> Form = TVarnokelMainForm::Create(GetModuleHandleW(nullptr), {});
  HWND Window = Form->Handle();
  Form->ShowPage(IDD_SCAN);

  // The scan's side, and the window's found handler as a scan started from the window
  // has it: each find into the results list.
  std::atomic<bool> Done{false};
  double Work = 0;
  std::shared_ptr<TScanManager> Manager =
      TScanManager::Create({TScanArea{AreaKey(&TScanSettings::Files), &TScanSettings::Files, CreateBenchArea}});
  Manager->SetOnFound([&](std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware) {
    const LARGE_INTEGER In = Tick();
    gAdd2ResultsListStrategy->ProcessElement(std::move(Product), std::move(Spyware));
    Work += Ms(In, Tick());
  });
  Manager->SetOnCompleted([&](TFilesForReport&, const TScanOutcome&) { Done = true; });
  auto Settings = std::make_unique<TScanSettings>();
  Settings->Files = true;
  const LARGE_INTEGER Start = Tick();
  if (!Manager->Start(std::move(Settings))) {
    wprintf(L"the scan could not be started\n");
    return 1;
  }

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
  Probe.join();
  Manager->WaitFor(INFINITE);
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
  wprintf(L"feeding: %.0f ms in all, %.1f us per item; the window's own work with them %.0f ms\n", Feed,
          Feed * 1000.0 / gItems, Work);
  wprintf(L"window's answer while fed: %zu asks, median %.2f ms, 99%% %.2f ms, longest %.2f ms\n", Waits.size(),
          Percentile(Waits, 0.5), Percentile(Waits, 0.99), Waits.empty() ? 0.0 : *std::max_element(Waits.begin(), Waits.end()));
  wprintf(L"open every threat and show the last row: %.1f ms; check all: %.1f ms\n", Expand, CheckAll);
  Form.reset();
  Manager.reset();
  FreeResultsController();
  return 0;
}
