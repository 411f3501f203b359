#include "detect/StartupScanProcessor.h"

#include "db/Database.h"
#include "detect/StartupCommand.h"
#include "detect/Wildcard.h"
#include "items/Spyware.h"
#include "system/RegistryUtils.h"

namespace {

// The whole table, in the order the query gives it: every value is matched against
// all of it, so it is read once per scan instead of once per value.
std::vector<TStartupRule> LoadStartupRules() {
  std::vector<TStartupRule> Rules;
  TSQLiteStatement Stmt(DatabaseConnection, L"SELECT value, file_name, program_name FROM STARTUP_N");
  while (Stmt.Step()) Rules.push_back({Stmt.ColumnText16(0), Stmt.ColumnText16(1), Stmt.ColumnText16(2)});
  return Rules;
}

}  // namespace

const TStartupRule* FindStartupRule(const std::vector<TStartupRule>& Rules, const std::wstring& ValueName,
                                    const std::wstring& FileName) {
  for (const TStartupRule& R : Rules)
    if (MatchesWildcard(ValueName, R.Value) && MatchesWildcard(FileName, R.FileName)) return &R;
  return nullptr;
}

void TStartupScanProcessor::Work() {
  const std::vector<TStartupRule> Rules = LoadStartupRules();
  auto& It = static_cast<TStartupScanIterator&>(*FIterator);
  for (It.First(); !It.IsDone(); It.Next()) {
    const TStartupItem& R = It.Current();
    const TStartupRule* Rule = FindStartupRule(Rules, R.Value, CommandFileName(ExtractCommandFile(R.Data)));
    if (Rule) OnFound(It.ConstructCurrentItem(), std::make_shared<TSpyware>(Rule->ProgramName, L"Problemware", 0));
    OnProgress(L"Scanning startup items: ", RootKeyToName(R.RootKey) + L"\\" + R.SubKey + L"\\" + R.Value,
               It.ProgressPosition());
    if (OnAbort()) break;
  }
}
