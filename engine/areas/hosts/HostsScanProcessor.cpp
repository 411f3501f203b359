/*
 * Matches each hosts line against the HOST table and reports at most one find per line.
 * LoadHostsTable first copies the accepted rows into memory; Work then walks the lines and asks
 * that table about the line's names in turn.
 */
#include "areas/hosts/HostsScanProcessor.h"

#include "areas/AreaTexts.h"
#include "areas/SignatureRowChecks.h"
#include "base/Logger.h"
#include "db/Database.h"
#include "items/HostsScanProduct.h"
#include "items/Spyware.h"

namespace {

// One query per hosts line would make a long hosts file slow; the table is read
// once and looked up by address and host name in table order.
THostsTable LoadHostsTable() {
  THostsTable Table;
  TSQLiteStatement Stmt(DatabaseConnection, L"SELECT ip, host, spyware_id FROM HOST");
  while (Stmt.Step()) {
    THostsRow Row{Stmt.ColumnText16(0), Stmt.ColumnText16(1), Stmt.ColumnInt(2)};
    // A null reason means the row is accepted; a refused row is logged and the rest still load.
    if (const wchar_t* Why = HostsRowRefusal(Row)) {
      Log(L"HostsScan: refused HOST row of threat " + std::to_wstring(Row.SpywareId) + L": " + Why + L": " +
          RowTextForLog(Row.IP) + L" " + RowTextForLog(Row.Host));
      continue;
    }
    Table.Add(std::move(Row));
  }
  return Table;
}

}  // namespace

void THostsScanProcessor::Work() {
  const THostsTable Table = LoadHostsTable();
  auto& It = static_cast<THostsScanIterator&>(*FIterator);
  for (It.First(); !It.IsDone(); It.Next()) {
    THostsEntry E = It.CurrentEntry();
    if (E.IP.empty() || E.HostName.empty()) continue;
    OnProgress(LangText(txtScanningHostsFile) + L" ", E.IP + L" -> " + E.HostName, It.ProgressPosition());
    const THostsRow* Row = Table.Find(E.IP, E.HostName);
    const std::wstring* Host = &E.HostName;
    // The first match ends the search, and Host follows it so the item carries the matched name.
    // If only the second alias matches, the loop stops with Host at Aliases[1].
    for (size_t a = 0; !Row && a < E.Aliases.size(); ++a) {
      Row = Table.Find(E.IP, E.Aliases[a]);
      Host = &E.Aliases[a];
    }
    if (Row) OnFound(std::make_unique<THostsScanProduct>(E.IP, *Host, It.CurrentPos()), std::make_shared<TSpyware>(Row->SpywareId));
    if (OnAbort()) break;
  }
}
