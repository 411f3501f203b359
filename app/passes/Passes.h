#pragma once
// The two passes of the elevated copy: it finds a pending list in the data folder at
// start-up, carries it out without a window and ends. Each returns the exit code the
// window reads when the copy has ended, and puts the outcome of each item or entry of
// the window's list into the window's report (PassReport.h). One pass runs at a time
// (TPassLock); each first clears what ended writers left, tidies the store
// (TBackupsManager::Tidy) and carries out again the lists of passes that were cut short
// (what those did is found done), then the window's list.
#include <windows.h>

// Bits of a pass's exit code.
constexpr DWORD kPassItemsLeft = 1;    // at least one item or entry was left as it was
constexpr DWORD kPassNeedRestart = 2;  // a removal completes at the next start of Windows
constexpr DWORD kPassRefused = 4;      // the list was not taken: another copy has it, it is not trusted or is no list
constexpr DWORD kPassNotRun = 8;       // no list was touched: another pass runs, or this copy may not run one
// The switch of the copy the window starts elevated for its list: it carries out the
// lists and ends, and never opens a window of its own, which would be an administrator's
// on the user's desktop once the user's window has closed.
constexpr wchar_t kPassOnlySwitch[] = L"-pass_only";

// solve.dat: backs up and removes each listed item that this computer's scan would
// report and that names nothing the product or the system stands on (TSolveGuard); a
// refused item is logged, reported and left. An item is removed only when its backup
// was kept; one that fails is logged and left, and the pass goes on with the next;
// only an unreadable item image ends the list (no later position can be
// trusted). Hosts entries are removed in one rewrite of the hosts file at the end.
DWORD RunSolvePass();
// restore.dat: puts back each listed backup entry, by its code, as its record vouches
// for it (RestoreBackupEntry), or deletes it when the list says so (DeleteBackupEntry);
// one that is refused or fails is kept, logged and reported, and the pass goes on with
// the next.
DWORD RunRestorePass();
