/*
 * Keeps one registry subkey per backup entry, named by its decimal code, with the entry's type,
 * key lines and file lines as values. An entry is first claimed as an empty key and later written
 * with its mark going in last, so a reader can tell a whole record from one cut short. Decided
 * deletes and the folder names already logged are kept beside the records. Reading does not create
 * keys: a records key that is not there reads as nothing recorded, and deleting from it counts as
 * done.
 */
#include "backup/BackupRecords.h"

#include <sddl.h>

#include <algorithm>
#include <climits>

#include "win/RegKey.h"
#include "win/SecurityDescriptor.h"

namespace {

const wchar_t kDefaultKey[] = L"Software\\Varnokel\\BackupRecords";
const wchar_t kType[] = L"Type";
const wchar_t kKeys[] = L"Keys";
const wchar_t kFiles[] = L"Files";
const wchar_t kListed[] = L"Listed";
// Beside the records: the decided deletes (one value per code), and the unknown folders
// the log told of. Neither name is a code, so neither is taken for a record.
const wchar_t kGoingKey[] = L"Going";
const wchar_t kUnknownFolders[] = L"UnknownFolders";
// Administrators and the system change the records; everyone else may only read them.
const wchar_t kRecordsSddl[] = L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;WD)";

// The setter and every open share this one string, so a changed path takes effect at the next
// open.
std::wstring& RecordsKey() {
  static std::wstring Key = kDefaultKey;
  return Key;
}

// Ends each line with a NUL and the list with one more: {"a", "bc"} becomes a, NUL, b, c, NUL,
// NUL, which is 6 characters or 12 bytes. Lines must not be empty, as an empty one reads back as
// the end of the list.
std::vector<BYTE> MultiString(const std::vector<std::wstring>& Lines) {
  std::wstring Text;
  for (const std::wstring& Line : Lines) Text += Line + L'\0';
  Text += L'\0';
  const BYTE* P = reinterpret_cast<const BYTE*>(Text.data());
  return std::vector<BYTE>(P, P + Text.size() * sizeof(wchar_t));
}

bool ReadMultiString(const NWindows::CKey& Key, const wchar_t* Name, std::vector<std::wstring>& Lines) {
  DWORD Type = 0;
  std::vector<BYTE> Data;
  if (Key.QueryValue(Name, Type, Data) != ERROR_SUCCESS || Type != REG_MULTI_SZ) return false;
  const std::wstring Text(reinterpret_cast<const wchar_t*>(Data.data()), Data.size() / sizeof(wchar_t));
  Lines.clear();
  for (size_t Start = 0; Start < Text.size();) {
    // With no NUL left, End is held to the text's size, so a last line without its terminator is
    // still taken.
    const size_t End = std::min(Text.find(L'\0', Start), Text.size());
    if (End == Start) break;
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return true;
}

// Creates the key only when the open says it is not there. Other errors, such as denied access, go
// back to the caller, and an existing key keeps the access list it has.
LONG OpenRecords(NWindows::CKey& Key, REGSAM Access, bool Create) {
  if (!Create) return Key.Open(HKEY_LOCAL_MACHINE, RecordsKey(), Access);
  LONG Result = Key.Open(HKEY_LOCAL_MACHINE, RecordsKey(), Access);
  if (Result != ERROR_FILE_NOT_FOUND) return Result;
  NWindows::CSddlSecurityDescriptor Descriptor;
  SECURITY_ATTRIBUTES Attributes{sizeof(Attributes), nullptr, FALSE};
  if (Descriptor.FromString(kRecordsSddl)) Attributes.lpSecurityDescriptor = Descriptor.Get();
  HKEY Made = nullptr;
  Result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, RecordsKey().c_str(), 0, nullptr, 0, Access, &Attributes, &Made,
                           nullptr);
  if (Result != ERROR_SUCCESS) return Result;
  // The raw handle served only to create the key; the caller's CKey gets its own by opening it
  // again.
  RegCloseKey(Made);
  return Key.Open(HKEY_LOCAL_MACHINE, RecordsKey(), Access);
}

}  // namespace

// Each code has one spelling: "7" parses and "07" does not, so std::to_wstring of the code gives
// the same name back.
bool ParseEntryCode(const std::wstring& Text, int& Code) {
  // INT_MAX, 2147483647, has ten digits. The length limit keeps the sum within 64 bits: 9999999999
  // gets past this line and is refused by the range test below.
  if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text[0] == L'0')) return false;
  long long V = 0;
  for (wchar_t c : Text) {
    if (c < L'0' || c > L'9') return false;
    V = V * 10 + (c - L'0');
  }
  if (V > INT_MAX) return false;
  Code = static_cast<int>(V);
  return true;
}

void SetBackupRecordsKey(const std::wstring& SubKey) { RecordsKey() = SubKey; }

std::wstring BackupRecordsKey() { return RecordsKey(); }

LONG ClaimBackupRecord(int Code) {
  NWindows::CKey Records;
  LONG Result = OpenRecords(Records, KEY_CREATE_SUB_KEY, true);
  if (Result != ERROR_SUCCESS) return Result;
  NWindows::CKey Entry;
  DWORD Disposition = 0;
  // Create also succeeds on a key that is already there, so the disposition is what tells a new
  // claim from a taken code.
  Result = Entry.Create(Records, std::to_wstring(Code), KEY_QUERY_VALUE, &Disposition);
  if (Result != ERROR_SUCCESS) return Result;
  return Disposition == REG_CREATED_NEW_KEY ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
}

LONG WriteBackupRecord(int Code, const TBackupRecord& Record) {
  NWindows::CKey Records;
  LONG Result = OpenRecords(Records, KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, true);
  if (Result != ERROR_SUCCESS) return Result;
  NWindows::CKey Entry;
  Result = Entry.Create(Records, std::to_wstring(Code), KEY_SET_VALUE | KEY_QUERY_VALUE);
  if (Result != ERROR_SUCCESS) return Result;
  // The old mark goes before any value changes, so a rewrite cut short does not leave a listed
  // record with mixed contents.
  Entry.DeleteValue(kListed);
  const std::vector<BYTE> Keys = MultiString(Record.Keys), Files = MultiString(Record.Files);
  // The order matters: the chain stops at the first failure, so the mark is set only after the
  // type, keys and files are all in place.
  if ((Result = Entry.SetString(kType, Record.Type)) != ERROR_SUCCESS ||
      (Result = Entry.SetValue(kKeys, REG_MULTI_SZ, Keys.data(), static_cast<DWORD>(Keys.size()))) != ERROR_SUCCESS ||
      (Result = Entry.SetValue(kFiles, REG_MULTI_SZ, Files.data(), static_cast<DWORD>(Files.size()))) != ERROR_SUCCESS ||
      (Record.Listed && (Result = Entry.SetDword(kListed, 1)) != ERROR_SUCCESS))
    return Result;
  // The item is touched once this returns, and its entry may reach backups.ini only in
  // the pass's next run: the record must be on disk first, or a power cut would leave a
  // removed item that nothing vouches for.
  return RegFlushKey(Entry);
}

namespace {

LONG OpenRecord(int Code, NWindows::CKey& Entry, REGSAM Access) {
  NWindows::CKey Records;
  const LONG Result = OpenRecords(Records, KEY_ENUMERATE_SUB_KEYS, false);
  return Result != ERROR_SUCCESS ? Result : Entry.Open(Records, std::to_wstring(Code), Access);
}

}  // namespace

// Taking the mark off writes 0 and keeps the value; ReadBackupRecord accepts only 1, so 0 and no
// mark read alike. The record must exist already, as nothing is created here.
LONG MarkBackupRecordListed(int Code, bool Listed) {
  NWindows::CKey Entry;
  const LONG Result = OpenRecord(Code, Entry, KEY_SET_VALUE);
  return Result != ERROR_SUCCESS ? Result : Entry.SetDword(kListed, Listed ? 1 : 0);
}

// A key claimed but not yet written gives false here, though BackupRecordExists gives true for it.
// Record may be partly filled on false, so use it only on true. A missing mark is no failure; it
// just reads as not listed.
bool ReadBackupRecord(int Code, TBackupRecord& Record) {
  NWindows::CKey Entry;
  if (OpenRecord(Code, Entry, KEY_QUERY_VALUE) != ERROR_SUCCESS) return false;
  DWORD Listed = 0;
  Record.Listed = Entry.QueryDword(kListed, Listed) == ERROR_SUCCESS && Listed == 1;
  return Entry.QueryString(kType, Record.Type) == ERROR_SUCCESS && ReadMultiString(Entry, kKeys, Record.Keys) &&
         ReadMultiString(Entry, kFiles, Record.Files);
}

bool BackupRecordExists(int Code) {
  NWindows::CKey Entry;
  return OpenRecord(Code, Entry, KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

// A record that is already gone counts as deleted, so a delete cut short can be run again.
LONG DeleteBackupRecord(int Code) {
  NWindows::CKey Records;
  LONG Result = OpenRecords(Records, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, false);
  if (Result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (Result != ERROR_SUCCESS) return Result;
  Result = RegDeleteKeyW(Records, std::to_wstring(Code).c_str());
  return Result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : Result;
}

namespace {

// Drops names that are not codes, such as the "Going" key, which stands among the records'
// subkeys.
std::vector<int> CodesOf(const std::vector<std::wstring>& Names) {
  std::vector<int> Codes;
  int Code;
  for (const std::wstring& Name : Names)
    if (ParseEntryCode(Name, Code)) Codes.push_back(Code);
  return Codes;
}

// Only noting a delete passes Create, which may also make the records key above; reading and
// clearing leave a missing key missing.
LONG OpenGoing(NWindows::CKey& Going, REGSAM Access, bool Create) {
  NWindows::CKey Records;
  const LONG Result = OpenRecords(Records, Create ? KEY_CREATE_SUB_KEY : KEY_ENUMERATE_SUB_KEYS, Create);
  if (Result != ERROR_SUCCESS) return Result;
  return Create ? Going.Create(Records, kGoingKey, Access) : Going.Open(Records, kGoingKey, Access);
}

}  // namespace

// An empty list can also mean that the records could not be read.
std::vector<int> BackupRecordCodes() {
  NWindows::CKey Records;
  std::vector<std::wstring> Names;
  if (OpenRecords(Records, KEY_ENUMERATE_SUB_KEYS, false) != ERROR_SUCCESS || Records.EnumSubKeyNames(Names) != ERROR_SUCCESS)
    return {};
  return CodesOf(Names);
}

LONG MarkBackupGoing(int Code, bool Going) {
  NWindows::CKey Key;
  LONG Result = OpenGoing(Key, KEY_SET_VALUE, Going);
  // With no key there is no note to clear, so clearing has already succeeded.
  if (!Going && Result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (Result != ERROR_SUCCESS) return Result;
  if (Going) return Key.SetDword(std::to_wstring(Code), 1);
  Result = Key.DeleteValue(std::to_wstring(Code));
  return Result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : Result;
}

// The codes are in the value names; the data set with them is not read.
std::vector<int> GoingBackupCodes() {
  NWindows::CKey Key;
  std::vector<std::wstring> Names;
  if (OpenGoing(Key, KEY_QUERY_VALUE, false) != ERROR_SUCCESS || Key.EnumValueNames(Names) != ERROR_SUCCESS) return {};
  return CodesOf(Names);
}

std::vector<std::wstring> NotedUnknownFolders() {
  NWindows::CKey Records;
  std::vector<std::wstring> Names;
  if (OpenRecords(Records, KEY_QUERY_VALUE, false) != ERROR_SUCCESS || !ReadMultiString(Records, kUnknownFolders, Names))
    return {};
  return Names;
}

// Replaces the whole list, so the caller passes every name that is to stay noted. An empty list
// deletes the value and does not create the records key just to say that there is nothing.
LONG NoteUnknownFolders(const std::vector<std::wstring>& Names) {
  NWindows::CKey Records;
  const LONG Result = OpenRecords(Records, KEY_SET_VALUE, !Names.empty());
  if (Names.empty() && Result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (Result != ERROR_SUCCESS) return Result;
  if (Names.empty()) {
    const LONG Deleted = Records.DeleteValue(kUnknownFolders);
    return Deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : Deleted;
  }
  const std::vector<BYTE> Data = MultiString(Names);
  return Records.SetValue(kUnknownFolders, REG_MULTI_SZ, Data.data(), static_cast<DWORD>(Data.size()));
}
