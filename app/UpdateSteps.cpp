#include "UpdateSteps.h"

#include <windows.h>

#include "UpdateTexts.h"
#include "base/AppFolders.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "db/Database.h"

int UpdateProgressPercent(int64_t Downloaded, int64_t Total) {
  if (Total <= 0) return 0;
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

void RecordDownloadedUpdate(TOptions& Options) {
  Options.SetOption(L"LastUpdate", Now());
  // Without a readable archive (another file arrived, or a broken one that the end of
  // the run refuses) the count known so far stays.
  const std::wstring Archive = GetDataFolder() + kDownloadedUpdateFileName;
  int Count = 0;
  if (GetFileAttributesW(Archive.c_str()) != INVALID_FILE_ATTRIBUTES && ReadUpdateArchiveCount(Archive, Count))
    Options.SetOption(L"KnownSpywares", Count);
}

bool AcceptDownloadedArchive(std::wstring& Error) {
  const std::wstring Downloaded = GetDataFolder() + kDownloadedUpdateFileName;
  if (GetFileAttributesW(Downloaded.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  int Count = 0;
  if (!ReadUpdateArchiveCount(Downloaded, Count)) {
    DeleteFileW(Downloaded.c_str());
    Error = L"the downloaded database is no update archive";
    return false;
  }
  const std::wstring Pending = GetDataFolder() + kPendingUpdateFileName;
  if (!MoveFileExW(Downloaded.c_str(), Pending.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Error = L"cannot rename the downloaded database: " + FormatErrorCode(GetLastError());
    return false;
  }
  return true;
}
