#include "win/HiveMount.h"

namespace NWindows {

LONG CHiveMount::Load(HKEY Root, const std::wstring& Name, const std::wstring& HiveFile, REGSAM Access) {
  Unload();
  LONG Result = ::RegLoadKeyW(Root, Name.c_str(), HiveFile.c_str());
  if (Result != ERROR_SUCCESS) return Result;
  _root = Root;
  _name = Name;
  _loaded = true;
  Result = _key.Open(Root, Name, Access);
  // A hive whose top key cannot be opened is of no use and must not stay loaded.
  if (Result != ERROR_SUCCESS) Unload();
  return Result;
}

LONG CHiveMount::Unload() {
  // An open key inside the hive keeps it from being unloaded.
  _key.Close();
  if (!_loaded) return ERROR_SUCCESS;
  _loaded = false;
  return ::RegUnLoadKeyW(_root, _name.c_str());
}

}  // namespace NWindows
