/*
 * Records message boxes, shell calls and elevation requests in globals and returns fixed answers
 * without showing anything. The globals last as long as the process, so ResetStandIns has to run
 * between tests.
 */
#include "WindowStandIns.h"

#include "app/common/Links.h"

namespace vnktest {

std::vector<std::wstring> gQuestions;
int gAnswer = IDNO;

int WINAPI AnswerBox(HWND, LPCWSTR Text, LPCWSTR, UINT) {
  gQuestions.push_back(Text);
  return gAnswer;
}

std::vector<TShellCall> gShellCalls;

HINSTANCE WINAPI RecordShellOpen(HWND Owner, LPCWSTR Verb, LPCWSTR File, LPCWSTR, LPCWSTR, INT Show) {
  gShellCalls.push_back({Owner, Verb, File, Show, WaitCount()});
  // ShellExecute reports success with a value above 32.
  return reinterpret_cast<HINSTANCE>(42);
}

int gElevations = 0;

BOOL WINAPI DeclineElevation(SHELLEXECUTEINFOW*) {
  ++gElevations;
  // The error ShellExecuteEx leaves when the user refuses the prompt.
  SetLastError(ERROR_CANCELLED);
  return FALSE;
}

void ResetStandIns() {
  gQuestions.clear();
  gAnswer = IDNO;
  gShellCalls.clear();
  gElevations = 0;
}

}  // namespace vnktest
