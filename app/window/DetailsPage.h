#pragma once
// The detection details page: what the scanner knows of one threat of the results, its
// severity lamp drawn as the results tree draws it. Part of the Scan page's view.
#include <windows.h>

#include "PageView.h"

class TResultsListView;
class TSpyware;

class TDetailsPage {
public:
  TDetailsPage(TPageHost& Host, const TResultsListView& Lamps) : Host(Host), Lamps(Lamps) {}
  void Create();
  // Fills the page with Spyware's details; nullptr empties it.
  void ShowThreatDetails(TSpyware* Spyware);
  void DrawSeverityImage(const DRAWITEMSTRUCT& Draw) const;

private:
  TPageHost& Host;
  const TResultsListView& Lamps;
  int FSeverity = -1;  // the lamp; -1 for none
};
