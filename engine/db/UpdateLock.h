#pragma once
// The lock that lets one start at a time change the database files of a data folder
// (apply a waiting update archive, put a tempfile.db in place, encrypt a plain
// database), whoever started it: two starts at it at once write one tempfile.db, and
// the one that ends last puts its database in place, also when it is the older one.
// Every start that finds something to change takes it, the user's own as well as the
// one the scheduler makes for the user, and any user's, with or without administrator
// rights, since all share the data folder. So it is a mutex in the global namespace
// that every signed-in user may wait for and let go of, named for the data folder
// itself (its volume and file id), so that data folders apart have locks apart. A user
// who holds it, or makes its name first so that no one else may open it, keeps every
// update out for as long as a process of that user keeps it open (it goes with the last
// handle), and holds up each start that has something to change for as long as it
// waits: that start then goes on without changing anything (an update waits for a
// later start). A start with nothing to change does not wait for it.
#include <windows.h>

#include <string>

#include "win/Mutex.h"

class TUpdateLock {
public:
  enum class TTake {
    Taken,
    Busy,    // another start held it all the time
    Denied,  // it cannot be made or opened (logged)
  };

  TUpdateLock() = default;
  // Lets go of a lock taken.
  ~TUpdateLock();
  TUpdateLock(const TUpdateLock&) = delete;
  TUpdateLock& operator=(const TUpdateLock&) = delete;

  // Takes the lock of the data folder DataFolder, waiting up to TimeoutMs while another
  // start holds it. A lock whose holder ended without letting go is taken too. Once only.
  TTake Take(const std::wstring& DataFolder, DWORD TimeoutMs);

private:
  NWindows::CMutex FMutex;
  bool FOwned = false;
};
