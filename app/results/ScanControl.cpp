#include "ScanControl.h"

#include <cwchar>
#include <vector>

#include "app/common/AppTexts.h"
#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Format.h"
#include "db/Database.h"
#include "scan/ScanManager.h"

namespace {
std::vector<std::shared_ptr<TScanManager>> gStoppedScans;  // main thread only
}

TScanState ScanStateOf(bool ManagerExists, bool Active, bool Completed) {
  if (!ManagerExists || Completed) return TScanState::Idle;
  return Active ? TScanState::Scanning : TScanState::Stopping;
}

TScanState ScanStateOf(const TScanManager* Manager) {
  return Manager ? ScanStateOf(true, Manager->Active(), Manager->Completed()) : TScanState::Idle;
}

TScanLinkAction ScanLinkAction(bool CaptionIsBackToResults, TScanState State) {
  if (CaptionIsBackToResults) return TScanLinkAction::BackToResults;
  switch (State) {
    case TScanState::Scanning: return TScanLinkAction::StopScan;
    case TScanState::Idle: return TScanLinkAction::StartScan;
    default: return TScanLinkAction::ShowAbortingMessage;
  }
}

int ShownPercent(int64_t Position) { return static_cast<int>(Position < 0 ? 0 : Position > 100 ? 100 : Position); }

std::wstring DatabaseProblem() {
  if (OpenDatabase()) return L"";
  const std::wstring Path = GetDataFolder() + kDatabaseFileName;
  return Format(LangText(FileExists(Path) ? txtDatabaseUnreadable : txtDatabaseMissing), Path);
}

std::wstring ElapsedTimeText(double Days) {
  if (Days < 0) Days = 0;
  const long long Seconds = static_cast<long long>(Days * 86400.0 + 0.5);
  wchar_t Text[16];
  swprintf(Text, 16, L"%02lld:%02lld:%02lld", (Seconds / 3600) % 24, (Seconds / 60) % 60, Seconds % 60);
  return Text;
}

void KeepUntilShutdown(std::shared_ptr<TScanManager> Manager) {
  // Finished scans are let go of here, so the list stays short.
  std::vector<std::shared_ptr<TScanManager>> Running;
  for (auto& M : gStoppedScans)
    if (!M->WaitFor(0)) Running.push_back(std::move(M));
  Running.push_back(std::move(Manager));
  gStoppedScans = std::move(Running);
}

void WaitForStoppedScans(DWORD Milliseconds) {
  const ULONGLONG Deadline = GetTickCount64() + Milliseconds;
  for (auto& M : gStoppedScans) {
    const ULONGLONG Now = GetTickCount64();
    M->WaitFor(Now < Deadline ? static_cast<DWORD>(Deadline - Now) : 0);
  }
  gStoppedScans.clear();
}
