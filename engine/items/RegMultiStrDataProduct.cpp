#include "items/RegMultiStrDataProduct.h"

#include "base/Format.h"
#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/ProductFileOps.h"
#include "items/RegDataValue.h"
#include "items/StringListFile.h"
#include "win/RegKey.h"

namespace {

// The list as the value holds it now; False when it is no multi-string value.
bool ReadLiveList(HKEY RootKey, const std::wstring& Key, const std::wstring& Value, std::vector<std::wstring>& List) {
  NWindows::CKey Source;
  if (Source.Open(RootKey, Key, KEY_READ) != ERROR_SUCCESS) return false;
  DWORD Type = 0;
  std::vector<BYTE> Data;
  if (Source.QueryValue(Value, Type, Data) != ERROR_SUCCESS || Type != REG_MULTI_SZ) return false;
  List = ParseMultiString(Data);
  return true;
}

bool HasLineBreak(const std::vector<std::wstring>& List) {
  for (const auto& Item : List)
    if (Item.find_first_of(L"\r\n") != std::wstring::npos) return true;
  return false;
}

}  // namespace

TRegMultiStrDataProduct::TRegMultiStrDataProduct(HKEY RootKey, const std::wstring& SubKey,
                                                 const std::wstring& Value, const std::vector<std::wstring>& List,
                                                 const std::vector<std::wstring>& RightList)
    : TRegDataProduct(RootKey, SubKey, Value), FList(List), FRightList(RightList) {}

TRegMultiStrDataProduct::TRegMultiStrDataProduct(TStreamedTag) : TRegDataProduct(Streamed) {}

const TScanProductClass& TRegMultiStrDataProduct::Class() {
  static const TScanProductClass C{L"TRegMultiStrDataProduct", StreamedFactory<TRegMultiStrDataProduct>(),
                                   &RestoreBackup, TargetProperties()};
  return C;
}

TSolveOutcome TRegMultiStrDataProduct::DoSolve() {
  if (!FRightList) {
    // Writing an empty list would wipe the user's value.
    Log(L"Registry multi-string data not corrected, the right list is unknown: " + KeyText() + L" value \"" +
        FValue + L"\"");
    return SolveFailed(TFailReason::Unsafe);
  }
  return CorrectedOutcome(CorrectRegValue(FRootKey, FKey, FValue, REG_MULTI_SZ, MultiStringData(*FRightList)));
}

TBackupOutcome TRegMultiStrDataProduct::DoBackup(TBackupsManager& BackupsManager) {
  std::vector<std::wstring> Found;
  if (FList) {
    Found = *FList;
  } else if (!ReadLiveList(FRootKey, FKey, FValue, Found)) {
    Log(L"Registry multi-string data not backed up, no such value: " + KeyText() + L" value \"" + FValue + L"\"");
    return BackupFailed(TFailReason::Gone);
  }
  // One string per line: a string that holds a line break would come back as two.
  if (HasLineBreak(Found)) {
    Log(L"Registry multi-string data not backed up, a string holds a line break: " + KeyText() + L" value \"" +
        FValue + L"\"");
    return BackupFailed(TFailReason::Unsafe);
  }
  BackupsManager.NewEntry(ClassName(), GetBackupDescription());
  std::wstring BackupPath, BackupFolder;
  const bool FolderMade = BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"BackupFolder", BackupFolder);
  BackupTarget(BackupsManager);
  DWORD Error = ERROR_SUCCESS;
  if (FolderMade && SaveStringListFile(BackupPath + kListFileName, Found, Error)) return BackupKept();
  if (FolderMade) Log(L"Writing " + BackupPath + kListFileName + L" failed " + FormatErrorCode(Error));
  // Without its folder or list.dat the entry's undo could never work.
  ProductFiles::DiscardNewestEntry(BackupsManager, BackupFolder);
  return BackupFailed(TFailReason::BackupNotWritten, Error);
}

bool TRegMultiStrDataProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  std::wstring BackupPath;
  if (!BackupsManager.ReadBackupFolder(Index, BackupPath)) return false;
  HKEY RootKey;
  std::wstring Key, Value;
  if (!ReadTarget(BackupsManager, Index, RootKey, Key, Value)) return false;
  std::vector<std::wstring> List;
  if (!LoadStringListFile(BackupPath + kListFileName, List)) {
    Log(L"Reading " + BackupPath + kListFileName + L" failed " + FormatErrorCode(GetLastError()));
    return false;
  }
  return RestoreValue(BackupsManager, Index, RootKey, Key, Value, REG_MULTI_SZ, MultiStringData(List));
}

std::wstring TRegMultiStrDataProduct::GetDescription() const {
  return Format(L"%s %s %s %s %s", LangText(txtInvalidData), LangText(txtOfValue), FValue, LangText(txtAtKey),
                KeyText());
}
