/*
 * Finds a built-in English text by its name in a fixed table, walking it from the top at each
 * call. Tx is the way in: it hands back a copy of the text, or the name itself when the table has
 * no such entry, so a caller gets something to show either way. The table is constant, so calls
 * need no set order and no lock.
 */
#include "AppTexts.h"

#include <cwchar>

namespace {

// Both members point at string literals, which live as long as the process. The table is thus
// ready before any code runs, and Tx may be called even while other files' global objects are
// still being built.
struct TTextConstant {
  // The key, compared as a whole with case counting; a final underscore, as in Solving_issues_,
  // belongs to it.
  const wchar_t* Name;
  // Given out as it stands: %d placeholders, the & of menu items and the bars of the file filter
  // are left for the caller to deal with.
  const wchar_t* Text;
};

// clang-format off
const TTextConstant kAppTexts[] = {
  // scan control and progress
  {L"Express_scanning", L"Express scanning..."},
  {L"Deep_scanning", L"Deep scanning..."},
  {L"Stop_scan", L"Stop scan"},
  {L"Scan_your_computer", L"Scan your computer"},
  {L"Back_to_results", L"Back to results"},
  {L"Preparing_for_scan", L"Preparing for scan..."},
  {L"Scan_time", L"Scanning time:"},
  {L"completed_percent", L"completed. Varnokel"},
  {L"Scan_completed", L"Scan completed"},
  {L"Examine_results", L"Examine results, check necessary ones and click Solve checked problems"},
  {L"Never", L"Never"},
  {L"Unknown", L"Unknown"},
  {L"Scanning_process_is_being_aborted",
   L"Scanning process is being aborted now. Please wait a little and click here again."},
  {L"Selected_d_of_d_items", L"Selected %d of %d items"},
  {L"d_malicious_items_found", L"%d malicious items found"},
  {L"Solving_issues_", L"Solving issues..."},
  // results tree and threat details
  {L"Location", L"Location"},
  {L"Severity", L"Severity"},
  {L"Type", L"Type"},
  {L"Details", L"Details"},
  {L"Tell_me_more", L"Tell me more"},
  {L"Spyware", L"Spyware"},
  {L"Malware", L"Malware"},
  {L"Adware", L"Adware"},
  {L"Spyware_adware", L"Spyware\\adware"},
  {L"Spyware_trojan", L"Spyware\\trojan"},
  {L"Low", L"Low"},
  {L"Medium", L"Medium"},
  {L"High", L"High"},
  {L"Non_malicious_problemware", L"Non-malicious problemware in startup list"},
  {L"Registry_key_", L"Registry key:"},
  {L"Registry_value_", L"Registry value:"},
  {L"File_name_", L"File name:"},
  {L"Checksum_MD5_associated", L"Checksum (MD5) associated with file:"},
  {L"Caution1", L"Caution: this is NOT malicious program. This is a legitimate program from known and"},
  {L"Caution2", L"reputable vendor. However, this program is classified as problemware. It means that this"},
  {L"Caution3", L"program is known sometimes to be the source of one of the following problems: error"},
  {L"Caution4", L"messages at Windows startup, error messages while opening folders or browsing the Internet,"},
  {L"Caution5", L"useless icons in the system tray, loss of the performance or overall system unstability. Some"},
  {L"Caution6", L"applications are simply satellites for other programs and consume CPU time,"},
  {L"Caution7", L"system memory and desktop space with little or no use to you and are often excluded from"},
  {L"Caution8", L"autorun list by advanced users."},
  {L"Caution9", L"If you are not experiencing problems described above and not sure whether you need this"},
  {L"Caution10", L"application or not, then you should leave it untouched, because this is not a threat."},
  {L"Caution11", L"If you choose to solve this problem, Varnokel will terminate the appropriate process and"},
  {L"Caution12", L"delete its startup entry. Program\u2019s files on your hard drive will remain untoched. As a rule"},
  {L"Caution13", L"you can easily add this program to autorun list again if you need it in the feature."},
  {L"Cookie", L"Cookie"},
  {L"Unwanted_hosts_file_entries", L"Unwanted hosts file entries"},
  {L"Checksums_MD5_", L"Checksums (MD5)"},
  {L"Files_and_folders", L"Files and folders"},
  {L"Registry_entries", L"Registry entries"},
  {L"Report_dialog_title", L"Choose name of report file"},
  {L"Report_dialog_filter", L"Varnokel reports (*.txt)|*.txt|All files (*.*)|*.*"},
  // main window shell
  {L"HideMenuItem", L"&Hide"},
  {L"ShowMenuItem", L"&Show"},
  {L"Stop", L"Stop"},
  {L"Scan", L"Scan"},
  {L"Database_out_of_date", L"Varnokel's spyware database is out of date."},
  {L"Do_you_want_to_update", L"Do you want to update it now?"},
};
// clang-format on

}  // namespace

// Name must be a zero-terminated string, not nullptr, since wcscmp reads it. Scan_time gives
// "Scanning time:", while scan_time, which differs only in case, gives back "scan_time".
std::wstring Tx(const wchar_t* Name) {
  // Were a name entered twice, the upper entry would win and the lower one would be out of reach.
  for (const TTextConstant& C : kAppTexts)
    if (wcscmp(C.Name, Name) == 0) return C.Text;
  // A misspelt name comes back as itself, which is easier to notice than a blank.
  return Name;
}
