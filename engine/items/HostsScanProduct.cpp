#include "items/HostsScanProduct.h"

#include <windows.h>

#include "base/Logger.h"
#include "backup/BackupsManager.h"
#include "items/HostsEntry.h"
#include "system/SpecialFolders.h"
#include "win/FileAttributes.h"

namespace {

// What a restore may append: one field each, so an entry cannot add further lines
// or fields to the hosts file.
bool IsHostsField(const std::wstring& Text) {
  if (Text.empty() || Text[0] == L'#') return false;
  for (wchar_t C : Text)
    if (C <= L' ') return false;
  return true;
}

}  // namespace

std::wstring GetHostsFolder() { return GetSystemDir() + L"\\drivers\\etc"; }

std::wstring GetHostsFileName() { return GetHostsFolder() + L"\\hosts"; }

THostsScanProduct::THostsScanProduct(const std::wstring& IP, const std::wstring& HostName, int EntryPos)
    : FIP(IP), FHostName(HostName), FEntryPos(EntryPos) {}

THostsScanProduct::THostsScanProduct(TStreamedTag) : TScanProduct(Streamed) {}

const TScanProductClass& THostsScanProduct::Class() {
  static const TScanProductClass C{
      L"THostsScanProduct",
      StreamedFactory<THostsScanProduct>(),
      &THostsScanProduct::RestoreBackup,
      {PublishString<THostsScanProduct>(L"IP", &THostsScanProduct::FIP),
       PublishString<THostsScanProduct>(L"Host", &THostsScanProduct::FHostName),
       PublishInteger<THostsScanProduct>(L"EntryPos", &THostsScanProduct::FEntryPos)}};
  return C;
}

std::wstring THostsScanProduct::GetBackupDescription() const {
  return LangText(txtUnwantedHostsFileEntry) + L" " + FIP + L" -> " + FHostName;
}

TBackupOutcome THostsScanProduct::DoBackup(TBackupsManager& BackupsManager) {
  BackupsManager.NewEntry(Class().Name, GetBackupDescription());
  // The folder is not used, and the entry does not name it.
  std::wstring BackupPath, BackupFolder;
  BackupsManager.CreateBackupFolder(BackupPath, BackupFolder);
  BackupsManager.BackupString(L"IP", FIP);
  BackupsManager.BackupString(L"HostName", FHostName);
  return BackupKept();
}

bool THostsScanProduct::RestoreBackup(TBackupsManager& BackupsManager, int Index) {
  std::wstring IP = BackupsManager.GetBackupedString(Index, L"IP");
  std::wstring HostName = BackupsManager.GetBackupedString(Index, L"HostName");
  if (!IsHostsField(IP) || !IsHostsField(HostName)) {
    Log(L"Hosts entry restore refused: the entry holds no single address and host name");
    return false;
  }
  std::wstring FileName = GetHostsFileName();
  TTextLines Lines;
  if (!Lines.LoadFromFile(FileName) && Lines.LastError != ERROR_FILE_NOT_FOUND) {
    Log(L"Hosts entry restore failed: cannot read " + FileName + L" " + FormatErrorCode(Lines.LastError));
    return false;
  }
  Lines.Lines.push_back(IP + L" " + HostName);
  if (!Lines.SaveToFile(FileName)) {
    Log(L"Hosts entry restore failed: cannot write " + FileName + L" " + FormatErrorCode(Lines.LastError));
    return false;
  }
  BackupsManager.DeleteEntry(Index);
  return true;
}

bool THostsEntryRemover::LineHolds(size_t Index, const THostsScanProduct& Item) const {
  THostsEntry E = ParseHostsLine(FLines.Lines[Index]);
  if (E.IP != Item.IP()) return false;
  if (E.HostName == Item.HostName()) return true;
  for (const std::wstring& Alias : E.Aliases)
    if (Alias == Item.HostName()) return true;
  return false;
}

bool THostsEntryRemover::Mark(THostsScanProduct& Item) {
  // Only a line whose item was backed up and solved goes.
  if (Item.Outcome().Solve.State != TSolveState::Pending) return false;
  if (!FLoaded && !FFailed) {
    FLoaded = FLines.LoadFromFile(FFileName);
    FRemove.assign(FLoaded ? FLines.Lines.size() : 0, false);
    if (!FLoaded) {
      FFailed = true;
      FReadError = FLines.LastError;
      Log(L"Hosts file cannot be read: " + FFileName + L" " + FormatErrorCode(FReadError));
    }
  }
  if (!FLoaded) {
    Item.SettleSolve(RemovalFailed(FReadError));
    return false;
  }
  // A line already marked still holds its entries: two items of one line (a name and
  // its alias, or the same entry twice) both see it go.
  size_t Pos = static_cast<size_t>(Item.EntryPos());
  if (Item.EntryPos() < 0 || Pos >= FLines.Lines.size() || !LineHolds(Pos, Item)) {
    auto Find = [&](bool UnmarkedOnly) {
      size_t At = 0;
      while (At < FLines.Lines.size() && (!LineHolds(At, Item) || (UnmarkedOnly && FRemove[At])))
        ++At;
      return At;
    };
    Pos = Find(true);
    if (Pos == FLines.Lines.size()) Pos = Find(false);
    if (Pos == FLines.Lines.size()) {
      Log(L"Hosts entry not in the hosts file any more: " + Item.GetDescription());
      Item.SettleSolve(SolveFailed(TFailReason::Gone));
      return false;
    }
  }
  FRemove[Pos] = true;
  FMarked.push_back(&Item);
  return true;
}

bool THostsEntryRemover::Finish() {
  if (!FLoaded) return !FFailed;
  std::vector<std::wstring> Kept;
  Kept.reserve(FLines.Lines.size());
  for (size_t I = 0; I < FLines.Lines.size(); ++I)
    if (!FRemove[I]) Kept.push_back(std::move(FLines.Lines[I]));
  FLines.Lines = std::move(Kept);
  FLoaded = false;
  bool Saved;
  {
    // A protected hosts file is loosened only for the save, and stays protected after it.
    NWindows::CFileAttributesScope Writable(FFileName);
    Saved = FLines.SaveToFile(FFileName);
  }
  if (!Saved) Log(L"Hosts file cannot be written: " + FFileName + L" " + FormatErrorCode(FLines.LastError));
  const TSolveOutcome Outcome = Saved ? Solved() : SolveFailed(TFailReason::Refused, FLines.LastError);
  for (THostsScanProduct* Item : FMarked) Item->SettleSolve(Outcome);
  FMarked.clear();
  return Saved;
}

