#include "PageView.h"

#include "WindowText.h"
#include "app/common/CommandLine.h"
#include "app/passes/ElevatedCopy.h"

void TPageView::TranslateCaptions(const TCaptionRow* Rows, size_t Count) const {
  for (size_t I = 0; I < Count; ++I)
    TranslateCaption(Host.PageControl(Rows[I].Page, Rows[I].Component.Id), kMainWindowClass, Rows[I].Component.Name);
}

void TPageView::PlaceControls(const TPlaceRow* Rows, size_t Count) const {
  for (size_t I = 0; I < Count; ++I) {
    const TPlaceRow& P = Rows[I];
    SetWindowPos(Host.PageControl(P.Page, P.Id), nullptr, P.X, P.Y, P.W, P.H, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TPageView::SetFont(int Template, int Id, HFONT Font) const {
  SendMessageW(Host.PageControl(Template, Id), WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
}

void TPageView::TellWhyNotStarted() const {
  const std::wstring& Why = Host.ElevatedCopy().WhyNotStarted();
  if (!Why.empty()) Host.AskUser(Why, MB_OK | MB_ICONWARNING);
}
