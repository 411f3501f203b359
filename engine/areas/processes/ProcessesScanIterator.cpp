/*
 * Walks the module files of running processes and yields each path once, whatever its letter case.
 * The constructor takes the list of process ids; Next goes through the modules of the open process
 * and calls OpenNextProcess when they run out. Both share the module list and the process handle,
 * which must stay open while module names are read.
 */
#include "areas/processes/ProcessesScanIterator.h"

#include <psapi.h>

#include "base/FileExists.h"
#include "items/FileProduct.h"

namespace {

std::wstring UpperCase(std::wstring Text) {
  if (!Text.empty()) CharUpperBuffW(&Text[0], static_cast<DWORD>(Text.size()));
  return Text;
}

}  // namespace

TProcessesScanIterator::TProcessesScanIterator()
    : FPids(kMaxProcesses), FModules(kMaxModules), FPathBuffer(32768) {
  DWORD Bytes = 0;
  if (EnumProcesses(FPids.data(), static_cast<DWORD>(FPids.size() * sizeof(DWORD)), &Bytes))
    FPidCount = Bytes / sizeof(DWORD);
}

int64_t TProcessesScanIterator::ProgressPosition() {
  return PercentDone(int64_t(FPid), int64_t(FPidCount));
}

void TProcessesScanIterator::First() {
  FPid = 0;
  FModule = 0;
  FAllModules = 0;
  FProcHandle.Close();
  FDone = false;
  Next();
}

bool TProcessesScanIterator::OpenNextProcess() {
  FModule = 0;
  FAllModules = 0;
  while (FPid < FPidCount) {
    // The handle of the process before is closed here at the latest.
    FProcHandle.Attach(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, FPids[FPid]));
    // Counted before the handle is checked, so a process that cannot be opened is passed over, not
    // tried again.
    ++FPid;
    if (!FProcHandle) continue;
    DWORD Bytes = 0;
    // LIST_MODULES_ALL: the modules of a 32-bit process too.
    if (EnumProcessModulesEx(FProcHandle, FModules.data(), static_cast<DWORD>(FModules.size() * sizeof(HMODULE)),
                             &Bytes, LIST_MODULES_ALL))
      FAllModules = std::min<DWORD>(Bytes / sizeof(HMODULE), kMaxModules);
    // A process whose modules cannot be listed leaves the count at 0, and the loop tries the next
    // one.
    if (FAllModules > 0) return true;
  }
  FProcHandle.Close();
  return false;
}

void TProcessesScanIterator::Next() {
  FCurrentItem.reset();
  while (!FDone) {
    if (FModule >= FAllModules && !OpenNextProcess()) {
      FDone = true;
      return;
    }
    HMODULE Module = FModules[FModule++];
    DWORD Len = GetModuleFileNameExW(FProcHandle, Module, FPathBuffer.data(), static_cast<DWORD>(FPathBuffer.size()));
    // A length that fills the buffer means the path was cut off, so that module is skipped.
    if (Len == 0 || Len >= FPathBuffer.size()) continue;
    std::wstring Path(FPathBuffer.data(), Len);
    if (!FileExists(Path)) continue;
    if (!ModulesProcessed.insert(UpperCase(Path)).second) continue;
    FCurrentItem = std::make_unique<TFileProduct>(Path);
    return;
  }
}
