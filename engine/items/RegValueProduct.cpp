#include "items/RegValueProduct.h"

#include <cstring>

#include "base/Format.h"
#include "base/WholeFile.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

namespace {

const wchar_t DumpFileName[] = L"backuped_value.dat";
// A registry value holds far less; a bigger dump is not one of ours.
const LONGLONG kMaxDumpSize = 64ll * 1024 * 1024;

// Reads the value exactly, through a key whose access list shuts us out as well.
LONG ReadValue(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data) {
  return WithKeyAccess(Root, Key, [&] {
    NWindows::CKey K;
    LONG Result = K.Open(Root, Key, KEY_QUERY_VALUE);
    return Result == ERROR_SUCCESS ? K.QueryValue(Name, Type, Data) : Result;
  });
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
  std::string Dump(8 + Data.size(), '\0');
  const DWORD Size = static_cast<DWORD>(Data.size());
  memcpy(&Dump[0], &Type, 4);
  memcpy(&Dump[4], &Size, 4);
  if (!Data.empty()) memcpy(&Dump[8], Data.data(), Data.size());
  DWORD Error;
  return WriteWholeFile(BackupPath + DumpFileName, Dump, Error);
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
  bool Loosened = false;
  const LONG Result = WithKeyAccess(
      FRootKey, FKey,
      [this] {
        NWindows::CKey K;
        LONG R = K.Open(FRootKey, FKey, KEY_SET_VALUE | KEY_QUERY_VALUE);
        return R == ERROR_SUCCESS ? K.DeleteValue(FValue) : R;
      },
      &Loosened);
  if (Result != ERROR_SUCCESS) return RemovalFailed(static_cast<DWORD>(Result));
  // A key left empty goes too, unless its access list had to be loosened: such a key
  // was locked on purpose, and a restore writes into it with its own access again
  // where a key made anew would have lost it.
  if (!Loosened && IsKeyEmpty(FRootKey, FKey)) RegDeleteKeyW(FRootKey, FKey.c_str());
  return Solved();
}

bool TRegValueProduct::RestoreValueFromFile(HKEY RootKey, const std::wstring& Key, const std::wstring& ValueName,
                                            const std::wstring& BackupPath) {
  std::string Dump;
  DWORD Error;
  if (!ReadWholeFile(BackupPath + DumpFileName, Dump, Error, kMaxDumpSize) || Dump.size() < 8) return false;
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
  const LONG Result = WithKeyAccess(RootKey, Key, [&] {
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
