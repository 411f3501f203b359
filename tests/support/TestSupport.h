#pragma once
// Hermetic test surroundings: a data folder and a registry subtree of the test's own,
// removed afterwards, so test programs can run in parallel in one Wine prefix.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win/Handle.h"

namespace vnktest {

// A fresh folder under %TEMP%; deleted with everything in it at the end.
class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::wstring& Path() const { return FPath; }  // ends in a backslash
private:
  std::wstring FPath;
};

// A temporary folder that is also the process's data folder for the test, with a key
// of its own for the records of its backup store (HKLM\Software\VarnokelTest\<unique>),
// deleted at the end.
class TTempDataFolder : public TTempFolder {
public:
  TTempDataFolder();
  ~TTempDataFolder();
  const std::wstring& RecordsKey() const { return FRecordsKey; }  // below HKEY_LOCAL_MACHINE

private:
  std::wstring FRecordsKey;
};

// A fresh key HKCU\Software\VarnokelTest\<unique>; deleted with its subtree at the end.
class TTempRegKey {
public:
  explicit TTempRegKey(HKEY Root = HKEY_CURRENT_USER);
  ~TTempRegKey();
  TTempRegKey(const TTempRegKey&) = delete;
  TTempRegKey& operator=(const TTempRegKey&) = delete;
  HKEY Root() const { return FRoot; }
  const std::wstring& Path() const { return FPath; }  // below Root
private:
  HKEY FRoot;
  std::wstring FPath;
};

std::wstring UniqueName();
// Polls Condition until it holds (true) or Timeout has passed (false): for what another
// thread or process does in its own time.
bool WaitUntil(const std::function<bool()>& Condition, DWORD Timeout = 20000);

// A time with its day of the week filled in by the system.
SYSTEMTIME At(WORD Year, WORD Month, WORD Day, WORD Hour, WORD Minute, WORD Second);
std::string ReadFileBytes(const std::wstring& Path);
void WriteFileBytes(const std::wstring& Path, const std::string& Bytes);
// Sets the file's creation and last write time (FILETIME ticks). A left-over planted
// for a writer that has ended is dated before that writer's end, as a real one is: a
// process that took over the writer's id later must not count as its writer.
void SetFileTimes(const std::wstring& Path, ULONGLONG Ticks);
// 2019-04-01: before any process of a test run.
constexpr ULONGLONG kLongAgo = 132000000000000000ull;
bool FileExists(const std::wstring& Path);
// Path held open as a program that lets nobody else read it holds it (a backup tool, a
// virus scanner): no one can open it until the handle is closed.
NWindows::CHandle HoldUnreadable(const std::wstring& Path);
void DeleteTree(const std::wstring& Path);
std::vector<std::string> SplitLines(const std::string& Text);  // on CR LF
std::string Narrow(const std::wstring& Text);                   // UTF-8
// A Unix path of this machine in its Windows form (drive Z: is the Linux root).
std::wstring WindowsPath(const std::wstring& UnixPath);
// A path ctest hands over as a Unix path in an environment variable (VNK_SOURCE_DIR,
// VNK_BUILD_DIR), in its Windows form; empty when the variable is not set.
std::wstring EnvPath(const wchar_t* Name);

// The DACL part of a key's security as comparable bytes: presence, the ACEs, their
// count. Owner and group are left out on purpose: setting a DACL may reset the owner.
std::string DaclOf(HKEY Root, const std::wstring& SubKey);
// Sets the key's DACL (nullptr: a NULL DACL, everyone may do everything).
LONG SetDacl(HKEY Root, const std::wstring& SubKey, PACL Acl);
// Sets the key's DACL from its SDDL form, such as "D:P(A;;KR;;;WD)"; a text without a
// DACL is refused (ERROR_INVALID_SECURITY_DESCR).
LONG SetDaclSddl(HKEY Root, const std::wstring& SubKey, const wchar_t* Sddl);

// The user's Downloads folder, as the system names it; empty when it has none.
std::wstring DownloadsFolder();

// The rights the DACL of the file or folder Path, read back, allows the SID (in its text
// form "S-1-1-0") on it itself; all of them for a NULL DACL; 0 when it cannot be read.
ACCESS_MASK RightsOf(const std::wstring& Path, const wchar_t* Sid);

// Makes the folder Folder with an access list of its own, as another user of the
// computer would find it: Shared, everyone may do everything in it; otherwise only
// administrators and the system may change it, and others read it. False, with the test
// failure saying why, when it cannot be made or its access list does not read back so.
bool MakeFolderWithAccess(const std::wstring& Folder, bool Shared);

}  // namespace vnktest
