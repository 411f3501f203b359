/*
 * Declares the text constants shared by the item kinds and the outcome code, so that both refer to
 * one definition of each text.
 */
#pragma once
// The texts the detected items show: their kinds and descriptions, and why a backup
// or solve failed.
#include "base/LangTable.h"

// A const at namespace scope is local to its source file in C++ unless declared extern first. The
// source file that defines these must therefore keep including this header, or the other users
// would fail to link.
extern const TLangConstant txtFile;
extern const TLangConstant txtFolder;
extern const TLangConstant txtCookie;
extern const TLangConstant txtTrackingCookie;
extern const TLangConstant txtRegistryKey;
extern const TLangConstant txtRegistryValue;
extern const TLangConstant txtCompromisedRegKey;
extern const TLangConstant txtRegistryValueAtKey1;
extern const TLangConstant txtRegistryValueAtKey2;
extern const TLangConstant txtCompromisedValue;
extern const TLangConstant txtAtKey;
extern const TLangConstant txtStartupItem;
extern const TLangConstant txtHostsEntry;
extern const TLangConstant txtNonMaliciousStartupItem;
extern const TLangConstant txtWithFileName;
extern const TLangConstant txtUnwantedHostsFileEntry;
extern const TLangConstant txtInvalidData;
extern const TLangConstant txtOfValue;
extern const TLangConstant txtRegistryIntData;
extern const TLangConstant txtRegistryStrData;
extern const TLangConstant txtRegMultistrData;
// A new failure reason needs a constant here, its definition, and a row in ReasonTexts; without
// the row FailReasonText returns an empty string.
extern const TLangConstant txtOutcomeGone;
extern const TLangConstant txtOutcomeUnsafe;
extern const TLangConstant txtOutcomeBackupNotWritten;
extern const TLangConstant txtOutcomeNoBackup;
extern const TLangConstant txtOutcomeNoRoom;
extern const TLangConstant txtOutcomeRefused;
extern const TLangConstant txtOutcomeRaised;
extern const TLangConstant txtOutcomeUntrusted;
extern const TLangConstant txtOutcomeIncomplete;
extern const TLangConstant txtOutcomeOccupied;
extern const TLangConstant txtOutcomeStopped;
extern const TLangConstant txtOutcomeNotRecorded;
extern const TLangConstant txtOutcomeOtherUsersFolder;
extern const TLangConstant txtOutcomeInUse;
