#pragma once
// A saved registry hive file loaded under a root key (HKEY_USERS or HKEY_LOCAL_MACHINE)
// for the object's life, so its keys can be read like any others; unloaded on every
// path. Loading and unloading need the backup and restore privileges, which the caller
// holds for the object's life.
#include <windows.h>

#include <string>

#include "win/RegKey.h"

namespace NWindows {

class CHiveMount {
public:
  CHiveMount() = default;
  ~CHiveMount() { Unload(); }
  CHiveMount(const CHiveMount&) = delete;
  CHiveMount& operator=(const CHiveMount&) = delete;

  // Loads HiveFile as Root\Name (a name nobody else uses) and opens its top key with
  // Access. On failure nothing stays loaded.
  LONG Load(HKEY Root, const std::wstring& Name, const std::wstring& HiveFile, REGSAM Access = KEY_READ);
  // Closes the top key and unloads the hive; nothing when none is loaded.
  LONG Unload();

  const CKey& Key() const { return _key; }

private:
  HKEY _root = nullptr;
  std::wstring _name;
  bool _loaded = false;
  CKey _key;
};

}  // namespace NWindows
