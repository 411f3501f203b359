#pragma once
// The about box "TAboutForm": the application's icon, title and version, the holder
// line with this year, a legal notice, the home page as a link, and OK. Its captions
// are formats a language file can translate (section "TAboutForm").
#include <windows.h>

#include <string>

class TAboutForm {
public:
  // The box's window class name, as a language file names it.
  static const wchar_t kFormName[];  // "TAboutForm"

  // Shows the box modally, centred on Owner; returns when it is closed.
  static void Execute(HINSTANCE Instance, HWND Owner);

  // Where the box goes for an owner rectangle and its own size: centred, the halves
  // truncated toward zero.
  static POINT CentredOn(const RECT& Owner, int Width, int Height);

private:
  explicit TAboutForm(HWND Owner) : FOwner(Owner) {}
  static INT_PTR CALLBACK DialogProc(HWND Dialog, UINT Msg, WPARAM W, LPARAM L);
  void FormCreate();
  void ButtonOKClick();
  void LabelWebClick();
  std::wstring Caption(int Id, const wchar_t* Component) const;

  HWND FOwner;
  HWND FHandle = nullptr;
  HICON FIcon = nullptr;
};
