/*
 * Writes a described tree of values and subkeys into the registry and reports how the registry
 * differs from such a description. Planting and checking walk the tree the same way, values first
 * and then each subkey by recursion. Planting throws at the first error and may leave a part of
 * the tree behind; checking goes on and returns its findings as text, empty when nothing differs.
 * The whole-key functions also care about leftovers and extras, while the single-value ones leave
 * the key's other contents alone.
 */
#include "RegShape.h"

#include <stdexcept>

#include "base/CodePage.h"
#include "base/Logger.h"
#include "system/RegistryUtils.h"
#include "win/RegKey.h"

namespace {

[[noreturn]] void Fail(const std::wstring& What, LONG Error) {
  throw std::runtime_error(ToUtf8(What + L": " + FormatErrorCode(static_cast<DWORD>(Error))));
}

// Registry names ignore case, so a name that comes back in other case is still the planted one.
bool SameName(const std::wstring& A, const std::wstring& B) { return _wcsicmp(A.c_str(), B.c_str()) == 0; }

std::wstring ValueLabel(const std::wstring& Name) { return Name.empty() ? L"(Default)" : L"\"" + Name + L"\""; }

// "" when Key's value Shape.Name has Shape's type and bytes.
std::wstring CheckOpenValue(const NWindows::CKey& Key, const TRegValueShape& Shape) {
  DWORD Type = 0;
  std::vector<BYTE> Data;
  const LONG Res = Key.QueryValue(Shape.Name, Type, Data);
  if (Res == ERROR_FILE_NOT_FOUND) return L"value " + ValueLabel(Shape.Name) + L" missing";
  if (Res != ERROR_SUCCESS) return L"value " + ValueLabel(Shape.Name) + L" unreadable: " + FormatErrorCode(Res);
  // The type is compared before the bytes, so equal bytes stored as REG_EXPAND_SZ instead of
  // REG_SZ are still a difference.
  if (Type != Shape.Type)
    return L"value " + ValueLabel(Shape.Name) + L" of type " + std::to_wstring(Type) + L" instead of " +
           std::to_wstring(Shape.Type);
  if (Data != Shape.Data)
    return L"value " + ValueLabel(Shape.Name) + L" holds " + std::to_wstring(Data.size()) + L" other bytes (planted " +
           std::to_wstring(Shape.Data.size()) + L")";
  return std::wstring();
}

// Wrong and Planted are shared by the whole recursion. Planted grows by one per described value or
// subkey, found or not; the contents of a subkey that does not open are not counted. Two values
// and a subkey of three values make 6, but 3 when the subkey is gone.
void CheckOpenKey(const NWindows::CKey& Key, const std::wstring& Path, const TRegKeyShape& Shape,
                  std::vector<std::wstring>& Wrong, size_t& Planted) {
  std::vector<std::wstring> Names;
  Key.EnumValueNames(Names);
  for (const TRegValueShape& Value : Shape.Values) {
    ++Planted;
    const std::wstring What = CheckOpenValue(Key, Value);
    if (!What.empty()) Wrong.push_back(Path + What);
    // Crosses the name off even when its value was wrong, so it is not reported again as extra;
    // what stays in Names was never planted. The erase invalidates It, hence the break.
    for (auto It = Names.begin(); It != Names.end(); ++It)
      if (SameName(*It, Value.Name)) {
        Names.erase(It);
        break;
      }
  }
  for (const std::wstring& Extra : Names) Wrong.push_back(Path + L"extra value " + ValueLabel(Extra));

  std::vector<std::wstring> SubNames;
  Key.EnumSubKeyNames(SubNames);
  for (const auto& Sub : Shape.SubKeys) {
    ++Planted;
    NWindows::CKey SubKey;
    if (SubKey.Open(Key, Sub.first, KEY_READ) != ERROR_SUCCESS) {
      Wrong.push_back(Path + L"subkey " + Sub.first + L" missing");
    } else {
      CheckOpenKey(SubKey, Path + Sub.first + L"\\", Sub.second, Wrong, Planted);
    }
    for (auto It = SubNames.begin(); It != SubNames.end(); ++It)
      if (SameName(*It, Sub.first)) {
        SubNames.erase(It);
        break;
      }
  }
  for (const std::wstring& Extra : SubNames) Wrong.push_back(Path + L"extra subkey " + Extra);
}

void PlantOpenKey(HKEY Key, const std::wstring& Path, const TRegKeyShape& Shape) {
  for (const TRegValueShape& Value : Shape.Values) {
    // The bytes go in as they stand: no terminating zero is added to a string, so Data has to hold
    // it if it is wanted.
    const LONG Res = RegSetValueExW(Key, Value.Name.c_str(), 0, Value.Type, Value.Data.data(),
                                    static_cast<DWORD>(Value.Data.size()));
    if (Res != ERROR_SUCCESS) Fail(L"cannot write " + Path + L" " + ValueLabel(Value.Name), Res);
  }
  for (const auto& Sub : Shape.SubKeys) {
    NWindows::CKey SubKey;
    const LONG Res = SubKey.Create(Key, Sub.first);
    if (Res != ERROR_SUCCESS) Fail(L"cannot create " + Path + L"\\" + Sub.first, Res);
    PlantOpenKey(SubKey, Path + L"\\" + Sub.first, Sub.second);
  }
}

}  // namespace

std::vector<BYTE> BytesData(size_t Size, unsigned Seed) {
  std::vector<BYTE> Data(Size);
  // Unsigned arithmetic wraps, so the bytes are the same on each run, and a shorter Size gives the
  // beginning of a longer one. Seed 0 starts State at 1; the first step makes it 0x41C67EA6, whose
  // bits 16 to 23 give the byte 0xC6.
  unsigned State = Seed * 2654435761u + 1;
  for (BYTE& B : Data) {
    State = State * 1103515245u + 12345u;
    B = static_cast<BYTE>(State >> 16);
  }
  return Data;
}

std::wstring KeyName(HKEY Root, const std::wstring& Path) { return RootKeyToName(Root) + L"\\" + Path; }

void RemoveKey(HKEY Root, const std::wstring& Path) {
  const LONG Res = RegDeleteTreeW(Root, Path.c_str());
  if (Res != ERROR_SUCCESS && Res != ERROR_FILE_NOT_FOUND) Fail(L"cannot remove " + KeyName(Root, Path), Res);
  // Takes away the key itself if the tree deletion left it; if that removed it already, the "not
  // found" here is the expected answer.
  const LONG Last = RegDeleteKeyW(Root, Path.c_str());
  if (Last != ERROR_SUCCESS && Last != ERROR_FILE_NOT_FOUND) Fail(L"cannot remove " + KeyName(Root, Path), Last);
}

void PlantKey(HKEY Root, const std::wstring& Path, const TRegKeyShape& Shape) {
  // PlantOpenKey just adds and overwrites, so old contents would stay and CheckKey would call them
  // extra.
  RemoveKey(Root, Path);
  NWindows::CKey Key;
  const LONG Res = Key.Create(Root, Path);
  if (Res != ERROR_SUCCESS) Fail(L"cannot create " + KeyName(Root, Path), Res);
  PlantOpenKey(Key, KeyName(Root, Path), Shape);
}

std::wstring CheckKey(HKEY Root, const std::wstring& Path, const TRegKeyShape& Shape) {
  NWindows::CKey Key;
  const LONG Res = Key.Open(Root, Path, KEY_READ);
  if (Res == ERROR_FILE_NOT_FOUND) return L"missing";
  if (Res != ERROR_SUCCESS) return L"cannot be opened: " + FormatErrorCode(Res);
  std::vector<std::wstring> Wrong;
  size_t Planted = 0;
  CheckOpenKey(Key, L"", Shape, Wrong, Planted);
  if (Wrong.empty()) return std::wstring();
  // Extras count as differences but not as planted, so the first number can be larger than the
  // second.
  std::wstring Text = std::to_wstring(Wrong.size()) + L" differences in its " + std::to_wstring(Planted) +
                      L" planted values and subkeys: ";
  for (size_t i = 0; i < Wrong.size() && i < 3; ++i) Text += (i ? L"; " : L"") + Wrong[i];
  if (Wrong.size() > 3) Text += L"; ...";
  return Text;
}

void PlantValue(HKEY Root, const std::wstring& Key, const TRegValueShape& Shape) {
  NWindows::CKey Open;
  LONG Res = Open.Create(Root, Key);
  if (Res == ERROR_SUCCESS) Res = Open.SetValue(Shape.Name, Shape.Type, Shape.Data.data(), static_cast<DWORD>(Shape.Data.size()));
  if (Res != ERROR_SUCCESS) Fail(L"cannot write " + KeyName(Root, Key) + L" " + ValueLabel(Shape.Name), Res);
}

std::wstring CheckValue(HKEY Root, const std::wstring& Key, const TRegValueShape& Shape) {
  NWindows::CKey Open;
  const LONG Res = Open.Open(Root, Key, KEY_READ);
  if (Res == ERROR_FILE_NOT_FOUND) return L"its key is missing";
  if (Res != ERROR_SUCCESS) return L"its key cannot be opened: " + FormatErrorCode(Res);
  std::wstring What = CheckOpenValue(Open, Shape);
  // The value's own name is in the report's name of the thing already.
  const std::wstring Prefix = L"value " + ValueLabel(Shape.Name) + L" ";
  // Turns 'value "X" missing' into 'missing'. An empty What does not match the prefix and stays
  // empty, which means no difference.
  if (What.compare(0, Prefix.size(), Prefix) == 0) What = What.substr(Prefix.size());
  return What;
}
