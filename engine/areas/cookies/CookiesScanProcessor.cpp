#include "areas/cookies/CookiesScanProcessor.h"

#include "base/Trim.h"
#include "db/Database.h"
#include "areas/AreaTexts.h"
#include "areas/Wildcard.h"
#include "items/Spyware.h"

namespace {

// Every cookie is matched against the whole table, so it is read once per scan
// instead of once per cookie, in the same order.
std::vector<std::wstring> LoadCookiePatterns() {
  std::vector<std::wstring> Patterns;
  TSQLiteStatement Stmt(DatabaseConnection, L"SELECT cookie FROM COOKIE");
  // A failing step raises: judging cookies on part of the table would miss trackers
  // without saying so.
  while (Stmt.Step()) Patterns.push_back(TrimControls(Stmt.ColumnText16(0)));
  return Patterns;
}

}  // namespace

bool IsTrackingCookie(const std::wstring& Name, const std::vector<std::wstring>& Patterns) {
  if (Name == L"user@~~local~~[1].txt") return true;
  for (const std::wstring& P : Patterns)
    if (MatchesWildcard(Name, P)) return true;
  return false;
}

void TCookiesScanProcessor::Work() {
  const std::vector<std::wstring> Patterns = LoadCookiePatterns();
  auto& It = static_cast<TCookiesScanIterator&>(*FIterator);
  It.First();
  auto Spyware = std::make_shared<TSpyware>(LangText(txtTrackingCookies), LangText(txtCookies), 0);
  for (; !It.IsDone(); It.Next()) {
    const std::wstring& Name = It.Current();
    if (IsTrackingCookie(Name, Patterns)) OnFound(It.ConstructCurrentItem(), Spyware);
    OnProgress(LangText(txtScanningCookies) + L" ", Name, It.ProgressPosition());
    if (OnAbort()) break;
  }
}
