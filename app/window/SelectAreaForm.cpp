/*
 * Runs a modal dialog that lets the user mark drives and folders in a tree, and gives the marked
 * area back to the caller on OK. The folder model in FTree and the tree control mirror each other:
 * every inserted item carries a pointer to its node, and the node keeps the item's handle. A click
 * or the space bar changes the model first, and the marks are then redrawn from it. Expanding an
 * item reloads its node's children and rebuilds the items below it. Nodes must outlive the items
 * that point to them, which sets the order of teardown and of each rebuild.
 */
#include "SelectAreaForm.h"
#include "WindowText.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "SettingsResource.h"
#include "system/Drives.h"

namespace {

const wchar_t kFormClass[] = L"TSelectAreaForm";
// Positions in FTreePictures, counted from 0. With pictures 16 pixels wide, picture 4 starts at x
// = 64 of the bitmap and picture 7 at x = 112.
constexpr int kImageDrive = 4;
constexpr int kImageFolder = 7;
constexpr int kMargin = 8;
constexpr int kLabelHeight = 30;
constexpr int kButtonHeight = 25;
// OK's left edge lies this far left of the middle, Cancel's this far right of it,
// which leaves 12 pixels between the two 75-pixel buttons.
constexpr int kOkFromMiddle = 81;
constexpr int kCancelFromMiddle = 6;

// The components of the dialog whose captions a language file can give.
const TComponentName kComponents[] = {{IDC_AREALABEL1, L"Label1"}, {IDOK, L"OKButton"}, {IDCANCEL, L"CancelButton"}};

// Gives the node stored in the item's lParam when it was inserted. The pointer is borrowed from
// FTree. A failed lookup, such as the space bar with nothing selected, gives nullptr, so callers
// must test it.
TAreaNode* NodeOf(HWND Tree, HTREEITEM Item) {
  TVITEMW Data{};
  Data.mask = TVIF_PARAM;
  Data.hItem = Item;
  return TreeView_GetItem(Tree, &Data) ? reinterpret_cast<TAreaNode*>(Data.lParam) : nullptr;
}

}  // namespace

TSelectAreaForm::TSelectAreaForm(HINSTANCE Instance) : FInstance(Instance) {
  // The tree's window class must be registered before the dialog is created, or a template holding
  // a tree view cannot be opened.
  INITCOMMONCONTROLSEX Controls{sizeof(Controls), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&Controls);
  FTreePictures = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 0);
  if (HBITMAP Pictures = static_cast<HBITMAP>(
          LoadImageW(Instance, MAKEINTRESOURCEW(IDB_AREATREE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
    // Magenta pixels become transparent. The list takes its own copy of the pictures, so the
    // bitmap can be deleted at once. If the bitmap does not load, the list stays empty and the
    // tree still works without pictures.
    ImageList_AddMasked(FTreePictures, Pictures, RGB(255, 0, 255));
    DeleteObject(Pictures);
  }
}

TSelectAreaForm::~TSelectAreaForm() {
  // A tree view does not destroy the image lists it was given, so this one serves each showing of
  // the dialog and is freed here.
  if (FTreePictures) ImageList_Destroy(FTreePictures);
}

HWND TSelectAreaForm::TreeView() const { return FHandle ? GetDlgItem(FHandle, IDC_FILESTREEVIEW) : nullptr; }

bool TSelectAreaForm::Execute(HWND Owner, TCustomArea& Area) {
  // The dialog works on a copy: only OK hands the marks back, so every other way out
  // leaves the page's custom area as it was.
  FArea = Area;
  FTree = std::make_unique<TAreaTree>(FArea);
  // Returns after the dialog has ended. A dialog that could not be created gives a result other
  // than IDOK, and so counts as cancelled.
  const INT_PTR Result =
      DialogBoxParamW(FInstance, MAKEINTRESOURCEW(IDD_SELECTAREA), Owner, DialogProc, reinterpret_cast<LPARAM>(this));
  FHandle = nullptr;
  FHint = nullptr;
  // The nodes go once the window is gone, because its items point to them.
  FTree.reset();
  if (Result != IDOK) return false;
  Area = FArea;
  return true;
}

INT_PTR CALLBACK TSelectAreaForm::DialogProc(HWND Dialog, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_INITDIALOG) {
    SetWindowLongPtrW(Dialog, GWLP_USERDATA, L);
    reinterpret_cast<TSelectAreaForm*>(L)->FHandle = Dialog;
  }
  auto* Self = reinterpret_cast<TSelectAreaForm*>(GetWindowLongPtrW(Dialog, GWLP_USERDATA));
  // Some messages arrive before WM_INITDIALOG has stored the object; they get the default
  // handling.
  if (!Self) return FALSE;
  // An exception must not pass through the system code that called this procedure, so it is logged
  // and the message counts as not handled.
  try {
    return Self->HandleMessage(Msg, W, L);
  } catch (const std::exception& E) {
    Log(L"Exception in the custom scan area dialog: " + FromUtf8(E.what()));
  } catch (...) {
    Log(L"Exception in the custom scan area dialog");
  }
  return FALSE;
}

INT_PTR TSelectAreaForm::HandleMessage(UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_INITDIALOG: {
      Localize();
      HWND Tree = TreeView();
      // The tree has nothing to drag: a click that moves a little would otherwise start
      // a drag that leaves its row highlighted beside the selected one.
      SetWindowLongPtrW(Tree, GWL_STYLE, GetWindowLongPtrW(Tree, GWL_STYLE) | TVS_DISABLEDRAGDROP);
      TreeView_SetImageList(Tree, FTreePictures, TVSIL_NORMAL);
      // The marks come from the same list as the drive and folder pictures. A node's Mark is the
      // picture's position, and state picture 0 means no mark is drawn.
      TreeView_SetImageList(Tree, FTreePictures, TVSIL_STATE);
      TreeView_SetIndent(Tree, 19);
      // Client area 336 x 352, centred on the main window.
      RECT Frame{0, 0, kClientWidth, kClientHeight};
      // Turns the wanted client size into a window size. If the frame adds 16 by 39 pixels, 336 x
      // 352 becomes 352 x 391.
      AdjustWindowRectEx(&Frame, GetWindowLongW(FHandle, GWL_STYLE), FALSE, GetWindowLongW(FHandle, GWL_EXSTYLE));
      const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
      RECT Owner{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (HWND Main = GetWindow(FHandle, GW_OWNER)) GetWindowRect(Main, &Owner);
      SetWindowPos(FHandle, nullptr, (Owner.left + Owner.right - Width) / 2, (Owner.top + Owner.bottom - Height) / 2,
                   Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
      // WM_SIZE comes only if the size really changed, so the controls are also laid out here.
      FormResize();
      FormShow();
      return TRUE;
    }
    case WM_SIZE:
      FormResize();
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      // The text background must match the white brush. A stock brush needs no deleting.
      SetBkColor(reinterpret_cast<HDC>(W), RGB(255, 255, 255));
      return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_COMMAND:
      switch (LOWORD(W)) {
        case IDOK:
          EndDialog(FHandle, IDOK);
          return TRUE;
        case IDCANCEL:  // the Cancel button and the Escape key
          EndDialog(FHandle, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:  // the close box
      EndDialog(FHandle, IDCLOSE);
      return TRUE;
    case WM_NOTIFY: {
      const auto* Header = reinterpret_cast<const NMHDR*>(L);
      if (Header->hwndFrom == FHint && Header->code == TTN_SHOW) {
        PlaceHint();
        // The hint keeps the place just given to it only if it receives TRUE as the notification's
        // result; the procedure's own return value merely says that the message was handled.
        SetWindowLongPtrW(FHandle, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      if (Header->idFrom != IDC_FILESTREEVIEW) return FALSE;
      if (Header->code == NM_CLICK) {
        FilesTreeViewClick();
      } else if (Header->code == TVN_ITEMEXPANDINGW) {
        const auto* Expanding = reinterpret_cast<const NMTREEVIEWW*>(L);
        // Collapsing also sends this notification, and then the loaded items stay as they are.
        if (Expanding->action & TVE_EXPAND) FilesTreeViewExpanding(Expanding->itemNew.hItem);
        SetWindowLongPtrW(FHandle, DWLP_MSGRESULT, FALSE);  // expanding is always allowed
        return TRUE;
      } else if (Header->code == TVN_KEYDOWN) {
        // The space bar marks the selected item as a click on it would.
        if (reinterpret_cast<const NMTVKEYDOWN*>(L)->wVKey == VK_SPACE) {
          HWND Tree = TreeView();
          if (TAreaNode* Node = NodeOf(Tree, TreeView_GetSelection(Tree))) Toggle(*Node);
          // A nonzero result keeps the space out of the tree's search by typed letters.
          SetWindowLongPtrW(FHandle, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}

void TSelectAreaForm::Localize() {
  TranslateCaption(FHandle, kFormClass, L"");
  for (const TComponentName& C : kComponents) TranslateCaption(GetDlgItem(FHandle, C.Id), kFormClass, C.Name);
  // The tree's hint.
  FHint = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, FHandle, nullptr,
                          FInstance, nullptr);
  std::wstring Hint = LangCaption(kFormClass, L"FilesTreeView.Hint", L"Select drives or folders to scan");
  TTTOOLINFOW Tool{};
  Tool.cbSize = sizeof(Tool);
  // The tool is the tree window itself, and the hint watches its mouse messages without any
  // relaying. Notifications go to the window in hwnd, which is how HandleMessage learns that the
  // hint is about to show.
  Tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  Tool.hwnd = FHandle;
  Tool.uId = reinterpret_cast<UINT_PTR>(TreeView());
  Tool.lpszText = &Hint[0];
  SendMessageW(FHint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&Tool));
}

void TSelectAreaForm::PlaceHint() {
  // Over the line above the tree, which says much the same: under the pointer it would
  // cover the rows the user is about to click.
  RECT Tree, Tip;
  GetWindowRect(TreeView(), &Tree);
  GetWindowRect(FHint, &Tip);
  POINT Pointer;
  GetCursorPos(&Pointer);
  const int Width = Tip.right - Tip.left, Height = Tip.bottom - Tip.top;
  // Keeps the hint within the tree's width. For a tree from 100 to 420 and a hint 200 wide, a
  // pointer at 350 gives 220. A hint wider than the tree starts at the tree's left edge.
  const int Left = std::max<int>(Tree.left, std::min<int>(Pointer.x, Tree.right - Width));
  SetWindowPos(FHint, nullptr, Left, Tree.top - Height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSelectAreaForm::FormResize() {
  RECT Client, Outer;
  GetClientRect(FHandle, &Client);
  GetWindowRect(FHandle, &Outer);
  const int Width = Client.right, Height = Client.bottom, Middle = (Outer.right - Outer.left) / 2;
  // For a client area of 336 x 352 the buttons start at 319. The tree starts at 46 and is 265
  // high, so it ends at 311, one margin above them.
  const int ButtonTop = Height - kMargin - kButtonHeight;
  SetWindowPos(GetDlgItem(FHandle, IDC_AREALABEL1), nullptr, kMargin, kMargin, Width - 2 * kMargin, kLabelHeight,
               SWP_NOZORDER);
  SetWindowPos(TreeView(), nullptr, kMargin, 2 * kMargin + kLabelHeight, Width - 2 * kMargin,
               ButtonTop - kMargin - (2 * kMargin + kLabelHeight), SWP_NOZORDER);
  SetWindowPos(GetDlgItem(FHandle, IDOK), nullptr, Middle - kOkFromMiddle, ButtonTop, kButtonWidth, kButtonHeight,
               SWP_NOZORDER);
  SetWindowPos(GetDlgItem(FHandle, IDCANCEL), nullptr, Middle + kCancelFromMiddle, ButtonTop, kButtonWidth,
               kButtonHeight, SWP_NOZORDER);
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TSelectAreaForm::FormShow() {
  HWND Tree = TreeView();
  TreeView_DeleteAllItems(Tree);
  std::vector<std::wstring> Drives;
  GetAllDrivesList(Drives);
  FTree->Build(Drives);
  for (const auto& Root : FTree->Roots()) {
    TVINSERTSTRUCTW Insert{};
    Insert.hParent = TVI_ROOT;
    Insert.hInsertAfter = TVI_LAST;
    Insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    Insert.item.pszText = &Root->Text[0];
    Insert.item.iImage = Insert.item.iSelectedImage = kImageDrive;
    Insert.item.lParam = reinterpret_cast<LPARAM>(Root.get());
    Root->ViewItem = TreeView_InsertItem(Tree, &Insert);
    InsertChildren(*Root);
  }
  // Marks come after the items, since ShowMarks passes over a node that has no item yet.
  for (const auto& Root : FTree->Roots()) ShowMarks(*Root);
}

// Node must already have its item, which becomes the parent of the new ones. The recursion adds
// everything the model has loaded below it.
void TSelectAreaForm::InsertChildren(TAreaNode& Node) {
  HWND Tree = TreeView();
  for (const auto& Child : Node.Children) {
    TVINSERTSTRUCTW Insert{};
    Insert.hParent = static_cast<HTREEITEM>(Node.ViewItem);
    Insert.hInsertAfter = TVI_LAST;
    // For a placeholder the mask leaves out the picture flags, so the picture index set below is
    // ignored.
    Insert.item.mask = TVIF_TEXT | TVIF_PARAM | (Child->Placeholder ? 0 : TVIF_IMAGE | TVIF_SELECTEDIMAGE);
    Insert.item.pszText = &Child->Text[0];
    Insert.item.iImage = Insert.item.iSelectedImage = kImageFolder;
    Insert.item.lParam = reinterpret_cast<LPARAM>(Child.get());
    Child->ViewItem = TreeView_InsertItem(Tree, &Insert);
    InsertChildren(*Child);
  }
}

void TSelectAreaForm::ShowMarks(const TAreaNode& Node) {
  if (!Node.ViewItem) return;
  // The mask limits the change to the mark, so the item's selected and expanded states stay. Mark
  // 2 is passed as 0x2000.
  TreeView_SetItemState(TreeView(), static_cast<HTREEITEM>(Node.ViewItem), INDEXTOSTATEIMAGEMASK(Node.Mark),
                        TVIS_STATEIMAGEMASK);
  for (const auto& Child : Node.Children) ShowMarks(*Child);
}

void TSelectAreaForm::FilesTreeViewExpanding(HTREEITEM Item) {
  HWND Tree = TreeView();
  TAreaNode* Node = NodeOf(Tree, Item);
  if (!Node || Node->Placeholder) return;
  // The items go before the nodes they show.
  while (HTREEITEM Child = TreeView_GetChild(Tree, Item)) TreeView_DeleteItem(Tree, Child);
  FTree->Expand(*Node);
  InsertChildren(*Node);
  // The new items were inserted without marks.
  ShowMarks(*Node);
}

void TSelectAreaForm::FilesTreeViewClick() {
  HWND Tree = TreeView();
  TVHITTESTINFO Hit{};
  // NM_CLICK brings no position, so the pointer is read in screen coordinates and converted to the
  // tree's own for the hit test.
  GetCursorPos(&Hit.pt);
  ScreenToClient(Tree, &Hit.pt);
  // On the item's picture, mark or text: a click beside it or on its expand button
  // changes no mark.
  if (!TreeView_HitTest(Tree, &Hit) || !(Hit.flags & TVHT_ONITEM)) return;
  if (TAreaNode* Node = NodeOf(Tree, Hit.hItem)) Toggle(*Node);
}

void TSelectAreaForm::Toggle(TAreaNode& Node) {
  FTree->Toggle(Node);
  // The click changes marks up to the drive and down through what is loaded.
  const TAreaNode* Root = &Node;
  while (Root->Parent) Root = Root->Parent;
  // Redraws the whole drive of the node; other drives are left alone.
  ShowMarks(*Root);
}
