/*
 * Handles the part of backing up, correcting and restoring a registry value that does not depend
 * on its kind of data. A derived item calls ReadWrongData first, which takes the hold and fetches
 * the live bytes, then BackupTarget to store where they came from. Correct later writes through
 * the same held key. Restoring starts from a backup entry alone: ReadTarget recovers the place and
 * RestoreValue opens the key anew.
 */
#include "items/RegDataProduct.h"

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/RegDataValue.h"
#include "items/ValueDump.h"
#include "system/RegistryUtils.h"

TRegDataProduct::TRegDataProduct(HKEY RootKey, const std::wstring& Key, const std::wstring& Value)
    : FRootKey(RootKey), FKey(Key), FValue(Value) {}

TRegDataProduct::TRegDataProduct(TStreamedTag) : TScanProduct(Streamed) {}

std::wstring TRegDataProduct::KeyText() const { return RootKeyToName(FRootKey) + L"\\" + FKey; }

void TRegDataProduct::BackupTarget(TBackupsManager& BackupsManager) const {
  BackupsManager.BackupInteger(L"RootKey", RootKeyToInt(FRootKey));
  BackupsManager.BackupString(L"Key", FKey);
  BackupsManager.BackupString(L"Value", FValue);
}

// The checks run from hold to read to type to content, so Live is compared with Right only once
// the type is known to match.
TBackupOutcome TRegDataProduct::ReadWrongData(DWORD Type, const std::vector<BYTE>& Right, std::vector<BYTE>& Live) {
  const THold& Held = Hold();
  if (!Held.Held()) return BackupFailed(Held.Reason, Held.Error);
  DWORD LiveType = 0;
  const LONG Read = ReadLiveValue(FHeldKey, L"", FValue, LiveType, Live);
  // A missing value is reported as Gone, while another read error, such as denied access, counts
  // as a backup that could not be made and keeps its code.
  if (Read != ERROR_SUCCESS)
    return BackupFailed(IsNotFoundError(Read) ? TFailReason::Gone : TFailReason::BackupNotWritten, Read);
  if (LiveType != Type) {
    Log(L"Registry data not backed up, the value is of another type: " + KeyText() + L" value \"" + FValue + L"\"");
    return BackupFailed(TFailReason::Unsafe);
  }
  // The comparison is byte for byte: a value already corrected has nothing left to solve, so no
  // backup is wanted.
  if (Live == Right) return BackupFailed(TFailReason::Gone);
  return BackupKept();
}

// FHeldKey is used as it stands, without calling Hold() here, so the hold must have succeeded
// earlier.
TSolveOutcome TRegDataProduct::Correct(DWORD Type, const std::vector<BYTE>& Right) const {
  return CorrectedOutcome(CorrectRegValue(FHeldKey, KeyText(), FValue, Type, Right));
}

bool TRegDataProduct::ReadTarget(const TBackupEntry& Entry, HKEY& RootKey, std::wstring& Key, std::wstring& Value) {
  if (!Entry.ReadRootKey(L"RootKey", RootKey) || !Entry.ReadKeyPath(L"Key", Key)) return false;
  // The name is taken unchecked because an empty one is valid: it means the key's default value.
  Value = Entry.Get(L"Value");
  return true;
}

TRestoreOutcome TRegDataProduct::RestoreValue(HKEY RootKey, const std::wstring& Key, const std::wstring& Value,
                                              DWORD Type, const std::vector<BYTE>& Data) {
  const std::wstring Where = RootKeyToName(RootKey) + L"\\" + Key + L" value \"" + Value + L"\"";
  // Written only into the key itself, never through a symbolic link.
  NWindows::CKey Held;
  TRestoreOutcome Failure;
  if (!OpenKeyToRestore(RootKey, Key, Held, Failure)) return Failure;
  DWORD LiveType = 0;
  std::vector<BYTE> Live;
  if (ReadLiveValue(Held, L"", Value, LiveType, Live) == ERROR_SUCCESS && LiveType == Type && Live == Data)
    return RestoredInPlace();
  const LONG Res = WithKeyAccess(Held, L"", [&] { return WriteRegValue(Held, L"", Value, Type, Data); });
  if (Res != ERROR_SUCCESS) {
    Log(L"Restoring registry data failed " + FormatErrorCode(static_cast<DWORD>(Res)) + L" " + Where);
    return RestoreFailed(TFailReason::Refused, static_cast<DWORD>(Res));
  }
  // A success code from the write is not taken as proof; type and bytes are read again and must
  // both match before the restore counts.
  if (ReadLiveValue(Held, L"", Value, LiveType, Live) != ERROR_SUCCESS || LiveType != Type || Live != Data) {
    Log(L"Registry data not restored as saved: " + Where);
    return RestoreFailed(TFailReason::Refused);
  }
  FlushRegistryKey(Held, L"");
  return Restored();
}

std::vector<TPublishedProperty> TRegDataProduct::TargetProperties() {
  return {PublishRootKey(L"RootKey", &TRegDataProduct::FRootKey), PublishString(L"Key", &TRegDataProduct::FKey),
          PublishString(L"Value", &TRegDataProduct::FValue)};
}
