/*
 * Presents the rows of a results tree in an owner-data list view and turns mouse and keyboard
 * input back into changes of that tree. Attach comes before the other calls: it stores the list
 * and the tree, makes the columns and pictures, and subclasses the list and its header. After that
 * the list names rows by number, and the tree's VisibleRow turns the number into a node, for
 * painting through OnNotify and for input through ListProc. Changes the tree reports through
 * OnChanged are gathered by a timer into one Refresh, while the user's own clicks and keys refresh
 * at once.
 */
#include "ResultsListView.h"

#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <cwchar>

#include "app/common/AppTexts.h"
#include "app/results/ThreatDetails.h"
#include "items/Spyware.h"
#include "resource.h"

namespace {

// Timer numbers belong to the window, here the list view, which has timers of its own: ListProc
// takes this number and passes the others on.
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshDelayMs = 100;
// Pixels of exactly this colour become transparent when a strip is added to an image list, so no
// picture may use it for something to be seen.
constexpr COLORREF kClear = RGB(255, 0, 255);
constexpr int kImageSize = 16;

// State images count from 1, since 0 means no image: state 1 is the first picture of the strip
// that DrawCheckBoxes paints. The two orders must stay the same.
int StateImageOf(TCheckState State) {
  switch (State) {
    case TCheckState::Unchecked: return 1;
    case TCheckState::Checked: return 2;
    default: return 3;
  }
}

// A strip of 16-pixel-wide pictures, each put in the middle of a cell as high as a row.
HIMAGELIST RowHighList(HBITMAP Pictures, int Count, int PictureHeight, COLORREF Clear) {
  // In report mode the height of the small image list sets the least height of a row, which is why
  // 16-pixel pictures go into 24-pixel cells. The caller keeps Pictures and owns the list
  // returned.
  const int Height = TResultsListView::kRowHeight;
  HIMAGELIST List = ImageList_Create(kImageSize, Height, ILC_COLOR24 | ILC_MASK, Count, 0);
  HDC Screen = GetDC(nullptr);
  HDC Dst = CreateCompatibleDC(Screen);
  HDC Src = CreateCompatibleDC(Screen);
  HBITMAP Cells = CreateCompatibleBitmap(Screen, kImageSize * Count, Height);
  HGDIOBJ OldDst = SelectObject(Dst, Cells);
  HGDIOBJ OldSrc = SelectObject(Src, Pictures);
  HBRUSH ClearBrush = CreateSolidBrush(Clear);
  RECT All{0, 0, kImageSize * Count, Height};
  FillRect(Dst, &All, ClearBrush);
  DeleteObject(ClearBrush);
  // Nine pictures make a strip of 144 x 24; they land at (24 - 16) / 2 = 4, leaving four clear
  // lines above and four below.
  BitBlt(Dst, 0, (Height - PictureHeight) / 2, kImageSize * Count, PictureHeight, Src, 0, 0, SRCCOPY);
  // Both bitmaps leave their device contexts first: Cells is about to be read by the image list,
  // and the caller deletes Pictures afterwards.
  SelectObject(Src, OldSrc);
  SelectObject(Dst, OldDst);
  DeleteDC(Src);
  DeleteDC(Dst);
  ReleaseDC(nullptr, Screen);
  // The image list takes a copy of the pixels, so Cells can be deleted right after.
  ImageList_AddMasked(List, Cells, Clear);
  DeleteObject(Cells);
  return List;
}

// The three check boxes, in the theme's style when a theme is active.
HBITMAP DrawCheckBoxes(HWND Owner) {
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  HBITMAP Boxes = CreateCompatibleBitmap(Screen, kImageSize * 3, kImageSize);
  HGDIOBJ Old = SelectObject(Dc, Boxes);
  // What the boxes leave uncovered keeps this colour and turns transparent in RowHighList.
  HBRUSH ClearBrush = CreateSolidBrush(kClear);
  RECT All{0, 0, kImageSize * 3, kImageSize};
  FillRect(Dc, &All, ClearBrush);
  DeleteObject(ClearBrush);
  HTHEME Theme = OpenThemeData(Owner, L"BUTTON");
  // Both tables follow the order unchecked, checked, mixed that StateImageOf counts on.
  const int ThemeStates[3] = {CBS_UNCHECKEDNORMAL, CBS_CHECKEDNORMAL, CBS_MIXEDNORMAL};
  const UINT FrameStates[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                               DFCS_BUTTON3STATE | DFCS_CHECKED};
  for (int I = 0; I < 3; ++I) {
    // A box of 13 x 13 in its 16-pixel cell: the second one, I = 1, runs from x = 17 up to 30.
    RECT Box{I * kImageSize + 1, 1, I * kImageSize + 14, 14};
    if (Theme)
      DrawThemeBackground(Theme, Dc, BP_CHECKBOX, ThemeStates[I], &Box, nullptr);
    else
      DrawFrameControl(Dc, &Box, DFC_BUTTON, FrameStates[I] | DFCS_FLAT);
  }
  if (Theme) CloseThemeData(Theme);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  ReleaseDC(nullptr, Screen);
  return Boxes;
}

}  // namespace

// The subclass procedures and the tree's callback hold a plain pointer to this object, so they are
// detached before its members go. The list window and the tree themselves belong to others and are
// left alone. An object that was never attached has nothing to undo.
TResultsListView::~TResultsListView() {
  if (FList) {
    // The procedure and the number, 1 here and 2 for the header, must be those given to
    // SetWindowSubclass in Attach, or the subclass stays in place.
    RemoveWindowSubclass(FList, ListProc, 1);
    if (HWND Header = ListView_GetHeader(FList)) RemoveWindowSubclass(Header, HeaderProc, 2);
  }
  if (FTree) FTree->OnChanged = nullptr;
  if (FImages) ImageList_Destroy(FImages);
  if (FStates) ImageList_Destroy(FStates);
  if (FLamps) DeleteObject(FLamps);
  if (FLinkFont) DeleteObject(FLinkFont);
}

// FList must be set already, because the check boxes are drawn in that window's theme. The two
// source bitmaps are deleted once their pixels are in the lists; the lamps stay a bitmap, since
// DrawLamp copies from it directly.
void TResultsListView::BuildImageLists(HINSTANCE Instance) {
  HBITMAP Results = static_cast<HBITMAP>(LoadImageW(Instance, MAKEINTRESOURCEW(IDB_RESULTS), IMAGE_BITMAP, 0, 0,
                                                    LR_CREATEDIBSECTION));
  FImages = RowHighList(Results, 9, kImageSize, kClear);
  DeleteObject(Results);
  HBITMAP Boxes = DrawCheckBoxes(FList);
  FStates = RowHighList(Boxes, 3, kImageSize, kClear);
  DeleteObject(Boxes);
  FLamps = static_cast<HBITMAP>(
      LoadImageW(Instance, MAKEINTRESOURCEW(IDB_LAMPS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void TResultsListView::Attach(HWND ListView, TResultsTree& Tree, HINSTANCE Instance) {
  FList = ListView;
  FTree = &Tree;
  FTree->OnChanged = [this] {
    // The hot node is a bare pointer into the tree, and the change may have taken that node away.
    FHotNode = nullptr;
    ScheduleRefresh();
  };
  ListView_SetExtendedListViewStyle(
      FList, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP);
  const int Formats[4] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_LEFT, LVCFMT_RIGHT};
  for (int I = 0; I < 4; ++I) {
    LVCOLUMNW Column{};
    Column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    Column.fmt = Formats[I];
    Column.cx = kColumnWidths[I];
    // Captions stay empty until SetColumnCaptions is called, which can be done again for another
    // language.
    Column.pszText = const_cast<wchar_t*>(L"");
    Column.iSubItem = I;
    ListView_InsertColumn(FList, I, &Column);
  }
  BuildImageLists(Instance);
  ListView_SetImageList(FList, FImages, LVSIL_SMALL);
  ListView_SetImageList(FList, FStates, LVSIL_STATE);
  // The list view now asks for the check box state instead of keeping it, so the tree holds the
  // one copy; GetDispInfo answers under LVIF_STATE.
  ListView_SetCallbackMask(FList, LVIS_STATEIMAGEMASK);
  LOGFONTW Font{};
  // The link font is the list's own font with an underline added, so the width that LinkTextWidth
  // measures in the plain font fits the link.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0)), sizeof(Font), &Font);
  Font.lfUnderline = TRUE;
  FLinkFont = CreateFontIndirectW(&Font);

  // The address of this object goes along as the reference data, so the object must stay where it
  // is while attached.
  SetWindowSubclass(FList, ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
  if (HWND Header = ListView_GetHeader(FList)) {
    SetWindowSubclass(Header, HeaderProc, 2, reinterpret_cast<DWORD_PTR>(this));
    SendMessageW(Header, HDM_SETHOTDIVIDER, FALSE, 0);
  }
  // Cell texts that do not fit show as a tip: one tool over the whole list, its text
  // asked for when it is about to show.
  FTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                             0, 0, 0, FList, nullptr, Instance, nullptr);
  TTTOOLINFOW Tool{};
  Tool.cbSize = sizeof(Tool);
  // The tool is the list window as a whole, and the tooltip watches that window's mouse messages
  // by itself.
  Tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  Tool.hwnd = FList;
  Tool.uId = reinterpret_cast<UINT_PTR>(FList);
  // With a callback in place of a text, the tooltip sends TTN_GETDISPINFOW to the list, where
  // ListProc supplies the text of the cell under the pointer.
  Tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(FTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&Tool));
  SendMessageW(FTooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 700);
  SendMessageW(FTooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
  // Setting a width also lets a longer text break into several lines.
  SendMessageW(FTooltip, TTM_SETMAXTIPWIDTH, 0, 600);
  // Rows the tree holds already would otherwise wait for its next change.
  Refresh();
}

void TResultsListView::SetColumnCaptions(const std::wstring Captions[4]) {
  for (int I = 0; I < 4; ++I) {
    LVCOLUMNW Column{};
    Column.mask = LVCF_TEXT;
    Column.pszText = const_cast<wchar_t*>(Captions[I].c_str());
    ListView_SetColumn(FList, I, &Column);
  }
}

// A hundred changes within 100 ms lead to one Refresh. A running timer is not set anew, so a
// steady stream of finds cannot put the refresh off for ever.
void TResultsListView::ScheduleRefresh() {
  if (FRefreshPending || !FList) return;
  // If the timer cannot be set, nothing counts as pending and the next change tries again.
  FRefreshPending = SetTimer(FList, kRefreshTimer, kRefreshDelayMs, nullptr) != 0;
}

void TResultsListView::Refresh() {
  // A window timer repeats until killed; without this the list would repaint at every tick.
  if (FRefreshPending) KillTimer(FList, kRefreshTimer);
  FRefreshPending = false;
  // The list view learns just the number of rows and asks for their contents while painting. The
  // scroll position is kept, so the view does not jump as finds come in.
  ListView_SetItemCountEx(FList, FTree->VisibleCount(), LVSICF_NOSCROLL);
  // The count may be the same while the rows behind it differ, so the whole list is repainted.
  InvalidateRect(FList, nullptr, FALSE);
}

// Gives the text both for drawing and for the tip, so the two agree. A column with nothing to say
// yields a space.
std::wstring TResultsListView::CellText(const TResultsTree::TNode& Node, int Column) const {
  switch (Column) {
    case 0: return Node.Data.Caption;
    case 2: return LocalizeThreatCategory(MapThreatCategory(Node.Data.TypeText));
    case 3: return Node.IsThreat() ? LangText(txtTellMeMore) : Node.Data.Note.empty() ? L" " : Node.Data.Note;
    default: return L" ";  // the lamp is painted over it
  }
}

void TResultsListView::GetDispInfo(NMLVDISPINFOW& Info) {
  LVITEMW& Item = Info.item;
  const TResultsTree::TNode* Node = FTree->VisibleRow(Item.iItem);
  // The tree can shrink before the delayed Refresh tells the list view, which may then ask for a
  // row that is gone; the request is left unanswered.
  if (!Node) return;
  if ((Item.mask & LVIF_TEXT) && Item.pszText && Item.cchTextMax > 0) {
    FTextBuffer = CellText(*Node, Item.iSubItem);
    // wcsncpy adds no terminator when the text is too long: with room for 260 characters, 259 are
    // copied and the next line ends them.
    wcsncpy(Item.pszText, FTextBuffer.c_str(), Item.cchTextMax - 1);
    Item.pszText[Item.cchTextMax - 1] = L'\0';
  }
  if (Item.iSubItem == 0) {
    if (Item.mask & LVIF_IMAGE) Item.iImage = Node->Data.ImageIndex;
    // The indent counts in picture widths. A threat's 16 pixels make room for the expand button
    // that ExpandButtonRect places there; an item's 32 set it one step further in.
    if (Item.mask & LVIF_INDENT) Item.iIndent = Node->IsThreat() ? 1 : 2;
    if (Item.mask & LVIF_STATE) {
      // Just the state image bits are replaced; the others in the request stay as they came.
      Item.state = (Item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(StateImageOf(Node->CheckState));
      Item.stateMask |= LVIS_STATEIMAGEMASK;
    }
  } else if (Item.mask & LVIF_IMAGE) {
    Item.iImage = I_IMAGENONE;
  }
}

void TResultsListView::DrawExpandButton(HDC Dc, const RECT& Cell, bool Expanded) const {
  // A box of 9 x 9, four pixels in from the left; in a row 24 high it starts (24 - 9) / 2 = 7
  // below the top.
  RECT Box{Cell.left + 4, Cell.top + (Cell.bottom - Cell.top - 9) / 2, 0, 0};
  Box.right = Box.left + 9;
  Box.bottom = Box.top + 9;
  if (HTHEME Theme = OpenThemeData(FList, L"TREEVIEW")) {
    DrawThemeBackground(Theme, Dc, TVP_GLYPH, Expanded ? GLPS_OPENED : GLPS_CLOSED, &Box, nullptr);
    CloseThemeData(Theme);
    return;
  }
  // Without a theme the button is drawn by hand: a frame with a minus, and a second stroke that
  // makes it a plus while the threat is closed.
  HPEN Pen = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
  HGDIOBJ OldPen = SelectObject(Dc, Pen);
  HGDIOBJ OldBrush = SelectObject(Dc, GetStockObject(WHITE_BRUSH));
  Rectangle(Dc, Box.left, Box.top, Box.right, Box.bottom);
  SelectObject(Dc, GetStockObject(BLACK_PEN));
  const int Mid = Box.top + 4;
  // LineTo leaves out its end point, so the stroke covers offsets 2 to 6 of the nine, centred on
  // 4.
  MoveToEx(Dc, Box.left + 2, Mid, nullptr);
  LineTo(Dc, Box.right - 2, Mid);
  if (!Expanded) {
    MoveToEx(Dc, Box.left + 4, Box.top + 2, nullptr);
    LineTo(Dc, Box.left + 4, Box.bottom - 2);
  }
  // The pen must be out of the device context before it is deleted; the stock objects need no
  // deleting.
  SelectObject(Dc, OldBrush);
  SelectObject(Dc, OldPen);
  DeleteObject(Pen);
}

void TResultsListView::DrawLamp(HDC Dc, int X, int Y, int Severity) const {
  if (Severity < 0 || Severity > 2 || !FLamps) return;
  HDC Src = CreateCompatibleDC(Dc);
  HGDIOBJ Old = SelectObject(Src, FLamps);
  // Severity picks the lamp by its offset in the strip: 2 starts at x = 32.
  TransparentBlt(Dc, X, Y, kImageSize, kImageSize, Src, Severity * kImageSize, 0, kImageSize, kImageSize,
                 RGB(255, 255, 255));
  SelectObject(Src, Old);
  DeleteDC(Src);
}

// The returned flags ask for the next stage: the whole list asks for its rows, and a row asks for
// its cells, where colours are set, and for a call after painting, when the expand button goes on
// top.
LRESULT TResultsListView::CustomDraw(NMLVCUSTOMDRAW& Draw) {
  switch (Draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      Draw.nmcd.uItemState &= ~CDIS_FOCUS;  // no focus rectangle
      return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const TResultsTree::TNode* Node = FTree->VisibleRow(static_cast<int>(Draw.nmcd.dwItemSpec));
      // Colours set for one cell carry over to the next, so both are set afresh for each cell.
      Draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
      Draw.clrTextBk = Draw.iSubItem == 0 ? kLocationBackground : GetSysColor(COLOR_WINDOW);
      HFONT Font = reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0));
      if (Draw.iSubItem == 0 && !(Draw.nmcd.uItemState & CDIS_SELECTED)) {
        // The whole Location cell takes its colour, the indent and pictures included.
        RECT Row, Column;
        const int Item = static_cast<int>(Draw.nmcd.dwItemSpec);
        // The header gives where the column now stands, even after it was dragged, and the row's
        // left edge adds the sideways scroll: with Row.left = -50 and a column from 0 to 230, the
        // fill runs from -50 to 180.
        if (ListView_GetItemRect(FList, Item, &Row, LVIR_BOUNDS) &&
            Header_GetItemRect(ListView_GetHeader(FList), 0, &Column)) {
          RECT Cell{Row.left + Column.left, Row.top, Row.left + Column.right, Row.bottom};
          SetDCBrushColor(Draw.nmcd.hdc, kLocationBackground);
          FillRect(Draw.nmcd.hdc, &Cell, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        }
      }
      if (Node && Draw.iSubItem == 3 && Node->IsThreat()) {
        Draw.clrText = Node == FHotNode ? kHotLinkColour : kLinkColour;
        Font = FLinkFont;
      }
      // The font is selected for plain cells too, or the underlined one would stay on after a link
      // cell. CDRF_NEWFONT tells the list view of the change.
      SelectObject(Draw.nmcd.hdc, Font);
      return CDRF_NEWFONT | (Draw.iSubItem == 1 ? CDRF_NOTIFYPOSTPAINT : 0);
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: {
      const TResultsTree::TNode* Node = FTree->VisibleRow(static_cast<int>(Draw.nmcd.dwItemSpec));
      RECT Cell;
      // The lamp is centred across the cell: from 230 to 290 it starts at 230 + 30 - 8 = 252. The
      // four pixels from the top centre it in the 24-pixel row. A node without a threat object
      // gets lamp 0.
      if (Node && ListView_GetSubItemRect(FList, static_cast<int>(Draw.nmcd.dwItemSpec), 1, LVIR_BOUNDS, &Cell))
        DrawLamp(Draw.nmcd.hdc, Cell.left + (Cell.right - Cell.left) / 2 - kImageSize / 2, Cell.top + 4,
                 Node->Data.Spyware ? Node->Data.Spyware->Severity() : 0);
      return CDRF_DODEFAULT;
    }
    case CDDS_ITEMPOSTPAINT: {
      const int Row = static_cast<int>(Draw.nmcd.dwItemSpec);
      RECT Slot;
      // ExpandButtonRect returns true just for a threat row that is in the tree, so the node can
      // be used here without another test.
      if (ExpandButtonRect(Row, Slot)) DrawExpandButton(Draw.nmcd.hdc, Slot, FTree->VisibleRow(Row)->Expanded);
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

bool TResultsListView::OnNotify(NMHDR* Header, LRESULT& Result) {
  if (Header->hwndFrom != FList) return false;
  switch (Header->code) {
    case LVN_GETDISPINFOW:
      GetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(Header));
      Result = 0;
      return true;
    case NM_CUSTOMDRAW:
      Result = CustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(Header));
      return true;
    case LVN_ODFINDITEMW:
      // -1 means no match: typing letters in the list does not move the selection.
      Result = -1;
      return true;
  }
  return false;
}

// Measured anew at each call, so the width follows a change of language. A fresh device context
// carries the system font, hence the list's font is selected first.
int TResultsListView::LinkTextWidth() const {
  HDC Dc = GetDC(FList);
  HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0)));
  const std::wstring Text = LangText(txtTellMeMore);
  SIZE Size{};
  GetTextExtentPoint32W(Dc, Text.c_str(), static_cast<int>(Text.size()), &Size);
  SelectObject(Dc, Old);
  ReleaseDC(FList, Dc);
  return Size.cx;
}

bool TResultsListView::IsOverLink(int X, int Row) const {
  RECT Cell;
  if (!ListView_GetSubItemRect(FList, Row, 3, LVIR_BOUNDS, &Cell)) return false;
  const int W = LinkTextWidth();
  // With the cell's right edge at 460 and a text 70 wide, L is 385 and the link takes x from 386
  // to 454.
  const int L = Cell.right - W - 5;
  return L < X && X < L + W;
}

// Row and Column are filled in either way, Row being -1 off the rows. The second test covers a row
// the list view still counts but the tree no longer has.
bool TResultsListView::HitRow(int X, int Y, int& Row, int& Column) const {
  LVHITTESTINFO Hit{};
  Hit.pt = {X, Y};
  ListView_SubItemHitTest(const_cast<HWND>(FList), &Hit);
  Row = Hit.iItem;
  Column = Hit.iSubItem;
  return Row >= 0 && FTree->VisibleRow(Row) != nullptr;
}

void TResultsListView::MouseMove(int X, int Y) {
  int Row, Column;
  const bool OnRow = HitRow(X, Y, Row, Column);
  UpdateTooltip(OnRow ? Row : -1, OnRow ? Column : -1);
  TResultsTree::TNode* Hot = nullptr;
  if (OnRow && Column == 3 && IsOverLink(X, Row)) {
    TResultsTree::TNode* Node = FTree->VisibleRow(Row);
    // Item rows show their note in this column, so just a threat's row turns hot.
    if (Node->IsThreat()) Hot = Node;
  }
  // Repainting on a change of node alone keeps the list still while the pointer moves along one
  // link.
  if (Hot != FHotNode) {
    FHotNode = Hot;
    InvalidateRect(FList, nullptr, FALSE);
  }
  if (Hot) {
    // Windows reports leaving once per request, so it is asked for again on each move over a link;
    // WM_MOUSELEAVE then clears the hot node.
    TRACKMOUSEEVENT Track{sizeof(Track), TME_LEAVE, FList, 0};
    TrackMouseEvent(&Track);
  }
}

bool TResultsListView::CheckBoxRect(int Row, RECT& Rect) const {
  // The check box stands right before the node's picture.
  RECT Icon;
  if (!FTree->VisibleRow(Row) || !ListView_GetItemRect(FList, Row, &Icon, LVIR_ICON)) return false;
  Rect = {Icon.left - kImageSize, Icon.top, Icon.left, Icon.bottom};
  return true;
}

bool TResultsListView::ExpandButtonRect(int Row, RECT& Rect) const {
  // A threat row's indent slot, left of its check box.
  const TResultsTree::TNode* Node = FTree->VisibleRow(Row);
  RECT Icon;
  if (!Node || !Node->IsThreat() || !ListView_GetItemRect(FList, Row, &Icon, LVIR_ICON)) return false;
  // With the picture at x = 32, the check box takes 16 to 32 and the button 0 to 16. This matches
  // the single indent step that GetDispInfo gives a threat.
  Rect = {Icon.left - 2 * kImageSize, Icon.top, Icon.left - kImageSize, Icon.bottom};
  return true;
}

// Node is null for None and set for the other results, so callers may use it after ruling out
// None.
TResultsListView::TRowPart TResultsListView::PartAt(int X, int Y, TResultsTree::TNode*& Node) const {
  int Row, Column;
  Node = nullptr;
  if (!HitRow(X, Y, Row, Column)) return TRowPart::None;
  Node = FTree->VisibleRow(Row);
  // By the drawn places: the list view's own hit test counts the whole indent as the
  // check box, which would make a click on the expand button drop the threat from a
  // solve.
  const POINT At{X, Y};
  RECT Rect;
  if (ExpandButtonRect(Row, Rect) && PtInRect(&Rect, At)) return TRowPart::ExpandButton;
  if (CheckBoxRect(Row, Rect) && PtInRect(&Rect, At)) return TRowPart::CheckBox;
  if (Column == 3 && IsOverLink(X, Row)) return TRowPart::Link;
  return TRowPart::Other;
}

// True makes ListProc keep the press from the list view.
bool TResultsListView::LeftButtonDown(int X, int Y) {
  TResultsTree::TNode* Node;
  switch (PartAt(X, Y, Node)) {
    case TRowPart::Link:
      if (OnLinkClick) OnLinkClick(Node->Data.Spyware);
      return true;
    case TRowPart::CheckBox:
      FTree->ToggleCheck(Node);
      Refresh();
      // Called after the toggle, so a handler that counts checked rows sees the new state.
      if (OnChecked) OnChecked();
      break;
    case TRowPart::ExpandButton:
      FTree->SetExpanded(Node, !Node->Expanded);
      Refresh();
      break;
    default:
      break;
  }
  // The list view selects the row as usual; only a link click is the page's alone.
  return false;
}

void TResultsListView::DoubleClick(int X, int Y) {
  // The second click of a double click: on a check box or expand button it counts as a
  // click of its own, elsewhere it opens or closes a threat.
  TResultsTree::TNode* Node;
  const TRowPart Part = PartAt(X, Y, Node);
  // The first press on the link has already called OnLinkClick, so the second does nothing.
  if (Part == TRowPart::None || Part == TRowPart::Link) return;
  if (Part == TRowPart::CheckBox) {
    // Two quick clicks on a check box toggle it twice, once in LeftButtonDown and once here, and
    // leave it as it was.
    FTree->ToggleCheck(Node);
    if (OnChecked) OnChecked();
  } else if (Node->IsThreat()) {
    FTree->SetExpanded(Node, !Node->Expanded);
  }
  Refresh();
}

// True withholds the key from the list view. Row is -1 when no row has the focus, so this counts
// on VisibleRow giving null for it.
bool TResultsListView::KeyDown(UINT Key) {
  const int Row = ListView_GetNextItem(FList, -1, LVNI_FOCUSED);
  TResultsTree::TNode* Node = FTree->VisibleRow(Row);
  if (!Node) return false;
  switch (Key) {
    case VK_SPACE:
      FTree->ToggleCheck(Node);
      Refresh();
      if (OnChecked) OnChecked();
      return true;
    case VK_RIGHT:
      if (Node->IsThreat() && !Node->Expanded) {
        FTree->SetExpanded(Node, true);
        Refresh();
      }
      // The key is kept even when nothing opens, so the list does not scroll sideways.
      return true;
    case VK_LEFT:
      if (Node->IsThreat()) {
        FTree->SetExpanded(Node, false);
        Refresh();
      } else {
        // Left on an item row goes up to its threat; a second press then closes it.
        const int Parent = FTree->VisibleIndexOf(Node->Parent);
        // Index -1 clears all rows first, or the item would stay selected next to its threat in a
        // list that allows several.
        ListView_SetItemState(FList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(FList, Parent, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(FList, Parent, FALSE);
      }
      return true;
  }
  return false;
}

void TResultsListView::UpdateTooltip(int Row, int Column) {
  // Moves within one cell leave the tip alone; hiding it on each of them would keep it from
  // staying up.
  if (Row == FTipRow && Column == FTipColumn) return;
  FTipRow = Row;
  FTipColumn = Column;
  // Hiding the tip makes it ask for its text again before it shows for the new cell.
  SendMessageW(FTooltip, TTM_POP, 0, 0);
}

LRESULT CALLBACK TResultsListView::ListProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, UINT_PTR, DWORD_PTR Data) {
  auto* Self = reinterpret_cast<TResultsListView*>(Data);
  switch (Msg) {
    case WM_TIMER:
      if (W == kRefreshTimer) {
        Self->Refresh();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      Self->MouseMove(GET_X_LPARAM(L), GET_Y_LPARAM(L));
      break;
    case WM_MOUSELEAVE:
      if (Self->FHotNode) {
        Self->FHotNode = nullptr;
        InvalidateRect(Wnd, nullptr, FALSE);
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(L) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, Self->FHotNode ? IDC_HAND : IDC_ARROW));
        // TRUE ends the handling, so the list view does not set a cursor of its own over this one.
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      if (Self->LeftButtonDown(GET_X_LPARAM(L), GET_Y_LPARAM(L))) return 0;
      break;
    case WM_LBUTTONDBLCLK:
      Self->DoubleClick(GET_X_LPARAM(L), GET_Y_LPARAM(L));
      // The list view does not see the double click at all, whichever part of the row was hit.
      return 0;
    case WM_KEYDOWN:
      if (Self->KeyDown(static_cast<UINT>(W))) return 0;
      break;
    case WM_CHAR:
      // Space was dealt with on WM_KEYDOWN, but its character still arrives, and the list view
      // would take it as the start of a search by typing.
      if (W == L' ') return 0;
      break;
    case WM_NOTIFY: {
      auto* Header = reinterpret_cast<NMHDR*>(L);
      if (Header->hwndFrom == Self->FTooltip && Header->code == TTN_GETDISPINFOW) {
        auto* Info = reinterpret_cast<NMTTDISPINFOW*>(L);
        // An empty text keeps the tip from showing, which is the answer for a cell whose text fits
        // or a row that is gone.
        Self->FTipText.clear();
        if (const TResultsTree::TNode* Node = Self->FTree->VisibleRow(Self->FTipRow)) {
          const std::wstring Text = Self->CellText(*Node, Self->FTipColumn);
          RECT Cell;
          // For column 0 the bounds would be those of the whole row, so the label's rectangle is
          // taken instead.
          if (ListView_GetSubItemRect(Wnd, Self->FTipRow, Self->FTipColumn,
                                      Self->FTipColumn == 0 ? LVIR_LABEL : LVIR_BOUNDS, &Cell)) {
            HDC Dc = GetDC(Wnd);
            HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0)));
            SIZE Size{};
            GetTextExtentPoint32W(Dc, Text.c_str(), static_cast<int>(Text.size()), &Size);
            SelectObject(Dc, Old);
            ReleaseDC(Wnd, Dc);
            // Twelve pixels allow for the margins of the cell: a text of 220 in a cell of 230
            // counts as cut off, since 232 is more than 230.
            if (Size.cx + 12 > Cell.right - Cell.left) Self->FTipText = Text;
          }
        }
        // The tooltip reads the text after this returns, so it lives in a member and not in a
        // local string.
        Info->lpszText = const_cast<wchar_t*>(Self->FTipText.c_str());
        return 0;
      }
      break;
    }
  }
  return DefSubclassProc(Wnd, Msg, W, L);
}

LRESULT CALLBACK TResultsListView::HeaderProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, UINT_PTR, DWORD_PTR) {
  if (Msg == HDM_LAYOUT) {
    // The header works out its place first; then its height is replaced and the rows are made to
    // start right below it, at 24 when the header stands at 0. Setting one without the other would
    // leave a gap or an overlap.
    LRESULT Result = DefSubclassProc(Wnd, Msg, W, L);
    auto* Layout = reinterpret_cast<HDLAYOUT*>(L);
    Layout->pwpos->cy = kHeaderHeight;
    Layout->prc->top = Layout->pwpos->y + kHeaderHeight;
    return Result;
  }
  return DefSubclassProc(Wnd, Msg, W, L);
}
