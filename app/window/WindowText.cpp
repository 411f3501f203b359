/*
 * Reads a window's text and replaces it with its translated caption, the present text serving as
 * the fallback.
 */
#include "WindowText.h"

#include "base/LangTable.h"

std::wstring WindowText(HWND Window) {
  std::wstring Text(GetWindowTextLengthW(Window) + 1, L'\0');
  // The count returned excludes the terminator, so this resize drops the spare character.
  Text.resize(GetWindowTextW(Window, &Text[0], static_cast<int>(Text.size())));
  return Text;
}

std::wstring TranslatedCaption(HWND Window, const std::wstring& Form, const std::wstring& Name) {
  return LangCaption(Form, Name.empty() ? L"Caption" : Name + L".Caption", WindowText(Window));
}

void TranslateCaption(HWND Window, const std::wstring& Form, const std::wstring& Name) {
  SetWindowTextW(Window, TranslatedCaption(Window, Form, Name).c_str());
}
