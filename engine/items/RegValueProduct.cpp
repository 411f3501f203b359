#include "items/RegValueProduct.h"

#include <cstring>

#include "base/Format.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "system/RegistryUtils.h"
#include "win/Handle.h"
#include "win/RegKey.h"

namespace {

const wchar_t DumpFileName[] = L"backuped_value.dat";

// Reads the value exactly; on a key whose access list shuts us out, once more with
// the access loosened for the moment of the read.
LONG ReadValue(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data) {
  auto Read = [&] {
    NWindows::CKey K;
    LONG Result = K.Open(Root, Key, KEY_QUERY_VALUE);
    return Result == ERROR_SUCCESS ? K.QueryValue(Name, Type, Data) : Result;
  };
  LONG Result = Read();
  if (Result == ERROR_ACCESS_DENIED) {
    TSavedKeySecurity Saved;
    if (SetKeyAccess(Root, Key, true, Saved)) {
      Result = Read();
      SetKeyAccess(Root, Key, false, Saved);
    }
  }
  return Result;
}

// Runs Write (which gives a system error code) and, when the key's access list denies
// it, once more with the access loosened; the former access is put back either way.
template <typename TWrite>
LONG WithLoosenedAccess(HKEY Root, const std::wstring& Key, TWrite Write) {
  LONG Result = Write();
  if (Result == ERROR_ACCESS_DENIED) {
    TSavedKeySecurity Saved;
    if (SetKeyAccess(Root, Key, true, Saved)) {
      Result = Write();
      SetKeyAccess(Root, Key, false, Saved);
    }
  }
  return Result;
}

bool WriteWholeFile(const std::wstring& Path, const std::vector<BYTE>& Bytes) {
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) return false;
  DWORD Written = 0;
  return WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) && Written == Bytes.size();
}

bool ReadWholeFile(const std::wstring& Path, std::vector<BYTE>& Bytes) {
  NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER Size;
  if (!File || !GetFileSizeEx(File, &Size) || Size.QuadPart > 64 * 1024 * 1024) return false;
  Bytes.resize(static_cast<size_t>(Size.QuadPart));
  DWORD Got = 0;
  return Bytes.empty() || (ReadFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Got, nullptr) && Got == Bytes.size());
}

}  // namespace

std::wstring ValueDisplayName(const std::wstring& Value) { return Value.empty() ? L"(Default)" : Value; }

TRegValueProduct::TRegValueProduct(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, bool Compromised)
    : FRootKey(RootKey), FKey(Key), FValue(Value), FCompromised(Compromised) {}

TRegValueProduct::TRegValueProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& TRegValueProduct::Class() {
  static const TScanProductClass Record{L"TRegValueProduct",
                                        StreamedFactory<TRegValueProduct>(),
                                        &TRegValueProduct::RestoreBackup,
                                        {PublishRootKey<TRegValueProduct>(L"RootKey", &TRegValueProduct::FRootKey),
                                         PublishString<TRegValueProduct>(L"Key", &TRegValueProduct::FKey),
                                         PublishString<TRegValueProduct>(L"Value", &TRegValueProduct::FValue),
                                         PublishString<TRegValueProduct>(L"Data", &TRegValueProduct::FData),
                                         PublishBoolean<TRegValueProduct>(L"Compromised", &TRegValueProduct::FCompromised)}};
  return Record;
}

std::wstring TRegValueProduct::GetBackupDescription() const {
  return Format(L"%s %s %s %s\\%s", LangText(txtRegistryValueAtKey1), ValueDisplayName(FValue),
                LangText(txtRegistryValueAtKey2), RootKeyToName(FRootKey), FKey);
}

std::wstring TRegValueProduct::GetDescription() const {
  if (FCompromised)
    return Format(L"%s %s %s %s\\%s", LangText(txtCompromisedValue), ValueDisplayName(FValue), LangText(txtAtKey),
                  RootKeyToName(FRootKey), FKey);
  return Format(L"%s %s %s\\%s", ValueDisplayName(FValue), LangText(txtRegistryValueAtKey2), RootKeyToName(FRootKey),
                FKey);
}

bool TRegValueProduct::SaveValueToFile(const std::wstring& BackupPath) const {
  DWORD Type = 0;
  std::vector<BYTE> Data;
  if (ReadValue(FRootKey, FKey, FValue, Type, Data) != ERROR_SUCCESS) return false;
  std::vector<BYTE> Dump(8 + Data.size());
  const DWORD Size = static_cast<DWORD>(Data.size());
  memcpy(Dump.data(), &Type, 4);
  memcpy(Dump.data() + 4, &Size, 4);
  if (!Data.empty()) memcpy(Dump.data() + 8, Data.data(), Data.size());
  return WriteWholeFile(BackupPath + DumpFileName, Dump);
}

TBackupOutcome TRegValueProduct::DoBackup(TBackupsManager& BackupsManager) {
  DWORD Type = 0;
  std::vector<BYTE> Data;
  const LONG Read = ReadValue(FRootKey, FKey, FValue, Type, Data);
  if (Read != ERROR_SUCCESS)
    return BackupFailed(IsNotFoundError(Read) ? TFailReason::Gone : TFailReason::BackupNotWritten, Read);
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  const bool FolderMade = BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupsManager.BackupInteger(L"RootKey", RootKeyToInt(FRootKey));
  BackupsManager.BackupString(L"Key", FKey);
  BackupsManager.BackupString(L"Value", FValue);
  if (FolderMade && SaveValueToFile(BackupPath)) return BackupKept();
  ProductFiles::DiscardNewestEntry(BackupsManager, BackupFolder);
  return BackupFailed(TFailReason::BackupNotWritten);
}

TSolveOutcome TRegValueProduct::DoSolve() {
  const LONG Result = WithLoosenedAccess(FRootKey, FKey, [this] {
    NWindows::CKey K;
    LONG R = K.Open(FRootKey, FKey, KEY_SET_VALUE | KEY_QUERY_VALUE);
    return R == ERROR_SUCCESS ? K.DeleteValue(FValue) : R;
  });
  if (Result != ERROR_SUCCESS) return RemovalFailed(static_cast<DWORD>(Result));
  if (IsKeyEmpty(FRootKey, FKey)) RegDeleteKeyW(FRootKey, FKey.c_str());
  return Solved();
}

bool TRegValueProduct::RestoreValueFromFile(HKEY RootKey, const std::wstring& Key, const std::wstring& ValueName,
                                            const std::wstring& BackupPath) {
  std::vector<BYTE> Dump;
  if (!ReadWholeFile(BackupPath + DumpFileName, Dump) || Dump.size() < 8) return false;
  DWORD Type = 0, Size = 0;
  memcpy(&Type, Dump.data(), 4);
  memcpy(&Size, Dump.data() + 4, 4);
  if (Size != Dump.size() - 8) {
    Log(L"RegValueProduct: damaged value backup " + BackupPath + DumpFileName);
    return false;
  }
  // The system counts a terminating NUL that follows string data as part of the value;
  // a guard that is no NUL keeps a string stored without one exactly as it was.
  std::vector<BYTE> Data(Dump.begin() + 8, Dump.end());
  Data.push_back(0xFF);
  Data.push_back(0xFF);
  const LONG Result = WithLoosenedAccess(RootKey, Key, [&] {
    NWindows::CKey K;
    LONG R = K.Create(RootKey, Key, KEY_SET_VALUE);
    return R == ERROR_SUCCESS ? K.SetValue(ValueName, Type, Data.data(), Size) : R;
  });
  return Result == ERROR_SUCCESS;
}

bool TRegValueProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  std::wstring BackupPath, Key;
  HKEY RootKey = nullptr;
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath) || !BackupsManager.ReadRootKey(Index, L"RootKey", RootKey) ||
      !BackupsManager.ReadKeyPath(Index, L"Key", Key))
    return false;
  const std::wstring Value = BackupsManager.GetBackupedString(Index, L"Value");
  if (!RestoreValueFromFile(RootKey, Key, Value, BackupPath)) return false;
  BackupsManager.DeleteEntry(Index);
  return true;
}
