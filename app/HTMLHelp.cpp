#include "HTMLHelp.h"

#include "Links.h"
#include "base/FileExists.h"
#include "base/Logger.h"

const wchar_t kIntroductionTopic[] = L"::/Source\\Introducing the Varnokel\\Introduction.htm";

namespace {

std::wstring gHelpFileName;

using THtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

THtmlHelpW HtmlHelpFunction() {
  // Loaded once and kept for the life of the process: the viewer's windows live in it.
  static const THtmlHelpW Function = [] {
    HMODULE Module = LoadLibraryW(L"hhctrl.ocx");
    if (!Module) {
      LogFmt(L"LoadLibrary hhctrl.ocx failed %s", FormatErrorCode(GetLastError()));
      return THtmlHelpW(nullptr);
    }
    return reinterpret_cast<THtmlHelpW>(reinterpret_cast<void*>(GetProcAddress(Module, "HtmlHelpW")));
  }();
  return Function;
}

}  // namespace

void SetHelpFile(const std::wstring& Path) { gHelpFileName = Path; }

HWND ShowHelpTopic(HWND Window, const std::wstring& Topic, UINT Command, DWORD_PTR Data) {
  const std::wstring Path = gHelpFileName + Topic;
  if (THtmlHelpW HtmlHelp = HtmlHelpFunction()) {
    if (HWND Help = HtmlHelp(Window, Path.c_str(), Command, Data)) return Help;
  }
  // "file.chm::/topic" is no file the shell could open; the help file itself is the
  // best it can show.
  if (FileExists(gHelpFileName)) ShellOpen(Window, L"open", gHelpFileName, SW_SHOW);
  return nullptr;
}
