#include "items/HostsScanProduct.h"

#include <windows.h>

#include <algorithm>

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

size_t FindHostsLine(const TTextLines& Lines, const std::wstring& IP, const std::wstring& HostName,
                     int EntryPos) {
  const size_t Count = Lines.Lines.size();
  if (EntryPos >= 0 && static_cast<size_t>(EntryPos) < Count && HostsLineHolds(Lines.Lines[EntryPos], IP, HostName))
    return static_cast<size_t>(EntryPos);
  for (size_t At = 0; At < Count; ++At)
    if (HostsLineHolds(Lines.Lines[At], IP, HostName)) return At;
  return Count;
}

TBackupOutcome THostsScanProduct::DoBackup(TBackupsManager& BackupsManager) {
  // The line as it stands is saved whole, so the undo gives back its other names and
  // its comment as they were.
  TTextLines Lines;
  if (!Lines.LoadFromFile(GetHostsFileName())) {
    Log(L"Hosts file cannot be read: " + GetHostsFileName() + L" " + FormatErrorCode(Lines.LastError));
    return BackupFailed(IsNotFoundError(Lines.LastError) ? TFailReason::Gone : TFailReason::BackupNotWritten,
                        Lines.LastError);
  }
  const size_t At = FindHostsLine(Lines, FIP, FHostName, FEntryPos);
  if (At == Lines.Lines.size()) return BackupFailed(TFailReason::Gone);
  BackupsManager.NewEntry(Class().Name, GetBackupDescription());
  // The folder is not used, and the entry does not name it.
  std::wstring BackupPath, BackupFolder;
  if (!BackupsManager.CreateBackupFolder(BackupPath, BackupFolder)) return BackupFailed(TFailReason::BackupNotWritten);
  BackupsManager.BackupString(L"IP", FIP);
  BackupsManager.BackupString(L"HostName", FHostName);
  BackupsManager.BackupString(L"Line", Lines.Lines[At]);
  BackupsManager.CommitEntry({});
  return BackupKept();
}

TRestoreOutcome THostsScanProduct::RestoreBackup(const TBackupEntry& Entry) {
  const std::wstring IP = Entry.Get(L"IP"), HostName = Entry.Get(L"HostName"), Saved = Entry.Get(L"Line");
  if (!IsHostsField(IP) || !IsHostsField(HostName) || !HostsLineHolds(Saved, IP, HostName)) {
    Log(L"Hosts entry restore refused: the entry holds no line of this address and host name");
    return RestoreFailed(TFailReason::Untrusted);
  }
  const std::wstring FileName = GetHostsFileName();
  TTextLines Lines;
  if (!Lines.LoadFromFile(FileName) && Lines.LastError != ERROR_FILE_NOT_FOUND) {
    Log(L"Hosts entry restore failed: cannot read " + FileName + L" " + FormatErrorCode(Lines.LastError));
    return RestoreFailed(TFailReason::Refused, Lines.LastError);
  }
  // Never a second line for a mapping the file holds (a solve cut short, or undone
  // already).
  if (FindHostsLine(Lines, IP, HostName, -1) != Lines.Lines.size()) return RestoredInPlace();
  // The saved line as the solve left it, with some of its names gone: the name goes back
  // into it, among the others as they stand. Else the saved line comes back at the end,
  // with this name alone (its other names come back with their own entries).
  const THostsEntry Original = ParseHostsLine(Saved);
  std::wstring Back;
  for (std::wstring& Line : Lines.Lines) {
    const THostsEntry Now = ParseHostsLine(Line);
    std::wstring Reduced;
    const auto OnLine = [&](const std::wstring& Name) {
      if (Name == Now.HostName) return true;
      for (const std::wstring& Alias : Now.Aliases)
        if (Alias == Name) return true;
      return false;
    };
    if (Now.IP != IP || !RebuildHostsLine(Saved, OnLine, Reduced) || Reduced != Line) continue;
    RebuildHostsLine(Saved, [&](const std::wstring& Name) { return Name == HostName || OnLine(Name); }, Back);
    Line = Back;
    break;
  }
  if (Back.empty()) {
    RebuildHostsLine(Saved, [&](const std::wstring& Name) { return Name == HostName; }, Back);
    Lines.Lines.push_back(Back);
  }
  if (!Lines.SaveToFile(FileName)) {
    Log(L"Hosts entry restore failed: cannot write " + FileName + L" " + FormatErrorCode(Lines.LastError));
    return RestoreFailed(TFailReason::Refused, Lines.LastError);
  }
  return Restored();
}

bool THostsEntryRemover::Mark(THostsScanProduct& Item) {
  // Only a line whose item was backed up and solved goes.
  if (Item.Outcome().Solve.State != TSolveState::Pending) return false;
  if (!FLoaded && !FFailed) {
    FLoaded = FLines.LoadFromFile(FFileName);
    FDrop.assign(FLoaded ? FLines.Lines.size() : 0, {});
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
  const size_t Pos = FindHostsLine(FLines, Item.IP(), Item.HostName(), Item.EntryPos());
  if (Pos == FLines.Lines.size()) {
    Log(L"Hosts entry not in the hosts file any more: " + Item.GetDescription());
    Item.SettleSolve(SolveFailed(TFailReason::Gone));
    return false;
  }
  FDrop[Pos].push_back(Item.HostName());
  FMarked.push_back(&Item);
  return true;
}

bool THostsEntryRemover::Finish() {
  if (!FLoaded) return !FFailed;
  // Only the marked names leave their line; the line goes when no name is left on it.
  std::vector<std::wstring> Kept;
  Kept.reserve(FLines.Lines.size());
  for (size_t I = 0; I < FLines.Lines.size(); ++I) {
    if (FDrop[I].empty()) {
      Kept.push_back(std::move(FLines.Lines[I]));
      continue;
    }
    std::wstring Rest;
    const std::vector<std::wstring>& Drop = FDrop[I];
    if (RebuildHostsLine(FLines.Lines[I], [&](const std::wstring& Name) {
          return std::find(Drop.begin(), Drop.end(), Name) == Drop.end();
        }, Rest))
      Kept.push_back(std::move(Rest));
  }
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
