/*
 * Defines the language constants that the scan areas look up when they show progress or name their
 * own records. Each one pairs a language key with the built-in English text.
 */
#include "areas/AreaTexts.h"

const TLangConstant txtScanningFiles(L"Scanning_files", L"Scanning files");
const TLangConstant txtScanningProcesses(L"Scanning_processes", L"Scanning processes");
const TLangConstant txtScanningRegistryKeys(L"Scanning_registry_keys_", L"Scanning registry keys...");
const TLangConstant txtScanningRegistryValues(L"Scanning_registry_values", L"Scanning registry values...");
const TLangConstant txtScanningStartupItems(L"Scanning_startup_items_", L"Scanning startup items:");
// Ends at the colon, because the cookie scan adds the space and the cookie's name itself.
const TLangConstant txtScanningCookies(L"Scanning_cookies_", L"Scanning cookies:");
const TLangConstant txtScanningFolders(L"Scanning_folders_", L"Scanning folders:");
// This key differs from the one above only by a second underscore, so the two must not be merged.
const TLangConstant txtScanningFoldersDots(L"Scanning_folders__", L"Scanning folders...");
const TLangConstant txtScanningHostsFile(L"Scanning_hosts_file_", L"Scanning hosts file:");
const TLangConstant txtProblemware(L"Problemware", L"Problemware");
const TLangConstant txtTrackingCookies(L"Tracking_cookies", L"Tracking cookies");
const TLangConstant txtCookies(L"Cookies", L"Cookies");
const TLangConstant txtTrojan(L"Trojan", L"Trojan");
