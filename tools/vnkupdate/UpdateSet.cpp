/*
 * Writes an update set into a folder in a fixed order: the listed files, then the information that
 * describes them, then the signature over that information. Size and hash are taken from the bytes
 * in memory, the same ones that are written. The first failure ends the run, and what was written
 * before it stays in the folder.
 */
#include "UpdateSet.h"

#include <windows.h>

#include "app/update/UpdateAuthenticity.h"
#include "app/update/UpdateInfo.h"
#include "UpdateSigner.h"
#include "base/WholeFile.h"

namespace {

bool WriteBytes(const std::wstring& Path, const std::string& Bytes) {
  DWORD Error;
  return WriteWholeFile(Path, Bytes, Error);
}

}  // namespace

bool WriteUpdateSet(const std::wstring& Folder, const std::wstring& Version, const std::vector<TUpdateSetFile>& Files,
                    const NWindows::CCngKey* Key, std::wstring& Error) {
  std::vector<TUpdateItem> Items;
  for (const TUpdateSetFile& File : Files) {
    TUpdateItem Item;
    Item.LocalFile = File.LocalFile;
    Item.Url = File.Url.empty() ? File.LocalFile : File.Url;
    Item.Size = std::to_wstring(File.Bytes.size());
    Item.Version = Version;
    Item.Sha256 = HexText(Sha256(File.Bytes));
    Item.Terminate = File.Terminate ? L"1" : L"";
    Item.Script = File.Script;
    if (!WriteBytes(Folder + Item.Url, File.Bytes)) {
      Error = L"cannot write " + Folder + Item.Url;
      return false;
    }
    Items.push_back(Item);
  }
  // This one string is both written and signed, so the signature covers exactly the bytes of
  // webupdate.xml.
  const std::string Info = UpdateInfoXml(Items);
  if (!WriteBytes(Folder + L"webupdate.xml", Info)) {
    Error = L"cannot write " + Folder + L"webupdate.xml";
    return false;
  }
  const std::wstring SignaturePath = Folder + L"webupdate.xml.sig";
  if (!Key) {
    // A signature left by an earlier signed run would not match the new information, so an
    // unsigned set removes it.
    DeleteFileW(SignaturePath.c_str());
    return true;
  }
  std::string Signature;
  if (!SignData(*Key, Info, Signature) || !WriteBytes(SignaturePath, Signature)) {
    Error = L"cannot sign the update information";
    return false;
  }
  return true;
}

std::wstring TimeStampNow() {
  SYSTEMTIME Now;
  GetSystemTime(&Now);
  wchar_t Buf[32];
  // Zero padding keeps the width fixed: 20 characters and the terminator, which fit in the 32.
  swprintf(Buf, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", Now.wYear, Now.wMonth, Now.wDay, Now.wHour, Now.wMinute,
           Now.wSecond);
  return Buf;
}
