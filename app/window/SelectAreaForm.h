#pragma once
// The custom scan area dialog "TSelectAreaForm": the ready drives as a tree of folders,
// read lazily, with a three-state mark on every node. Created once after the main
// window and shown modally by the Customize page and the scan schedule page, each on
// its own custom area.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/settings/AreaTree.h"
#include "app/settings/CustomArea.h"

class TSelectAreaForm {
public:
  static constexpr int kClientWidth = 336;
  static constexpr int kClientHeight = 352;
  static constexpr int kButtonWidth = 75;

  explicit TSelectAreaForm(HINSTANCE Instance);
  ~TSelectAreaForm();
  TSelectAreaForm(const TSelectAreaForm&) = delete;
  TSelectAreaForm& operator=(const TSelectAreaForm&) = delete;

  // Shows the dialog centred on Owner with Area's marks. OK hands the new marks back
  // to Area and gives True; Cancel, Escape and the close box leave Area as it was.
  bool Execute(HWND Owner, TCustomArea& Area);

  // While the dialog is open: its window and its tree (nullptr otherwise).
  HWND Handle() const { return FHandle; }
  HWND TreeView() const;
  // The lists the marks make while the dialog is open.
  const TCustomArea& Area() const { return FArea; }

private:
  static INT_PTR CALLBACK DialogProc(HWND Dialog, UINT Msg, WPARAM W, LPARAM L);
  INT_PTR HandleMessage(UINT Msg, WPARAM W, LPARAM L);

  void FormShow();
  void FormResize();
  void Localize();
  // Moves the tree's hint, about to show, off the rows.
  void PlaceHint();
  // A click on the tree: the item under the pointer, if any, changes its mark.
  void FilesTreeViewClick();
  void FilesTreeViewExpanding(HTREEITEM Item);
  void Toggle(TAreaNode& Node);
  // Items for the node's children (and their placeholders), in the model's order.
  void InsertChildren(TAreaNode& Node);
  // Every loaded item shows its node's mark.
  void ShowMarks(const TAreaNode& Node);

  HINSTANCE FInstance;
  HWND FHandle = nullptr;
  HWND FHint = nullptr;
  HIMAGELIST FTreePictures = nullptr;
  TCustomArea FArea;
  std::unique_ptr<TAreaTree> FTree;
};
