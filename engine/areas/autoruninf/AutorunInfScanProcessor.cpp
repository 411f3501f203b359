/*
 * Checks either the given places or the default ones. CheckAutorunFile reports each infected file
 * under the one record that GetAutorunSpyware makes at the first find and keeps for later ones.
 */
#include "areas/autoruninf/AutorunInfScanProcessor.h"

#include <windows.h>

#include "areas/AreaTexts.h"
#include "areas/autoruninf/AutorunInf.h"
#include "base/FileExists.h"
#include "items/FileProduct.h"
#include "items/Spyware.h"
#include "system/Drives.h"
#include "system/SpecialFolders.h"

std::shared_ptr<TSpyware> TAutorunInfScanProcessor::GetAutorunSpyware() {
  if (!FSpyware) FSpyware = std::make_shared<TSpyware>(L"Autorun.inf infected", LangText(txtTrojan), 2);
  return FSpyware;
}

bool TAutorunInfScanProcessor::CheckAutorunFile(const std::wstring& FileName) {
  // The existence test must come first: IsInfectedAutorun is also true for a file it cannot read,
  // so a missing file would be reported as infected.
  if (!FileExists(FileName) || !IsInfectedAutorun(FileName)) return false;
  OnFound(std::make_unique<TFileProduct>(FileName), GetAutorunSpyware());
  return true;
}

void TAutorunInfScanProcessor::Work() {
  if (!FPlaces.empty()) {
    for (const std::wstring& Place : FPlaces) CheckAutorunFile(Place);
    return;
  }
  // A problem with the two system places must not keep the drives from being checked.
  for (const std::wstring& Folder : {GetSystemDir(), GetWindowsDir()}) {
    try {
      CheckAutorunFile(Folder + L"\\autorun.inf");
    } catch (...) {
    }
  }
  std::vector<std::wstring> Drives;
  GetDrivesList(Drives);
  for (const std::wstring& Drive : Drives) CheckAutorunFile(Drive + L"\\autorun.inf");
}
