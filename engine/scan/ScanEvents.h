#pragma once
// How scan areas and the scan manager report. Found items and threat records pass to
// the receiver: the item is its own from then on, the record may be shared by several
// items of one area.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "items/ScanProduct.h"

class TSpyware;

// One scanned file kept for the scan report.
struct TFileForReport {
  std::wstring MD5;
  int64_t Size = 0;
  std::wstring FilePath;
};

using TFilesForReport = std::vector<std::unique_ptr<TFileForReport>>;

// What is being scanned: a title, the current path or item, the area's progress in percent.
using TProgressEvent =
    std::function<void(const std::wstring& TitleText, const std::wstring& Path, int64_t CurrentProgress)>;
// One detected item and its threat record.
using TFoundEvent = std::function<void(std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware> Spyware)>;
using TScanStartedEvent = std::function<void()>;

// How a scan ended. A failed scan (no database, a database error, an error in an area)
// must never pass for a clean one, so it says so and why.
struct TScanOutcome {
  bool Failed = false;
  std::wstring FailReason;
  // What the file-based areas went through: files walked, bytes hashed, and files
  // walked but not read because their data is not on this computer.
  uint64_t FilesScanned = 0;
  uint64_t BytesHashed = 0;
  uint64_t FilesSkipped = 0;
};
// The scan has ended (not sent after an abort). The receiver may take the file report
// entries out of the list.
using TCompletedEvent = std::function<void(TFilesForReport& FilesForReport, const TScanOutcome& Outcome)>;
// True when the running area must stop at once.
using TAbortEvent = std::function<bool()>;
