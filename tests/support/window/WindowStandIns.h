#pragma once
// Stand-ins the window tests put in place of the user, the shell and the elevation
// prompt: each records what reached it, so a test sees what a click asked for.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace vnktest {

// The user: every message box's text, answered with gAnswer.
extern std::vector<std::wstring> gQuestions;
extern int gAnswer;
int WINAPI AnswerBox(HWND Owner, LPCWSTR Text, LPCWSTR Caption, UINT Flags);

// The shell: every address or file handed to it.
struct TShellCall {
  HWND Owner;
  std::wstring Verb, File;
  int Show;
  int WaitCount;  // the hourglass while the shell had it
};
extern std::vector<TShellCall> gShellCalls;
HINSTANCE WINAPI RecordShellOpen(HWND Owner, LPCWSTR Verb, LPCWSTR File, LPCWSTR Parameters, LPCWSTR Folder,
                                 INT Show);

// The elevation prompt: counted, and declined.
extern int gElevations;
BOOL WINAPI DeclineElevation(SHELLEXECUTEINFOW* Info);

// Everything recorded forgotten, and the user answers No.
void ResetStandIns();

}  // namespace vnktest
