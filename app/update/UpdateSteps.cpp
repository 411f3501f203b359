/*
 * Turns download counts into the progress line, and hands a downloaded archive over in a fixed
 * order: check, rename, then record. A failed check or rename returns before either option is set.
 */
#include "UpdateSteps.h"

#include <windows.h>

#include "UpdateTexts.h"
#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "db/Database.h"

int UpdateProgressPercent(int64_t Downloaded, int64_t Total) {
  if (Total <= 0) return 0;
  // Multiplying first keeps the fraction: 50 of 200 gives 5000 / 200 = 25, where dividing first
  // would give 0.
  return static_cast<int>(Downloaded * 100 / Total);
}

std::wstring UpdateProgressText(int Percent) { return Format(LangText(txtDownloadingDatabases), Percent); }

bool TakeOverUpdate(TOptions& Options, std::wstring& Error) {
  const std::wstring Downloaded = GetDataFolder() + kDownloadedUpdateFileName;
  int Count = -1;
  if (FileExists(Downloaded)) {
    std::wstring Why;
    if (!CheckUpdateArchive(Downloaded, Count, Why)) {
      DeleteFileW(Downloaded.c_str());
      Error = L"the downloaded database is no update archive: " + Why;
      return false;
    }
    const std::wstring Pending = GetDataFolder() + kPendingUpdateFileName;
    // A reader that holds the archive waiting (a virus scanner, an indexer) blocks the
    // rename over it for a moment only.
    DWORD SwapError;
    if (!SwapInFile(Downloaded, Pending, SwapError)) {
      Error = L"cannot rename the downloaded database: " + FormatErrorCode(SwapError);
      return false;
    }
    Options.SetOption(L"KnownSpywares", Count);
  }
  // Reached without a downloaded archive too: LastUpdate then moves on while KnownSpywares is left
  // as it was.
  Options.SetOption(L"LastUpdate", Now());
  return true;
}
