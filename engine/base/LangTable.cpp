#include "base/LangTable.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "base/AppFolders.h"
#include "base/Format.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/TextLines.h"
#include "base/Trim.h"
#include "win/FindFile.h"

namespace {

// Names of constants, windows and components are matched without regard to case, as
// in any INI file a translator edits.
struct TNoCaseLess {
  bool operator()(const std::wstring& A, const std::wstring& B) const {
    return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()), TRUE) ==
           CSTR_LESS_THAN;
  }
};
using TTextMap = std::map<std::wstring, std::wstring, TNoCaseLess>;

bool SameName(const wchar_t* A, const std::wstring& B) {
  return CompareStringOrdinal(A, -1, B.c_str(), static_cast<int>(B.size()), TRUE) == CSTR_EQUAL;
}

const wchar_t kLanguageSection[] = L"Language";
const wchar_t kConstantsSection[] = L"Constants";

// The texts of one language file.
struct TLanguage {
  TLanguageFile File;
  TTextMap Constants;
  std::map<std::wstring, TTextMap, TNoCaseLess> Windows;  // window class -> Component.Property -> text
};

struct TState {
  std::mutex Lock;
  std::vector<const TLangConstant*> Constants;        // registered before main, in link order
  std::shared_ptr<const TLanguage> Current;           // nullptr: the built-in English texts
  std::vector<TLanguageFile> Files;
};

// Never destroyed: a scan thread that was aborted but not waited for may still ask
// for a text while the process ends, after the globals' destructors ran.
TState& State() {
  static TState* S = new TState;
  return *S;
}

std::shared_ptr<const TLanguage> CurrentLanguage() {
  std::lock_guard<std::mutex> Guard(State().Lock);
  return State().Current;
}

// "\n" is a line break, "\t" a tab and "\\" a backslash; any other backslash stays.
std::wstring Unescape(const std::wstring& Text) {
  std::wstring Out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == L'\\' && i + 1 < Text.size()) {
      const wchar_t Next = Text[i + 1];
      if (Next == L'n' || Next == L't' || Next == L'\\') {
        Out += Next == L'n' ? L'\n' : Next == L't' ? L'\t' : L'\\';
        ++i;
        continue;
      }
    }
    Out += Text[i];
  }
  return Out;
}

std::wstring Escape(const std::wstring& Text) {
  std::wstring Out;
  for (wchar_t C : Text) {
    if (C == L'\n') Out += L"\\n";
    else if (C == L'\t') Out += L"\\t";
    else if (C == L'\\') Out += L"\\\\";
    else if (C != L'\r') Out += C;
  }
  return Out;
}

// Reads a language file; false with the reason in Why when it cannot be read or is no
// language file. Every line must be blank, a comment (";" or "#"), a "[Section]" or a
// "Key=Text" inside a section: a file that has anything else was damaged or is no
// language file, and half of it would show a mixture of languages.
bool ReadLanguageFile(const std::wstring& FileName, TLanguage& Language, std::wstring& Why) {
  TTextLines Text;
  Text.Unmarked = TUnmarkedText::Utf8Only;
  if (!Text.LoadFromFile(FileName)) {
    Why = FormatErrorCode(Text.LastError);
    return false;
  }
  Language.File.FileName = FileName;
  Language.File.LanguageID = 0;
  std::wstring Section;
  TTextMap* Texts = nullptr;
  TTextMap Header;
  for (size_t i = 0; i < Text.Lines.size(); ++i) {
    const std::wstring Line = TrimControls(Text.Lines[i]);
    if (Line.empty() || Line[0] == L';' || Line[0] == L'#') continue;
    if (Line[0] == L'[') {
      if (Line.back() != L']' || Line.size() < 3) {
        Why = Format(L"line %d is no section name", static_cast<int>(i + 1));
        return false;
      }
      Section = TrimControls(Line.substr(1, Line.size() - 2));
      Texts = SameName(kLanguageSection, Section)    ? &Header
              : SameName(kConstantsSection, Section) ? &Language.Constants
                                                     : &Language.Windows[Section];
      continue;
    }
    const size_t Eq = Line.find(L'=');
    if (Eq == std::wstring::npos || Eq == 0 || !Texts) {
      Why = Format(L"line %d is no Name=Text inside a section", static_cast<int>(i + 1));
      return false;
    }
    // The first of two equal keys counts, as in the system's own INI reading.
    Texts->emplace(TrimControls(Line.substr(0, Eq)), Unescape(TrimControls(Line.substr(Eq + 1))));
  }
  int ID = 0;
  const auto Found = Header.find(L"LanguageID");
  if (Found == Header.end() || !TryTextToInt(Found->second, ID) || ID <= 0 || ID > 0xFFFF) {
    Why = L"no LanguageID in its [Language] section";
    return false;
  }
  Language.File.LanguageID = ID;
  const auto Name = Header.find(L"Name");
  Language.File.Name = Name != Header.end() ? Name->second : L"";
  return true;
}

// A translated text is filled with the arguments of its English text: one whose
// placeholders differ (another number of them, a text where a number goes) would stop
// the program at the format, so it is dropped and the English text used.
void RefuseMisfitTexts(TLanguage& Language, const std::vector<const TLangConstant*>& Constants) {
  for (const TLangConstant* C : Constants) {
    const auto Found = Language.Constants.find(C->Name);
    if (Found == Language.Constants.end() || FormatPlaceholders(Found->second) == FormatPlaceholders(C->English))
      continue;
    LogFmt(L"Language text %s refused, its placeholders differ from the English text's: %s", C->Name,
           Language.File.FileName);
    Language.Constants.erase(Found);
  }
}

const TLangConstant* FindConstant(const std::wstring& Name) {
  std::lock_guard<std::mutex> Guard(State().Lock);
  for (const TLangConstant* C : State().Constants)
    if (SameName(C->Name, Name)) return C;
  return nullptr;
}

}  // namespace

TLangConstant::TLangConstant(const wchar_t* AName, const wchar_t* AEnglish) : Name(AName), English(AEnglish) {
  std::lock_guard<std::mutex> Guard(State().Lock);
  State().Constants.push_back(this);
}

std::wstring LangText(const TLangConstant& Constant) {
  if (const auto Language = CurrentLanguage()) {
    const auto Found = Language->Constants.find(Constant.Name);
    if (Found != Language->Constants.end()) return Found->second;
  }
  return Constant.English;
}

std::wstring LangText(const std::wstring& Name) {
  if (const auto Language = CurrentLanguage()) {
    const auto Found = Language->Constants.find(Name);
    if (Found != Language->Constants.end()) return Found->second;
  }
  const TLangConstant* Constant = FindConstant(Name);
  return Constant ? Constant->English : Name;
}

std::wstring LangCaption(const std::wstring& Window, const std::wstring& Key, const std::wstring& Default) {
  if (const auto Language = CurrentLanguage()) {
    const auto InWindow = Language->Windows.find(Window);
    if (InWindow != Language->Windows.end()) {
      const auto Found = InWindow->second.find(Key);
      if (Found != InWindow->second.end()) return Found->second;
    }
  }
  return Default;
}

bool LoadLanguage(const std::wstring& Folder, int LanguageID) {
  // Read in file-name order, so that of two files of one language the same one wins
  // on every computer.
  std::vector<std::wstring> Names;
  WIN32_FIND_DATAW Data;
  NWindows::CFindFile Find;
  const std::wstring Dir = IncludeTrailingBackslash(Folder);
  for (bool More = Find.FindFirst(Dir + L"*.lng", Data); More; More = Find.FindNext(Data))
    if (!NWindows::CFindFile::IsFolder(Data)) Names.push_back(Data.cFileName);
  std::sort(Names.begin(), Names.end(), TNoCaseLess{});

  std::vector<TLanguageFile> Files;
  std::shared_ptr<const TLanguage> Chosen;
  for (const std::wstring& Name : Names) {
    auto Language = std::make_shared<TLanguage>();
    std::wstring Why;
    if (!ReadLanguageFile(Dir + Name, *Language, Why)) {
      Log(L"Language file skipped, " + Why + L": " + Dir + Name);
      continue;
    }
    Files.push_back(Language->File);
    if (!Chosen && Language->File.LanguageID == LanguageID) {
      RefuseMisfitTexts(*Language, BuiltInConstants());
      Chosen = std::move(Language);
    }
  }
  if (!Chosen && LanguageID != kDefaultLanguageID)
    LogFmt(L"No language file for language %d, the English texts are used", LanguageID);

  std::lock_guard<std::mutex> Guard(State().Lock);
  State().Files = std::move(Files);
  State().Current = Chosen;
  return Chosen != nullptr;
}

bool LoadLanguage(const TOptions& Options) {
  return LoadLanguage(GetAppFolder(), Options.GetOption(L"LanguageID", kDefaultLanguageID));
}

std::vector<TLanguageFile> LanguageFiles() {
  std::lock_guard<std::mutex> Guard(State().Lock);
  return State().Files;
}

int CurrentLanguageID() {
  const auto Language = CurrentLanguage();
  return Language ? Language->File.LanguageID : kDefaultLanguageID;
}

std::vector<const TLangConstant*> BuiltInConstants() {
  std::vector<const TLangConstant*> Constants;
  {
    std::lock_guard<std::mutex> Guard(State().Lock);
    Constants = State().Constants;
  }
  std::stable_sort(Constants.begin(), Constants.end(),
                   [](const TLangConstant* A, const TLangConstant* B) { return TNoCaseLess{}(A->Name, B->Name); });
  return Constants;
}

std::wstring BuiltInLanguageFileText() {
  std::wstring Text = Format(L"[%s]\r\nLanguageID=%d\r\nName=English\r\n\r\n[%s]\r\n", kLanguageSection,
                             kDefaultLanguageID, kConstantsSection);
  for (const TLangConstant* C : BuiltInConstants()) Text += std::wstring(C->Name) + L"=" + Escape(C->English) + L"\r\n";
  return Text;
}
