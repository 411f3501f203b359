/*
 * Defines the texts that items and their outcomes show, each as a constant name for the
 * localisation table followed by its English text. Code hands a constant to LangText to get the
 * words to show. Some constants are whole labels, others are fragments that a caller joins with
 * values, and the Outcome group is reached through the table behind FailReasonText.
 */
#include "items/ItemTexts.h"

const TLangConstant txtFile(L"File", L"File");
const TLangConstant txtFolder(L"Folder", L"Folder");
const TLangConstant txtCookie(L"Cookie", L"Cookie");
const TLangConstant txtTrackingCookie(L"Tracking_cookie", L"Tracking cookie");
const TLangConstant txtRegistryKey(L"Registry_key", L"Registry key");
const TLangConstant txtRegistryValue(L"Registry_value", L"Registry value");
const TLangConstant txtCompromisedRegKey(L"Compromised_reg_key", L"Compromised registry key");
// Same English as txtRegistryValue but under its own name, so a translation can word the two
// differently.
const TLangConstant txtRegistryValueAtKey1(L"Registry_value_at_key_1", L"Registry value");
const TLangConstant txtRegistryValueAtKey2(L"Registry_value_at_key_2", L"at key");
const TLangConstant txtCompromisedValue(L"Compromised_value", L"Compromised value");
// Reads the same as txtRegistryValueAtKey2 in English, yet is a separate entry; changing one
// leaves the other as it was.
const TLangConstant txtAtKey(L"at_key", L"at key");
const TLangConstant txtStartupItem(L"Startup_item", L"Startup item");
const TLangConstant txtHostsEntry(L"Hosts_entry", L"Hosts entry");
// First half of a sentence that TNStartupScanProduct::Describe builds with txtWithFileName. The
// fragments carry no outer spaces because Describe adds them: value Updater and data upd.exe give
// "Non-malicious startup item Updater with file name upd.exe".
const TLangConstant txtNonMaliciousStartupItem(L"Non_malicious_startup_item", L"Non-malicious startup item");
const TLangConstant txtWithFileName(L"with_file_name", L"with file name");
const TLangConstant txtUnwantedHostsFileEntry(L"Unwanted_hosts_file_entry", L"Unwanted hosts file entry");
const TLangConstant txtInvalidData(L"Invalid_data", L"Invalid data");
const TLangConstant txtOfValue(L"of_value", L"of value");
const TLangConstant txtRegistryIntData(L"Registry_int_data", L"Registry DWORD data");
const TLangConstant txtRegistryStrData(L"Registry_str_data", L"Registry string data");
const TLangConstant txtRegMultistrData(L"Reg_multistr_data", L"Registry multi-string data");
// From here on there is one text for each TFailReason except None; the row in ReasonTexts makes
// the link, not the order here.
const TLangConstant txtOutcomeGone(L"Outcome_gone", L"The item is not there any more");
const TLangConstant txtOutcomeUnsafe(L"Outcome_unsafe", L"Left alone: it cannot be removed without risk");
const TLangConstant txtOutcomeBackupNotWritten(L"Outcome_backup_not_written", L"The backup could not be written");
const TLangConstant txtOutcomeNoBackup(L"Outcome_no_backup", L"Not removed, because no backup could be kept");
const TLangConstant txtOutcomeNoRoom(L"Outcome_no_room", L"Not enough free space for the backup");
const TLangConstant txtOutcomeRefused(L"Outcome_refused", L"The system refused the change");
const TLangConstant txtOutcomeRaised(L"Outcome_raised", L"An unexpected error stopped it");
const TLangConstant txtOutcomeUntrusted(L"Outcome_untrusted",
                                        L"Kept: the backup does not match the record made when it was saved");
const TLangConstant txtOutcomeIncomplete(L"Outcome_incomplete", L"Kept: the backup is not complete");
// "Kept" in these texts speaks of the backup entry, which stays in the store when a restore is
// refused; PutBackFiles gives this reason when another file has the name.
const TLangConstant txtOutcomeOccupied(L"Outcome_occupied", L"Kept: something else stands where it would come back");
const TLangConstant txtOutcomeStopped(L"Outcome_stopped", L"Not done yet: it is done at the next start of Varnokel");
const TLangConstant txtOutcomeNotRecorded(L"Outcome_not_recorded",
                                          L"Kept: no record of this backup was made when it was saved");
const TLangConstant txtOutcomeOtherUsersFolder(L"Outcome_other_users_folder",
                                               L"Kept: a folder on its way back was made anew by another user");
const TLangConstant txtOutcomeInUse(
    L"Outcome_in_use", L"Not removed, because another program is using it: close that program and solve again");
