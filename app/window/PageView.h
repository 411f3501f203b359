#pragma once
// A view of one or more pages of the scanner window's notebook. The window (the shell)
// makes every page from its dialog template and hands the page's messages to the view
// that owns it (the page table, PageTable.cpp); the view owns its pages' captions,
// their layout and their commands. Views reach the shell only through TPageHost.
#include <windows.h>

#include <string>
#include <vector>

#include "WindowText.h"

class TElevatedCopy;

// What the shell's views share of its look.
struct TPageLook {
  HFONT Font = nullptr;
  HFONT BoldFont = nullptr;
  HBRUSH WhiteBrush = nullptr;
};

// The shell as its views see it. A page is named by its dialog template's id (IDD_...).
class TPageHost {
public:
  virtual HWND Handle() const = 0;
  virtual HINSTANCE Instance() const = 0;
  virtual HWND Page(int Template) const = 0;
  HWND PageControl(int Template, int Id) const { return GetDlgItem(Page(Template), Id); }
  void SetText(int Template, int Id, const std::wstring& Text) const {
    SetDlgItemTextW(Page(Template), Id, Text.c_str());
  }
  virtual const TPageLook& Look() const = 0;
  virtual const std::vector<std::wstring>& Args() const = 0;

  virtual void ShowPage(int Template) = 0;
  virtual int ActivePage() const = 0;
  // A question or a notice in a message box; the button the user chose.
  virtual int AskUser(const std::wstring& Text, UINT Flags) = 0;
  // The window's title, which the tray icon's hint follows.
  virtual void SetCaption(const std::wstring& Caption) = 0;
  // The caption of the strip's scan link ("Scan your computer", "Stop scan", ...).
  virtual void SetScanLabel(const std::wstring& Caption) = 0;
  virtual std::wstring ScanLabel() const = 0;
  // Carries out the command of a control of the strip or of another page, as a click
  // on it would: the welcome page's pictures are the strip's links, and the update
  // page's settings link opens a settings page.
  virtual void Command(int Id) = 0;
  virtual void CloseApp() = 0;
  // A schedule page was saved: the scheduler service reads the schedules again.
  virtual void NotifyScheduleUpdated() = 0;
  // The one elevated copy of the program that carries out a list for the window.
  virtual TElevatedCopy& ElevatedCopy() = 0;
};

// Captions a language file can give, by component name, in the section
// "TVarnokelMainForm" as "Component.Caption".
struct TCaptionRow {
  int Page;
  TComponentName Component;
};

// Where a control stands, in pixels of its page (541 x 507): the dialog units of the
// templates grow and shrink with the font, the lists have sizes of their own.
struct TPlaceRow {
  int Page;
  int Id;
  int X, Y, W, H;
};

class TPageView {
public:
  explicit TPageView(TPageHost& Host) : Host(Host) {}
  virtual ~TPageView() = default;
  TPageView(const TPageView&) = delete;
  TPageView& operator=(const TPageView&) = delete;

  // The pages are made: the view sets their controls up.
  virtual void Create() = 0;
  // A click or another notification of a control on one of its pages; False when the
  // view has no use for it.
  virtual bool OnCommand(int Id, int Code) = 0;
  // One of its pages was shown.
  virtual void PageShown(int /*Template*/) {}
  virtual bool OnNotify(NMHDR* /*Header*/, LRESULT& /*Result*/) { return false; }
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*Draw*/) { return false; }

protected:
  // Its captions in the language of the language file, and its controls in place.
  template <size_t N>
  void TranslateCaptions(const TCaptionRow (&Rows)[N]) const {
    TranslateCaptions(Rows, N);
  }
  template <size_t N>
  void PlaceControls(const TPlaceRow (&Rows)[N]) const {
    PlaceControls(Rows, N);
  }
  void TranslateCaptions(const TCaptionRow* Rows, size_t Count) const;
  void PlaceControls(const TPlaceRow* Rows, size_t Count) const;
  // Moves the page's controls, its heading aside, sideways as one so that the leftmost
  // starts under the heading, as on the pages placed in pixels: a page laid out in
  // dialog units would otherwise start where the font puts it.
  void AlignWithHeading(int Template) const;
  void SetFont(int Template, int Id, HFONT Font) const;
  // The elevated copy did not start: a message says why, unless the user declined it.
  void TellWhyNotStarted() const;

  TPageHost& Host;
};
