#pragma once
// The compiled help file help.chm beside the program, shown by the system's HTML Help
// viewer (HtmlHelpW of hhctrl.ocx, loaded when first used).
#include <windows.h>

#include <string>

// The topic F1 opens: the introduction page inside help.chm.
extern const wchar_t kIntroductionTopic[];  // "::/Source\Introducing the Varnokel\Introduction.htm"

// The path of the help file; set at start-up to the program folder + "help.chm".
void SetHelpFile(const std::wstring& Path);

const std::wstring& HelpFileName();

// Shows Topic of the help file (the help file's path followed directly by Topic) with
// the viewer's Command and Data. When the viewer shows no window (no viewer, no such
// topic), the help file itself is opened through the shell when it exists. False when
// neither showed anything, so the caller can tell the user.
bool ShowHelpTopic(HWND Window, const std::wstring& Topic, UINT Command, DWORD_PTR Data);
