/*
 * Turns download figures into a progress line, records when a file arrived, and gives a downloaded
 * archive its pending name only after its count could be read.
 */
#include "UpdateSteps.h"

#include <windows.h>

#include "UpdateTexts.h"
#include "base/AppFolders.h"
#include "base/FileExists.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "db/Database.h"

int UpdateProgressPercent(int64_t Downloaded, int64_t Total) {
  if (Total <= 0) return 0;
  // Multiplies before dividing, and the integer division drops the fraction: 999 of 1000 gives 99,
  // not 100.
  return static_cast<int>(Downloaded * 100 / Total);
}

std::wstring UpdateProgressText(int Percent) {
  try {
    return Format(LangText(txtDownloadingDatabases), Percent);
  } catch (const EFormatError&) {
    // A translation whose placeholders do not fit: the built-in text says the same.
    return Format(txtDownloadingDatabases.English, Percent);
  }
}

void RecordDownloadedUpdate(TOptions& Options) { Options.SetOption(L"LastUpdate", Now()); }

bool AcceptDownloadedArchive(int& Count, std::wstring& Error) {
  Count = -1;
  const std::wstring Downloaded = GetDataFolder() + kDownloadedUpdateFileName;
  if (!FileExists(Downloaded)) return true;
  int Read = 0;
  if (!ReadUpdateArchiveCount(Downloaded, Read)) {
    DeleteFileW(Downloaded.c_str());
    Error = L"the downloaded database is no update archive";
    return false;
  }
  const std::wstring Pending = GetDataFolder() + kPendingUpdateFileName;
  // Replaces an archive still pending from an earlier run; when the rename fails, the download
  // stays where it is.
  if (!MoveFileExW(Downloaded.c_str(), Pending.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Error = L"cannot rename the downloaded database: " + FormatErrorCode(GetLastError());
    return false;
  }
  // Set only after the rename, so a failure leaves -1 even though the number was already read.
  Count = Read;
  return true;
}
