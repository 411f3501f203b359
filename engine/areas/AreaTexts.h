#pragma once
// The texts the scan areas show: progress titles and the names and categories of the
// threat records they make themselves.
#include "base/LangTable.h"

extern const TLangConstant txtScanningFiles;
extern const TLangConstant txtScanningProcesses;
extern const TLangConstant txtScanningRegistryKeys;
extern const TLangConstant txtScanningRegistryValues;
extern const TLangConstant txtScanningStartupItems;
extern const TLangConstant txtScanningCookies;
extern const TLangConstant txtScanningFolders;
extern const TLangConstant txtScanningFoldersDots;
extern const TLangConstant txtScanningHostsFile;
extern const TLangConstant txtProblemware;
extern const TLangConstant txtTrackingCookies;
extern const TLangConstant txtCookies;
extern const TLangConstant txtTrojan;
