#pragma once
// The restore of one backup entry, named by its code: the entry is carried out only as
// its record vouches for it, through the item class its type names, and deleted once the
// item is back.
#include "items/ItemOutcome.h"

class TBackupsManager;

// Restored or InPlace when the item is back (the entry is then deleted; one that cannot
// be deleted now is found InPlace by the next restore). Failed, with the entry kept and
// nothing changed, when the entry does not match its record (Untrusted), backups.ini does
// not list it (Gone), its data is not all there (Incomplete), something else stands at
// the item's place (Occupied), or the system refuses.
TRestoreOutcome RestoreBackupEntry(TBackupsManager& Store, int Code);
