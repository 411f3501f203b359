#pragma once
// The results tree of the Scan page, shown by a list view in report mode over the
// tree model: each visible node is a row (the list view asks for rows by number, so
// ten thousand finds cost nothing until they are shown). Item rows are indented
// below their threat; a threat row has an expand button; check boxes are a state
// image list of three (unchecked, checked, mixed); the severity lamp, the expand
// button and the "Tell me more" link are drawn through custom draw.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "app/results/ResultsTree.h"

class TResultsListView {
public:
  // Column widths of the tree, in column order.
  static constexpr int kColumnWidths[4] = {230, 60, 80, 90};
  static constexpr int kRowHeight = 24;
  static constexpr int kHeaderHeight = 24;
  static constexpr COLORREF kLocationBackground = RGB(0xF7, 0xF7, 0xF7);
  static constexpr COLORREF kLinkColour = RGB(0xCC, 0x00, 0x00);
  static constexpr COLORREF kHotLinkColour = RGB(0xFF, 0x99, 0x00);

  TResultsListView() = default;
  ~TResultsListView();
  TResultsListView(const TResultsListView&) = delete;
  TResultsListView& operator=(const TResultsListView&) = delete;

  // Takes over the list view ListView (report mode, owner data) and shows Tree.
  void Attach(HWND ListView, TResultsTree& Tree, HINSTANCE Instance);
  HWND Handle() const { return FList; }

  // The column captions in the current language.
  void SetColumnCaptions(const std::wstring Captions[4]);
  // Shows the tree's rows now (otherwise changes show at the next refresh tick).
  void Refresh();
  // For the window's WM_NOTIFY from the list view; True when handled (Result set).
  bool OnNotify(NMHDR* Header, LRESULT& Result);

  // The "Tell me more" link of a row's column-3 cell spans [L, L + W] with Right the
  // right edge of column 3, W the text's width and L = Right - W - 5 (the link is
  // drawn right-aligned, so what is hit is what is seen).
  bool IsOverLink(int X, int Row) const;

  // A check box was changed by the user (click or Space).
  std::function<void()> OnChecked;
  // The link of a row was clicked: the details of that row's threat.
  std::function<void(TSpyware*)> OnLinkClick;

  // One of the three severity lamps (0 to 2; nothing for another), its top left at X, Y.
  void DrawLamp(HDC Dc, int X, int Y, int Severity) const;

  // Where a row's expand button and check box are drawn, in the list's client
  // coordinates; False for a row that is not shown or (expand button) not a threat.
  bool ExpandButtonRect(int Row, RECT& Rect) const;
  bool CheckBoxRect(int Row, RECT& Rect) const;

private:
  static LRESULT CALLBACK ListProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, UINT_PTR Id, DWORD_PTR Self);
  static LRESULT CALLBACK HeaderProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, UINT_PTR Id, DWORD_PTR Self);
  void BuildImageLists(HINSTANCE Instance);
  void ScheduleRefresh();
  void GetDispInfo(NMLVDISPINFOW& Info);
  LRESULT CustomDraw(NMLVCUSTOMDRAW& Draw);
  void DrawExpandButton(HDC Dc, const RECT& Row, bool Expanded) const;
  void MouseMove(int X, int Y);
  // What of a row lies under the pointer, by where it is drawn.
  enum class TRowPart { None, ExpandButton, CheckBox, Link, Other };
  TRowPart PartAt(int X, int Y, TResultsTree::TNode*& Node) const;
  bool LeftButtonDown(int X, int Y);
  void DoubleClick(int X, int Y);
  bool KeyDown(UINT Key);
  bool HitRow(int X, int Y, int& Row, int& Column) const;
  int LinkTextWidth() const;
  void UpdateTooltip(int Row, int Column);
  std::wstring CellText(const TResultsTree::TNode& Node, int Column) const;

  HWND FList = nullptr;
  HWND FTooltip = nullptr;
  TResultsTree* FTree = nullptr;
  HIMAGELIST FImages = nullptr;  // node images, 16 x 24 (the picture centred in the row)
  HIMAGELIST FStates = nullptr;  // check boxes: 1 unchecked, 2 checked, 3 mixed
  HBITMAP FLamps = nullptr;      // three 16 x 16 lamps side by side, white is clear
  HFONT FLinkFont = nullptr;
  TResultsTree::TNode* FHotNode = nullptr;
  bool FRefreshPending = false;
  int FTipRow = -1, FTipColumn = -1;
  std::wstring FTipText;
  std::wstring FTextBuffer;  // keeps the text handed to the list view alive
};
