#include "WebUpdate.h"

#include <cwchar>
#include <map>

#include "app/common/CoreIni.h"
#include "HttpTransfer.h"
#include "app/common/Links.h"
#include "UpdateAuthenticity.h"
#include "UpdateScript.h"
#include "base/DataFolderNames.h"
#include "base/FilesBeside.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "db/Database.h"
#include "items/ProductFileOps.h"
#include "win/CngHash.h"

namespace {

const size_t kMaxSignatureSize = 4096;
// The largest file a list may bring when it does not say the size.
const uint64_t kMaxFileSize = 512ull * 1024 * 1024;

// A file being downloaded: made new beside the file it becomes, under a name no one can
// foresee (base/FilesBeside.h), and held from its making until Commit swaps it in through
// that handle, so what is checked is what takes the name; deleted on every other path.
// One a killed run left is an ended process's copy, which the next start clears.
class TDownloadFile {
public:
  explicit TDownloadFile(const std::wstring& Target) : FTarget(Target) {
    const DWORD Made = CreateFileBeside(FTarget, kCopySuffix, FFile, FPath);
    if (Made != ERROR_SUCCESS) SetLastError(Made);
    else if (BCRYPT_SUCCESS(FAlg.Open(BCRYPT_SHA256_ALGORITHM))) FHash.Create(FAlg);
  }
  ~TDownloadFile() {
    if (FFile && !FCommitted) DeleteOpenFile(FFile);
  }
  bool IsOpen() const { return FFile.IsValid() && static_cast<bool>(FHash); }
  bool Write(const char* Data, size_t Size) {
    DWORD Written = 0;
    return WriteFile(FFile, Data, static_cast<DWORD>(Size), &Written, nullptr) && Written == Size &&
           BCRYPT_SUCCESS(FHash.Update(Data, static_cast<ULONG>(Size)));
  }
  // The SHA-256 of everything written, flushed; the file stays held.
  std::string Finish() {
    std::string Digest;
    FHash.Finish(Digest);
    if (!FlushFileBuffers(FFile)) Digest.clear();
    return Digest;
  }
  bool Commit(DWORD& Error) {
    FCommitted = SwapInOpenFile(FFile, FTarget, Error);
    return FCommitted;
  }

private:
  std::wstring FTarget, FPath;
  NWindows::CHandle FFile;
  NWindows::CCngAlgorithm FAlg;
  NWindows::CCngHash FHash;
  bool FCommitted = false;
};

// A listed file's address: absolute, or relative to the folder of the information.
std::wstring ResolveUrl(const std::wstring& Base, const std::wstring& Url) {
  if (Url.find(L"://") != std::wstring::npos) return Url;
  const size_t SchemeEnd = Base.find(L"://");
  if (SchemeEnd == std::wstring::npos) return Url;
  if (!Url.empty() && Url[0] == L'/') {
    const size_t HostEnd = Base.find(L'/', SchemeEnd + 3);
    return Base.substr(0, HostEnd) + Url;
  }
  return Base.substr(0, Base.rfind(L'/') + 1) + Url;
}

bool SameText(const std::wstring& A, const wchar_t* B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B, -1, TRUE) == CSTR_EQUAL;
}

// Files of the data folder that their own code writes, with its own checks, and the
// names it makes beside them (base/DataFolderNames.h): a listed file under one of these
// names would replace one unchecked, or be taken for work the product left unfinished
// (a taken list is carried out with administrator rights), and so would one under the
// short name of an existing file ("OPTION~1.INI"). The one name of the data folder's
// that a listed file may have is dbaseup.db, which is checked before it is handed over.
bool IsReservedLocalFile(const std::wstring& Name, const std::wstring& Path, const std::wstring& RecordFile) {
  wchar_t LongPath[MAX_PATH];
  const DWORD Length = GetLongPathNameW(Path.c_str(), LongPath, MAX_PATH);
  const std::wstring LongName = Length && Length < MAX_PATH ? ProductFiles::ExtractFileName(LongPath) : Name;
  return IsDataFolderOwnName(Name) || IsDataFolderOwnName(LongName) || SameText(Path, RecordFile.c_str());
}

TRecord ReadRecord(const std::wstring& Path) {
  TRecord Record;
  std::string Bytes;
  std::vector<TUpdateItem> Items;
  std::wstring Error;
  DWORD ReadError = ERROR_SUCCESS;
  if (!ReadWholeFile(Path, Bytes, ReadError, kMaxUpdateInfoSize)) return Record;
  if (!ParseUpdateInfo(Bytes, Items, Error)) {
    Log(L"Update record unreadable, every file counts as new: " + Error);
    return Record;
  }
  for (const TUpdateItem& Item : Items) Record[Item.Url] = Item;
  return Record;
}

// New: never recorded, or its time stamp is later than the recorded one.
bool IsNew(const TUpdateItem& Item, const TRecord& Record) {
  auto It = Record.find(Item.Url);
  if (It == Record.end()) return true;
  uint64_t Listed = 0, Recorded = 0;
  if (!ParseTimeStamp(It->second.Version, Recorded)) return true;
  return ParseTimeStamp(Item.Version, Listed) && Listed > Recorded;
}

// The record after a run: each listed file with what the run fetched (New) or what was
// recorded for it before. An address the list no longer names is dropped, so the record
// never outgrows the size it is read with (past it, every file would count as new).
std::vector<TUpdateItem> NextRecord(const std::vector<TUpdateItem>& Items, const std::vector<int>& New,
                                    const TRecord& Record) {
  TRecord Next;
  for (const TUpdateItem& Item : Items) {
    auto It = Record.find(Item.Url);
    if (It != Record.end()) Next[Item.Url] = It->second;
  }
  for (int No : New) {
    TUpdateItem Entry;
    Entry.Url = Items[No].Url;
    Entry.LocalFile = Items[No].LocalFile;
    Entry.Version = Items[No].Version;
    Entry.Sha256 = Items[No].Sha256;
    Next[Entry.Url] = Entry;
  }
  std::vector<TUpdateItem> Entries;
  for (const auto& Pair : Next) Entries.push_back(Pair.second);
  return Entries;
}

}  // namespace

TWebUpdate::TWebUpdate()
    : FCaller(TMainThreadCaller::ForCurrentThread()), FStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  SetUpdateDir(L".\\");
}

TWebUpdate::~TWebUpdate() {
  Stop();
  if (FThread.joinable()) FThread.join();
}

void TWebUpdate::SetUpdateDir(const std::wstring& Folder) {
  UpdateDir = Folder;
  if (!UpdateDir.empty() && UpdateDir.back() != L'\\') UpdateDir += L'\\';
  ActualUpdateInfoFile = UpdateDir + kUpdateRecordFileName;
}

bool TWebUpdate::Start() {
  if (FBusy) return false;
  // A run that was stopped from inside its own event, or that has just ended.
  if (FThread.joinable()) FThread.join();
  ResetEvent(FStopEvent);
  FBusy = true;
  FThread = std::thread(&TWebUpdate::Run, this);
  return true;
}

void TWebUpdate::Stop() {
  SetEvent(FStopEvent);
  // Inside a handler the worker waits for this very handler: it ends right after.
  if (!FInEvent && FThread.joinable()) FThread.join();
}

bool TWebUpdate::Raise(const std::function<void()>& Handler) {
  if (WaitForSingleObject(FStopEvent, 0) == WAIT_OBJECT_0) return false;
  try {
    return FCaller.Call(
        [&] {
          FInEvent = true;
          try {
            Handler();
          } catch (...) {
            FInEvent = false;
            throw;
          }
          FInEvent = false;
        },
        FStopEvent);
  } catch (const std::exception& E) {
    Log(L"Web update event handler failed: " + std::wstring(E.what(), E.what() + strlen(E.what())));
  } catch (...) {
    Log(L"Web update event handler failed");
  }
  return false;
}

void TWebUpdate::Run() {
  int FailedNo = -1;
  std::wstring ErrorText;
  int ErrorCode = 0;
  if (!RunSteps(FailedNo, ErrorText, ErrorCode) && WaitForSingleObject(FStopEvent, 0) != WAIT_OBJECT_0 &&
      !ErrorText.empty()) {
    Log(L"Web update failed (file " + std::to_wstring(FailedNo) + L"): " + ErrorText);
    if (OnError) Raise([&] { OnError(FailedNo, ErrorText, ErrorCode); });
  }
  FBusy = false;
}

bool TWebUpdate::TRunError::Fail(int No, const std::wstring& FailText, int FailCode) {
  FailedNo = No;
  Text = FailText;
  Code = FailCode;
  return false;
}

bool TWebUpdate::TRunError::TransferFailure(int No, const std::wstring& What, const THttpTransfer& Http) {
  return Fail(No, What + L": " + Http.ErrorText(), static_cast<int>(Http.Error() ? Http.Error() : Http.HttpStatus()));
}

bool TWebUpdate::RunSteps(int& FailedNo, std::wstring& ErrorText, int& ErrorCode) {
  TRunError Error;
  const bool Done = [&] {
    if (!FStopEvent) return Error.Fail(-1, L"no stop event", ERROR_OUTOFMEMORY);
    if (UpdateURL.empty()) return Error.Fail(-1, L"no update address (UpdateURL in core.dll)", ERROR_INVALID_PARAMETER);

    THttpTransfer Http(InternetAgent, FStopEvent, TransferDeadline);
    std::vector<TUpdateItem> Items;
    if (!FetchUpdateInfo(Http, Items, Error)) return false;
    const TRecord Record = ReadRecord(ActualUpdateInfoFile);
    std::vector<int> New;
    TRunError Refused;
    FindNewItems(Items, Record, New, Refused);
    if (New.empty() && Refused.FailedNo < 0) {
      if (OnNoUpdatesFound) Raise([&] { OnNoUpdatesFound(); });
      return true;
    }
    if (!New.empty() && (!Download(Http, Items, New, Error) || !RunUpdateScripts(Items, New, Error) ||
                         !Complete(Items, New, Record, Error)))
      return false;
    // The files taken are in (a restart one of them asks for too); the run still fails
    // for the one refused.
    TerminateIfAsked(Items, New);
    if (Refused.FailedNo >= 0) {
      Error = Refused;
      return false;
    }
    return true;
  }();
  FailedNo = Error.FailedNo;
  ErrorText = Error.Text;
  ErrorCode = Error.Code;
  return Done;
}

// 1. The update information, and whether it is the maker's.
bool TWebUpdate::FetchUpdateInfo(THttpTransfer& Http, std::vector<TUpdateItem>& Items, TRunError& Error) {
  std::string Info;
  auto ToMemory = [](std::string& Into) {
    return [&Into](const char* Data, size_t Size) {
      Into.append(Data, Size);
      return true;
    };
  };
  if (!Http.Get(UpdateURL, kMaxUpdateInfoSize, ToMemory(Info)))
    return Error.TransferFailure(-1, L"update information", Http);
  bool Authentic = Http.Secure();
  if (!Authentic) {
    std::string Signature;
    if (!Http.Get(UpdateURL + L".sig", kMaxSignatureSize, ToMemory(Signature))) {
      if (Http.Error() == ERROR_CANCELLED) return false;
      Log(L"No signature for the update information: " + Http.ErrorText());
    } else {
      Authentic = VerifySignature(PublicKey, Info, Signature);
    }
  }
  if (!Authentic)
    return Error.Fail(-1, L"the update information came neither over HTTPS nor with a valid signature",
                      ERROR_INVALID_DATA);
  std::wstring ParseError;
  if (!ParseUpdateInfo(Info, Items, ParseError))
    return Error.Fail(-1, L"update information: " + ParseError, ERROR_INVALID_DATA);
  // A copy beside the files it lists: what the last run worked from, for whoever looks
  // into the folder. Nothing here reads it back.
  DWORD WriteError = ERROR_SUCCESS;
  if (!WriteWholeFile(UpdateDir + kUpdateInfoFileName, Info, WriteError))
    Log(L"Update information not stored: " + FormatErrorCode(WriteError) + L" Name: " + UpdateDir + kUpdateInfoFileName);
  return true;
}

// 2. What is new, and whether each new file can be taken at all. One that cannot is
// refused alone (logged; the first in Refused): it is neither fetched nor recorded, so
// the next run meets it again, and the files beside it go on.
void TWebUpdate::FindNewItems(const std::vector<TUpdateItem>& Items, const TRecord& Record, std::vector<int>& New,
                              TRunError& Refused) {
  for (size_t i = 0; i < Items.size(); ++i) {
    if (!IsNew(Items[i], Record)) continue;
    const TUpdateItem& Item = Items[i];
    const int No = static_cast<int>(i);
    uint64_t Stamp = 0, Size = 0;
    TRunError Why;
    if (!IsSafeLocalFileName(Item.LocalFile))
      Why.Fail(No, L"not a plain file name: " + Item.LocalFile, ERROR_INVALID_NAME);
    else if (IsReservedLocalFile(Item.LocalFile, UpdateDir + Item.LocalFile, ActualUpdateInfoFile))
      Why.Fail(No, L"a file name of the update folder's own: " + Item.LocalFile, ERROR_INVALID_NAME);
    else if (!IsWebAddress(ResolveUrl(UpdateURL, Item.Url)))
      Why.Fail(No, L"not a web address: " + Item.Url, ERROR_INVALID_DATA);
    else if (!ParseTimeStamp(Item.Version, Stamp))
      Why.Fail(No, L"no time stamp: " + Item.Version, ERROR_INVALID_DATA);
    else if (Item.Sha256.size() != 64)
      Why.Fail(No, L"no SHA-256 for " + Item.LocalFile, ERROR_INVALID_DATA);
    else if (!Item.Size.empty() && !ParseSize(Item, Size))
      Why.Fail(No, L"no size: " + Item.Size, ERROR_INVALID_DATA);
    if (Why.FailedNo < 0) {
      New.push_back(No);
      continue;
    }
    Log(L"Web update: file " + std::to_wstring(No) + L" refused: " + Why.Text);
    if (Refused.FailedNo < 0) Refused = Why;
  }
}

// 3. The downloads, each checked before it takes its name.
bool TWebUpdate::Download(THttpTransfer& Http, const std::vector<TUpdateItem>& Items, const std::vector<int>& New,
                          TRunError& Error) {
  for (int No : New) {
    const TUpdateItem& Item = Items[No];
    uint64_t Size = 0;
    const bool Sized = ParseSize(Item, Size);
    TDownloadFile File(UpdateDir + Item.LocalFile);
    if (!File.IsOpen()) return Error.Fail(No, L"cannot write in " + UpdateDir, static_cast<int>(GetLastError()));
    auto Progress = [&](uint64_t Received, uint64_t Total) {
      if (!Total && Sized) Total = Size;
      if (!OnDownloadProgress) return WaitForSingleObject(FStopEvent, 0) != WAIT_OBJECT_0;
      return Raise([&] { OnDownloadProgress(No, static_cast<int64_t>(Received), static_cast<int64_t>(Total)); });
    };
    if (!Http.Get(ResolveUrl(UpdateURL, Item.Url), Sized ? Size : kMaxFileSize,
                  [&](const char* Data, size_t Count) { return File.Write(Data, Count); }, Progress))
      return Error.TransferFailure(No, Item.LocalFile, Http);
    if (!SameDigest(Item.Sha256, File.Finish()))
      return Error.Fail(No, L"SHA-256 differs from the update information: " + Item.LocalFile, ERROR_INVALID_DATA);
    DWORD CommitError = ERROR_SUCCESS;
    if (!File.Commit(CommitError))
      return Error.Fail(No, L"cannot store " + Item.LocalFile, static_cast<int>(CommitError));
  }
  return true;
}

// 4. Each new file's run-update event and script, in list order.
bool TWebUpdate::RunUpdateScripts(const std::vector<TUpdateItem>& Items, const std::vector<int>& New,
                                  TRunError& Error) {
  for (int No : New) {
    const TUpdateItem& Item = Items[No];
    const std::vector<std::wstring> Script = ExpandScript(Item.Script, AppFolder, UpdateDir);
    bool CanRun = true;
    TUpdateResult Result = urSuccess;
    std::wstring HandlerError;
    if (OnRunUpdate && !Raise([&] { OnRunUpdate(Script, IsTerminateSet(Item), CanRun, Result, HandlerError); }))
      return false;
    if (Result == urCancel) return false;
    if (Result != urSuccess) return Error.Fail(No, L"update refused: " + HandlerError, ERROR_INVALID_DATA);
    if (!CanRun || !HasScript(Item)) continue;
    std::wstring Output, RunError;
    if (!RunScript(Script, UpdateDir, FStopEvent, Output, RunError))
      return Error.Fail(No, L"script of " + Item.LocalFile + L": " + RunError, ERROR_INVALID_FUNCTION);
    if (HasErrorWord(Output, ErrorWords))
      return Error.Fail(No, L"script of " + Item.LocalFile + L" reported an error: " + Output, ERROR_INVALID_FUNCTION);
  }
  return true;
}

// 5. The run is complete once its owner accepts it; then it is recorded.
bool TWebUpdate::Complete(const std::vector<TUpdateItem>& Items, const std::vector<int>& New, const TRecord& Record,
                          TRunError& Error) {
  TUpdateResult Result = urSuccess;
  std::wstring CompleteError;
  if (OnProcessCompleted && !Raise([&] { OnProcessCompleted(Result, CompleteError); })) return false;
  if (Result == urCancel) return false;
  if (Result != urSuccess) return Error.Fail(-1, CompleteError, ERROR_INVALID_DATA);
  DWORD WriteError = ERROR_SUCCESS;
  if (!WriteWholeFile(ActualUpdateInfoFile, UpdateInfoXml(NextRecord(Items, New, Record)), WriteError))
    Log(L"Update record not written: " + FormatErrorCode(WriteError) + L" Name: " + ActualUpdateInfoFile);
  return true;
}

// 6. A file that asks for it ends the application.
void TWebUpdate::TerminateIfAsked(const std::vector<TUpdateItem>& Items, const std::vector<int>& New) {
  for (int No : New) {
    if (!IsTerminateSet(Items[No])) continue;
    Raise([&] {
      if (OnTerminating) OnTerminating();
      PostQuitMessage(0);
    });
    break;
  }
}

void ConfigureWebUpdate(TWebUpdate& Update, const std::wstring& CoreIniPath) {
  Update.UpdateURL = ReadCoreString(L"UpdateURL", CoreIniPath);
  Update.PublicKey = ReadCoreString(kUpdatePublicKeyName, CoreIniPath);
}
