// vnkupdate: makes the signing key of the database update and the update sets a
// server offers, so the update can be tried by hand against any web server. A
// developer tool; Windows console program.
//
//   vnkupdate keygen --private KEYFILE [--core CORE.DLL]
//   vnkupdate make   --dir FOLDER [--key KEYFILE] [--db DB --count N]
//                    [--file NAME=PATH]... [--script NAME=SCRIPTFILE]... [--version STAMP]
//
// keygen: a new RSA key pair; the private key goes to KEYFILE (keep it away from the
// source tree), the public key is printed and, with --core, written as UpdatePublicKey
// into that core.dll.
// make: FOLDER receives the listed files, webupdate.xml and, with --key,
// webupdate.xml.sig. --db DB --count N adds the update archive dbaseup.db (the
// database DB under the product's key, N known threats); --file adds any file under
// NAME; --script gives file NAME the lines of SCRIPTFILE as its update script. The
// time stamp of every file is STAMP (YYYY-MM-DDThh:mm:ssZ), by default now. Serve
// FOLDER as /VarnokUpdateDB/ and point UpdateURL in core.dll to its webupdate.xml.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/update/UpdateInfo.h"
#include "UpdateSet.h"
#include "UpdateSigner.h"
#include "ZipWriter.h"
#include "base/AppFolders.h"
#include "base/CodePage.h"
#include "base/TextLines.h"
#include "base/WholeFile.h"
#include "db/Database.h"
#include "system/SpecialFolders.h"

namespace {

int Usage() {
  fwprintf(stderr,
           L"usage:\n"
           L"  vnkupdate keygen --private KEYFILE [--core CORE.DLL]\n"
           L"  vnkupdate make   --dir FOLDER [--key KEYFILE] [--db DB --count N]\n"
           L"                   [--file NAME=PATH]... [--script NAME=SCRIPTFILE]... [--version STAMP]\n");
  return 2;
}

int Fail(const std::wstring& Text) {
  fwprintf(stderr, L"vnkupdate: %ls\n", Text.c_str());
  return 1;
}

bool ReadBytes(const std::wstring& Path, std::string& Bytes) {
  DWORD Error;
  return ReadWholeFile(Path, Bytes, Error);
}

// A private key's bytes, wiped when they go out of scope on every path.
class TKeyBlob {
public:
  TKeyBlob() = default;
  ~TKeyBlob() {
    if (!Bytes.empty()) SecureZeroMemory(&Bytes[0], Bytes.size());
  }
  TKeyBlob(const TKeyBlob&) = delete;
  TKeyBlob& operator=(const TKeyBlob&) = delete;

  std::string Bytes;
};

// The update archive of the database bytes Db under the product's key, with the
// number of known threats as its comment. It is made in a temporary file, as the
// writer needs one, so that WriteUpdateSet writes it to the folder once.
bool MakeArchive(const std::string& Db, const std::string& Count, std::string& Bytes) {
  wchar_t TempFolder[MAX_PATH], Path[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, TempFolder) || !GetTempFileNameW(TempFolder, L"vnk", 0, Path)) return false;
  bool Ok;
  {
    TZipWriter Zip;
    Ok = Zip.Create(Path) && Zip.AddEntry("database.db", Db, DatabasePassword()) && Zip.Close(Count);
  }  // closed before it is read
  DWORD Error;
  Ok = Ok && ReadWholeFile(Path, Bytes, Error);
  DeleteFileW(Path);
  return Ok;
}

// --name value pairs; a name may repeat.
using TArgs = std::multimap<std::wstring, std::wstring>;

std::wstring Get(const TArgs& Args, const wchar_t* Name) {
  auto It = Args.find(Name);
  return It == Args.end() ? std::wstring() : It->second;
}

bool SplitPair(const std::wstring& Text, std::wstring& Name, std::wstring& Value) {
  size_t Eq = Text.find(L'=');
  if (Eq == 0 || Eq == std::wstring::npos) return false;
  Name = Text.substr(0, Eq);
  Value = Text.substr(Eq + 1);
  return true;
}

int KeyGen(const TArgs& Args) {
  NWindows::CCngKey Key;
  TKeyBlob Blob;
  if (!GenerateSigningKey(Key) || !ExportPrivateKey(Key, Blob.Bytes)) return Fail(L"cannot make a key pair");
  const std::wstring Private = Get(Args, L"--private");
  DWORD Error;
  if (!WriteWholeFile(Private, Blob.Bytes, Error)) return Fail(L"cannot write " + Private);
  const std::wstring Public = PublicKeyText(Key);
  if (Public.empty()) return Fail(L"cannot export the public key");
  wprintf(L"UpdatePublicKey=%ls\n", Public.c_str());
  // Windows' profile functions look for a file named without a full path in the
  // Windows folder, not in the current one.
  const std::wstring Core = Get(Args, L"--core");
  if (!Core.empty() &&
      !WritePrivateProfileStringW(L"SYSTEM", L"UpdatePublicKey", Public.c_str(), GetFullPath(Core).c_str()))
    return Fail(L"cannot write " + Core);
  return 0;
}

int Make(const TArgs& Args) {
  if (Get(Args, L"--dir").empty()) return Usage();
  const std::wstring Folder = IncludeTrailingBackslash(Get(Args, L"--dir"));
  CreateDirectoryW(Folder.c_str(), nullptr);
  std::vector<TUpdateSetFile> Files;

  const std::wstring Db = Get(Args, L"--db");
  if (!Db.empty()) {
    std::string Bytes;
    if (!ReadBytes(Db, Bytes)) return Fail(L"cannot read " + Db);
    TUpdateSetFile File;
    File.LocalFile = kDownloadedUpdateFileName;
    if (!MakeArchive(Bytes, ToCodePage(Get(Args, L"--count"), CP_ACP), File.Bytes))
      return Fail(L"cannot make the update archive");
    Files.push_back(File);
  }
  for (auto Range = Args.equal_range(L"--file"); Range.first != Range.second; ++Range.first) {
    TUpdateSetFile File;
    std::wstring Path;
    if (!SplitPair(Range.first->second, File.LocalFile, Path)) return Usage();
    if (!IsSafeLocalFileName(File.LocalFile)) return Fail(L"not a plain file name: " + File.LocalFile);
    if (!ReadBytes(Path, File.Bytes)) return Fail(L"cannot read " + Path);
    Files.push_back(File);
  }
  for (auto Range = Args.equal_range(L"--script"); Range.first != Range.second; ++Range.first) {
    std::wstring Name, Path;
    if (!SplitPair(Range.first->second, Name, Path)) return Usage();
    TTextLines Lines;
    if (!Lines.LoadFromFile(Path)) return Fail(L"cannot read " + Path);
    bool Found = false;
    for (TUpdateSetFile& File : Files)
      if (File.LocalFile == Name) {
        File.Script = Lines.Lines;
        Found = true;
      }
    if (!Found) return Fail(L"no file " + Name + L" for the script");
  }
  if (Files.empty()) return Fail(L"no files: give --db or --file");

  std::wstring Version = Get(Args, L"--version");
  if (Version.empty()) Version = TimeStampNow();
  uint64_t Stamp = 0;
  if (!ParseTimeStamp(Version, Stamp)) return Fail(L"not a time stamp: " + Version);

  NWindows::CCngKey Key;
  const std::wstring KeyFile = Get(Args, L"--key");
  if (!KeyFile.empty()) {
    TKeyBlob Blob;
    if (!ReadBytes(KeyFile, Blob.Bytes) || !ImportPrivateKey(Blob.Bytes, Key))
      return Fail(L"cannot read the key " + KeyFile);
  }
  std::wstring Error;
  if (!WriteUpdateSet(Folder, Version, Files, KeyFile.empty() ? nullptr : &Key, Error)) return Fail(Error);
  wprintf(L"%ls: %u files, version %ls%ls\n", Folder.c_str(), static_cast<unsigned>(Files.size()), Version.c_str(),
          KeyFile.empty() ? L", unsigned" : L", signed");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring Command = argv[1];
  TArgs Args;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (wcsncmp(argv[i], L"--", 2) != 0) return Usage();
    Args.emplace(argv[i], argv[i + 1]);
  }
  if (argc % 2 != 0) return Usage();
  if (Command == L"keygen" && Args.count(L"--private")) return KeyGen(Args);
  if (Command == L"make" && Args.count(L"--dir") && (Args.count(L"--db") == Args.count(L"--count"))) return Make(Args);
  return Usage();
}
