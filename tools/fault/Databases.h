#pragma once
// The signature databases of the fault runs, made by vnkdb from SQL: the database that
// lists every planted item (installed in each run), and an update archive of a newer
// one that waits as dbaseup_run.db, with the online update's record of it, as a
// finished web update leaves them for the next start; on demand, the archive of a
// newer one still, which a later web update hands over.
#include <string>

class TPlantedSet;
class TWorld;

struct TDatabases {
  std::wstring Current;  // encrypted database.db listing every planted item
  std::wstring Archive;  // update archive of the newer database
  std::string Record;    // lastupdate.xml after the archive was downloaded
  std::wstring Newer;    // update archive of a database newer than Archive's, once built
};

// Builds both in Work with Vnkdb from Schema (the sample database's SQL: its tables
// and rows) and the planted set's rows. False with Error when vnkdb fails.
bool BuildDatabases(const std::wstring& Vnkdb, const std::wstring& Schema, const std::wstring& Work,
                    const TPlantedSet& Set, TDatabases& Out, std::wstring& Error);

// Builds Out.Newer in Work, as BuildDatabases builds the others.
bool BuildNewerArchive(const std::wstring& Vnkdb, const std::wstring& Schema, const std::wstring& Work,
                       const TPlantedSet& Set, TDatabases& Out, std::wstring& Error);

// Which database a file is: opened through a copy in Scratch, so nothing of the
// check touches it.
enum class TDatabaseState { Missing, Broken, Old, New, Newer };
TDatabaseState IdentifyDatabase(const std::wstring& Path, const std::wstring& Scratch);
const wchar_t* DatabaseStateText(TDatabaseState State);

// Puts the waiting update into the data folder: dbaseup_run.db and lastupdate.xml.
void PlaceUpdate(const TWorld& World, const TDatabases& Databases);
// Whether lastupdate.xml says the update's archive was downloaded: the next online
// update then does not fetch it again.
bool RecordClaimsUpdate(const TWorld& World);
