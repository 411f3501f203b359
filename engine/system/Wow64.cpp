/*
 * Wraps the system's pair of calls; the value Disable stores must reach Revert.
 */
#include "system/Wow64.h"

#include <windows.h>

bool DisableWow64FsRedirection(void*& OldValue) {
  OldValue = nullptr;
  return ::Wow64DisableWow64FsRedirection(&OldValue) != FALSE;
}

bool RevertWow64FsRedirection(void* OldValue) { return ::Wow64RevertWow64FsRedirection(OldValue) != FALSE; }
