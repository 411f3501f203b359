#pragma once
// A detected item: one concrete trace on this computer (a file, a registry value, a
// hosts line ...), filed under the threat record it belongs to. Every kind of item
// is a class with a class record (TScanProductClass): its name, how to build an empty
// item for reading back from the pending solve list, its class-level RestoreBackup,
// and its published properties, which are exactly what travels in the solve list.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "items/ItemOutcome.h"

class TBackupsManager;
struct TBackupEntry;
class TScanProduct;

// The running object id: one process-wide counter from 0, shared by threat records
// and detected items, so ids are unique across both within one run and grow in
// creation order. Atomic, so records may be made on any thread. Never stored.
uint32_t NextObjectId();

// The types a published property can have. Integer, Cardinal and RootKey all travel
// as their 32 bits (a root key handle such as HKEY_LOCAL_MACHINE as the signed value
// -2147483646); the distinction is kept for readers of the list.
enum class TPropertyType { Integer, Cardinal, RootKey, Boolean, String };

struct TPublishedProperty {
  std::wstring Name;
  TPropertyType Type;
  // Ordinal properties (all but String) are read and written as their 32 bits.
  std::function<int32_t(const TScanProduct&)> GetOrdinal;
  std::function<void(TScanProduct&, int32_t)> SetOrdinal;
  std::function<std::wstring(const TScanProduct&)> GetString;
  std::function<void(TScanProduct&, const std::wstring&)> SetString;

  bool IsOrdinal() const { return Type != TPropertyType::String; }
};

// Builds an empty item of a class for reading back from a stream: no running id is
// taken, so its Id is 0, and its fields hold only what is then read into them.
using TScanProductFactory = std::function<std::unique_ptr<TScanProduct>()>;
// The class-level restore: puts back what the backup entry holds, an entry that its
// record vouches for (TBackupsManager::OpenEntry). Restored once the item is back as it
// was saved (flushed to disk where the system caches it), InPlace when it was there
// already, Failed with the reason when nothing was changed or the item could not be put
// back whole; the entry itself is left to the caller (RestoreBackupEntry), which deletes
// it only when the item is back.
using TRestoreBackupProc = std::function<TRestoreOutcome(const TBackupEntry& Entry)>;

struct TScanProductClass {
  std::wstring Name;  // exact, case-sensitive: "TFileProduct"
  TScanProductFactory CreateStreamed;
  TRestoreBackupProc RestoreBackup;
  std::vector<TPublishedProperty> Properties;  // in declaration order

  const TPublishedProperty* FindProperty(const std::wstring& PropName) const;
};

// Where the threat details page lists an item: startup entries (with the checksum of
// the file each starts), cookies, hosts entries, files (with their checksums), folders,
// registry keys and values; None for a kind the page lists nowhere. Startup and File
// belong to the startup and the file kind alone: the page reads those kinds' fields.
enum class TDetailsSection { None, Startup, Cookie, Hosts, File, Folder, Registry };

// Whether what an item names is held (TScanProduct::Hold): Reason None, or why not: Gone
// (not there), Unsafe (a link, junction or mount point stands in its path, or it is one),
// Refused (the system's Error).
struct THold {
  TFailReason Reason = TFailReason::None;
  DWORD Error = 0;
  bool Held() const { return Reason == TFailReason::None; }
};
// Why an open of what an item names failed, from the system's error.
THold HoldFailed(DWORD Error);
namespace NWindows {
class CKey;
}
// Holds RootKey\SubKey as itself (OpenKeyAsItself), for the registry kinds.
THold HoldKey(HKEY RootKey, const std::wstring& SubKey, NWindows::CKey& Key);
// The key a registry kind's restore writes into: RootKey\SubKey opened, or made, as itself.
// False, with Failure set and logged, when a key of its path is a symbolic link
// (Occupied) or it cannot be made (Refused).
bool OpenKeyToRestore(HKEY RootKey, const std::wstring& SubKey, NWindows::CKey& Key, TRestoreOutcome& Failure);

// Tag of the constructor that builds an item for reading back from a stream.
struct TStreamedTag {};
inline constexpr TStreamedTag Streamed{};

class TScanProduct {
public:
  // A new item takes the next running id.
  TScanProduct();
  // An item to be read back from a stream: Id 0, nothing taken from the counter.
  explicit TScanProduct(TStreamedTag);
  virtual ~TScanProduct();
  TScanProduct(const TScanProduct&) = delete;
  TScanProduct& operator=(const TScanProduct&) = delete;

  uint32_t Id() const { return FId; }
  void SetId(uint32_t Value) { FId = Value; }

  // The record of the item's class (name and published properties).
  virtual const TScanProductClass& ProductClass() const = 0;
  const std::wstring& ClassName() const { return ProductClass().Name; }

  // Opens what the item names once, as itself, and keeps it open: the check of the
  // elevated copy (TSolveGuard) reads, and Backup and Solve act on, that very file, folder
  // or key, never a name resolved again, which another user could have turned into a link
  // to a system folder meanwhile. A kind whose trace is no such object holds nothing.
  // Backup holds the item when nobody did before; the first result stays.
  const THold& Hold();

  // Saves everything Solve would remove as a new entry of the backup store, with the
  // class name as the entry's type and GetBackupDescription as its description, and
  // with what the item really holds now, never what the list claims. True when the
  // entry was committed whole, its saved data checked; an entry that was not is
  // discarded. Starts a new Outcome and records this step in it. An error raised on the
  // way (the store's EBackupStoreError) is recorded as a failed backup and passed on.
  bool Backup(TBackupsManager& BackupsManager);
  // Removes the trace from the computer, only when this object's Backup was kept: an
  // item is never removed without the means to undo it. Records the result in
  // Outcome(); an error raised on the way is recorded and passed on. A kept entry that
  // nothing of the item went into (EntryLeftEmpty) goes again, record and folder, through
  // the store Backup was given, which must still be there.
  void Solve();
  // What Backup and Solve did.
  const TItemOutcome& Outcome() const { return FOutcome; }

  virtual std::wstring GetBackupDescription() const = 0;
  // The text shown for the item in the results and in the report.
  virtual std::wstring GetDescription() const = 0;
  // The localised name of the item's kind.
  virtual std::wstring GetType() const = 0;
  // The index of the kind's image in the results tree.
  virtual int GetIcon() const = 0;
  // Where the threat details page lists the item: every kind says so itself.
  virtual TDetailsSection DetailsSection() const = 0;

protected:
  // The kind's own opening of its trace (Hold).
  virtual THold DoHold() { return THold(); }
  // The kind's own steps. DoBackup ends a kept backup with BackupsManager.CommitEntry;
  // DoSolve runs only after a DoBackup that kept its entry.
  virtual TBackupOutcome DoBackup(TBackupsManager& BackupsManager) = 0;
  virtual TSolveOutcome DoSolve() = 0;
  // For a step that settles after Solve has returned (a hosts line).
  void SettleSolve(const TSolveOutcome& Outcome) { FOutcome.Solve = Outcome; }
  // Asked after a DoSolve that failed: whether the kept entry holds nothing of the item,
  // because the solve was to move the item into it and nothing moved (a file in use
  // stays). Listed, such an entry would offer the undo of a change never made, and one
  // that could never be whole once the item went some other way.
  virtual bool EntryLeftEmpty() const { return false; }

private:
  // Takes the kept entry out of the store again.
  void DropEntry();

  uint32_t FId;
  TItemOutcome FOutcome;
  // The store that holds the kept entry, and its code.
  TBackupsManager* FStore = nullptr;
  int FEntryCode = -1;
  bool FHoldTried = false;
  THold FHold;
};

// ---- helpers for the class records of concrete kinds ----
// Used inside the concrete class (where its private fields are in reach), e.g.
//   PublishString<TFileProduct>(L"FilePath", &TFileProduct::FFilePath)

template <class T>
TPublishedProperty PublishString(const wchar_t* Name, std::wstring T::*Field) {
  TPublishedProperty P{Name, TPropertyType::String};
  P.GetString = [Field](const TScanProduct& Item) { return static_cast<const T&>(Item).*Field; };
  P.SetString = [Field](TScanProduct& Item, const std::wstring& V) { static_cast<T&>(Item).*Field = V; };
  return P;
}

template <class T>
TPublishedProperty PublishInteger(const wchar_t* Name, int32_t T::*Field) {
  TPublishedProperty P{Name, TPropertyType::Integer};
  P.GetOrdinal = [Field](const TScanProduct& Item) { return static_cast<const T&>(Item).*Field; };
  P.SetOrdinal = [Field](TScanProduct& Item, int32_t V) { static_cast<T&>(Item).*Field = V; };
  return P;
}

template <class T>
TPublishedProperty PublishCardinal(const wchar_t* Name, uint32_t T::*Field) {
  TPublishedProperty P{Name, TPropertyType::Cardinal};
  P.GetOrdinal = [Field](const TScanProduct& Item) {
    return static_cast<int32_t>(static_cast<const T&>(Item).*Field);
  };
  P.SetOrdinal = [Field](TScanProduct& Item, int32_t V) {
    static_cast<T&>(Item).*Field = static_cast<uint32_t>(V);
  };
  return P;
}

// A root key handle travels as its 32 bits; the predefined roots sign-extend back to
// the very handles the system defines (HKEY_LOCAL_MACHINE is 0x80000002 sign-extended).
int32_t RootKeyToInt(HKEY Root);
HKEY IntToRootKey(int32_t Value);

template <class T>
TPublishedProperty PublishRootKey(const wchar_t* Name, HKEY T::*Field) {
  TPublishedProperty P{Name, TPropertyType::RootKey};
  P.GetOrdinal = [Field](const TScanProduct& Item) { return RootKeyToInt(static_cast<const T&>(Item).*Field); };
  P.SetOrdinal = [Field](TScanProduct& Item, int32_t V) { static_cast<T&>(Item).*Field = IntToRootKey(V); };
  return P;
}

template <class T>
TPublishedProperty PublishBoolean(const wchar_t* Name, bool T::*Field) {
  TPublishedProperty P{Name, TPropertyType::Boolean};
  P.GetOrdinal = [Field](const TScanProduct& Item) { return (static_cast<const T&>(Item).*Field) ? 1 : 0; };
  P.SetOrdinal = [Field](TScanProduct& Item, int32_t V) { static_cast<T&>(Item).*Field = V != 0; };
  return P;
}

// The factory of a concrete class whose streamed constructor takes TStreamedTag.
template <class T>
TScanProductFactory StreamedFactory() {
  return [] { return std::unique_ptr<TScanProduct>(std::make_unique<T>(Streamed)); };
}
