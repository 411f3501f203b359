#include "areas/startup/StartupScanProcessor.h"

#include "db/Database.h"
#include "areas/AreaTexts.h"
#include "areas/startup/StartupCommand.h"
#include "areas/Wildcard.h"
#include "items/Spyware.h"
#include "system/RegistryUtils.h"

namespace {

// The whole table, in the order the query gives it: every value is matched against
// all of it, so it is read once per scan instead of once per value.
TStartupRules LoadStartupRules() {
  TStartupRules Rules;
  TSQLiteStatement Stmt(DatabaseConnection, L"SELECT value, file_name, program_name FROM STARTUP_N");
  while (Stmt.Step()) Rules.Add({Stmt.ColumnText16(0), Stmt.ColumnText16(1), Stmt.ColumnText16(2)});
  return Rules;
}

}  // namespace

void TStartupRules::Add(TStartupRule Rule) {
  const size_t Index = FRules.size();
  const std::wstring& P = Rule.Value;
  if (P.empty() || P[0] == L'*' || P[0] == L'?')
    FOthers.push_back(Index);
  else
    FByFirstChar[P[0]].push_back(Index);
  FRules.push_back(std::move(Rule));
}

const TStartupRule* TStartupRules::Find(const std::wstring& ValueName, const std::wstring& FileName) const {
  static const std::vector<size_t> None;
  auto It = ValueName.empty() ? FByFirstChar.end() : FByFirstChar.find(ValueName[0]);
  const std::vector<size_t>& A = It == FByFirstChar.end() ? None : It->second;
  size_t a = 0, o = 0;
  // Both lists are in table order; walking them merged keeps that order.
  while (a < A.size() || o < FOthers.size()) {
    size_t Next = (o >= FOthers.size() || (a < A.size() && A[a] < FOthers[o])) ? A[a++] : FOthers[o++];
    const TStartupRule& R = FRules[Next];
    if (MatchesWildcard(ValueName, R.Value) && MatchesWildcard(FileName, R.FileName)) return &R;
  }
  return nullptr;
}

void TStartupScanProcessor::Work() {
  const TStartupRules Rules = LoadStartupRules();
  auto& It = static_cast<TStartupScanIterator&>(*FIterator);
  for (It.First(); !It.IsDone(); It.Next()) {
    const TStartupItem& R = It.Current();
    const TStartupRule* Rule = Rules.Find(R.Value, CommandFileName(ExtractCommandFile(R.Data)));
    if (Rule)
      OnFound(It.ConstructCurrentItem(), std::make_shared<TSpyware>(Rule->ProgramName, LangText(txtProblemware), 0));
    OnProgress(LangText(txtScanningStartupItems) + L" ", RootKeyToName(R.RootKey) + L"\\" + R.SubKey + L"\\" + R.Value,
               It.ProgressPosition());
    if (OnAbort()) break;
  }
}
