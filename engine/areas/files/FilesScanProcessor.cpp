/*
 * Judges files in the walk's order while worker threads hash the ones ahead. Work queues a record
 * per file, pushes those to be hashed to the workers and, once the queue is full, hands the oldest
 * to Judge, which takes its digest, asks the detector and reports what it finds. Digests are
 * matched to files by order alone, so pushes and takes must stay in step. Totals and report
 * entries gather here until TakeReport hands them on.
 */
#include "areas/files/FilesScanProcessor.h"

#include <deque>

#include "base/AppFolders.h"
#include "base/Logger.h"
#include "db/ESQLite3.h"
#include "items/FileProduct.h"
#include "items/IntSet.h"
#include "items/RegValueProduct.h"
#include "scan/ScanSettings.h"
#include "system/PathMacros.h"

namespace {

// Folds only A to Z; accented and other letters must match exactly.
wchar_t LowerAscii(wchar_t C) { return C >= L'A' && C <= L'Z' ? static_cast<wchar_t>(C + 32) : C; }

bool SameAsciiCase(const std::wstring& A, const std::wstring& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
  return true;
}

// Gives -1 when the attributes cannot be read. The high half is widened before the shift, as a
// 32-bit value cannot be shifted by 32.
int64_t FileSizeOf(const std::wstring& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Data)) return -1;
  return (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
}

// The folder part of Path is a drive root ("C:\name").
bool IsInDriveRoot(const std::wstring& Path) {
  // "C:\a.exe" passes, "C:\d\a.exe" fails on its second backslash, and the bare root "C:\" is too
  // short.
  return Path.size() > 3 && Path[1] == L':' && Path[2] == L'\\' && Path.find(L'\\', 3) == std::wstring::npos;
}

}  // namespace

TFilesScanProcessor::TFilesScanProcessor(std::unique_ptr<TScanIterator> Iterator, const std::wstring& ProgressString,
                                         TIntSet& FoundSpywares, int64_t MaxFileSize)
    : TScanProcessor(std::move(Iterator)),
      FMaxFileSize(MaxFileSizeBytes(MaxFileSize)),
      FProgressString(ProgressString + L": "),
      FDetector(std::make_unique<TFileDetector>(MaxFileSize)),
      FFoundSpywares(FoundSpywares),
      FStartupItems(ReadStartupItems(StartupKeyList())) {
  for (const wchar_t* Macro : {L"%SYSTEMROOT%", L"%COMMON_APPDATA%", L"%PROFILE%"}) {
    const std::wstring Folder = PathMacroValue(Macro);
    // The trailing backslash keeps "C:\Windows" from also matching "C:\Windows2\a.exe".
    if (!Folder.empty()) FReportFolders.push_back(IncludeTrailingBackslash(Folder));
  }
  const std::wstring Profile = PathMacroValue(L"%PROFILE%");
  const size_t Slash = Profile.find_last_of(L'\\');
  // A profile "C:\Users\me" adds "C:\Users\", so files in the other profiles beside it are
  // reported too.
  if (Slash != std::wstring::npos && Slash > 0) FReportFolders.push_back(Profile.substr(0, Slash + 1));
}

TFilesScanProcessor::~TFilesScanProcessor() = default;

// Gives the first match in the order the keys were read, as a pointer into FStartupItems, or null.
// A command line with quotes or arguments does not match.
const TStartupItem* TFilesScanProcessor::FindStartupItem(const std::wstring& FilePath) const {
  // The whole data must be the bare path: text after a NUL inside the data makes it
  // another value than the one that starts just this file.
  for (const TStartupItem& Item : FStartupItems)
    if (SameAsciiCase(Item.Data, FilePath)) return &Item;
  return nullptr;
}

bool TFilesScanProcessor::NeedsReport(const std::wstring& FilePath) const {
  if (IsInDriveRoot(FilePath)) return true;
  for (const std::wstring& Folder : FReportFolders)
    if (FilePath.find(Folder) != std::wstring::npos) return true;
  return false;
}

void TFilesScanProcessor::Work() {
  // The walk runs ahead of the judging by at most the workers' capacity: files are
  // read and hashed on the workers meanwhile, and judged here in the walk's order.
  const unsigned Workers = THashWorkers::DefaultWorkers();
  THashWorkers Hashers(FDetector->MaxFileSize(), Workers, FilesInFlightPerWorker * Workers);
  std::deque<TWalkedFile> Walked;
  for (FIterator->First(); !FIterator->IsDone(); FIterator->Next()) {
    if (OnAbort()) return;
    std::unique_ptr<TScanProduct> Item = FIterator->ConstructCurrentItem();
    auto* File = dynamic_cast<TFileProduct*>(Item.get());
    // Also passes over a step that gave no item, as the cast of a null pointer is null.
    if (!File) continue;
    TWalkedFile Walk;
    Walk.Path = File->FilePath();
    Walk.Item = std::move(Item);
    Walk.Size = FIterator->CurrentFileSize();
    if (Walk.Size < 0) Walk.Size = FileSizeOf(Walk.Path);
    // Stored now because the iterator has moved on by the time this file is judged.
    Walk.Position = FIterator->ProgressPosition();
    if (FBackupStore.Contains(Walk.Path))
      Walk.Pass = TWalkedFile::InBackupStore;
    else if (FIterator->CurrentFileDataElsewhere())
      Walk.Pass = TWalkedFile::DataElsewhere;
    else if (Walk.Size > FMaxFileSize)
      Walk.Pass = TWalkedFile::TooBig;
    else
      Hashers.Push(Walk.Path);
    Walked.push_back(std::move(Walk));
    // Walked also holds the files that are not hashed, so the workers never have more than
    // Capacity files outstanding.
    if (Walked.size() >= Hashers.Capacity()) {
      if (!Judge(Walked.front(), Hashers)) return;
      Walked.pop_front();
    }
  }
  // The walk is over, but the files still queued have not been judged yet.
  for (; !Walked.empty(); Walked.pop_front())
    if (!Judge(Walked.front(), Hashers)) return;
}

// False means the scan was stopped, and Work then drops the rest of the queue; skipped and failed
// files give true.
bool TFilesScanProcessor::Judge(TWalkedFile& Walk, THashWorkers& Hashers) {
  if (OnAbort()) return false;
  ++FilesScanned;
  // Every file given to the workers is taken back, in order, whatever happens next.
  TFileDigest Digest;
  // Only a file that was pushed may take a digest: a skipped one would get the next file's, and
  // all later files would be judged by the wrong digest.
  if (Walk.Pass == TWalkedFile::Hash && !Hashers.TakeOldest(Digest, OnAbort)) return false;
  try {
    if (OnAbort()) return false;
    OnProgress(FProgressString, Walk.Path, Walk.Position);
    switch (Walk.Pass) {
      case TWalkedFile::InBackupStore:
      case TWalkedFile::TooBig:
        return true;
      case TWalkedFile::DataElsewhere:
        // Reading it would download it: a scan must not fetch the user's cloud files.
        Log(L"File data is not on this computer, not read " + Walk.Path);
        ++FilesSkipped;
        return true;
      case TWalkedFile::Hash:
        break;
    }
    if (OnAbort()) return false;
    const bool Found = FDetector->Judge(Walk.Path, Digest);
    if (!FDetector->MD5().empty()) BytesHashed += static_cast<uint64_t>(FDetector->Size());
    if (OnAbort()) return false;
    if (Found) {
      // A startup value that runs the infected file is reported before the file itself, under the
      // same threat.
      if (const TStartupItem* Run = FindStartupItem(Walk.Path))
        OnFound(std::make_unique<TRegValueProduct>(Run->RootKey, Run->SubKey, Run->Value, false),
                FDetector->Spyware());
      FFoundSpywares.Add(FDetector->SpywareId());
    }
    if (NeedsReport(Walk.Path))
      FilesForReport.push_back(
          std::make_unique<TFileForReport>(TFileForReport{FDetector->MD5(), FDetector->Size(), Walk.Path}));
    if (Found) OnFound(std::move(Walk.Item), FDetector->Spyware());
  } catch (const ESQLite3&) {
    // The lookup itself failed: no later file could be checked either.
    throw;
  } catch (...) {
    // Any other failure costs only this file: it is logged and the scan goes on.
    Log(L"except filepath " + Walk.Path);
    Log(L"except md5 " + FDetector->MD5());
    Log(L"except filesize " + std::to_wstring(Walk.Size));
  }
  return true;
}

void TFilesScanProcessor::TakeReport(TFilesForReport& Files, TScanOutcome& Outcome) {
  // Moving leaves null pointers behind, which the clear removes; the totals are added to what
  // Outcome already holds.
  for (auto& Entry : FilesForReport) Files.push_back(std::move(Entry));
  FilesForReport.clear();
  Outcome.FilesScanned += FilesScanned;
  Outcome.BytesHashed += BytesHashed;
  Outcome.FilesSkipped += FilesSkipped;
}
