#pragma once
// The service program's own switches, as a service framework offers them, for setting
// the service up by hand: "/install" registers it with the settings the installer uses,
// but under the service module's own display name, "/uninstall" stops and removes it,
// "/silent" keeps the outcome off the screen. A minus sign does instead of the slash,
// and the letter case does not matter.
#include <windows.h>

struct TServiceSwitches {
  bool Install = false;
  bool Uninstall = false;  // only when not installing as well
  bool Silent = false;
};

TServiceSwitches ReadServiceSwitches(int argc, wchar_t** argv);

// Carries out "/install" or "/uninstall" and, unless silent, says how it went in a
// message box. The exit code: 0, or the system error of the first step that failed.
int RunServiceSwitches(const TServiceSwitches& Switches);
