/*
 * Turns the program's own command-line switches into flags, then acts on them by hand-registering
 * or removing the scheduler service. Both actions report into one outcome object, whose error
 * picks the text and icon of the message box and also becomes the exit code. The caller must check
 * that an action was asked for before running the switches.
 */
#include "service/ServiceSwitches.h"

#include <string>

#include "base/AppFolders.h"
#include "base/LangTable.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "system/SchedulerSetup.h"
#include "system/SpecialFolders.h"

namespace {

const TLangConstant txtServiceInstalled(L"Service_installed", L"The Varnokel scheduler service is installed.");
const TLangConstant txtServiceUninstalled(L"Service_uninstalled", L"The Varnokel scheduler service is removed.");
const TLangConstant txtServiceInstallFailed(L"Service_install_failed",
                                            L"The Varnokel scheduler service could not be installed.");
const TLangConstant txtServiceUninstallFailed(L"Service_uninstall_failed",
                                              L"The Varnokel scheduler service could not be removed.");

// An empty argument fails the prefix test first, so nothing is read past its terminator. The whole
// rest must match: "-INSTALL" does, "/installer" does not.
bool IsSwitch(const wchar_t* Arg, const wchar_t* Name) {
  return (Arg[0] == L'/' || Arg[0] == L'-') && CompareStringOrdinal(Arg + 1, -1, Name, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

TServiceSwitches ReadServiceSwitches(int argc, wchar_t** argv) {
  TServiceSwitches Switches;
  for (int i = 1; i < argc; ++i) {
    Switches.Install |= IsSwitch(argv[i], L"install");
    Switches.Uninstall |= IsSwitch(argv[i], L"uninstall");
    Switches.Silent |= IsSwitch(argv[i], L"silent");
  }
  // Installing wins: "/install /uninstall" leaves Install true and turns Uninstall false, whatever
  // their order.
  Switches.Uninstall &= !Switches.Install;
  return Switches;
}

int RunServiceSwitches(const TServiceSwitches& Switches) {
  InitAppFolders(GetSharedDataFolder());
  InitLogFromRegistry();
  TSetupOutcome Outcome;
  // Uninstall is not read here; flags without Install lead to removal.
  if (Switches.Install)
    RegisterSchedulerService(Outcome, GetModuleFileNameString(), kSchedulerModuleDisplayName);
  else
    UnregisterSchedulerService(Outcome);
  if (!Switches.Silent) {
    TOptions Options;
    // Loaded before any LangText call, so the texts can follow the chosen language.
    LoadLanguage(Options);
    std::wstring Text;
    if (Outcome.Error() == ERROR_SUCCESS)
      Text = LangText(Switches.Install ? txtServiceInstalled : txtServiceUninstalled);
    else
      Text = LangText(Switches.Install ? txtServiceInstallFailed : txtServiceUninstallFailed) + L"\r\n" +
             FormatErrorCode(Outcome.Error());
    MessageBoxW(nullptr, Text.c_str(), kSchedulerDisplayName,
                MB_OK | (Outcome.Error() == ERROR_SUCCESS ? MB_ICONINFORMATION : MB_ICONERROR));
  }
  return static_cast<int>(Outcome.Error());
}
