#pragma once
// The restore pass's work on one backup entry, named by its code: its restore, carried
// out only as its record vouches for it, through the item class its type names, and
// deleted once the item is back; or its delete, which the user asked for.
#include "items/ItemOutcome.h"

class TBackupsManager;

// Restored or InPlace when the item is back (the entry is then deleted; one that cannot
// be deleted now is found InPlace by the next restore). Failed, with the entry kept and
// nothing changed, when the entry does not match its record (Untrusted), no record of it
// was made (NotRecorded), backups.ini does not list it (Gone), its data is not all there
// (Incomplete), something else stands at the item's place (Occupied), or the system
// refuses.
TRestoreOutcome RestoreBackupEntry(TBackupsManager& Store, int Code);

// Deleted when the entry's delete is decided and its folder gone (its section and record
// follow with the pass's run, or at a later pass). Failed, with the entry kept, when
// neither backups.ini nor a record knows the code (Gone), its folder is a link
// (Untrusted), or the delete cannot be noted (Refused). Deletes an entry that does not
// match its record too: the user sees it listed.
TRestoreOutcome DeleteBackupEntry(TBackupsManager& Store, int Code);
