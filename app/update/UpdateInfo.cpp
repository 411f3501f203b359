#include "UpdateInfo.h"

#include <windows.h>
#include <wrl/client.h>
#include <xmllite.h>

#include <cwctype>

#include "XmlChunkStream.h"
#include "base/CodePage.h"
#include "system/DeviceNames.h"

using Microsoft::WRL::ComPtr;

namespace {

// Far above what a list of a few files needs; a truncated document that makes
// XmlLite repeat a node ends here.
const int kMaxNodes = 20000;
const UINT kMaxDepth = 8;

using TCreateXmlReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

TCreateXmlReader CreateXmlReaderFunction() {
  // xmllite.dll is loaded once and stays for the life of the process.
  static const TCreateXmlReader Function = [] {
    HMODULE Module = LoadLibraryW(L"xmllite.dll");
    return Module ? reinterpret_cast<TCreateXmlReader>(reinterpret_cast<void*>(GetProcAddress(Module, "CreateXmlReader")))
                  : TCreateXmlReader(nullptr);
  }();
  return Function;
}

std::wstring HResultText(const wchar_t* What, HRESULT Hr) {
  wchar_t Buf[16];
  swprintf(Buf, 16, L"0x%08lX", static_cast<unsigned long>(Hr));
  return std::wstring(What) + L" " + Buf;
}

bool SameText(const wchar_t* A, const wchar_t* B) {
  return CompareStringOrdinal(A, -1, B, -1, TRUE) == CSTR_EQUAL;
}

bool IsBlank(const std::wstring& Line) {
  for (wchar_t C : Line)
    if (!iswspace(C)) return false;
  return true;
}

std::vector<std::wstring> ScriptLines(const std::wstring& Text) {
  std::vector<std::wstring> Lines;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find(L'\n', Start);
    if (End == std::wstring::npos) End = Text.size();
    std::wstring Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == L'\r') Line.pop_back();
    Lines.push_back(Line);
    Start = End + 1;
  }
  while (!Lines.empty() && IsBlank(Lines.back())) Lines.pop_back();
  size_t First = 0;
  while (First < Lines.size() && IsBlank(Lines[First])) ++First;
  Lines.erase(Lines.begin(), Lines.begin() + First);
  return Lines;
}

bool ReadAttributes(IXmlReader* Reader, TUpdateItem& Item) {
  struct TAttribute {
    const wchar_t* Name;
    std::wstring TUpdateItem::*Field;
  };
  static const TAttribute kAttributes[] = {
      {L"url", &TUpdateItem::Url},           {L"localfile", &TUpdateItem::LocalFile},
      {L"size", &TUpdateItem::Size},         {L"version", &TUpdateItem::Version},
      {L"updatedate", &TUpdateItem::UpdateDate}, {L"contenttype", &TUpdateItem::ContentType},
      {L"status", &TUpdateItem::Status},     {L"terminate", &TUpdateItem::Terminate},
      {L"sha256", &TUpdateItem::Sha256},
  };
  HRESULT Hr = Reader->MoveToFirstAttribute();
  while (Hr == S_OK) {
    const wchar_t* Name = nullptr;
    const wchar_t* Value = nullptr;
    if (FAILED(Reader->GetLocalName(&Name, nullptr)) || FAILED(Reader->GetValue(&Value, nullptr))) return false;
    for (const TAttribute& A : kAttributes)
      if (wcscmp(Name, A.Name) == 0) Item.*A.Field = Value;
    Hr = Reader->MoveToNextAttribute();
  }
  return SUCCEEDED(Hr) && SUCCEEDED(Reader->MoveToElement());
}

// Only what must be a reference is one: a run of references is what the reader cannot
// cut into chunks (XmlChunkStream.h). An attribute keeps its breaks and tabs only as
// references (a reader turns the characters themselves into blanks there), and its
// quote; text keeps them as they are, and only a carriage return, which a reader would
// turn into a line feed, is a reference, and a ">" that would close "]]>".
void XmlEscape(const std::wstring& Text, bool Attribute, std::wstring& Out) {
  for (size_t I = 0; I < Text.size(); ++I) {
    const wchar_t C = Text[I];
    switch (C) {
      case L'&': Out += L"&amp;"; break;
      case L'<': Out += L"&lt;"; break;
      case L'>': Out += I >= 2 && Text[I - 1] == L']' && Text[I - 2] == L']' ? L"&gt;" : L">"; break;
      case L'"': Out += Attribute ? L"&quot;" : L"\""; break;
      case L'\r': Out += L"&#13;"; break;
      case L'\n': Out += Attribute ? L"&#10;" : L"\n"; break;
      case L'\t': Out += Attribute ? L"&#9;" : L"\t"; break;
      default: Out += C;
    }
  }
}

int Digits(const std::wstring& Text, size_t Pos, size_t Count) {
  if (Pos + Count > Text.size()) return -1;
  int Value = 0;
  for (size_t i = Pos; i < Pos + Count; ++i) {
    if (Text[i] < L'0' || Text[i] > L'9') return -1;
    Value = Value * 10 + (Text[i] - L'0');
  }
  return Value;
}

// An element that names one attribute twice is no well-formed XML; Wine's XmlLite
// crashes on some such elements (references in the values) instead of failing, so they
// are found here first. Comments, CDATA, declarations and end tags are skipped.
bool RepeatsAnAttribute(const std::string& Xml) {
  auto IsBlank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
  size_t I = 0;
  while ((I = Xml.find('<', I)) != std::string::npos) {
    const char* Skip = Xml.compare(I, 4, "<!--") == 0 ? "-->" : Xml.compare(I, 9, "<![CDATA[") == 0 ? "]]>" : nullptr;
    if (Skip) {
      I = Xml.find(Skip, I);
      if (I == std::string::npos) return false;
      continue;
    }
    ++I;
    if (I < Xml.size() && (Xml[I] == '?' || Xml[I] == '/' || Xml[I] == '!')) continue;
    while (I < Xml.size() && !IsBlank(Xml[I]) && Xml[I] != '>' && Xml[I] != '/') ++I;  // the element's name
    std::vector<std::string> Names;
    for (;;) {
      while (I < Xml.size() && IsBlank(Xml[I])) ++I;
      if (I >= Xml.size() || Xml[I] == '>' || Xml[I] == '/' || Xml[I] == '<') break;
      const size_t Start = I;
      while (I < Xml.size() && !IsBlank(Xml[I]) && Xml[I] != '=' && Xml[I] != '>') ++I;
      const std::string Name = Xml.substr(Start, I - Start);
      for (const std::string& Known : Names)
        if (Known == Name) return true;
      Names.push_back(Name);
      while (I < Xml.size() && (IsBlank(Xml[I]) || Xml[I] == '=')) ++I;
      if (I >= Xml.size() || (Xml[I] != '"' && Xml[I] != '\'')) break;
      I = Xml.find(Xml[I], I + 1);  // the value, to its closing quote
      if (I == std::string::npos) return false;
      ++I;
    }
  }
  return false;
}


// The text before it is read: small enough, UTF-8, no attribute twice in an element.
bool CheckUpdateInfoText(const std::string& Xml, std::wstring& Error) {
  if (Xml.size() > kMaxUpdateInfoSize) {
    Error = L"update information too large";
    return false;
  }
  // UTF-8 only, checked here: Wine's XmlLite stops the process on some byte sequences
  // (a NUL in the declaration) instead of failing the read.
  if (Xml.find('\0') != std::string::npos ||
      (!Xml.empty() && !MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Xml.data(), static_cast<int>(Xml.size()),
                                            nullptr, 0))) {
    Error = L"update information is no UTF-8 text";
    return false;
  }
  if (RepeatsAnAttribute(Xml)) {
    Error = L"an element repeats an attribute";
    return false;
  }
  return true;
}

// A reader over Text, in chunks, with DTDs prohibited and a bounded depth.
bool OpenReader(const std::string& Text, ComPtr<IXmlReader>& Reader, ComPtr<ISequentialStream>& Stream,
                std::wstring& Error) {
  TCreateXmlReader Create = CreateXmlReaderFunction();
  if (!Create) {
    Error = L"xmllite.dll not available";
    return false;
  }
  HRESULT Hr = Create(__uuidof(IXmlReader), reinterpret_cast<void**>(Reader.GetAddressOf()), nullptr);
  if (FAILED(Hr)) {
    Error = HResultText(L"CreateXmlReader failed", Hr);
    return false;
  }
  if (!CanBeCutIntoChunks(Text)) {
    Error = L"update information has a run of references or of text without ASCII longer than " +
            std::to_wstring(kMaxUncutBytes) + L" bytes";
    return false;
  }
  Stream.Attach(CreateXmlChunkStream(Text));
  Reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  Reader->SetProperty(XmlReaderProperty_MaxElementDepth, kMaxDepth);
  Hr = Reader->SetInput(Stream.Get());
  if (FAILED(Hr)) {
    Error = HResultText(L"SetInput failed", Hr);
    return false;
  }
  return true;
}

// The walk over the nodes: where the reader stands (which element holds the current
// text) and the items it fills in.
class TUpdateInfoWalk {
public:
  explicit TUpdateInfoWalk(std::vector<TUpdateItem>& Items) : Items(Items) {}

  bool Element(IXmlReader* Reader, std::wstring& Error) {
    const wchar_t* Name = nullptr;
    if (FAILED(Reader->GetLocalName(&Name, nullptr))) {
      Error = L"unreadable element";
      return false;
    }
    TPlace Inner = kOther;
    if (Place == kOutside) {
      if (RootClosed || wcscmp(Name, L"updateinfo") != 0) {
        Error = L"the root element is not updateinfo";
        return false;
      }
      Inner = kRoot;
    } else if (Place == kRoot && wcscmp(Name, L"update") == 0) {
      Items.emplace_back();
      if (!ReadAttributes(Reader, Items.back())) {
        Error = L"unreadable attributes";
        return false;
      }
      ScriptText.clear();
      Inner = kUpdate;
    } else if (Place == kUpdate && wcscmp(Name, L"description") == 0) {
      Inner = kDescription;
    } else if (Place == kUpdate && wcscmp(Name, L"script") == 0) {
      Inner = kScript;
    }
    if (Reader->IsEmptyElement()) {
      if (Inner == kRoot) RootClosed = true;
      if (Inner == kUpdate) Items.back().Script.clear();
    } else {
      Stack.push_back(Place);
      Place = Inner;
    }
    return true;
  }

  bool EndElement(std::wstring& Error) {
    if (Stack.empty()) {
      Error = L"unbalanced end element";
      return false;
    }
    if (Place == kScript) Items.back().Script = ScriptLines(ScriptText);
    if (Place == kRoot) RootClosed = true;
    Place = Stack.back();
    Stack.pop_back();
    return true;
  }

  bool Text(IXmlReader* Reader, std::wstring& Error) {
    const wchar_t* Value = nullptr;
    UINT Len = 0;
    if (FAILED(Reader->GetValue(&Value, &Len))) {
      Error = L"unreadable text";
      return false;
    }
    if (Place == kDescription) Items.back().Description.append(Value, Len);
    if (Place == kScript) ScriptText.append(Value, Len);
    return true;
  }

  bool Complete() const { return RootClosed && Stack.empty(); }

private:
  enum TPlace { kOutside, kRoot, kUpdate, kDescription, kScript, kOther };
  std::vector<TUpdateItem>& Items;
  TPlace Place = kOutside;
  std::vector<TPlace> Stack;
  bool RootClosed = false;
  std::wstring ScriptText;
};

}  // namespace

bool ParseUpdateInfo(const std::string& Xml, std::vector<TUpdateItem>& Items, std::wstring& Error) {
  Items.clear();
  if (!CheckUpdateInfoText(Xml, Error)) return false;
  // A line feed after the document changes nothing in it, and keeps Wine's XmlLite from
  // stopping the process when the text ends right after the XML declaration.
  const std::string Text = Xml + "\n";
  ComPtr<IXmlReader> Reader;
  ComPtr<ISequentialStream> Stream;
  if (!OpenReader(Text, Reader, Stream, Error)) return false;

  TUpdateInfoWalk Walk(Items);
  XmlNodeType Type;
  int Nodes = 0;
  HRESULT Hr;
  while ((Hr = Reader->Read(&Type)) == S_OK) {
    if (++Nodes > kMaxNodes) {
      Error = L"update information has too many nodes";
      return false;
    }
    bool Read = true;
    switch (Type) {
      case XmlNodeType_Element: Read = Walk.Element(Reader.Get(), Error); break;
      case XmlNodeType_EndElement: Read = Walk.EndElement(Error); break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace: Read = Walk.Text(Reader.Get(), Error); break;
      default: break;
    }
    if (!Read) return false;
  }
  if (FAILED(Hr)) {
    Error = HResultText(L"XML error", Hr);
    return false;
  }
  if (!Walk.Complete()) {
    Error = L"update information is incomplete";
    return false;
  }
  // The record of a run is written from what was read (UpdateInfoXml) and must read
  // back: text that written out would be too large, or hold too long a run of
  // references (text read from CDATA, a quote between single quotes), is refused here.
  const std::string Written = UpdateInfoXml(Items);
  if (Written.size() > kMaxUpdateInfoSize || !CanBeCutIntoChunks(Written)) {
    Error = L"update information that could not be recorded as it reads";
    return false;
  }
  return true;
}

std::string UpdateInfoXml(const std::vector<TUpdateItem>& Items) {
  std::wstring Out = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<updateinfo>\r\n";
  for (const TUpdateItem& Item : Items) {
    Out += L"  <update";
    const std::pair<const wchar_t*, const std::wstring*> Attributes[] = {
        {L"url", &Item.Url},           {L"localfile", &Item.LocalFile},
        {L"size", &Item.Size},         {L"version", &Item.Version},
        {L"updatedate", &Item.UpdateDate}, {L"contenttype", &Item.ContentType},
        {L"status", &Item.Status},     {L"terminate", &Item.Terminate},
        {L"sha256", &Item.Sha256},
    };
    for (const auto& A : Attributes) {
      if (A.second->empty()) continue;
      Out += L' ';
      Out += A.first;
      Out += L"=\"";
      XmlEscape(*A.second, true, Out);
      Out += L'"';
    }
    Out += L">\r\n";
    if (!Item.Description.empty()) {
      Out += L"    <description>";
      XmlEscape(Item.Description, false, Out);
      Out += L"</description>\r\n";
    }
    if (!Item.Script.empty()) {
      Out += L"    <script>\r\n";
      for (const std::wstring& Line : Item.Script) {
        XmlEscape(Line, false, Out);
        Out += L"\r\n";
      }
      Out += L"    </script>\r\n";
    }
    Out += L"  </update>\r\n";
  }
  Out += L"</updateinfo>\r\n";
  return ToUtf8(Out);
}

bool ParseTimeStamp(const std::wstring& Text, uint64_t& Value) {
  // YYYY-MM-DDThh:mm:ss[Z]
  if (Text.size() != 19 && !(Text.size() == 20 && Text[19] == L'Z')) return false;
  if (Text[4] != L'-' || Text[7] != L'-' || (Text[10] != L'T' && Text[10] != L' ') || Text[13] != L':' ||
      Text[16] != L':')
    return false;
  const int Parts[] = {Digits(Text, 0, 4), Digits(Text, 5, 2),  Digits(Text, 8, 2),
                       Digits(Text, 11, 2), Digits(Text, 14, 2), Digits(Text, 17, 2)};
  for (int P : Parts)
    if (P < 0) return false;
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool Leap = (Parts[0] % 4 == 0 && Parts[0] % 100 != 0) || Parts[0] % 400 == 0;
  if (Parts[0] < 1601 || Parts[1] < 1 || Parts[1] > 12 || Parts[2] < 1 || Parts[2] > kMonthDays[Parts[1] - 1] ||
      (Parts[1] == 2 && Parts[2] == 29 && !Leap) || Parts[3] > 23 || Parts[4] > 59 || Parts[5] > 59)
    return false;
  SYSTEMTIME Time = {};
  Time.wYear = static_cast<WORD>(Parts[0]);
  Time.wMonth = static_cast<WORD>(Parts[1]);
  Time.wDay = static_cast<WORD>(Parts[2]);
  Time.wHour = static_cast<WORD>(Parts[3]);
  Time.wMinute = static_cast<WORD>(Parts[4]);
  Time.wSecond = static_cast<WORD>(Parts[5]);
  FILETIME File;
  if (!SystemTimeToFileTime(&Time, &File)) return false;
  Value = (static_cast<uint64_t>(File.dwHighDateTime) << 32) | File.dwLowDateTime;
  return true;
}

bool IsTerminateSet(const TUpdateItem& Item) {
  return Item.Terminate == L"1" || SameText(Item.Terminate.c_str(), L"true") || SameText(Item.Terminate.c_str(), L"yes");
}

bool ParseSize(const TUpdateItem& Item, uint64_t& Size) {
  if (Item.Size.empty() || Item.Size.size() > 19) return false;
  Size = 0;
  for (wchar_t C : Item.Size) {
    if (C < L'0' || C > L'9') return false;
    Size = Size * 10 + static_cast<uint64_t>(C - L'0');
  }
  return true;
}

bool IsSafeLocalFileName(const std::wstring& Name) {
  if (Name.empty() || Name.size() > 200) return false;
  for (wchar_t C : Name)
    if (C < 32 || wcschr(L"\\/:*?\"<>|", C)) return false;
  // Windows drops trailing dots and blanks, so "x." would name "x"; "." and ".." are folders.
  if (Name.back() == L'.' || Name.back() == L' ') return false;
  return !NamesDosDevice(Name);
}

bool HasScript(const TUpdateItem& Item) {
  for (const std::wstring& Line : Item.Script)
    if (!IsBlank(Line)) return true;
  return false;
}
