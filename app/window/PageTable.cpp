/*
 * Ties each view class to the dialog templates of its pages, as rows of a factory function and
 * template ids; nothing is created until a row's function is called with the host.
 */
#include "PageTable.h"

#include "HelpViews.h"
#include "RestoreView.h"
#include "ScanView.h"
#include "SettingsViews.h"
#include "StatusView.h"
#include "UpdateViews.h"
#include "resource.h"

namespace {

// Each instantiation is a plain function, so its address fits the Make pointer of a row.
template <class TView>
std::unique_ptr<TPageView> Make(TPageHost& Host) {
  return std::make_unique<TView>(Host);
}

}  // namespace

const std::vector<TPageRow>& PageTable() {
  static const std::vector<TPageRow> Table = {
      {Make<TStatusView>, {IDD_WELCOME}},
      {Make<TScanView>, {IDD_SCAN, IDD_DETECTIONDETAILS}},
      {Make<TSettingsViews>, {IDD_CUSTOMIZE, IDD_SCANSCHEDULE, IDD_UPDATESETTINGS}},
      {Make<TRestoreView>, {IDD_RESTORE}},
      {Make<TUpdateViews>, {IDD_UPDATEMAIN, IDD_UPDATEPROGRESS, IDD_UPDATESUCCESS, IDD_UPDATEFAILED}},
      {Make<THelpViews>, {IDD_TOOLS, IDD_GETSUPPORT, IDD_HELP}},
  };
  return Table;
}
