#include "HTMLHelp.h"

#include "app/common/Links.h"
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

const std::wstring& HelpFileName() { return gHelpFileName; }

bool ShowHelpTopic(HWND Window, const std::wstring& Topic, UINT Command, DWORD_PTR Data) {
  const std::wstring Path = gHelpFileName + Topic;
  if (THtmlHelpW HtmlHelp = HtmlHelpFunction()) {
    if (HtmlHelp(Window, Path.c_str(), Command, Data)) return true;
  }
  // "file.chm::/topic" is no file the shell could open; the help file itself is the
  // best it can show.
  if (!FileExists(gHelpFileName)) {
    Log(L"Help not shown: no help file " + gHelpFileName);
    return false;
  }
  const INT_PTR Result = reinterpret_cast<INT_PTR>(ShellOpen(Window, L"open", gHelpFileName, SW_SHOW));
  if (Result > 32) return true;
  LogFmt(L"Help not shown: the shell cannot open %s (%d)", gHelpFileName, static_cast<int>(Result));
  return false;
}
