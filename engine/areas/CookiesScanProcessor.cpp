#include "areas/CookiesScanProcessor.h"

#include "base/Logger.h"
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
  try {
    while (Stmt.Step()) Patterns.push_back(TrimControls(Stmt.ColumnText16(0)));
  } catch (const ESQLite3& E) {
    // The rows up to the failing step are the patterns a cookie could be matched with.
    LogFmt(L"Cookie patterns read up to row %u: %s", static_cast<unsigned>(Patterns.size()), E.Message());
  }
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
