#pragma once
// Starting a program for the user who is logged on, from a service in its own session.
#include <windows.h>

#include <string>

// Starts CommandLine in the first active session (session 0 when none is listed) as
// that session's user, with the user's own environment. 0 when the program was
// started, otherwise the reason: no user logged on, no environment, no process; the
// call that failed is logged.
DWORD RunInUserSession(const std::wstring& CommandLine);

// Starts CommandLine as the user of Token, with that user's environment and a shown
// window on the user's desktop. When the environment cannot be built nothing is
// started: the scanner relies on the user's folders in it. A failure is logged.
DWORD StartAsUser(HANDLE Token, const std::wstring& CommandLine);
