#pragma once
// Signature rows arrive by download, so they are outside input. These checks refuse a
// row that would make an area reach further than a signature can mean: a whole root
// key or a key the system stands on, the CLSID key itself, a folder that is or holds a
// system folder, a file outside its folder or a device, another computer, this
// computer's own address.
//
// The ...Refusal checks give nullptr for a usable row, else why it is refused, for the
// area's log line (which shows the row through RowTextForLog).
#include <windows.h>

#include <string>
#include <vector>

struct THostsRow;

// A NUL or another control character: the registry and file calls stop at a NUL and
// would name a shorter key or path than the row shows, and no name a signature means
// holds the others.
bool HasControlCharacter(const std::wstring& Text);

// The row text for a log line: control characters written as <U+XXXX>.
std::wstring RowTextForLog(const std::wstring& Text);

// A file name of a known-path row: a plain name, no folder part, no way up.
bool IsPlainFileName(const std::wstring& Name);

// A registry key text of a signature row: something below a root key, not the root.
bool IsUsableKeyText(const std::wstring& Key);

// A key text as the registry reads it: without the blanks and backslashes around it,
// and a doubled backslash read as one.
std::wstring NormalKeyText(const std::wstring& Key);

// The roots a registry row is looked for under, in the order the registry areas try
// them; a key or value is reported under the first that has it.
extern const HKEY kSignatureRowRoots[4];

// True when Key, compared without regard to letter case and with blanks and
// backslashes around it and doubled backslashes left out, is a key the system stands
// on or holds one: the class registrations (CLSID, Interface, TypeLib, AppID, also as
// Software\Classes\... and under Wow6432Node), Software and its Microsoft, Windows,
// CurrentVersion, Classes and Policies keys, every Run-type key of the startup list,
// SYSTEM and its control sets, and the like. Every root is meant: the registry areas
// probe a row under four of them.
bool IsProtectedRegistryKey(const std::wstring& Key);

// True when Key under Root is, holds or lies in a key of the product's own: its key
// HKLM\Software\Varnokel (the debug switch, the records of the backup store) and the
// records key wherever it is set (BackupRecordsKey). Compared as IsProtectedRegistryKey
// compares.
bool IsProductRegistryKey(HKEY Root, const std::wstring& Key);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hexadecimal digits of either case.
bool IsWellFormedClsid(const std::wstring& Text);

const wchar_t* RegKeyRowRefusal(const std::wstring& Key);
const wchar_t* ClsidRowRefusal(const std::wstring& Clsid);
const wchar_t* RegValueRowRefusal(const std::wstring& Key, const std::wstring& Value);
// The file name of a known-path row: also no device such as "CON" or "nul.txt".
const wchar_t* FileNameRowRefusal(const std::wstring& Name);
// A row with only an address judges every line of that address: one for this
// computer's own or the unspecified address would take "127.0.0.1 localhost".
const wchar_t* HostsRowRefusal(const THostsRow& Row);

// A path that names a file on a local drive by drive letter ("C:\..."): not relative
// (it would resolve against our current folder), not UNC and not a network drive (it
// would make the scanner reach out to another computer).
bool IsAbsoluteLocalPath(const std::wstring& Path);

// "X:\..." or "\\server\share\...": the forms of the paths a scan walks and reports.
// Not relative or drive-relative ("C:x"), no forward slashes, and neither of the
// prefixes that reach past the file system's names ("\\.\" devices, "\\?\").
bool IsDriveOrSharePath(const std::wstring& Path);

// True when Path is Folder or lies below it, compared by whole path components, with
// letter case: "C:\scan\x" lies in "C:\scan", "C:\scanner" does not. An empty Folder
// holds nothing.
bool IsPathInFolder(const std::wstring& Path, const std::wstring& Folder);

// Any text form the system reads as an address of 127.0.0.0/8, 0.0.0.0, ::1 or ::
// (also IPv4 written short, in octal or hexadecimal, and the IPv6 forms that carry
// such an IPv4 address).
bool IsLoopbackOrUnspecifiedAddress(const std::wstring& Address);

// The folders a folder row must neither name nor hold: every drive root, every macro
// folder (PathMacroValues), the user's other profile folders (GetProfileFolders) and the
// product's own folders: the data folder, which holds the settings, the signature
// database, the pending lists and the backup store, and the program folder; nothing
// inside those two may be named either. Text is compared without regard to letter case,
// and an existing folder also by its identity on disk, so a short 8.3 name, a path
// through a link or another drive letter for the same folder cannot get past.
class TProtectedFolders {
public:
  // Reads the drives, PathMacroValues, the profile folders, the data folder and the
  // program folder once.
  TProtectedFolders();
  // Folder: a full path in the normal folder form ('.' and '..' resolved).
  bool Covers(const std::wstring& Folder) const;
  // True when Path (a full path in the normal form, of a file or a folder) is the
  // data folder or lies in it.
  bool InDataFolder(const std::wstring& Path) const { return FData.Holds(Path); }
  // The same for the program folder.
  bool InProgramFolder(const std::wstring& Path) const { return FProgram.Holds(Path); }

  struct TIdentity {
    DWORD Volume, High, Low;
    bool operator==(const TIdentity& o) const { return Volume == o.Volume && High == o.High && Low == o.Low; }
  };

private:
  // A folder of the product's own: as named and where it really is, and its identity
  // when it exists.
  struct TOwnFolder {
    std::vector<std::wstring> Names;
    TIdentity Identity{};
    bool HasIdentity = false;
    bool Holds(const std::wstring& Path) const;
  };
  void Add(const std::wstring& Folder);
  void AddWithAncestors(const std::wstring& Folder);
  void AddOwn(const std::wstring& Folder, TOwnFolder& Own);
  std::vector<std::wstring> FFolders;
  std::vector<TIdentity> FIdentities;
  TOwnFolder FData, FProgram;
};
