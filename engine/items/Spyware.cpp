/*
 * Fills threat records from the database or from given values, and keeps each record's list of
 * item pointers. The constructor taking an id delegates through the loaded info to the one taking
 * three values, so the running id is drawn in one place.
 */
#include "items/Spyware.h"

#include <algorithm>

#include "db/Database.h"

void LoadSpywareInfo(int SpywareId, TSpywareInfo& Info) {
  // Reset first, so a reused Info keeps nothing of an earlier threat when no row is found.
  Info = TSpywareInfo();
  TSQLiteStatement Stmt(DatabaseConnection,
                        L"SELECT name, category, severity FROM SPYWARE_NAME_CATEGORY WHERE id = ?");
  Stmt.BindInt(1, SpywareId);
  if (Stmt.Step()) {
    Info.Name = Stmt.ColumnText16(0);
    Info.Category = Stmt.ColumnText16(1);
    Info.Severity = Stmt.ColumnInt(2);
  }
}

namespace {
TSpywareInfo LoadedInfo(int SpywareId) {
  TSpywareInfo Info;
  LoadSpywareInfo(SpywareId, Info);
  return Info;
}
}  // namespace

TSpyware::TSpyware(int SpywareId) : TSpyware(LoadedInfo(SpywareId)) {}

TSpyware::TSpyware(const TSpywareInfo& Info) : TSpyware(Info.Name, Info.Category, Info.Severity) {}

TSpyware::TSpyware(const std::wstring& Name, const std::wstring& Category, int Severity)
    : FId(NextObjectId()), FName(Name), FCategory(Category), FSeverity(Severity) {}

void TSpyware::AddPart(TScanProduct* SpywarePart) { FParts.push_back(SpywarePart); }

void TSpyware::DeletePart(const TScanProduct* SpywarePart) {
  auto It = std::find(FParts.begin(), FParts.end(), SpywarePart);
  // Erasing end() would be undefined, so an absent item must stop here.
  if (It != FParts.end()) FParts.erase(It);
}

TScanProduct* TSpyware::GetPart(int Index) const {
  if (Index < 0 || Index >= GetPartsCount()) return nullptr;
  return FParts[static_cast<size_t>(Index)];
}
