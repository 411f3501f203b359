#include "FirstRun.h"

#include <windows.h>

#include "base/Logger.h"
#include "base/Options.h"

namespace {

// How long the first showing waits for a settings file it cannot read, and how often
// it tries in that time.
const DWORD kUnreadableWaitMs = 2000;
const DWORD kRetryMs = 100;

}  // namespace

TFirstRun ReadFirstRun(const TOptions& Options) {
  const ULONGLONG Start = GetTickCount64();
  for (;;) {
    bool First;
    if (Options.TryGetOption(L"FirstRun", true, First)) return First ? TFirstRun::Yes : TFirstRun::No;
    if (GetTickCount64() - Start >= kUnreadableWaitMs) break;
    Sleep(kRetryMs);
  }
  Log(L"First run: " + Options.FileName() + L" cannot be read; the start writes nothing into it");
  return TFirstRun::Unknown;
}
