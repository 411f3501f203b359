/*
 * Saves one registry value to a dump file and puts it back. Saving builds the bytes, writes them,
 * reads them back for comparison and then describes the file for the entry. Restoring checks the
 * entry's file list and the dump before it opens the key, leaves a value alone that is already
 * equal, and otherwise writes it, reads it again and flushes the key. ReadLiveValue serves the
 * comparison before the write and the one after it.
 */
#include "items/ValueDump.h"

#include <cstring>

#include "backup/BackupsManager.h"
#include "base/Logger.h"
#include "base/WholeFile.h"
#include "items/ScanProduct.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

const wchar_t kValueDumpName[] = L"backuped_value.dat";

namespace {

// A registry value holds far less; a bigger dump is not one of ours.
const LONGLONG kMaxDumpSize = 64ll * 1024 * 1024;

// For example, a REG_DWORD (type 4) holding 1 gives 12 bytes: 04 00 00 00, 04 00 00 00, 01 00 00
// 00.
std::string DumpBytes(DWORD Type, const std::vector<BYTE>& Data) {
  std::string Dump(8 + Data.size(), '\0');
  const DWORD Size = static_cast<DWORD>(Data.size());
  memcpy(&Dump[0], &Type, 4);
  memcpy(&Dump[4], &Size, 4);
  if (!Data.empty()) memcpy(&Dump[8], Data.data(), Data.size());
  return Dump;
}

bool ParseDump(const std::string& Dump, DWORD& Type, std::vector<BYTE>& Data) {
  if (Dump.size() < 8) return false;
  DWORD Size = 0;
  memcpy(&Type, Dump.data(), 4);
  memcpy(&Size, Dump.data() + 4, 4);
  // A 12-byte dump must state 4 bytes of data, so a cut or lengthened file fails here; a value
  // without data is a valid dump of 8 bytes.
  if (Size != Dump.size() - 8) return false;
  Data.assign(Dump.begin() + 8, Dump.end());
  return true;
}

}  // namespace

LONG ReadLiveValue(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD& Type, std::vector<BYTE>& Data) {
  return WithKeyAccess(Root, Key, [&] {
    NWindows::CKey K;
    // With this option a key that is a symbolic link is opened itself, not the key it points to.
    LONG Result = K.Open(Root, Key, KEY_QUERY_VALUE, REG_OPTION_OPEN_LINK);
    return Result == ERROR_SUCCESS ? K.QueryValue(Name, Type, Data) : Result;
  });
}

bool SaveValueDump(const std::wstring& Folder, DWORD Type, const std::vector<BYTE>& Data, TEntryFile& File,
                   DWORD& Error) {
  const std::wstring Path = Folder + kValueDumpName;
  const std::string Dump = DumpBytes(Type, Data);
  std::string Back;
  if (!WriteWholeFile(Path, Dump, Error) || !ReadWholeFile(Path, Back, Error, kMaxDumpSize)) return false;
  if (Back != Dump) {
    Error = ERROR_FILE_CORRUPT;
    return false;
  }
  return DescribeFile(Path, kValueDumpName, File, Error);
}

TRestoreOutcome RestoreValueDump(const TBackupEntry& Entry, HKEY Root, const std::wstring& Key,
                                 const std::wstring& Name) {
  if (Entry.Files.size() != 1 || Entry.Files[0].Kind != L'F' || Entry.Files[0].Path != kValueDumpName) {
    Log(L"Registry value not restored: the entry does not list its value's backup");
    return RestoreFailed(TFailReason::Untrusted);
  }
  const std::wstring Path = Entry.Folder + kValueDumpName;
  std::string Dump;
  DWORD Error, Type = 0;
  std::vector<BYTE> Data;
  if (!Holds(Path, Entry.Files[0]) || !ReadWholeFile(Path, Dump, Error, kMaxDumpSize) || !ParseDump(Dump, Type, Data)) {
    Log(L"Registry value not restored: its backup is missing or damaged " + Path);
    return RestoreFailed(TFailReason::Incomplete);
  }
  // Written only into the key itself, never through a symbolic link.
  NWindows::CKey Held;
  TRestoreOutcome Failure;
  // From here on the key is reached through Held with an empty subkey, so the comparison, the
  // write and the check all concern the same key.
  if (!OpenKeyToRestore(Root, Key, Held, Failure)) return Failure;
  DWORD LiveType = 0;
  std::vector<BYTE> Live;
  if (ReadLiveValue(Held, L"", Name, LiveType, Live) == ERROR_SUCCESS && LiveType == Type && Live == Data)
    return RestoredInPlace();
  // The system counts a terminating NUL that follows string data as part of the value;
  // a guard that is no NUL keeps a string stored without one exactly as it was.
  std::vector<BYTE> Guarded = Data;
  // Two bytes, as wide as one UTF-16 NUL. The size given to SetValue stays Data.size(), so the
  // guard is not part of the stored value.
  Guarded.push_back(0xFF);
  Guarded.push_back(0xFF);
  const LONG Result = WithKeyAccess(Held, L"", [&] {
    NWindows::CKey K;
    LONG R = K.Open(Held, L"", KEY_SET_VALUE, REG_OPTION_OPEN_LINK);
    return R == ERROR_SUCCESS ? K.SetValue(Name, Type, Guarded.data(), static_cast<DWORD>(Data.size())) : R;
  });
  if (Result != ERROR_SUCCESS) {
    Log(L"Registry value not restored: " + RootKeyToName(Root) + L"\\" + Key + L" \"" + Name + L"\" " +
        FormatErrorCode(static_cast<DWORD>(Result)));
    return RestoreFailed(TFailReason::Refused, static_cast<DWORD>(Result));
  }
  // Success of the write is not enough: type and data must read back equal to the dump before the
  // value counts as restored.
  if (ReadLiveValue(Held, L"", Name, LiveType, Live) != ERROR_SUCCESS || LiveType != Type || Live != Data) {
    Log(L"Registry value not restored as saved: " + RootKeyToName(Root) + L"\\" + Key + L" \"" + Name + L"\"");
    return RestoreFailed(TFailReason::Refused);
  }
  FlushRegistryKey(Held, L"");
  return Restored();
}
