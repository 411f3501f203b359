#pragma once
// A window's own text, and its caption in the user's language: the language file's
// caption for component Name of the window class Form ("Name.Caption", or "Caption" for
// the window itself when Name is empty), the built-in text where the language has none.
#include <windows.h>

#include <string>

std::wstring WindowText(HWND Window);
std::wstring TranslatedCaption(HWND Window, const std::wstring& Form, const std::wstring& Name);
void TranslateCaption(HWND Window, const std::wstring& Form, const std::wstring& Name);

// A control by its component name, whose caption a language file can give.
struct TComponentName {
  int Id;
  const wchar_t* Name;
};
