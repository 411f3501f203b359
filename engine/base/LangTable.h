#pragma once
// The localisation table: every text the user sees is looked up by its constant name.
// The built-in texts are English; a language file (*.lng in the program folder, format
// in data/lang/README.md) replaces them for its language.
//
// Each layer and program declares its own constants, once each, as objects of namespace
// scope (in one .cpp per layer, declared extern in its header):
//
//   const TLangConstant txtScanningFiles(L"Scanning_files", L"Scanning files");
//   ... LangText(txtScanningFiles) ...
//
// A constant adds itself to the table of built-in texts when the program starts, so a
// front end adds its texts without touching this file. The table is loaded on the main
// thread at start-up (LoadLanguage); the lookups may run on any thread at any time.
#include <windows.h>

#include <string>
#include <vector>

class TOptions;

// The language of the built-in texts: English (United States).
const int kDefaultLanguageID = 1033;

class TLangConstant {
public:
  // Name and English are string literals: they are kept, not copied.
  TLangConstant(const wchar_t* Name, const wchar_t* English);
  TLangConstant(const TLangConstant&) = delete;
  TLangConstant& operator=(const TLangConstant&) = delete;

  const wchar_t* const Name;
  const wchar_t* const English;
};

// The constant's text in the current language, or its English text when the language
// file does not have it.
std::wstring LangText(const TLangConstant& Constant);
// The same by a name known only at run time: the current language's text, else the
// English text of the constant of that name, else the name itself.
std::wstring LangText(const std::wstring& Name);
// A text of a window: Window is the window's class name, Key "Component.Property"
// (such as "btnScan.Caption"). Default when the current language has none.
std::wstring LangCaption(const std::wstring& Window, const std::wstring& Key, const std::wstring& Default);

// One language file found in the program folder.
struct TLanguageFile {
  std::wstring FileName;  // full path
  int LanguageID;
  std::wstring Name;      // the language's own name, as the file gives it
};

// Start-up: collects the language files of Folder (not of its subfolders; a file that
// cannot be read or is not a language file is skipped with a log line) and makes the
// file of LanguageID the current language. With no file of that language the built-in
// English texts are used (logged, unless LanguageID is English). Returns whether a file
// of LanguageID was loaded. Call before any thread that looks texts up starts, or at
// least never twice at once.
bool LoadLanguage(const std::wstring& Folder, int LanguageID);
// LoadLanguage with the program folder and the option "LanguageID" (default English).
bool LoadLanguage(const TOptions& Options);

// The language files found by the last LoadLanguage, ordered by file name.
std::vector<TLanguageFile> LanguageFiles();
// The language of the texts in use: the loaded file's, or kDefaultLanguageID.
int CurrentLanguageID();

// Every constant this program holds, ordered by name (what a translator translates).
std::vector<const TLangConstant*> BuiltInConstants();
// The built-in texts as the text of an English language file.
std::wstring BuiltInLanguageFileText();
