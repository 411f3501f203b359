#include "areas/SolveGuard.h"

#include <windows.h>

#include <vector>

#include "areas/autoruninf/AutorunInfScanAlgorithm.h"
#include "areas/cookies/CookiesScanAlgorithm.h"
#include "areas/FileDetector.h"
#include "areas/filepathes/FilePathesAlgorithm.h"
#include "areas/folders/FoldersScanAlgorithm.h"
#include "areas/hosts/HostsScanAlgorithm.h"
#include "areas/regkeys/RegKeyScanAlgorithm.h"
#include "areas/regvalues/RegValueScanAlgorithm.h"
#include "areas/ScanAreas.h"
#include "areas/SignatureRowChecks.h"
#include "areas/startup/StartupScanAlgorithm.h"
#include "areas/StartupValues.h"
#include "base/ExceptionText.h"
#include "base/FoldCase.h"
#include "base/Logger.h"
#include "db/Database.h"
#include "db/ESQLite3.h"
#include "db/SQLiteStatement.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "base/TextLines.h"
#include "items/HostsEntry.h"
#include "items/ItemOutcome.h"
#include "items/HostsScanProduct.h"
#include "items/IntSet.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "scan/ScanSettings.h"
#include "system/DeviceNames.h"
#include "system/Drives.h"
#include "system/SpecialFolders.h"
#include "win/RegKey.h"

namespace {

// The largest file whose digest the check reads: the process area's and the registry
// key area's limit, the largest any area reads a file to.
constexpr int64_t kMaxDigestBytes = 0x7FFFFFFF;

template <class T>
const T& As(const TScanProduct& Item) {
  return static_cast<const T&>(Item);
}

// The full form of a path: '.' and '..', trailing dots and blanks resolved as the
// system resolves them when it opens the path.
std::wstring FullPath(const std::wstring& Path) { return NormalizeFolderPath(GetFullPath(Path)); }

bool IsRootPath(const std::wstring& Full) {
  if (Full.size() == 3 && Full[1] == L':') return true;
  // "\\server\share": no folder after the share.
  const size_t Share = Full.find(L'\\', 2);
  return Full.compare(0, 2, L"\\\\") == 0 && Share != std::wstring::npos &&
         Full.find(L'\\', Share + 1) == std::wstring::npos;
}

bool IsSignatureRoot(HKEY Root) {
  for (HKEY R : kSignatureRowRoots)
    if (R == Root) return true;
  return false;
}

// Parts of a trace key. The rules refuse control characters in the parts before a
// key is made, so the separator cannot occur inside one.
std::wstring TraceParts(std::initializer_list<std::wstring> Parts) {
  std::wstring Text;
  for (const std::wstring& P : Parts) Text += P + L'\n';
  return Text;
}
std::wstring RootText(HKEY Root) { return std::to_wstring(RootKeyToInt(Root)); }
std::wstring KeyPathText(const std::wstring& KeyPath) { return FoldCase(NormalKeyText(KeyPath)); }

// What a file or folder item may name, whatever the database says.
const wchar_t* PathRefusal(const std::wstring& Path, bool Folder, TSolveGuard& Guard) {
  if (HasControlCharacter(Path)) return L"control character in the path";
  if (!IsDriveOrSharePath(Path)) return L"no full path on a drive or share";
  if (NamesDosDevice(Path)) return L"the path names a device";
  const std::wstring Full = FullPath(Path);
  if (!IsDriveOrSharePath(Full)) return L"no full path on a drive or share";
  if (IsRootPath(Full)) return L"the path names a drive root";
  if (Guard.Protected().InDataFolder(Full))
    return L"the path is or lies in the product's data folder (settings, database, lists, backup store)";
  if (Guard.Protected().InProgramFolder(Full)) return L"the path is or lies in the product's program folder";
  if (Folder && Guard.Protected().Covers(Full))
    return L"the folder is or holds a drive root, the Windows folder or another special folder";
  return nullptr;
}

// Whether a path names nothing that is there: the trace went (or its folder did).
bool PathGone(const std::wstring& Path) {
  return GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES && IsNotFoundError(GetLastError());
}

const wchar_t* NoScanReportsIt(const TScanProduct&, TSolveGuard&) {
  return L"no scan of this computer reports items of this kind";
}

// ---- files: a listed digest, a known path, a file in a listed folder, an autorun.inf
// that starts something.

const wchar_t* FileRules(const TScanProduct& Item, TSolveGuard& Guard) {
  return PathRefusal(As<TFileProduct>(Item).FilePath(), false, Guard);
}
bool FileListed(const TScanProduct& Item, TSolveGuard& Guard) {
  const auto& File = As<TFileProduct>(Item);
  return Guard.DigestListed(FullPath(File.FilePath()), File.HeldFile());
}
std::wstring FileTrace(const TScanProduct& Item) { return FoldCase(FullPath(As<TFileProduct>(Item).FilePath())); }
bool FileGone(const TScanProduct& Item) { return PathGone(As<TFileProduct>(Item).FilePath()); }

// ---- folders: a listed folder and every folder in it.

const wchar_t* FolderRules(const TScanProduct& Item, TSolveGuard& Guard) {
  return PathRefusal(As<TFolderProduct>(Item).Path(), true, Guard);
}
std::wstring FolderTrace(const TScanProduct& Item) { return FoldCase(FullPath(As<TFolderProduct>(Item).Path())); }
bool FolderGone(const TScanProduct& Item) { return PathGone(As<TFolderProduct>(Item).Path()); }

// ---- cookies: a plain name in the user's cookie folder that a pattern matches.

const wchar_t* CookieRules(const TScanProduct& Item, TSolveGuard&) {
  return FileNameRowRefusal(As<TCookieProduct>(Item).FileName());
}
std::wstring CookieTrace(const TScanProduct& Item) { return FoldCase(As<TCookieProduct>(Item).FileName()); }
bool CookieGone(const TScanProduct& Item) { return PathGone(GetCookiesDir() + L"\\" + As<TCookieProduct>(Item).FileName()); }

// ---- registry keys: a listed key, or the class registration of a listed class id.

const wchar_t* const kProductKeyRefusal =
    L"the key is, holds or lies in a key of the product's own (its settings, its backup records)";

const wchar_t* RegKeyRules(const TScanProduct& Item, TSolveGuard&) {
  const auto& K = As<TRegKeyProduct>(Item);
  if (!IsSignatureRoot(K.RootKey())) return L"no root key a signature names";
  if (IsProductRegistryKey(K.RootKey(), K.Key())) return kProductKeyRefusal;
  return RegKeyRowRefusal(K.Key());
}
std::wstring RegKeyTrace(const TScanProduct& Item) {
  const auto& K = As<TRegKeyProduct>(Item);
  return TraceParts({RootText(K.RootKey()), KeyPathText(K.Key())});
}
bool RegKeyGone(const TScanProduct& Item) {
  const auto& K = As<TRegKeyProduct>(Item);
  NWindows::CKey Key;
  return Key.Open(K.RootKey(), K.Key(), KEY_READ) == ERROR_FILE_NOT_FOUND;
}

// ---- registry values: a listed value, or a startup value that starts a file whose
// digest is listed (the file area reports the value with the file).

const wchar_t* RegValueRules(const TScanProduct& Item, TSolveGuard&) {
  const auto& V = As<TRegValueProduct>(Item);
  if (!IsSignatureRoot(V.RootKey())) return L"no root key a signature names";
  if (IsProductRegistryKey(V.RootKey(), V.Key())) return kProductKeyRefusal;
  return RegValueRowRefusal(V.Key(), V.Value());
}
bool RegValueListed(const TScanProduct& Item, TSolveGuard& Guard) {
  const auto& V = As<TRegValueProduct>(Item);
  std::vector<TStartupItem> Values;
  for (const TStartupKey& K : StartupKeyList())
    if (K.RootKey == V.RootKey() && KeyPathText(K.SubKey) == KeyPathText(V.Key()))
      AddStartupItems(Values, K.RootKey, K.SubKey);
  for (const TStartupItem& S : Values)
    if (FoldCase(S.Value) == FoldCase(V.Value()) && IsDriveOrSharePath(S.Data) && !NamesDosDevice(S.Data) &&
        Guard.DigestListed(S.Data))
      return true;
  return false;
}
std::wstring RegValueTrace(const TScanProduct& Item) {
  const auto& V = As<TRegValueProduct>(Item);
  return TraceParts({RootText(V.RootKey()), KeyPathText(V.Key()), FoldCase(V.Value())});
}
// A value whose key or name is not there; one that cannot be read is there.
bool ValueGone(HKEY Root, const std::wstring& Key, const std::wstring& Value) {
  NWindows::CKey K;
  const LONG Opened = K.Open(Root, Key, KEY_QUERY_VALUE);
  return Opened == ERROR_FILE_NOT_FOUND ||
         (Opened == ERROR_SUCCESS &&
          RegQueryValueExW(K, Value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND);
}
bool RegValueGone(const TScanProduct& Item) {
  const auto& V = As<TRegValueProduct>(Item);
  return ValueGone(V.RootKey(), V.Key(), V.Value());
}

// ---- startup entries: a value of a key Windows starts programs from, whose name and
// program a startup row matches. The item's data must be the value's: it is what an
// undo writes back.

const wchar_t* StartupRules(const TScanProduct& Item, TSolveGuard&) {
  const auto& S = As<TNStartupScanProduct>(Item);
  if (HasControlCharacter(S.SubKey()) || HasControlCharacter(S.Value()))
    return L"control character in the key or value";
  if (IsProductRegistryKey(S.RootKey(), S.SubKey())) return kProductKeyRefusal;
  for (const TStartupKey& K : StartupKeyList())
    if (K.RootKey == S.RootKey() && KeyPathText(K.SubKey) == KeyPathText(S.SubKey())) return nullptr;
  return L"no key Windows starts programs from";
}
std::wstring StartupTrace(const TScanProduct& Item) {
  const auto& S = As<TNStartupScanProduct>(Item);
  return TraceParts({RootText(S.RootKey()), KeyPathText(S.SubKey()), FoldCase(S.Value()), S.Data()});
}
bool StartupGone(const TScanProduct& Item) {
  const auto& S = As<TNStartupScanProduct>(Item);
  return ValueGone(S.RootKey(), S.SubKey(), S.Value());
}

// ---- hosts entries: an address and host name a hosts row judges unwanted.

const wchar_t* HostsRules(const TScanProduct& Item, TSolveGuard&) {
  const auto& H = As<THostsScanProduct>(Item);
  if (H.IP().empty() || H.HostName().empty()) return L"no address or no host name";
  return HostsRowRefusal(THostsRow{H.IP(), H.HostName(), 0});
}
std::wstring HostsTrace(const TScanProduct& Item) {
  const auto& H = As<THostsScanProduct>(Item);
  return TraceParts({H.IP(), FoldCase(H.HostName())});
}
bool HostsGone(const TScanProduct& Item) {
  const auto& H = As<THostsScanProduct>(Item);
  TTextLines Lines;
  return Lines.LoadFromFile(GetHostsFileName()) && FindHostsLine(Lines, H.IP(), H.HostName(), -1) == Lines.Lines.size();
}

// One row per kind of item.
struct TKindCheck {
  const TScanProductClass& (*Class)();
  // What the item may never name, whatever the database says; nullptr when nothing.
  const wchar_t* (*Rules)(const TScanProduct& Item, TSolveGuard& Guard);
  // Evidence that needs no area (a listed digest); may be null.
  bool (*Listed)(const TScanProduct& Item, TSolveGuard& Guard);
  // The areas that can report an item of the kind, and its trace key; none for a
  // kind no scan reports.
  std::vector<TAreaFactory> Areas;
  std::wstring (*Trace)(const TScanProduct& Item);
  // Whether the trace is not there (any more), for an item no evidence vouches for.
  bool (*Gone)(const TScanProduct& Item);
};

const std::vector<TKindCheck>& KindChecks() {
  static const std::vector<TKindCheck> Kinds = {
      {TFileProduct::Class,
       FileRules,
       FileListed,
       {MakeScanAlgorithm<TFilePathesScanAlgorithm>, MakeScanAlgorithm<TFoldersScanAlgorithm>,
        MakeScanAlgorithm<TAutorunInfScanAlgorithm>},
       FileTrace,
       FileGone},
      {TFolderProduct::Class, FolderRules, nullptr, {MakeScanAlgorithm<TFoldersScanAlgorithm>}, FolderTrace, FolderGone},
      {TCookieProduct::Class, CookieRules, nullptr, {MakeScanAlgorithm<TCookiesScanAlgorithm>}, CookieTrace, CookieGone},
      {TRegKeyProduct::Class, RegKeyRules, nullptr, {MakeScanAlgorithm<TRegKeyScanAlgorithm>}, RegKeyTrace, RegKeyGone},
      {TRegValueProduct::Class,
       RegValueRules,
       RegValueListed,
       {MakeScanAlgorithm<TRegValueScanAlgorithm>},
       RegValueTrace,
       RegValueGone},
      {TNStartupScanProduct::Class,
       StartupRules,
       nullptr,
       {MakeScanAlgorithm<TStartupScanAlgorithm>},
       StartupTrace,
       StartupGone},
      {THostsScanProduct::Class, HostsRules, nullptr, {MakeScanAlgorithm<THostsScanAlgorithm>}, HostsTrace, HostsGone},
      // Registered so their backups can be restored; no area of this system reports them.
      {TRegIntDataProduct::Class, NoScanReportsIt, nullptr, {}, nullptr, nullptr},
      {TRegStrDataProduct::Class, NoScanReportsIt, nullptr, {}, nullptr, nullptr},
      {TRegMultiStrDataProduct::Class, NoScanReportsIt, nullptr, {}, nullptr, nullptr},
  };
  return Kinds;
}

const TKindCheck* FindKindCheck(const TScanProduct& Item) {
  for (const TKindCheck& Kind : KindChecks())
    if (&Kind.Class() == &Item.ProductClass()) return &Kind;
  return nullptr;
}

}  // namespace

std::wstring TraceKeyOf(const TScanProduct& Item) {
  const TKindCheck* Kind = FindKindCheck(Item);
  return Kind && Kind->Trace ? Item.ClassName() + L'\n' + Kind->Trace(Item) : std::wstring();
}

TSolveGuard::TSolveGuard() = default;
TSolveGuard::~TSolveGuard() = default;

std::wstring TSolveGuard::Refusal(TScanProduct& Item, bool* Gone) {
  if (Gone) *Gone = false;
  const TKindCheck* Kind = FindKindCheck(Item);
  if (!Kind) return L"no check for items of this kind";
  try {
    if (const wchar_t* Why = Kind->Rules(Item, *this)) return Why;
    const THold& Held = Item.Hold();
    switch (Held.Reason) {
      case TFailReason::None: break;
      case TFailReason::Gone:
        if (Gone) *Gone = true;
        return L"it is not there (any more)";
      case TFailReason::Unsafe: return L"it is, or lies behind, a link, junction or mount point";
      default: return L"it cannot be opened as itself: " + FormatErrorCode(Held.Error);
    }
    if (Kind->Listed && Kind->Listed(Item, *this)) return std::wstring();
    const std::wstring Key = TraceKeyOf(Item);
    for (TAreaFactory Area : Kind->Areas)
      if (Reported(Area, Key)) return std::wstring();
    if (Kind->Gone && Kind->Gone(Item)) {
      if (Gone) *Gone = true;
      return L"it is not there (any more)";
    }
    return L"this computer's scan does not report it (no signature names it)";
  } catch (...) {
    return L"it cannot be checked: " + CurrentExceptionText();
  }
}

bool TSolveGuard::Admits(TScanProduct& Item, bool* Gone) {
  const std::wstring Why = Refusal(Item, Gone);
  if (Why.empty()) return true;
  Log(L"Solve pass refused " + Item.ClassName() + L" " + RowTextForLog(Item.GetDescription()) + L": " + Why);
  return false;
}

const TProtectedFolders& TSolveGuard::Protected() {
  if (!FProtected) FProtected = std::make_unique<TProtectedFolders>();
  return *FProtected;
}

bool TSolveGuard::DigestListed(const std::wstring& FilePath, HANDLE File) {
  // Raises ESQLite3 when the database cannot be asked: nothing is then vouched for.
  if (!FDetector) FDetector = std::make_unique<TFileDetector>(kMaxDigestBytes);
  return File ? FDetector->IsSpyware(FilePath, File) : FDetector->IsSpyware(FilePath);
}

bool TSolveGuard::Reported(TAreaFactory Area, const std::wstring& Key) {
  auto Found = FReported.find(Area);
  if (Found == FReported.end()) {
    std::unordered_set<std::wstring>& Keys = FReported[Area];
    std::unique_ptr<TScanAlgorithm> Algorithm = Area();
    Algorithm->OnFound = [&Keys](std::unique_ptr<TScanProduct> Product, std::shared_ptr<TSpyware>) {
      Keys.insert(TraceKeyOf(*Product));
    };
    Algorithm->OnProgress = [](const std::wstring&, const std::wstring&, int64_t) {};
    Algorithm->OnAbort = [] { return false; };
    try {
      Algorithm->Prepare(TScanAreaInput{AreaSettings(), AllThreatIds()});
      Algorithm->Processor()->Work();
    } catch (...) {
      // What it reported before the error stands, as in a scan.
      Log(L"Solve check: " + Algorithm->ClassName() + L" failed: " + CurrentExceptionText());
    }
    Found = FReported.find(Area);
  }
  return Found->second.count(Key) != 0;
}

TScanSettings& TSolveGuard::AreaSettings() {
  if (!FSettings) {
    // The known paths of every drive: which folders the user's scan walks is not known here.
    FSettings = std::make_unique<TScanSettings>();
    std::vector<std::wstring> Drives;
    GetAllDrivesList(Drives);
    for (const std::wstring& Drive : Drives) FSettings->Pathes.push_back(TScanPath{Drive + L"\\", std::nullopt});
  }
  return *FSettings;
}

TIntSet& TSolveGuard::AllThreatIds() {
  if (!FThreatIds) {
    // The registry areas report only threats the file areas found in the same scan;
    // which ones this user's scan found is not known here, so every threat counts.
    FThreatIds = std::make_unique<TIntSet>(1024);
    for (const wchar_t* Table : {L"REG_KEY", L"CLSID", L"REG_VALUE_VIEW"}) {
      try {
        TSQLiteStatement Ids(DatabaseConnection, std::wstring(L"SELECT DISTINCT spyware_id FROM ") + Table);
        while (Ids.Step()) FThreatIds->Add(Ids.ColumnInt(0));
      } catch (const ESQLite3&) {
        // The area that reads the table fails on its own and reports nothing.
      }
    }
  }
  return *FThreatIds;
}
