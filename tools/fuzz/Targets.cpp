#include "Targets.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>

#include "app/common/AppTexts.h"
#include "FuzzFiles.h"
#include "app/passes/SolveList.h"
#include "app/update/UpdateInfo.h"
#include "app/update/UpdateTexts.h"
#include "ZipWriter.h"
#include "areas/autoruninf/AutorunInf.h"
#include "areas/SignatureRowChecks.h"
#include "areas/SolveGuard.h"
#include "backup/StrictIni.h"
#include "base/CodePage.h"
#include "base/Format.h"
#include "base/LangTable.h"
#include "base/Options.h"
#include "base/PipeProtocol.h"
#include "base/TextLines.h"
#include "base/WholeFile.h"
#include "db/PageCipher.h"
#include "db/ZipReader.h"
#include "items/FileProduct.h"
#include "items/FolderProduct.h"
#include "items/HostsEntry.h"
#include "items/HostsScanProduct.h"
#include "items/ItemClasses.h"
#include "items/NStartupScanProduct.h"
#include "items/RegIntDataProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegStrDataProduct.h"
#include "items/RegValueProduct.h"
#include "items/StringListFile.h"

namespace {

// The input in a file of its own for the length of one feed.
class TInputFile {
public:
  TInputFile(const TFuzzPlace& Place, const wchar_t* Extension, const std::string& Input)
      : FPath(Place.NewFile(Extension)) {
    FWritten = WriteInputFile(FPath, Input);
  }
  ~TInputFile() { DeleteFileW(FPath.c_str()); }
  const std::wstring& Path() const { return FPath; }
  bool Written() const { return FWritten; }

private:
  std::wstring FPath;
  bool FWritten;
};

std::string Text(const std::wstring& Wide) { return ToUtf8(Wide); }

// ---- hosts file lines: decoded as the hosts file is, each line parsed and looked up.

std::vector<std::string> HostsSeeds(const TFuzzPlace&) {
  return {"127.0.0.1 localhost\r\n::1 localhost\r\n0.0.0.0 ads.example # blocked\r\n",
          "# comment\r\n\t10.0.0.1\thost alias1 alias2 #tail\r\n\r\n  192.168.0.1   router\n",
          "\xEF\xBB\xBF" "0.0.0.0 tracker.example\r\n127.0.0.1 ads.example\r\n"};
}

std::string HostsFeed(const std::string& Input, const TFuzzPlace&) {
  static const THostsTable Table = [] {
    THostsTable T;
    T.Add({L"", L"ads.example", 1});
    T.Add({L"0.0.0.0", L"", 2});
    T.Add({L"10.0.0.1", L"host", 3});
    return T;
  }();
  std::wstring Decoded;
  TTextEncoding Encoding;
  DecodeText(Input, TUnmarkedText::Ansi, Decoded, Encoding);
  TTextLines Lines;
  Lines.SetText(Decoded);
  for (const std::wstring& Line : Lines.Lines) {
    THostsEntry E = ParseHostsLine(Line);
    if (E.IP.empty() || E.HostName.empty()) continue;
    Table.Find(E.IP, E.HostName);
    for (const std::wstring& Alias : E.Aliases) Table.Find(E.IP, Alias);
  }
  return std::string();
}

// ---- autorun.inf: the system's profile reader on a file of the input.

std::vector<std::string> AutorunSeeds(const TFuzzPlace&) {
  return {"[autorun]\r\nopen=setup.exe\r\nicon=setup.exe,0\r\n",
          "[AutoRun]\r\nshell\\open\\command=evil.exe\r\nshell\\open=Open\r\nlabel=Disk\r\n",
          "; a disk\r\n[autorun]\r\nicon=disk.ico\r\nlabel=Photos\r\n[Content]\r\nMusicFiles=false\r\n",
          "[autorun]\r\nshellexecute=run.exe\r\n[autorun.amd64]\r\nopen=x64.exe\r\n"};
}

std::string AutorunFeed(const std::string& Input, const TFuzzPlace& Place) {
  TInputFile File(Place, L".inf", Input);
  if (!File.Written()) return "cannot write the input file";
  IsInfectedAutorun(File.Path());
  return std::string();
}

// ---- backups.ini: read from a file; writing what was read and reading that again
// must give the same sections, keys and values.

std::vector<std::string> BackupsIniSeeds(const TFuzzPlace&) {
  return {"[Count]\r\nCount=2\r\nLastCode=7\r\n\r\n[5]\r\nType=TFileProduct\r\nDesc=C:\\bad.exe\r\n"
          "BackupFolder=5\r\n\r\n[6]\r\nType=TRegValueProduct\r\nDesc=HKCU\\Run|x\r\nData=a\x1B" "0Db\r\n",
          "\xFF\xFE[\0C\0o\0u\0n\0t\0]\0\r\0\n\0C\0o\0u\0n\0t\0=\0\x30\0\r\0\n\0",
          "\xEF\xBB\xBF[1]\r\nType=TFolderProduct\r\nDesc=C:\\\xC3\xA9t\xC3\xA9\r\n; note\r\nKey = spaced value \r\n"};
}

std::string BackupsIniFeed(const std::string& Input, const TFuzzPlace& Place) {
  TInputFile File(Place, L".ini", Input);
  if (!File.Written()) return "cannot write the input file";
  TStrictIni Ini;
  DWORD Error = 0;
  if (Ini.LoadFromFile(File.Path(), Error) != TStrictIni::TLoad::Loaded) return std::string();
  TStrictIni Again;
  Again.SetText(Ini.GetText());
  const auto& A = Ini.Sections();
  const auto& B = Again.Sections();
  if (A.size() != B.size()) return "round trip: " + std::to_string(A.size()) + " sections became " +
                                   std::to_string(B.size());
  for (size_t i = 0; i < A.size(); ++i) {
    if (A[i].Name != B[i].Name) return "round trip: section [" + Text(A[i].Name) + "] became [" + Text(B[i].Name) + "]";
    if (A[i].Keys != B[i].Keys) return "round trip: the keys of section [" + Text(A[i].Name) + "] changed";
  }
  return std::string();
}

// ---- options.ini: every key reads as the system's profile functions read it; a key
// saved reads back as given through them, and every other key as before.

std::vector<std::string> OptionsSeeds(const TFuzzPlace&) {
  std::string Utf16("\xFF\xFE");
  for (wchar_t C : std::wstring(L"[Options]\r\nA=\x0416\r\nB = 'x' \r\n"))
    Utf16 += {static_cast<char>(C & 0xFF), static_cast<char>(C >> 8)};
  return {"[Options]\r\nScanMode=2\r\nA=\"  x  \"\r\nB=1\r\n",
          "; note\r\n[Other]\r\nA=9\r\n\r\n[ options ]\r\n  a = b=c \r\nb\r\nB=2\r\n[Options]\r\nLastScan=1,5",
          "\xEF\xBB\xBF[Options]\nA=caf\xC3\xA9\rB='\x1A\n", Utf16};
}

std::string OptionsFeed(const std::string& Input, const TFuzzPlace& Place) {
  static const wchar_t* const kKeys[] = {L"ScanMode", L"A", L"B", L"LastScan"};
  static const wchar_t kMissing[] = L"\x01missing";
  static const std::wstring kSaved = L" a \"saved\" value ";
  TInputFile File(Place, L".ini", Input);
  if (!File.Written()) return "cannot write the input file";
  const auto SystemRead = [&](const wchar_t* Key) {
    std::vector<wchar_t> Buffer(2048);
    const DWORD Length = GetPrivateProfileStringW(L"Options", Key, kMissing, Buffer.data(), 2048, File.Path().c_str());
    return std::wstring(Buffer.data(), Length);
  };
  TOptions Options(File.Path());
  // Wine's reader takes a UTF-16 file's odd last byte, and one past it, for one more
  // character; and past some 2000 characters it cuts values of its own accord.
  const bool Utf16 = Input.size() >= 2 && (Input.compare(0, 2, "\xFF\xFE") == 0 || Input.compare(0, 2, "\xFE\xFF") == 0);
  const bool Comparable = !(Utf16 && Input.size() % 2);
  std::vector<std::wstring> Before;
  for (const wchar_t* Key : kKeys) {
    Before.push_back(SystemRead(Key));
    if (Comparable && Before.back().size() < 2000 && Options.GetOption(Key, kMissing) != Before.back())
      return "the key " + Text(Key) + " reads otherwise than the system reads it";
  }
  Options.SetOption(L"A", kSaved);
  if (SystemRead(L"A") != kSaved) return "the saved key reads back otherwise";
  for (size_t i = 0; i < Before.size() && Comparable; ++i)
    if (std::wstring(kKeys[i]) != L"A" && SystemRead(kKeys[i]) != Before[i])
      return "the key " + Text(kKeys[i]) + " changed with the save of another";
  return std::string();
}

// ---- list.dat: read from a file; saving the lines and reading them again must give
// the same lines.

std::vector<std::string> ListDatSeeds(const TFuzzPlace&) {
  return {"\xEF\xBB\xBF" "C:\\Program Files\\a.exe\r\nsecond string\r\n\r\nlast\r\n",
          "\xFF\xFE" "a\0b\0\r\0\n\0c\0\xE9\0",
          "plain ANSI\nline\rthree"};
}

std::string ListDatFeed(const std::string& Input, const TFuzzPlace& Place) {
  TInputFile File(Place, L".dat", Input);
  if (!File.Written()) return "cannot write the input file";
  std::vector<std::wstring> Lines, Again;
  if (!LoadStringListFile(File.Path(), Lines)) return std::string();
  TInputFile Saved(Place, L".dat", std::string());
  DWORD Error = ERROR_SUCCESS;
  if (!SaveStringListFile(Saved.Path(), Lines, Error)) return "the lines read could not be saved";
  if (!LoadStringListFile(Saved.Path(), Again)) return "the saved lines could not be read";
  if (Again.size() != Lines.size())
    return "round trip: " + std::to_string(Lines.size()) + " lines became " + std::to_string(Again.size());
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Again[i] != Lines[i]) return "round trip: line " + std::to_string(i + 1) + " changed";
  return std::string();
}

// ---- the signature row checks: the input's bytes as UTF-16 text, as a row arrives.

std::vector<std::string> RowCheckSeeds(const TFuzzPlace&) {
  std::vector<std::string> Seeds;
  for (const wchar_t* Row : {L"evil.exe", L"Software\\Bad Vendor\\Toolbar", L"C:\\Windows\\system32\\bad.dll",
                             L"..\\..\\x", L"\\\\server\\share\\x.exe", L"{01234567-89AB-CDEF-0123-456789ABCDEF}",
                             L"%APPDATA%\\Bad", L"\\ \\"})
    Seeds.emplace_back(reinterpret_cast<const char*>(Row), wcslen(Row) * sizeof(wchar_t));
  return Seeds;
}

std::string RowCheckFeed(const std::string& Input, const TFuzzPlace&) {
  std::wstring Row(Input.size() / sizeof(wchar_t), L'\0');
  if (!Row.empty()) memcpy(&Row[0], Input.data(), Row.size() * sizeof(wchar_t));
  IsPlainFileName(Row);
  IsUsableKeyText(Row);
  IsAbsoluteLocalPath(Row);
  RowTextForLog(Row);
  RegKeyRowRefusal(Row);
  ClsidRowRefusal(Row);
  FileNameRowRefusal(Row);
  IsLoopbackOrUnspecifiedAddress(Row);
  // The same text as a key with a value, as a path below a folder and as a hosts row
  // split at its first blank.
  const size_t Half = Row.size() / 2;
  RegValueRowRefusal(Row.substr(0, Half), Row.substr(Half));
  IsPathInFolder(Row.substr(0, Half), Row.substr(Half));
  const size_t Blank = Row.find(L' ');
  THostsRow Hosts;
  Hosts.IP = Row.substr(0, Blank);
  if (Blank != std::wstring::npos) Hosts.Host = Row.substr(Blank + 1);
  HostsRowRefusal(Hosts);
  return std::string();
}

// ---- solve.dat: item images read through the registered classes as the solve pass
// reads them; what was read, written and read again must give the same images. Each
// item's trace key (the form the solve pass compares it in) is made too.

// The item classes, registered once for the reader.
void RegisterItemClasses() {
  static const bool Registered = (RegisterScanProductClasses(), true);
  (void)Registered;
}

std::vector<std::string> SolveListSeeds(const TFuzzPlace&) {
  RegisterItemClasses();
  std::vector<std::unique_ptr<TScanProduct>> Items;
  Items.push_back(std::make_unique<TFileProduct>(L"C:\\Program Files\\Bad\\bad.exe"));
  Items.push_back(std::make_unique<TFolderProduct>(L"C:\\users\\x\\..\\Bad"));
  Items.push_back(std::make_unique<TRegKeyProduct>(HKEY_LOCAL_MACHINE, L"Software\\Bad", true));
  Items.push_back(std::make_unique<TRegValueProduct>(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"bad", false));
  Items.push_back(std::make_unique<TNStartupScanProduct>(
      HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Helper", L"\"C:\\h\u00E9lper.exe\" /s"));
  Items.push_back(std::make_unique<THostsScanProduct>(L"6.6.6.6", L"evil.example", 3));
  Items.push_back(std::make_unique<TRegIntDataProduct>(HKEY_CURRENT_USER, L"Software\\Bad", L"On", 1, 0));
  Items.push_back(
      std::make_unique<TRegStrDataProduct>(HKEY_LOCAL_MACHINE, L"Software\\Bad", L"Shell", L"bad.exe", L"explorer.exe"));
  std::string All, Long;
  for (const auto& Item : Items) WriteItemImage(All, *Item);
  WriteItemImage(Long, TFileProduct(std::wstring(300, L'a')));
  return {All, Long, std::string()};
}

std::string SolveListFeed(const std::string& Input, const TFuzzPlace&) {
  RegisterItemClasses();
  // Reads images until the first that cannot be read, as the pass does; writes those.
  auto ReadAll = [](const std::string& Data, std::string& Written) {
    size_t Pos = 0, Count = 0;
    try {
      while (Pos < Data.size()) {
        std::unique_ptr<TScanProduct> Item = ReadItemImage(Data, Pos);
        TraceKeyOf(*Item);
        WriteItemImage(Written, *Item);
        ++Count;
      }
    } catch (const ESolveListError&) {
    }
    return Count;
  };
  std::string Written, Again;
  const size_t Read = ReadAll(Input, Written);
  if (ReadAll(Written, Again) != Read) return "round trip: the images written do not all read back";
  if (Again != Written) return "round trip: an image read back is written differently";
  return std::string();
}

// ---- restore.dat: entry codes to restore or delete; a list that reads is written back
// byte for byte (a mark without codes is an empty list, which is written as nothing).

std::vector<std::string> RestoreListSeeds(const TFuzzPlace&) {
  return {EncodeRestoreList({5, 2}), EncodeRestoreList({0x7FFFFFFF, 0, -1}),
          EncodeRestoreList({3}, TRestoreAction::Delete), std::string()};
}

std::string RestoreListFeed(const std::string& Input, const TFuzzPlace&) {
  TRestoreAction Action;
  std::vector<int32_t> Codes;
  if (!DecodeRestoreList(Input, Action, Codes)) return std::string();
  if (EncodeRestoreList(Codes, Action) != (Codes.empty() ? std::string() : Input))
    return "round trip: the codes read are written differently";
  return std::string();
}

// ---- update archives: comment and entry of a ZIP file, encrypted or stored.

const char kZipPassword[] = "fuzz-key";

std::vector<std::string> ZipSeeds(const TFuzzPlace& Place) {
  std::vector<std::string> Seeds;
  struct {
    const char* Entry;
    std::string Data;
    const char* Password;
    const char* Comment;
  } Archives[] = {
      {"database.db", std::string("SQLite format 3\0 a small database", 33), kZipPassword, "12"},
      {"database.db", std::string(300, 'x'), "", " 7 "},
      {"other.txt", "hello", "", ""},
  };
  for (const auto& A : Archives) {
    const std::wstring Path = Place.NewFile(L".zip");
    TZipWriter Zip;
    std::string Bytes;
    DWORD Error;
    if (Zip.Create(Path) && Zip.AddEntry(A.Entry, A.Data, A.Password) && Zip.Close(A.Comment) &&
        ReadWholeFile(Path, Bytes, Error))
      Seeds.push_back(Bytes);
    DeleteFileW(Path.c_str());
  }
  // The first two again, saying their database is larger than any update's, larger than
  // it is, and smaller than it is.
  for (size_t Honest = 0, Count = Seeds.size(); Honest < 2 && Honest < Count; ++Honest)
    for (uint32_t Says : {800u << 20, 200u << 20, 16u}) {
      std::string Lying = Seeds[Honest];
      if (SetDeclaredSize(Lying, Says)) Seeds.push_back(Lying);
    }
  return Seeds;
}

std::string ZipFeed(const std::string& Input, const TFuzzPlace& Place) {
  TInputFile File(Place, L".zip", Input);
  if (!File.Written()) return "cannot write the input file";
  TZipReader Zip;
  if (!Zip.Open(File.Path())) return std::string();
  std::string Comment, Data;
  Zip.ReadComment(Comment);
  Zip.Extract("database.db", kZipPassword, Data);
  return std::string();
}

// ---- database pages: an input is a page number (4 bytes, low first) and a stored
// page; the page size is what follows the number. Only a stored page exactly as it
// was written may decrypt.

struct TPageFixture {
  TPageFixture() {
    BYTE Salt[TPageCipher::kSaltBytes];
    for (int i = 0; i < TPageCipher::kSaltBytes; ++i) Salt[i] = static_cast<BYTE>(i * 7);
    Ready = Cipher.Init("fuzz-page-key", Salt);
  }
  TPageCipher Cipher;
  std::set<std::string> Written;
  bool Ready = false;
};

TPageFixture& Pages() {
  static TPageFixture F;
  return F;
}

std::string PageInput(uint32_t PageNo, const std::string& Stored) {
  std::string Input(4, '\0');
  for (int i = 0; i < 4; ++i) Input[i] = static_cast<char>(PageNo >> (8 * i));
  return Input + Stored;
}

std::vector<std::string> PageSeeds(const TFuzzPlace&) {
  TPageFixture& F = Pages();
  std::vector<std::string> Seeds;
  if (!F.Ready) return Seeds;
  for (int PageSize : {512, 4096}) {
    for (uint32_t PageNo : {1u, 2u, 70000u}) {
      std::string Plain(PageSize, '\0'), Stored(PageSize, '\0');
      for (int i = 0; i < PageSize - TPageCipher::kReserveBytes; ++i) Plain[i] = static_cast<char>('a' + i % 26);
      if (PageNo == 1) {
        memcpy(&Plain[0], "SQLite format 3", 16);
        Plain[16] = static_cast<char>(PageSize >> 8);
        Plain[17] = static_cast<char>(PageSize & 0xFF);
        Plain[20] = TPageCipher::kReserveBytes;
      }
      if (!F.Cipher.EncryptPage(PageNo, reinterpret_cast<const BYTE*>(Plain.data()),
                                reinterpret_cast<BYTE*>(&Stored[0]), PageSize))
        continue;
      Seeds.push_back(PageInput(PageNo, Stored));
      F.Written.insert(Seeds.back());
    }
  }
  return Seeds;
}

std::string PageFeed(const std::string& Input, const TFuzzPlace&) {
  TPageFixture& F = Pages();
  if (!F.Ready) return "the page key could not be made";
  if (Input.size() < 4) return std::string();
  uint32_t PageNo = 0;
  for (int i = 0; i < 4; ++i) PageNo |= static_cast<uint32_t>(static_cast<unsigned char>(Input[i])) << (8 * i);
  const std::string Stored = Input.substr(4);
  std::string Plain(Stored.size(), '\x55');
  const bool Decrypted = F.Cipher.DecryptPage(PageNo, reinterpret_cast<const BYTE*>(Stored.data()),
                                              reinterpret_cast<BYTE*>(&Plain[0]), static_cast<int>(Stored.size()));
  if (Decrypted && !F.Written.count(Input)) return "a changed page decrypted";
  if (!Decrypted && Plain.find_first_not_of('\0') != std::string::npos) return "a refused page left bytes behind";
  return std::string();
}

// ---- the update information: what reads is checked as the update checks it and
// written back as the record is written (lastupdate.xml), which must read back to the
// very items that were written.

std::vector<std::string> UpdateInfoSeeds(const TFuzzPlace&) {
  // Larger than the chunks Wine's XmlLite reads, with references and characters of
  // several bytes all over it: what a user of the computer may leave in lastupdate.xml.
  std::string Large = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updateinfo><update";
  for (int i = 0; i < 400; ++i) Large += " a" + std::to_string(i) + "=\"&amp;&#10;\xC3\xA9&lt;x&#x41;\"";
  Large += "><description>";
  for (int i = 0; i < 300; ++i) Large += "&amp; \xE6\x96\x87&#10;";
  Large += "</description></update></updateinfo>\n";
  return {Large,
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<updateinfo>\r\n"
          "  <update url=\"dbaseup.db\" localfile=\"dbaseup.db\" size=\"1234\" version=\"2024-05-01T12:00:00Z\"\r\n"
          "          sha256=\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\" terminate=\"0\">\r\n"
          "    <description>Signature database &amp; more</description>\r\n"
          "    <script>\r\necho one\r\ncopy \"$(update)a\" \"$(app)\\b\"\r\n    </script>\r\n  </update>\r\n</updateinfo>\r\n",
          "<updateinfo><update url=\"https://h/x?a=1&amp;b=&#10;2\" localfile=\"x.db\"/><update/></updateinfo>",
          "<?xml version=\"1.0\"?><updateinfo><update><script><![CDATA[echo <a> & b]]></script></update></updateinfo>"};
}

// The first field in which two items differ; empty when they are the same.
std::string ItemDifference(const TUpdateItem& A, const TUpdateItem& B) {
  static const std::pair<const char*, std::wstring TUpdateItem::*> kFields[] = {
      {"url", &TUpdateItem::Url},
      {"localfile", &TUpdateItem::LocalFile},
      {"size", &TUpdateItem::Size},
      {"version", &TUpdateItem::Version},
      {"updatedate", &TUpdateItem::UpdateDate},
      {"contenttype", &TUpdateItem::ContentType},
      {"status", &TUpdateItem::Status},
      {"terminate", &TUpdateItem::Terminate},
      {"sha256", &TUpdateItem::Sha256},
      {"description", &TUpdateItem::Description},
  };
  for (const auto& Field : kFields)
    if (A.*Field.second != B.*Field.second) return Field.first;
  return A.Script == B.Script ? std::string() : "script";
}

std::string UpdateInfoFeed(const std::string& Input, const TFuzzPlace&) {
  std::vector<TUpdateItem> Items, Again;
  std::wstring Error;
  if (!ParseUpdateInfo(Input, Items, Error)) return std::string();
  for (const TUpdateItem& Item : Items) {
    uint64_t Value = 0;
    ParseTimeStamp(Item.Version, Value);
    ParseSize(Item, Value);
    IsSafeLocalFileName(Item.LocalFile);
    IsTerminateSet(Item);
    HasScript(Item);
  }
  const std::string Written = UpdateInfoXml(Items);
  if (!ParseUpdateInfo(Written, Again, Error)) return "the written information does not read: " + Text(Error);
  if (Again.size() != Items.size())
    return "round trip: " + std::to_string(Items.size()) + " items read back as " + std::to_string(Again.size());
  for (size_t i = 0; i < Items.size(); ++i) {
    const std::string Field = ItemDifference(Items[i], Again[i]);
    if (!Field.empty()) return "round trip: the " + Field + " of item " + std::to_string(i + 1) + " reads back different";
  }
  return std::string();
}

// ---- language files: read as the start reads them (the only *.lng in the folder);
// every text of the language then takes its English text's arguments, so no format
// made from a translation can stop the program.

std::vector<std::string> LanguageSeeds(const TFuzzPlace&) {
  std::wstring German = BuiltInLanguageFileText();
  German.replace(German.find(L"LanguageID=1033"), 15, L"LanguageID=1031");
  std::string Utf16("\xFF\xFE");
  for (wchar_t C : std::wstring(L"[Language]\r\nLanguageID=1049\r\n[Constants]\r\nScanning_files=\x0421%s\r\n"
                                L"[TVarnokelMainForm]\r\nbtnScan.Caption=\x0421\\n\x0430\r\n")) {
    Utf16 += static_cast<char>(C & 0xFF);
    Utf16 += static_cast<char>(C >> 8);
  }
  // The formats of the end of a scan and of the update's progress; naming them here
  // also links the scanner's tables of texts in.
  const std::wstring Formats = std::wstring(txtSelectedDOfDItems.Name) + L"=%d von %d Elementen\r\n" +
                               txtDMaliciousItemsFound.Name + L"=%d gefundene Elemente\r\n" +
                               txtDownloadingDatabases.Name + L"=Lade %d %% herunter\r\n";
  return {"\xEF\xBB\xBF" + ToUtf8(German), Utf16,
          "; a translation\r\n[Language]\r\nLanguageID=0x407\r\nName=Deutsch\r\n[Constants]\r\n" + ToUtf8(Formats) +
              "Never=Nie\r\n"};
}

std::string LanguageFeed(const std::string& Input, const TFuzzPlace& Place) {
  TInputFile File(Place, L".lng", Input);
  if (!File.Written()) return "cannot write the input file";
  LoadLanguage(Place.Folder, kDefaultLanguageID);
  const std::vector<TLanguageFile> Files = LanguageFiles();
  if (Files.size() > 1) return "another language file in the folder of the input";
  if (!Files.empty()) LoadLanguage(Place.Folder, Files[0].LanguageID);
  std::string Finding;
  for (const TLangConstant* C : BuiltInConstants()) {
    const std::wstring Kinds = FormatPlaceholders(C->English);
    if (Kinds.find(L'?') != std::wstring::npos) continue;  // no format
    std::vector<TFormatArg> Args;
    for (wchar_t Kind : Kinds)
      Args.push_back(Kind == L'n' ? TFormatArg(1) : Kind == L'f' ? TFormatArg(1.5) : Kind == L's' ? TFormatArg(L"x")
                                                                                     : TFormatArg(static_cast<const void*>(nullptr)));
    try {
      FormatArgs(LangText(*C), Args);
    } catch (const EFormatError&) {
      Finding = "the text of " + Text(C->Name) + " does not take the English text's arguments";
      break;
    }
  }
  LoadLanguage(Place.Folder + L"none\\", kDefaultLanguageID);  // back to the built-in texts
  return Finding;
}

// ---- the scheduler pipe: one read of the service walked as frames. The frames handed
// on, built again, must be the read's first bytes, and the walk may stop only where no
// whole frame is left.

std::vector<std::string> PipeFrameSeeds(const TFuzzPlace&) {
  return {std::string("\0\0\0\0\x7A", 5), std::string("\0\0\0\0\x7A\x02\0\0\0\x07zz\0\0\0\0\x7A\0\0", 19),
          std::string("\xFF\xFF\xFF\xFF\x7A", 5), std::string("\xFE\xFF\xFF\xFF\x7A\x41\x42", 7),
          std::string("\0\0\0", 3), std::string(kPipeBufferSize - kPipeFrameHeaderSize, '\0')};
}

std::string PipeFrameFeed(const std::string& Input, const TFuzzPlace&) {
  std::string Rebuilt;
  std::string Wrong;
  WalkPipeFrames(Input.data(), Input.size(), [&](BYTE Command, const BYTE* Data, DWORD DataSize) {
    const BYTE* Begin = reinterpret_cast<const BYTE*>(Input.data());
    if (Data < Begin || Data + DataSize > Begin + Input.size()) Wrong = "a frame's data reaches past the read";
    std::vector<BYTE> Frame;
    if (!BuildPipeFrame(Command, Data, DataSize, Frame)) Wrong = "a frame too large to build was handed on";
    Rebuilt.append(Frame.begin(), Frame.end());
  });
  if (!Wrong.empty()) return Wrong;
  if (Input.compare(0, Rebuilt.size(), Rebuilt) != 0) return "the frames handed on are not the read's bytes";
  const std::string Rest = Input.substr(Rebuilt.size());
  if (Rest.size() >= kPipeFrameHeaderSize) {
    uint64_t Size = 0;
    for (int i = 0; i < 4; ++i) Size |= uint64_t(static_cast<unsigned char>(Rest[i])) << (8 * i);
    if (kPipeFrameHeaderSize + Size <= Rest.size()) return "the walk stopped before a whole frame";
  }
  return std::string();
}

}  // namespace

std::wstring TFuzzPlace::NewFile(const wchar_t* Extension) const {
  static std::atomic<unsigned long long> Counter{0};
  return Folder + L"in" + std::to_wstring(++Counter) + Extension;
}

const std::vector<TFuzzTarget>& FuzzTargets() {
  static const std::vector<TFuzzTarget> Targets = {
      {"hosts", 1 << 20, HostsSeeds, HostsFeed},
      {"autorun.inf", 256 << 10, AutorunSeeds, AutorunFeed},
      {"backups.ini", 1 << 20, BackupsIniSeeds, BackupsIniFeed},
      {"list.dat", 1 << 20, ListDatSeeds, ListDatFeed},
      {"options.ini", 64 << 10, OptionsSeeds, OptionsFeed},
      {"row-checks", 64 << 10, RowCheckSeeds, RowCheckFeed},
      {"zip", 256 << 10, ZipSeeds, ZipFeed},
      {"page", 70000, PageSeeds, PageFeed},
      {"update-info", 40 << 10, UpdateInfoSeeds, UpdateInfoFeed},
      {"solve.dat", 1 << 20, SolveListSeeds, SolveListFeed},
      {"restore.dat", 64 << 10, RestoreListSeeds, RestoreListFeed},
      {"language", 256 << 10, LanguageSeeds, LanguageFeed},
      {"pipe-frames", kPipeBufferSize, PipeFrameSeeds, PipeFrameFeed},
  };
  return Targets;
}
