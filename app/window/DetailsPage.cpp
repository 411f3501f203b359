// The main window's results: check all and uncheck all, the threat details page and
// the report export.
#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include "app/common/AppTexts.h"
#include "MainForm.h"
#include "app/results/Report.h"
#include "app/results/ResultsController.h"
#include "app/results/ThreatDetails.h"
#include "items/Spyware.h"
#include "resource.h"

void TVarnokelMainForm::CheckAll() {
  gResultsController->Tree().SetChildrenCheckState(nullptr, TCheckState::Checked);
  UpdateCheckedCountLabel();
  FResultsView.Refresh();
}

void TVarnokelMainForm::UncheckAll() {
  gResultsController->Tree().SetChildrenCheckState(nullptr, TCheckState::Unchecked);
  UpdateCheckedCountLabel();
  FResultsView.Refresh();
}

void TVarnokelMainForm::ShowDetailsPage(TSpyware* Spyware) {
  ShowThreatDetails(Spyware);
  ShowWindow(PageControl(kPageDetectionDetails, IDC_SCANNINGINPROGRESSLABEL),
             SafeGetScanActive() ? SW_SHOW : SW_HIDE);
  ShowPage(kPageDetectionDetails);
}

void TVarnokelMainForm::ShowThreatDetails(TSpyware* Spyware) {
  TSpywareDetails Details;
  FillThreatDetails(Spyware, Details);
  SetText(kPageDetectionDetails, IDC_THREATNAMELABEL, Details.ThreatName);
  SetText(kPageDetectionDetails, IDC_THREATTYPELABEL, Details.ThreatCategory);
  FDetailsSeverity = Spyware ? Details.Severity : -1;
  InvalidateRect(PageControl(kPageDetectionDetails, IDC_SEVERITYIMAGE), nullptr, TRUE);
  SetText(kPageDetectionDetails, IDC_SEVERITYDESCLABEL, Details.SeverityDesc);
  SetText(kPageDetectionDetails, IDC_DESCRIPTIONLABEL, Details.Description);
  SetText(kPageDetectionDetails, IDC_RECOMMENDATIONSLABEL, Details.Recommendations);
  TDetailsText Box;
  WriteThreatDetails(Details, Box);
  const std::string Rtf = Box.Rtf();
  SETTEXTEX Set{ST_DEFAULT, CP_ACP};
  SendMessageW(PageControl(kPageDetectionDetails, IDC_DETAILSRICHEDIT), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&Set),
               reinterpret_cast<LPARAM>(Rtf.c_str()));
}

void TVarnokelMainForm::DrawSeverityImage(const DRAWITEMSTRUCT& Draw) {
  FillRect(Draw.hDC, &Draw.rcItem, FWhiteBrush);
  FResultsView.DrawLamp(Draw.hDC, Draw.rcItem.left, Draw.rcItem.top, FDetailsSeverity);
}

bool TVarnokelMainForm::ExportResultsToFile(const std::wstring& FileName) {
  std::vector<std::wstring> Report;
  gResultsController->ExportResultsList(Report);
  return SaveReport(FileName, Report);
}

void TVarnokelMainForm::ExportResults() {
  const std::wstring Title = LangText(txtReportDialogTitle);
  std::wstring Filter = LangText(txtReportDialogFilter);
  for (wchar_t& C : Filter)
    if (C == L'|') C = L'\0';
  Filter += L'\0';
  wchar_t FileName[MAX_PATH] = L"";
  OPENFILENAMEW Dialog{};
  Dialog.lStructSize = sizeof(Dialog);
  Dialog.hwndOwner = Handle();
  Dialog.lpstrFilter = Filter.c_str();
  Dialog.lpstrFile = FileName;
  Dialog.nMaxFile = MAX_PATH;
  Dialog.lpstrTitle = Title.c_str();
  Dialog.lpstrDefExt = L"txt";
  Dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_HIDEREADONLY;
  if (GetSaveFileNameW(&Dialog)) ExportResultsToFile(FileName);
}
