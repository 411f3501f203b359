#include "backup/BackupRecords.h"

#include <sddl.h>

#include <algorithm>

#include "win/RegKey.h"
#include "win/SecurityDescriptor.h"

namespace {

const wchar_t kDefaultKey[] = L"Software\\Varnokel\\BackupRecords";
const wchar_t kType[] = L"Type";
const wchar_t kKeys[] = L"Keys";
const wchar_t kFiles[] = L"Files";
const wchar_t kListed[] = L"Listed";
// Administrators and the system change the records; everyone else may only read them.
const wchar_t kRecordsSddl[] = L"O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;WD)";

std::wstring& RecordsKey() {
  static std::wstring Key = kDefaultKey;
  return Key;
}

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
    const size_t End = std::min(Text.find(L'\0', Start), Text.size());
    if (End == Start) break;
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return true;
}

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
  RegCloseKey(Made);
  return Key.Open(HKEY_LOCAL_MACHINE, RecordsKey(), Access);
}

}  // namespace

void SetBackupRecordsKey(const std::wstring& SubKey) { RecordsKey() = SubKey; }

std::wstring BackupRecordsKey() { return RecordsKey(); }

LONG WriteBackupRecord(int Code, const TBackupRecord& Record) {
  NWindows::CKey Records;
  LONG Result = OpenRecords(Records, KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, true);
  if (Result != ERROR_SUCCESS) return Result;
  NWindows::CKey Entry;
  Result = Entry.Create(Records, std::to_wstring(Code), KEY_SET_VALUE | KEY_QUERY_VALUE);
  if (Result != ERROR_SUCCESS) return Result;
  Entry.DeleteValue(kListed);
  const std::vector<BYTE> Keys = MultiString(Record.Keys), Files = MultiString(Record.Files);
  if ((Result = Entry.SetString(kType, Record.Type)) != ERROR_SUCCESS ||
      (Result = Entry.SetValue(kKeys, REG_MULTI_SZ, Keys.data(), static_cast<DWORD>(Keys.size()))) != ERROR_SUCCESS ||
      (Result = Entry.SetValue(kFiles, REG_MULTI_SZ, Files.data(), static_cast<DWORD>(Files.size()))) != ERROR_SUCCESS)
    return Result;
  // The entry that names this record goes into backups.ini next: the record must be
  // on disk before it, or a power cut would leave an entry nothing vouches for.
  return RegFlushKey(Entry);
}

namespace {

LONG OpenRecord(int Code, NWindows::CKey& Entry, REGSAM Access) {
  NWindows::CKey Records;
  const LONG Result = OpenRecords(Records, KEY_ENUMERATE_SUB_KEYS, false);
  return Result != ERROR_SUCCESS ? Result : Entry.Open(Records, std::to_wstring(Code), Access);
}

}  // namespace

LONG MarkBackupRecordListed(int Code, bool Listed) {
  NWindows::CKey Entry;
  const LONG Result = OpenRecord(Code, Entry, KEY_SET_VALUE);
  return Result != ERROR_SUCCESS ? Result : Entry.SetDword(kListed, Listed ? 1 : 0);
}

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

LONG DeleteBackupRecord(int Code) {
  NWindows::CKey Records;
  LONG Result = OpenRecords(Records, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, false);
  if (Result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (Result != ERROR_SUCCESS) return Result;
  Result = RegDeleteKeyW(Records, std::to_wstring(Code).c_str());
  return Result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : Result;
}

std::vector<int> BackupRecordCodes() {
  std::vector<int> Codes;
  NWindows::CKey Records;
  std::vector<std::wstring> Names;
  if (OpenRecords(Records, KEY_ENUMERATE_SUB_KEYS, false) != ERROR_SUCCESS || Records.EnumSubKeyNames(Names) != ERROR_SUCCESS)
    return Codes;
  for (const std::wstring& Name : Names) {
    if (Name.empty() || Name.size() > 10 || Name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const long long Value = std::stoll(Name);
    if (Value <= 0x7FFFFFFF && std::to_wstring(Value) == Name) Codes.push_back(static_cast<int>(Value));
  }
  return Codes;
}
