/*
 * Defines texts of the scanner's interface, each as a key followed by its built-in English
 * wording. Texts with %d or %s are patterns that get their values when they are shown, so a
 * translation has to keep placeholders that fit those values. A const object at namespace scope
 * stays private to its source file unless an extern declaration comes first, so a new text used
 * elsewhere needs one too. The array at the end gathers the caution lines in reading order.
 */
#include "AppTexts.h"

const TLangConstant txtExpressScanning(L"Express_scanning", L"Express scanning...");
const TLangConstant txtDeepScanning(L"Deep_scanning", L"Deep scanning...");
const TLangConstant txtStopScan(L"Stop_scan", L"Stop scan");
const TLangConstant txtScanYourComputer(L"Scan_your_computer", L"Scan your computer");
const TLangConstant txtBackToResults(L"Back_to_results", L"Back to results");
const TLangConstant txtPreparingForScan(L"Preparing_for_scan", L"Preparing for scan...");
const TLangConstant txtScanTime(L"Scan_time", L"Scanning time:");
const TLangConstant txtCompletedPercent(L"completed_percent", L"completed. Varnokel");
const TLangConstant txtScanCompleted(L"Scan_completed", L"Scan completed");
const TLangConstant txtScanFailed(L"Scan_failed", L"Scan failed");
const TLangConstant txtScanStoppedByError(L"Scan_stopped_by_error", L"The scan stopped at an error: %s");
const TLangConstant txtDatabaseMissing(L"Database_missing", L"No signature database: %s is missing");
const TLangConstant txtDatabaseUnreadable(L"Database_unreadable", L"The signature database %s cannot be read");
// Takes three values: the rejected entry, then the lowest and the highest size. The entry goes in
// as text because it may be no number at all, as with "abc" against a range of 1 to 100.
const TLangConstant txtMaxFileSizeOutOfRange(
    L"Max_file_size_out_of_range",
    L"The size limit \"%s\" is not a whole number of megabytes from %d to %d. The limit stays as it was.");
const TLangConstant txtExamineResults(L"Examine_results", L"Examine results, check necessary ones and click Solve checked problems");
const TLangConstant txtNever(L"Never", L"Never");
const TLangConstant txtUnknown(L"Unknown", L"Unknown");
const TLangConstant txtScanningProcessIsBeingAborted(L"Scanning_process_is_being_aborted", L"Scanning process is being aborted now. Please wait a little and click here again.");
// The selected count comes before the total: 3 and 12 give "Selected 3 of 12 items". Both are %d,
// so swapped values would show without an error.
const TLangConstant txtSelectedDOfDItems(L"Selected_d_of_d_items", L"Selected %d of %d items");
const TLangConstant txtDMaliciousItemsFound(L"d_malicious_items_found", L"%d malicious items found");
const TLangConstant txtSolvingIssues(L"Solving_issues_", L"Solving issues...");
// The number counts what is left over, not what was tried. The text promises a new listing with
// reasons, so it fits only where the list is filled again.
const TLangConstant txtItemsNotSolved(L"Items_not_solved",
                                      L"Items not solved: %d. They are listed again, each with the reason.");
const TLangConstant txtChangesNotUndone(L"Changes_not_undone",
                                        L"Changes not undone: %d. They stay listed, each with the reason.");
const TLangConstant txtBackupsNotDeleted(L"Backups_not_deleted",
                                         L"Backups not deleted: %d. They stay listed, each with the reason.");
// One text covers both causes, so it takes no value. The adjacent literals join into one string,
// and the blank before the closing quote keeps "is" and "carrying" apart.
const TLangConstant txtChangesWaiting(
    L"Changes_waiting",
    L"Changes you asked for earlier are waiting and could not be carried out now: another copy of Varnokel is "
    L"carrying out changes, or this copy has no administrator rights. They are carried out at a later start.");
// The finished count comes first, then the total: 2 and 5 give "Solving issues: 2 of 5 done...".
// The undo and delete lines below take their numbers the same way.
const TLangConstant txtSolvingDOfD(L"Solving_d_of_d", L"Solving issues: %d of %d done...");
const TLangConstant txtUndoingDOfD(L"Undoing_d_of_d", L"Undoing changes: %d of %d done...");
const TLangConstant txtDeletingDOfD(L"Deleting_d_of_d", L"Deleting backups: %d of %d done...");
const TLangConstant txtReadingChanges(L"Reading_changes", L"Reading the list of changes...");
const TLangConstant txtScansWaitForPass(L"Scans_wait_for_pass", L"No scan starts until this is done.");
const TLangConstant txtChangesWaitForSolve(
    L"Changes_wait_for_solve",
    L"Varnokel is solving issues. When it is done, the list is read again and Undo and Delete can be used.");
const TLangConstant txtListNotWritten(L"List_not_written", L"Nothing was started: %s could not be written (%s).");
// Takes the same two values in the same order as txtListNotWritten, what could not be written and
// then the reason, so either text can be chosen with unchanged arguments.
const TLangConstant txtListNotWrittenDiskFull(
    L"List_not_written_disk_full",
    L"Nothing was started: the drive of the data folder is full, so %s could not be written (%s). "
    L"Free some space on it and try again.");
const TLangConstant txtPassReportNotMade(
    L"Pass_report_not_made", L"Nothing was started: Varnokel could not prepare to show the progress of the changes (%s).");
const TLangConstant txtLocation(L"Location", L"Location");
const TLangConstant txtSeverity(L"Severity", L"Severity");
const TLangConstant txtType(L"Type", L"Type");
const TLangConstant txtDetails(L"Details", L"Details");
const TLangConstant txtTellMeMore(L"Tell_me_more", L"Tell me more");
const TLangConstant txtSpyware(L"Spyware", L"Spyware");
const TLangConstant txtMalware(L"Malware", L"Malware");
const TLangConstant txtAdware(L"Adware", L"Adware");
// The doubled backslash is a single character in the string, here and in the next text.
const TLangConstant txtSpywareAdware(L"Spyware_adware", L"Spyware\\adware");
const TLangConstant txtSpywareTrojan(L"Spyware_trojan", L"Spyware\\trojan");
const TLangConstant txtLow(L"Low", L"Low");
const TLangConstant txtMedium(L"Medium", L"Medium");
const TLangConstant txtHigh(L"High", L"High");
const TLangConstant txtNonMaliciousProblemware(L"Non_malicious_problemware", L"Non-malicious problemware in startup list");
const TLangConstant txtRegistryKeyLabel(L"Registry_key_", L"Registry key:");
const TLangConstant txtRegistryValueLabel(L"Registry_value_", L"Registry value:");
const TLangConstant txtFileNameLabel(L"File_name_", L"File name:");
const TLangConstant txtChecksumMD5Associated(L"Checksum_MD5_associated", L"Checksum (MD5) associated with file:");
// The thirteen caution texts are one passage cut into lines, and sentences run across the cuts:
// this one ends in "known and", the next begins with "reputable vendor". No piece ends in a blank,
// so joining them into one string would need blanks added. A translation has to be spread over the
// same pieces.
const TLangConstant txtCaution1(L"Caution1", L"Caution: this is NOT malicious program. This is a legitimate program from known and");
const TLangConstant txtCaution2(L"Caution2", L"reputable vendor. However, this program is classified as problemware. It means that this");
const TLangConstant txtCaution3(L"Caution3", L"program is known sometimes to be the source of one of the following problems: error");
const TLangConstant txtCaution4(L"Caution4", L"messages at Windows startup, error messages while opening folders or browsing the Internet,");
const TLangConstant txtCaution5(L"Caution5", L"useless icons in the system tray, loss of the performance or overall system unstability. Some");
const TLangConstant txtCaution6(L"Caution6", L"applications are simply satellites for other programs and consume CPU time,");
const TLangConstant txtCaution7(L"Caution7", L"system memory and desktop space with little or no use to you and are often excluded from");
const TLangConstant txtCaution8(L"Caution8", L"autorun list by advanced users.");
const TLangConstant txtCaution9(L"Caution9", L"If you are not experiencing problems described above and not sure whether you need this");
const TLangConstant txtCaution10(L"Caution10", L"application or not, then you should leave it untouched, because this is not a threat.");
const TLangConstant txtCaution11(L"Caution11", L"If you choose to solve this problem, Varnokel will terminate the appropriate process and");
// The typographic apostrophe is written as an escape, so the encoding of the source file cannot
// alter it.
const TLangConstant txtCaution12(L"Caution12", L"delete its startup entry. Program\u2019s files on your hard drive will remain untoched. As a rule");
const TLangConstant txtCaution13(L"Caution13", L"you can easily add this program to autorun list again if you need it in the feature.");
const TLangConstant txtUnwantedHostsFileEntries(L"Unwanted_hosts_file_entries", L"Unwanted hosts file entries");
const TLangConstant txtChecksumsMD5(L"Checksums_MD5_", L"Checksums (MD5)");
const TLangConstant txtFilesAndFolders(L"Files_and_folders", L"Files and folders");
const TLangConstant txtRegistryEntries(L"Registry_entries", L"Registry entries");
const TLangConstant txtReportDialogTitle(L"Report_dialog_title", L"Choose name of report file");
// Pairs of a shown name and its pattern, divided by bars; only the names are for translation.
// OPENFILENAME wants null characters between the parts and two at the end, so the bars must be
// replaced before the text goes there.
const TLangConstant txtReportDialogFilter(L"Report_dialog_filter", L"Varnokel reports (*.txt)|*.txt|All files (*.*)|*.*");
// The ampersand makes the next letter the item's access key, H here and S in the text below; a
// translation may put it before another letter.
const TLangConstant txtHideMenuItem(L"HideMenuItem", L"&Hide");
const TLangConstant txtShowMenuItem(L"ShowMenuItem", L"&Show");
const TLangConstant txtStop(L"Stop", L"Stop");
const TLangConstant txtScan(L"Scan", L"Scan");
const TLangConstant txtDatabaseOutOfDate(L"Database_out_of_date", L"Varnokel's spyware database is out of date.");
const TLangConstant txtDoYouWantToUpdate(L"Do_you_want_to_update", L"Do you want to update it now?");
const TLangConstant txtHelpCannotBeOpened(L"Help_cannot_be_opened",
                                          L"The help cannot be opened: %s is missing or no help viewer is installed.");

// Pointers to the texts above, in reading order. Their addresses are constants, so the array is
// filled before any constructor in this file runs. With the size fixed at 13, a fourteenth entry
// would not compile, while a missing one would leave a null pointer at the end.
const TLangConstant* const txtCautionLines[13] = {&txtCaution1, &txtCaution2, &txtCaution3, &txtCaution4, &txtCaution5, &txtCaution6, &txtCaution7, &txtCaution8, &txtCaution9, &txtCaution10, &txtCaution11, &txtCaution12, &txtCaution13};
