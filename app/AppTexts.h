/*
 * Declares the language constants that other files pass to LangText to get the text to show, as
 * the main window does with txtSolvingIssues while it solves. The constants are only declared
 * here, so including the header creates no object.
 */
#pragma once
// The window program's texts by constant name, with their built-in English texts.
#include "base/LangTable.h"

// The extern is needed: without it a const at namespace scope would be a separate object in each
// source file instead of a name for one shared definition.
extern const TLangConstant txtExpressScanning;
extern const TLangConstant txtDeepScanning;
extern const TLangConstant txtStopScan;
extern const TLangConstant txtScanYourComputer;
extern const TLangConstant txtBackToResults;
extern const TLangConstant txtPreparingForScan;
extern const TLangConstant txtScanTime;
extern const TLangConstant txtCompletedPercent;
extern const TLangConstant txtScanCompleted;
extern const TLangConstant txtExamineResults;
extern const TLangConstant txtNever;
extern const TLangConstant txtUnknown;
extern const TLangConstant txtScanningProcessIsBeingAborted;
// The built-in table's Selected_d_of_d_items holds two %d. A text used as a format must keep the
// number, type and order of its placeholders.
extern const TLangConstant txtSelectedDOfDItems;
extern const TLangConstant txtDMaliciousItemsFound;
extern const TLangConstant txtSolvingIssues;
extern const TLangConstant txtLocation;
extern const TLangConstant txtSeverity;
extern const TLangConstant txtType;
extern const TLangConstant txtDetails;
extern const TLangConstant txtTellMeMore;
extern const TLangConstant txtSpyware;
extern const TLangConstant txtMalware;
extern const TLangConstant txtAdware;
extern const TLangConstant txtSpywareAdware;
extern const TLangConstant txtSpywareTrojan;
extern const TLangConstant txtLow;
extern const TLangConstant txtMedium;
extern const TLangConstant txtHigh;
extern const TLangConstant txtNonMaliciousProblemware;
extern const TLangConstant txtRegistryKeyLabel;
extern const TLangConstant txtRegistryValueLabel;
extern const TLangConstant txtFileNameLabel;
extern const TLangConstant txtChecksumMD5Associated;
// In the built-in table the caution is one running text cut in mid-sentence: Caution1 ends with
// "from known and", Caution2 goes on with "reputable vendor". A change to one line has to be read
// together with its neighbours.
extern const TLangConstant txtCaution1;
extern const TLangConstant txtCaution2;
extern const TLangConstant txtCaution3;
extern const TLangConstant txtCaution4;
extern const TLangConstant txtCaution5;
extern const TLangConstant txtCaution6;
extern const TLangConstant txtCaution7;
extern const TLangConstant txtCaution8;
extern const TLangConstant txtCaution9;
extern const TLangConstant txtCaution10;
extern const TLangConstant txtCaution11;
extern const TLangConstant txtCaution12;
extern const TLangConstant txtCaution13;
extern const TLangConstant txtUnwantedHostsFileEntries;
extern const TLangConstant txtChecksumsMD5;
extern const TLangConstant txtFilesAndFolders;
extern const TLangConstant txtRegistryEntries;
extern const TLangConstant txtReportDialogTitle;
// The built-in filter text is made of label and pattern pairs parted by bars, so a bar inside a
// label would shift the pairs.
extern const TLangConstant txtReportDialogFilter;
extern const TLangConstant txtHideMenuItem;
extern const TLangConstant txtShowMenuItem;
extern const TLangConstant txtStop;
extern const TLangConstant txtScan;
extern const TLangConstant txtDatabaseOutOfDate;
extern const TLangConstant txtDoYouWantToUpdate;
extern const TLangConstant txtHelpCannotBeOpened;

// Caution1 to Caution13, the lines of the startup items' caution text.
extern const TLangConstant* const txtCautionLines[13];
