/*
 * Shows one threat on the detection details page, as label texts, a severity lamp and a rich text
 * box. ShowThreatDetails stores the severity and invalidates the lamp's control; DrawSeverityImage
 * paints later from that stored value.
 */
#include "DetailsPage.h"

#include <richedit.h>

#include <string>

#include "ResultsListView.h"
#include "app/results/ThreatDetails.h"
#include "resource.h"

void TDetailsPage::Create() {
  // The box writes in the window's font.
  SendMessageW(Host.PageControl(IDD_DETECTIONDETAILS, IDC_DETAILSRICHEDIT), WM_SETFONT,
               reinterpret_cast<WPARAM>(Host.Look().Font), FALSE);
  for (int Id : {IDC_THREATNAMELABEL, IDC_THREATTYPELABEL})
    SendMessageW(Host.PageControl(IDD_DETECTIONDETAILS, Id), WM_SETFONT, reinterpret_cast<WPARAM>(Host.Look().BoldFont),
                 FALSE);
}

void TDetailsPage::ShowThreatDetails(TSpyware* Spyware) {
  TSpywareDetails Details;
  FillThreatDetails(Spyware, Details);
  Host.SetText(IDD_DETECTIONDETAILS, IDC_THREATNAMELABEL, Details.ThreatName);
  Host.SetText(IDD_DETECTIONDETAILS, IDC_THREATTYPELABEL, Details.ThreatCategory);
  // FillThreatDetails runs for nullptr too, but the lamp then takes -1 instead of a severity from
  // Details.
  FSeverity = Spyware ? Details.Severity : -1;
  InvalidateRect(Host.PageControl(IDD_DETECTIONDETAILS, IDC_SEVERITYIMAGE), nullptr, TRUE);
  Host.SetText(IDD_DETECTIONDETAILS, IDC_SEVERITYDESCLABEL, Details.SeverityDesc);
  Host.SetText(IDD_DETECTIONDETAILS, IDC_DESCRIPTIONLABEL, Details.Description);
  Host.SetText(IDD_DETECTIONDETAILS, IDC_RECOMMENDATIONSLABEL, Details.Recommendations);
  TDetailsText Box;
  WriteThreatDetails(Details, Box);
  const std::string Rtf = Box.Rtf();
  // ST_DEFAULT replaces the whole content, and the control recognises RTF by its opening
  // signature. The string is narrow, hence CP_ACP.
  SETTEXTEX Set{ST_DEFAULT, CP_ACP};
  SendMessageW(Host.PageControl(IDD_DETECTIONDETAILS, IDC_DETAILSRICHEDIT), EM_SETTEXTEX,
               reinterpret_cast<WPARAM>(&Set), reinterpret_cast<LPARAM>(Rtf.c_str()));
}

void TDetailsPage::DrawSeverityImage(const DRAWITEMSTRUCT& Draw) const {
  FillRect(Draw.hDC, &Draw.rcItem, Host.Look().WhiteBrush);
  Lamps.DrawLamp(Draw.hDC, Draw.rcItem.left, Draw.rcItem.top, FSeverity);
}
