/*
 * Reads a file's version resource into one memory block and looks up named strings in it. The
 * block's first translation entry gives the language part of each lookup path, so without one the
 * strings stay empty though Gathered is true.
 */
#include "system/VersionInfo.h"

#include <windows.h>

#include <cwchar>
#include <vector>


namespace {

std::wstring QueryString(const std::vector<BYTE>& Block, const std::wstring& SubBlock) {
  void* Value = nullptr;
  UINT Len = 0;
  if (!::VerQueryValueW(Block.data(), SubBlock.c_str(), &Value, &Len) || !Value || Len == 0) return std::wstring();
  const wchar_t* Text = static_cast<const wchar_t*>(Value);
  // Len counts characters and may include the terminating null; wcsnlen stops at the null or,
  // where there is none, at Len.
  return std::wstring(Text, wcsnlen(Text, Len));
}

}  // namespace

TVersionInfo GetVersionInfo(const std::wstring& FileName) {
  TVersionInfo Info;
  DWORD Handle = 0;
  DWORD Size = ::GetFileVersionInfoSizeW(FileName.c_str(), &Handle);
  if (Size == 0) return Info;
  std::vector<BYTE> Block(Size);
  if (!::GetFileVersionInfoW(FileName.c_str(), 0, Size, Block.data())) return Info;
  Info.Gathered = true;

  void* Value = nullptr;
  UINT Len = 0;
  // One entry is two WORDs, so fewer than 4 bytes hold no translation.
  if (!::VerQueryValueW(Block.data(), L"\\VarFileInfo\\Translation", &Value, &Len) || !Value || Len < 2 * sizeof(WORD))
    return Info;
  const WORD* Translation = static_cast<const WORD*>(Value);
  wchar_t Lang[16];
  // Language, then code page, as four hex digits each: 0x0409 and 0x04b0 give "040904b0", eight
  // characters plus the null.
  swprintf(Lang, 16, L"%04x%04x", Translation[0], Translation[1]);
  const std::wstring Prefix = std::wstring(L"\\StringFileInfo\\") + Lang + L"\\";
  auto Read = [&](const wchar_t* Key) { return QueryString(Block, Prefix + Key); };

  Info.CompanyName = Read(L"CompanyName");
  if (Info.CompanyName.empty()) Info.CompanyName = Read(L"Company");
  Info.Copyright = Read(L"Copyright");
  Info.FileDescription = Read(L"FileDescription");
  Info.FileVersion = Read(L"FileVersion");
  Info.InternalName = Read(L"InternalName");
  Info.LegalCopyright = Read(L"LegalCopyright");
  Info.LegalTradeMarks = Read(L"LegalTradeMarks");
  Info.OriginalFilename = Read(L"OriginalFilename");
  Info.PrivateBuild = Read(L"PrivateBuild");
  Info.ProductName = Read(L"ProductName");
  Info.ProductVersion = Read(L"ProductVersion");
  Info.SpecialBuild = Read(L"SpecialBuild");
  Info.Comments = Read(L"Comments");
  return Info;
}
