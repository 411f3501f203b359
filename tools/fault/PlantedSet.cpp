// The planted set: items of every kind a scan reports, as a user's computer holds them
// (files of every size up to tens of MB, folders with many files and nested
// subfolders, keys with every value type, values beside the user's own, Run entries
// under both roots, cookies, hosts lines with spacing, other names and comments,
// values with wrong data), and the user's own things beside them.
#include <algorithm>

#include "PlantedKinds.h"
#include "base/CodePage.h"
#include "items/CookieProduct.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsScanProduct.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegDataValue.h"
#include "items/RegMultiStrDataProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "system/SpecialFolders.h"

namespace {

// PlantAll removes this whole tree, and kKeyRoot under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE,
// so nothing worth keeping may live below them.
const wchar_t kFilesRoot[] = L"C:\\VnkFault";
const wchar_t kKeyRoot[] = L"Software\\VnkFault";
// Programs of the user's have their entries here too, so PlantAll does not clear this key; it only
// plants its own values in it.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// An SQL text literal.
std::string Sql(const std::wstring& Text) {
  // Quotes are doubled: O'Neil becomes 'O''Neil'. Going through the UTF-8 text byte by byte is
  // enough, because no byte of a multi-byte character equals a quote.
  std::string Out = "'";
  for (char C : ToUtf8(Text)) Out += C == '\'' ? std::string("''") : std::string(1, C);
  return Out + "'";
}

// Appends the threat id as the last value, so Columns must end with spyware_id and Values must
// leave it out: for COOKIE with the value 'x' the statement ends in VALUES ('x', 100). Values is
// inserted as it stands, so text in it must already have gone through Sql().
std::string Row(const char* Table, const std::string& Columns, const std::string& Values) {
  return std::string("INSERT INTO ") + Table + " (" + Columns + ") VALUES (" + Values + ", " +
         std::to_string(kPlantedSpywareId) + ");\n";
}

// Both split at the last backslash: C:\VnkFault\Files\App\f01.dll gives the folder
// C:\VnkFault\Files\App and the name f01.dll, which FILE_VIEW holds in separate columns.
std::wstring FolderOf(const std::wstring& Path) { return Path.substr(0, Path.find_last_of(L'\\')); }
std::wstring NameOf(const std::wstring& Path) { return Path.substr(Path.find_last_of(L'\\') + 1); }

TRegValueShape Value(const std::wstring& Name, DWORD Type, std::vector<BYTE> Data) { return {Name, Type, std::move(Data)}; }

// "ab" gives the four bytes 61 00 62 00. Used for data that must be stored with no NUL at its end,
// so a removal and its undo can be seen to keep the exact length.
std::vector<BYTE> Utf16Bytes(const std::wstring& Text) {  // without a terminating NUL
  const BYTE* Bytes = reinterpret_cast<const BYTE*>(Text.data());
  return std::vector<BYTE>(Bytes, Bytes + Text.size() * sizeof(wchar_t));
}

// Appends planted things to the set's list. A method for an item also calls Listed() with a
// factory for the scan's item and the signature rows that match it; a method whose name starts
// with User leaves that out, which makes the thing a bystander. The factories run long after the
// builder is gone, so they capture copies of their arguments and nothing of the builder.
class TBuilder {
public:
  explicit TBuilder(std::vector<std::unique_ptr<TPlanted>>& Things) : FThings(Things) {}

  // A file of a folder, with a seed of its own.
  TFileShape FolderFile(uint64_t Size, DWORD Attributes = FILE_ATTRIBUTE_NORMAL) { return Shape(Size, Attributes); }

  // The reference is to the object the pointer owns, not to the vector's element, so it stays
  // valid when the list grows.
  TPlanted& Add(std::unique_ptr<TPlanted> Thing) {
    FThings.push_back(std::move(Thing));
    return *FThings.back();
  }

  void File(const std::wstring& Path, uint64_t Size, DWORD Attributes = FILE_ATTRIBUTE_NORMAL) {
    auto Thing = std::make_unique<TPlantedFile>(L"file", Path, Shape(Size, Attributes));
    // Read now, because Thing is empty once it has been moved into the list.
    const std::string Md5 = ToUtf8(Thing->Shape().Md5);
    Add(std::move(Thing))
        .Listed([Path] { return std::make_unique<TFileProduct>(Path); },
                Row("FILE_VIEW", "name, folder_name, spyware_id", Sql(NameOf(Path)) + ", " + Sql(FolderOf(Path))) +
                    Row("MD5", "checksum, not_include, spyware_id", "'" + Md5 + "', 0"));
  }
  // With no Listed() call IsItem() is false, so CheckSolved() runs the full Check(): a solve must
  // leave the file exactly as planted.
  void UserFile(const std::wstring& Path, uint64_t Size) {
    Add(std::make_unique<TPlantedFile>(L"user's file", Path, Shape(Size)));
  }

  // ItemPath: the folder as the item names it (with or without a trailing backslash).
  void Folder(const std::wstring& Path, TFolderShape Folder, const std::wstring& ItemPath) {
    // The row holds Path while the item holds ItemPath, so the two may differ by a trailing
    // backslash although they mean the same folder.
    Add(std::make_unique<TPlantedFolder>(Path, std::move(Folder)))
        .Listed([ItemPath] { return std::make_unique<TFolderProduct>(ItemPath); },
                Row("FOLDER", "name, deletable, spyware_id", Sql(Path) + ", 1"));
  }
  void UserFolder(const std::wstring& Path, TFolderShape Folder) {
    Add(std::make_unique<TPlantedFolder>(Path, std::move(Folder)));
  }

  // A key with a Clsid is listed by that id in the CLSID table instead of by its path in REG_KEY;
  // the item names the key by its full path in both cases.
  void Key(HKEY Root, const std::wstring& Path, TRegKeyShape Key, const std::wstring& Clsid = std::wstring()) {
    Add(std::make_unique<TPlantedKey>(Root, Path, std::move(Key)))
        .Listed([Root, Path] { return std::make_unique<TRegKeyProduct>(Root, Path, false); },
                Clsid.empty() ? Row("REG_KEY", "\"key\", deletable, spyware_id", Sql(Path) + ", 1")
                              : Row("CLSID", "clsid, spyware_id", Sql(Clsid)));
  }
  void UserKey(HKEY Root, const std::wstring& Path, TRegKeyShape Key) {
    Add(std::make_unique<TPlantedKey>(Root, Path, std::move(Key)));
  }

  void RegValue(HKEY Root, const std::wstring& Key, TRegValueShape V) {
    // Copied before V is moved into the planted value, since the item and the row both need the
    // name afterwards.
    const std::wstring Name = V.Name;
    Add(std::make_unique<TPlantedValue>(L"registry value", Root, Key, std::move(V)))
        .Listed([Root, Key, Name] { return std::make_unique<TRegValueProduct>(Root, Key, Name, false); },
                ValueRow(Key, Name));
  }
  void UserValue(HKEY Root, const std::wstring& Key, TRegValueShape V) {
    Add(std::make_unique<TPlantedValue>(L"user's value", Root, Key, std::move(V)));
  }

  // A Run entry: the data is the whole command line; the program's file name lists it.
  void Run(HKEY Root, const std::wstring& Name, const std::wstring& Command, const std::wstring& Program) {
    // The item carries the whole command line, but the row lists only the value's name and the
    // program's file name. The statement is written out in full because Row() would append a
    // spyware id, and this one names no such column.
    Add(std::make_unique<TPlantedValue>(L"Run entry", Root, kRunKey, Value(Name, REG_SZ, StringData(Command))))
        .Listed([Root, Name, Command] { return std::make_unique<TNStartupScanProduct>(Root, kRunKey, Name, Command); },
                "INSERT INTO STARTUP_N (value, file_name, program_name) VALUES (" + Sql(Name) + ", " + Sql(Program) +
                    ", 'VnkFault planted program');\n");
  }
  void UserRun(HKEY Root, const std::wstring& Name, const std::wstring& Command) {
    Add(std::make_unique<TPlantedValue>(L"user's Run entry", Root, kRunKey, Value(Name, REG_SZ, StringData(Command))));
  }

  void Cookie(const std::wstring& Name, uint64_t Size) {
    // The item knows only the cookie's file name, while the planted thing needs the full path in
    // the cookies folder.
    Add(std::make_unique<TPlantedFile>(L"cookie", GetCookiesDir() + L"\\" + Name, Shape(Size)))
        .Listed([Name] { return std::make_unique<TCookieProduct>(Name); }, Row("COOKIE", "cookie, spyware_id", Sql(Name)));
  }
  void UserCookie(const std::wstring& Name, uint64_t Size) {
    Add(std::make_unique<TPlantedFile>(L"user's cookie", GetCookiesDir() + L"\\" + Name, Shape(Size)));
  }

  // The hosts file and each of its lines; Listed: per line, the address and the listed
  // name of an unwanted entry, or nothing for the user's own lines.
  void Hosts(const std::vector<std::pair<std::wstring, std::pair<std::wstring, std::wstring>>>& Lines) {
    std::vector<std::wstring> Texts;
    for (const auto& Line : Lines) Texts.push_back(Line.first);
    // The file goes into the list before its lines, so PlantAll writes all the text when it comes
    // to the file; the lines' own Plant() does nothing. The lines keep a reference to this object,
    // which the list keeps alive.
    auto& File = static_cast<THostsFile&>(Add(std::make_unique<THostsFile>(GetHostsFileName(), Texts)));
    for (size_t i = 0; i < Lines.size(); ++i) {
      TPlanted& Line = Add(std::make_unique<THostsLine>(File, i));
      const std::wstring IP = Lines[i].second.first, Host = Lines[i].second.second;
      // A line without a listed name is the user's own: it gets its check but no item.
      if (Host.empty()) continue;
      // The zero-based index of the line in the planted file, counting comments and empty lines
      // too: ads.vnkfault.invalid below is at 3.
      const int Pos = static_cast<int>(i);
      Line.Listed([IP, Host, Pos] { return std::make_unique<THostsScanProduct>(IP, Host, Pos); },
                  Row("HOST", "ip, host, spyware_id", Sql(IP) + ", " + Sql(Host)));
    }
  }

  // Found is the wrong data, which is planted and which Check() expects; Right goes only to the
  // item. StrData and MultiStrData divide their two arguments the same way.
  void IntData(HKEY Root, const std::wstring& Key, const std::wstring& Name, DWORD Found, DWORD Right) {
    Add(std::make_unique<TPlantedValue>(L"DWORD data", Root, Key, Value(Name, REG_DWORD, DwordData(Found))))
        .Listed([=] { return std::make_unique<TRegIntDataProduct>(Root, Key, Name, Found, Right); }, ValueRow(Key, Name));
  }
  void StrData(HKEY Root, const std::wstring& Key, const std::wstring& Name, const std::wstring& Found,
               const std::wstring& Right) {
    Add(std::make_unique<TPlantedValue>(L"string data", Root, Key, Value(Name, REG_SZ, StringData(Found))))
        .Listed([=] { return std::make_unique<TRegStrDataProduct>(Root, Key, Name, Found, Right); }, ValueRow(Key, Name));
  }
  void MultiStrData(HKEY Root, const std::wstring& Key, const std::wstring& Name, const std::vector<std::wstring>& Found,
                    const std::vector<std::wstring>& Right) {
    Add(std::make_unique<TPlantedValue>(L"multi-string data", Root, Key, Value(Name, REG_MULTI_SZ, MultiStringData(Found))))
        .Listed([=] { return std::make_unique<TRegMultiStrDataProduct>(Root, Key, Name, Found, Right); },
                ValueRow(Key, Name));
  }

private:
  // The seed counts up with every shape, so the first file gets 1, the next 2, and so on. Because
  // it depends only on the order of the calls, every run gives a file the same seed; a new file
  // put in the middle shifts the seeds of those after it.
  TFileShape Shape(uint64_t Size, DWORD Attributes = FILE_ATTRIBUTE_NORMAL) {
    TFileShape S;
    S.Size = Size;
    S.Seed = ++FSeed;
    S.Attributes = Attributes;
    return S;
  }
  // The row names the key without its root, so an entry under HKEY_CURRENT_USER and one under
  // HKEY_LOCAL_MACHINE would get the same text.
  static std::string ValueRow(const std::wstring& Key, const std::wstring& Name) {
    return Row("REG_VALUE_VIEW", "\"key\", value, deletable, spyware_id", Sql(Key) + ", " + Sql(Name) + ", 1");
  }

  std::vector<std::unique_ptr<TPlanted>>& FThings;
  uint32_t FSeed = 0;
};

// Includes an empty file, a single byte, and sizes just below, at and just above 4096 bytes. The
// loops below index this table modulo 15, its length; change both together.
const uint64_t kSizes[] = {0, 1, 17, 511, 4095, 4096, 4097, 65535, 65536, 300000, 1 << 20, 2500000, 12, 100, 7777};
const wchar_t* const kExtensions[] = {L".exe", L".dll", L".dat", L".bin", L".sys", L".txt"};

// Sub() gives a registry path below kKeyRoot and Under() a file path below kFilesRoot, so what is
// built with them lies inside the trees PlantAll clears.
std::wstring Sub(const wchar_t* Tail) { return std::wstring(kKeyRoot) + L"\\" + Tail; }
std::wstring Under(const wchar_t* Tail) { return std::wstring(kFilesRoot) + L"\\" + Tail; }

// Thirty files share one folder with two of the user's, so that folder must outlive the removal of
// its items. The files after them test a file alone in its folder, a nested one, an empty one,
// names beyond ASCII or with blanks, and a large one.
void AddFiles(TBuilder& B, const TPlantOptions& Options) {
  for (int i = 0; i < 30; ++i) {
    wchar_t Name[32];
    // f00.exe, f01.dll and so on. Sizes repeat after 15 files and extensions after 6, so each size
    // comes twice with different extensions: f01.dll and f16.sys both hold one byte.
    swprintf(Name, 32, L"f%02d%ls", i, kExtensions[i % 6]);
    // The first match wins: 3, 10, 17 and 24 are read-only, 5, 12, 19 and 26 hidden, 4 and 15
    // system and hidden. 26 also fits the third test but has already been taken by the second.
    const DWORD Attributes = i % 7 == 3   ? FILE_ATTRIBUTE_READONLY
                             : i % 7 == 5 ? FILE_ATTRIBUTE_HIDDEN
                             : i % 11 == 4 ? FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN
                                           : FILE_ATTRIBUTE_NORMAL;
    B.File(Under(L"Files\\App\\") + Name, kSizes[i % 15], Attributes);
  }
  B.UserFile(Under(L"Files\\App\\readme.txt"), 2048);
  B.UserFile(Under(L"Files\\App\\settings.ini"), 300);
  // The only file of its folder: the solve removes the emptied folder, the undo makes it again.
  B.File(Under(L"Files\\Lone1\\agent.exe"), 150000);
  B.File(Under(L"Files\\Lone2\\sub\\helper.dll"), 40000);
  B.File(Under(L"Files\\Lone3\\update.exe"), 0);
  B.File(Under(L"Files\\\u00DCn\u00EFc\u00F6d\u00E9\\r\u00E9sum\u00E9 \u00FC.exe"), 5000);
  B.File(Under(L"Files\\Program Files Like\\My Toolbar\\toolbar helper.dll"), 90000);
  // A quarter of the option's size: 10 MB with the default of 40 MB.
  B.File(Under(L"Files\\Big\\payload.bin"), Options.BigFileBytes / 4);
}

// Every planted folder is an item as a whole, apart from UserDocs, which stands next to them and
// must not be touched.
void AddFolders(TBuilder& B, const TPlantOptions& Options) {
  TFolderShape Toolbar;
  // Folders are named on their own because "empty" holds no file that would imply it; a check can
  // then notice when it is not restored.
  Toolbar.Folders = {L"res", L"res\\icons", L"lang", L"empty"};
  Toolbar.Files.push_back({L"big.dat", B.FolderFile(Options.BigFileBytes)});
  Toolbar.Files.push_back({L"toolbar.dll", B.FolderFile(300000)});
  for (int i = 0; i < 20; ++i) {
    wchar_t Name[32];
    swprintf(Name, 32, L"res\\img%02d.png", i);
    // The 100 bytes on top keep every image from being empty: img00.png has 511 + 100 = 611 bytes,
    // and img12.png has 0 + 100.
    Toolbar.Files.push_back({Name, B.FolderFile(kSizes[(i + 3) % 15] + 100)});
  }
  for (const wchar_t* Name : {L"res\\icons\\a.ico", L"res\\icons\\b.ico", L"res\\icons\\c.ico", L"lang\\en.txt", L"lang\\de.txt"})
    Toolbar.Files.push_back({Name, B.FolderFile(1500)});
  B.Folder(Under(L"Folders\\Toolbar"), Toolbar, Under(L"Folders\\Toolbar"));

  TFolderShape Deep;
  // The folders c and d hold nothing but the next folder, so restoring only folders that contain
  // files directly is not enough to match.
  Deep.Folders = {L"a", L"a\\b", L"a\\b\\c", L"a\\b\\c\\d", L"a\\b\\c\\d\\e"};
  for (const wchar_t* Name : {L"top.txt", L"a\\one.txt", L"a\\b\\two.txt", L"a\\b\\c\\d\\e\\leaf.txt"})
    Deep.Files.push_back({Name, B.FolderFile(700)});
  B.Folder(Under(L"Folders\\Deep"), Deep, Under(L"Folders\\Deep"));

  // A folder with neither files nor subfolders: only its existence can be checked.
  B.Folder(Under(L"Folders\\Empty"), TFolderShape(), Under(L"Folders\\Empty"));

  TFolderShape ReadOnly;
  for (const wchar_t* Name : {L"locked1.dat", L"locked2.dat", L"locked3.dat"})
    ReadOnly.Files.push_back({Name, B.FolderFile(9000, FILE_ATTRIBUTE_READONLY)});
  // A hidden file beside the read-only ones, so both attributes occur within one removed folder.
  ReadOnly.Files.push_back({L"hidden.cfg", B.FolderFile(120, FILE_ATTRIBUTE_HIDDEN)});
  B.Folder(Under(L"Folders\\ReadOnly"), ReadOnly, Under(L"Folders\\ReadOnly"));

  TFolderShape Trailing;
  for (const wchar_t* Name : {L"one.js", L"two.js", L"three.css", L"index.html"})
    Trailing.Files.push_back({Name, B.FolderFile(2500)});
  // Planted and listed without the trailing backslash, but named with it by the item, so that both
  // spellings are covered.
  B.Folder(Under(L"Folders\\Trailing"), Trailing, Under(L"Folders\\Trailing\\"));

  TFolderShape Spaces;
  // Blanks and letters beyond ASCII in the folder's name and in a file's; the signature row
  // carries the folder's name as UTF-8.
  Spaces.Files = {{L"d\u00E4ta one.bin", B.FolderFile(33333)}, {L"data two.bin", B.FolderFile(4444)}};
  B.Folder(Under(L"Folders\\Spaces \u00FCn\u00EF"), Spaces, Under(L"Folders\\Spaces \u00FCn\u00EF"));

  TFolderShape Docs;
  Docs.Files = {{L"letter.doc", B.FolderFile(25000)}, {L"photo.jpg", B.FolderFile(180000)}};
  B.UserFolder(Under(L"Folders\\UserDocs"), Docs);
}

// Builds each key's tree from the inside out: a subkey's shape is copied into its parent, so it
// must be complete before the parent takes it.
void AddKeys(TBuilder& B) {
  TRegKeyShape Toolbar;
  // One value for each registry type plus cases that are easily lost on the way: text without its
  // NUL, a value with no bytes, an empty list, a name beyond ASCII and a type number Windows does
  // not define. Values are compared by type and bytes, so a restore that tidies such data up is
  // found.
  Toolbar.Values = {
      Value(L"", REG_SZ, StringData(L"VnkFault Toolbar")),
      Value(L"Name", REG_SZ, StringData(L"Toolbar of the fault runs")),
      Value(L"Empty", REG_SZ, StringData(L"")),
      Value(L"NoNul", REG_SZ, Utf16Bytes(L"stored without its NUL")),
      Value(L"Path", REG_EXPAND_SZ, StringData(L"%ProgramFiles%\\VnkFault\\tb.dll")),
      Value(L"Version", REG_DWORD, DwordData(0x01020304)),
      Value(L"Max", REG_DWORD, DwordData(0xFFFFFFFF)),
      Value(L"BigEndian", REG_DWORD_BIG_ENDIAN, {0x12, 0x34, 0x56, 0x78}),
      Value(L"Stamp", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}),
      Value(L"Blob", REG_BINARY, BytesData(64, 1)),
      Value(L"BigBlob", REG_BINARY, BytesData(6000, 2)),
      Value(L"NoBytes", REG_BINARY, {}),
      Value(L"None", REG_NONE, BytesData(5, 3)),
      Value(L"Link", REG_LINK, Utf16Bytes(L"\\Registry\\Machine\\Software\\VnkFault")),
      Value(L"List", REG_MULTI_SZ, MultiStringData({L"one", L"two words", L"thr\u00E9e"})),
      Value(L"EmptyList", REG_MULTI_SZ, MultiStringData({})),
      Value(L"Resources", REG_RESOURCE_LIST, BytesData(20, 4)),
      Value(L"Descriptor", REG_FULL_RESOURCE_DESCRIPTOR, BytesData(16, 5)),
      Value(L"Requirements", REG_RESOURCE_REQUIREMENTS_LIST, BytesData(24, 6)),
      Value(L"\u00DCn\u00EFcode name", REG_SZ, StringData(L"v\u00E4lue")),
      Value(L"Own type", 0x1234, BytesData(9, 7)),
  };
  TRegKeyShape Deep;
  Deep.Values = {Value(L"Level", REG_DWORD, DwordData(3)), Value(L"Bin", REG_BINARY, BytesData(33, 8))};
  TRegKeyShape Settings;
  Settings.Values = {Value(L"Enabled", REG_DWORD, DwordData(1)), Value(L"Url", REG_SZ, StringData(L"http://tb.vnkfault.invalid/")),
                     Value(L"Colors", REG_MULTI_SZ, MultiStringData({L"red", L"green"}))};
  // Copies Deep as it is now; values added to Deep after this would not be planted. This puts Deep
  // two levels below Toolbar.
  Settings.SubKeys = {{L"Deep", Deep}};
  TRegKeyShape WithSpace;
  WithSpace.Values = {Value(L"", REG_SZ, StringData(L"default of a key with a blank"))};
  // Subkeys of three sorts: one with a subkey of its own, one with nothing in it and one with a
  // blank in its name.
  Toolbar.SubKeys = {{L"Settings", Settings}, {L"EmptySub", TRegKeyShape()}, {L"With Space", WithSpace}};
  B.Key(HKEY_CURRENT_USER, Sub(L"Toolbar"), Toolbar);

  TRegKeyShape Tracker;
  Tracker.Values = {Value(L"Id", REG_SZ, StringData(L"A1B2C3")), Value(L"Visits", REG_DWORD, DwordData(4242)),
                    Value(L"State", REG_BINARY, BytesData(128, 9)),
                    Value(L"Cache", REG_EXPAND_SZ, StringData(L"%TEMP%\\vnkfault"))};
  B.Key(HKEY_CURRENT_USER, Sub(L"Tracker"), Tracker);

  TRegKeyShape Parameters;
  Parameters.Values = {Value(L"ServiceDll", REG_EXPAND_SZ, StringData(L"%SystemRoot%\\vnkfault.dll")),
                       Value(L"Args", REG_MULTI_SZ, MultiStringData({L"-a", L"-b"}))};
  TRegKeyShape Service;
  Service.Values = {Value(L"ImagePath", REG_EXPAND_SZ, StringData(L"%SystemRoot%\\vnkfaultsvc.exe")),
                    Value(L"Start", REG_DWORD, DwordData(2)), Value(L"Type", REG_DWORD, DwordData(16))};
  Service.SubKeys = {{L"Parameters", Parameters}};
  // Lies under HKEY_LOCAL_MACHINE, so planting it needs administrator rights. It is an ordinary
  // key under kKeyRoot with values like a service's, not a service Windows would start.
  B.Key(HKEY_LOCAL_MACHINE, Sub(L"Service"), Service);

  const std::wstring Clsid = L"{5E2B9F41-7C3D-4A8E-9B6F-1D2C3B4A5F60}";
  TRegKeyShape Server;
  // Points to a file AddFiles plants: number 1 takes the second extension, which makes it f01.dll.
  Server.Values = {Value(L"", REG_SZ, StringData(Under(L"Files\\App\\f01.dll"))),
                   Value(L"ThreadingModel", REG_SZ, StringData(L"Apartment"))};
  TRegKeyShape Object;
  Object.Values = {Value(L"", REG_SZ, StringData(L"VnkFault Helper Object"))};
  Object.SubKeys = {{L"InprocServer32", Server}};
  // The one key here outside kKeyRoot, so PlantAll's clearing does not reach it and its own
  // Plant() has to replace what is there. The id is passed a second time so that it is listed in
  // the CLSID table.
  B.Key(HKEY_CLASSES_ROOT, L"CLSID\\" + Clsid, Object, Clsid);

  // Has neither values nor subkeys, so Spoil() has to add a subkey to it.
  B.Key(HKEY_CURRENT_USER, Sub(L"EmptyKey"), TRegKeyShape());

  TRegKeyShape User;
  User.Values = {Value(L"Theme", REG_SZ, StringData(L"dark")), Value(L"Zoom", REG_DWORD, DwordData(125)),
                 Value(L"Recent", REG_MULTI_SZ, MultiStringData({L"a.doc", L"b.doc"}))};
  B.UserKey(HKEY_CURRENT_USER, Sub(L"UserSettings"), User);
}

// Five items and two of the user's values share the key Values, so a solve must take single values
// out and leave the key with the rest.
void AddValues(TBuilder& B) {
  const std::wstring Values = Sub(L"Values");
  B.RegValue(HKEY_CURRENT_USER, Values, Value(L"Homepage", REG_SZ, StringData(L"http://home.vnkfault.invalid/")));
  B.RegValue(HKEY_CURRENT_USER, Values, Value(L"SearchPath", REG_EXPAND_SZ, StringData(L"%APPDATA%\\vnkfault\\search")));
  B.RegValue(HKEY_CURRENT_USER, Values, Value(L"Flags", REG_DWORD, DwordData(0x80000001)));
  B.RegValue(HKEY_CURRENT_USER, Values, Value(L"Engines", REG_MULTI_SZ, MultiStringData({L"e1.invalid", L"e2.invalid"})));
  B.RegValue(HKEY_CURRENT_USER, Values, Value(L"Token", REG_BINARY, BytesData(48, 10)));
  B.UserValue(HKEY_CURRENT_USER, Values, Value(L"UserChoice", REG_SZ, StringData(L"kept")));
  B.UserValue(HKEY_CURRENT_USER, Values, Value(L"Counter", REG_DWORD, DwordData(17)));
  // The only value of its key: the solve removes the key too, the undo makes it again.
  B.RegValue(HKEY_LOCAL_MACHINE, Sub(L"Lonely"), Value(L"OnlyValue", REG_SZ, StringData(L"alone")));
  // The item is the key's default value, and the user's value Keep beside it means the key has to
  // stay after the removal.
  B.RegValue(HKEY_CURRENT_USER, Sub(L"DefaultHolder"), Value(L"", REG_SZ, StringData(L"hijacked default")));
  B.UserValue(HKEY_CURRENT_USER, Sub(L"DefaultHolder"), Value(L"Keep", REG_SZ, StringData(L"user data")));
}

// The command lines come in three forms: a quoted path with an argument, a bare path with an
// argument and a bare path alone. The last argument is the program's file name without its path,
// as the signature row lists it.
void AddRunEntries(TBuilder& B) {
  B.Run(HKEY_CURRENT_USER, L"VnkFaultAgent", L"\"" + Under(L"Run\\agent.exe") + L"\" /tray", L"agent.exe");
  B.Run(HKEY_LOCAL_MACHINE, L"VnkFaultUpdater", Under(L"Run\\updater.exe") + L" -silent", L"updater.exe");
  B.Run(HKEY_CURRENT_USER, L"VnkFault Helper", Under(L"Run\\helper.exe"), L"helper.exe");
  B.UserRun(HKEY_CURRENT_USER, L"VnkFaultUserTool", L"C:\\Tools\\tool.exe /min");
}

// These go into the cookies folder of the account that runs this, outside kFilesRoot. One is empty
// and one has brackets in its name; the user's cookie lies in the same folder and must stay.
void AddCookies(TBuilder& B) {
  B.Cookie(L"vnkfault@ads.invalid.txt", 300);
  B.Cookie(L"vnkfault@tracker.invalid[1].txt", 1200);
  B.Cookie(L"vnkfault@metrics.txt", 0);
  B.UserCookie(L"vnkfaultuser@bank.example.txt", 450);
}

// Planting this replaces the whole hosts file of the computer. Eight lines give nine things, the
// file and its lines, of which three are items. The listed address and name must agree with the
// line's text, since CheckSolved() takes the item's name out of that line's names.
void AddHosts(TBuilder& B) {
  B.Hosts({
      {L"# hosts file of the fault runs: the user's lines and three unwanted entries", {}},
      {L"127.0.0.1       localhost", {}},
      {L"::1             localhost", {}},
      {L"6.6.6.1 ads.vnkfault.invalid", {L"6.6.6.1", L"ads.vnkfault.invalid"}},
      {L"", {}},
      // One line, several names: only the listed one is unwanted.
      {L"10.0.0.5 intranet.local ads2.vnkfault.invalid  # office proxy", {L"10.0.0.5", L"ads2.vnkfault.invalid"}},
      {L"6.6.6.3\ttracker.vnkfault.invalid\t# tab separated, with a comment", {L"6.6.6.3", L"tracker.vnkfault.invalid"}},
      {L"192.168.1.10 nas.local", {}},
  });
}

// For these the value itself may stay and only its data is wrong: Level is planted as 7, and the
// item is given 0 as the right number.
void AddData(TBuilder& B) {
  const std::wstring Data = Sub(L"Data");
  B.IntData(HKEY_CURRENT_USER, Data, L"Level", 7, 0);
  B.StrData(HKEY_CURRENT_USER, Data, L"Start Page", L"http://start.vnkfault.invalid/", L"about:blank");
  B.MultiStrData(HKEY_CURRENT_USER, Data, L"SearchList", {L"a.vnkfault.invalid", L"b.vnkfault.invalid"}, {L"about:blank"});
}

}  // namespace

// The order of these calls is the order of planting and of the seeds, so it has to be the same in
// every run whose files are to be compared. The builder is needed only here; the things it made
// belong to FThings.
TPlantedSet::TPlantedSet(const TPlantOptions& Options) {
  TBuilder B(FThings);
  AddFiles(B, Options);
  AddFolders(B, Options);
  AddKeys(B);
  AddValues(B);
  AddRunEntries(B);
  AddCookies(B);
  AddHosts(B);
  AddData(B);
}

// As built above there are 66: 36 files, 6 folders, 5 keys, 7 values, 3 Run entries, 3 cookies, 3
// hosts lines and 3 values with wrong data.
size_t TPlantedSet::ItemCount() const {
  return static_cast<size_t>(std::count_if(FThings.begin(), FThings.end(), [](const auto& T) { return T->IsItem(); }));
}

// Counts the user's files, folders and cookies as well as the items; registry things and the hosts
// file add 0.
uint64_t TPlantedSet::Bytes() const {
  uint64_t Sum = 0;
  for (const auto& Thing : FThings) Sum += Thing->Bytes();
  return Sum;
}

// Clearing comes first, because afterwards it would take the new things too. Run values, cookies,
// the hosts file and the CLSID key lie outside the cleared trees and rely on each Plant()
// replacing what stands in its place.
void TPlantedSet::PlantAll() const {
  if (GetFileAttributesW(kFilesRoot) != INVALID_FILE_ATTRIBUTES) RemovePath(kFilesRoot);
  RemoveKey(HKEY_CURRENT_USER, kKeyRoot);
  RemoveKey(HKEY_LOCAL_MACHINE, kKeyRoot);
  for (const auto& Thing : FThings) Thing->Plant();
}

// The threat record comes first and the rows that refer to its id follow, in the order of the
// things. A bystander's rows are empty and add nothing.
std::string TPlantedSet::SignatureSql() const {
  std::string Sql = "INSERT INTO SPYWARE_NAME_CATEGORY (id, name, category, severity) VALUES (" +
                    std::to_string(kPlantedSpywareId) + ", 'VnkFault.Planted', 'Adware', 1);\n";
  for (const auto& Thing : FThings) Sql += Thing->SignatureRows();
  return Sql;
}
