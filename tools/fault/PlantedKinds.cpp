/*
 * Sets up and deliberately damages the single things a fault run plants, and checks the hosts file
 * with its lines. Each object keeps the shape it was planted with; a check compares the computer
 * with that shape, while Spoil changes only the computer, so the next check has a difference to
 * report. The hosts file is one object that reads and writes the text, and each line object refers
 * to it and to an index into its planted lines. Before a solve a line must match exactly; after
 * one, only what the solve should have left of it counts.
 */
#include "PlantedKinds.h"

#include <algorithm>
#include <stdexcept>

#include "base/CodePage.h"
#include "base/Logger.h"
#include "items/HostsScanProduct.h"
#include "win/Handle.h"
#include "win/RegKey.h"

// The base is initialised before the members, so the name is built from Path before Path is moved
// away.
TPlantedFile::TPlantedFile(const std::wstring& Kind, std::wstring Path, TFileShape Shape)
    : TPlanted(Kind + L" " + Path), FPath(std::move(Path)), FShape(std::move(Shape)) {
  // Done here because the builder reads the MD5 from Shape() for the signature row right after
  // construction.
  SetDigest(FShape);
}

TPlantedFolder::TPlantedFolder(std::wstring Path, TFolderShape Shape)
    : TPlanted(L"folder " + Path), FPath(std::move(Path)), FShape(std::move(Shape)) {
  for (auto& File : FShape.Files) SetDigest(File.second);
}

TPlantedKey::TPlantedKey(HKEY Root, std::wstring Path, TRegKeyShape Shape)
    : TPlanted(L"registry key " + KeyName(Root, Path)), FRoot(Root), FPath(std::move(Path)), FShape(std::move(Shape)) {}

TPlantedValue::TPlantedValue(const std::wstring& Kind, HKEY Root, std::wstring Key, TRegValueShape Shape)
    : TPlanted(Kind + L" " + KeyName(Root, Key) + L" \"" + Shape.Name + L"\""),
      FRoot(Root),
      FKey(std::move(Key)),
      FShape(std::move(Shape)) {}

void TPlantedFile::Spoil() const {
  SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(FPath.c_str());
}

void TPlantedFolder::Spoil() const {
  for (const auto& File : FShape.Files) {
    // An empty file has no byte to change, so the first file that holds data is taken.
    if (!File.second.Size) continue;
    // One byte other, the size the same: only the bytes tell.
    const std::wstring Path = FPath + L"\\" + File.first;
    // A read-only file could not be opened for writing.
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    NWindows::CHandle Open(CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    char Byte = 0;
    DWORD Done = 0;
    SetFilePointer(Open, static_cast<LONG>(File.second.Size / 2), nullptr, FILE_BEGIN);
    ReadFile(Open, &Byte, 1, &Done, nullptr);
    // Flipping one bit gives another byte whatever was read: 0x41 becomes 0x61.
    Byte ^= 0x20;
    // The read moved the file pointer on by one, so it goes back before the write; a file of 700
    // bytes is changed at offset 350.
    SetFilePointer(Open, static_cast<LONG>(File.second.Size / 2), nullptr, FILE_BEGIN);
    WriteFile(Open, &Byte, 1, &Done, nullptr);
    return;
  }
  // Reached only when no file holds data, as with a planted empty folder; then the folder itself
  // goes.
  RemovePath(FPath);
}

void TPlantedKey::Spoil() const {
  NWindows::CKey Key;
  Key.Open(FRoot, FPath, KEY_ALL_ACCESS);
  // A key without values has nothing to give another type, so an extra subkey is the difference to
  // be found.
  if (FShape.Values.empty()) {
    NWindows::CKey Sub;
    Sub.Create(Key, L"Spoiled");
    return;
  }
  // The same bytes under another type.
  const TRegValueShape& V = FShape.Values.front();
  Key.SetValue(V.Name, V.Type == REG_BINARY ? REG_NONE : REG_BINARY, V.Data.data(), static_cast<DWORD>(V.Data.size()));
}

// Works on a copy with one zero byte appended, so FShape still describes the planted value; the
// type stays, only the data grows.
void TPlantedValue::Spoil() const {
  TRegValueShape Other = FShape;
  Other.Data.push_back(0);
  PlantValue(FRoot, FKey, Other);
}

namespace {

// The planted hosts file is ANSI text; these lines are plain ASCII.
std::string AnsiText(const std::vector<std::wstring>& Lines) {
  std::string Text;
  for (const std::wstring& Line : Lines) Text += ToCodePage(Line, CP_ACP) + "\r\n";
  return Text;
}

std::wstring Quoted(const std::wstring& Line) { return L"'" + Line + L"'"; }

}  // namespace

THostsFile::THostsFile(std::wstring Path, std::vector<std::wstring> Lines)
    : TPlanted(L"hosts file " + Path), FPath(std::move(Path)), FLines(std::move(Lines)) {}

void THostsFile::WriteLines(const std::vector<std::wstring>& Lines) const {
  // CREATE_ALWAYS is refused for an existing read-only, hidden or system file, so the attributes
  // are cleared first.
  SetFileAttributesW(FPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  const std::string Text = AnsiText(Lines);
  NWindows::CHandle File(CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD Written = 0;
  if (!File || !WriteFile(File, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr) || Written != Text.size())
    throw std::runtime_error(ToUtf8(L"cannot write " + FPath + L": " + FormatErrorCode(GetLastError())));
}

// Splits at CRLF, a lone CR or a lone LF. Two breaks in a row give an empty line, but a break at
// the very end gives none, so what WriteLines wrote reads back as the same lines.
bool THostsFile::ReadLines(std::vector<std::wstring>& Lines) const {
  Lines.clear();
  NWindows::CHandle File(CreateFileW(FPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  if (!File) return false;
  std::string Bytes;
  char Buffer[65536];
  DWORD Got = 0;
  while (ReadFile(File, Buffer, sizeof(Buffer), &Got, nullptr) && Got) Bytes.append(Buffer, Got);
  const std::wstring Text = FromCodePage(Bytes, CP_ACP);
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of(L"\r\n", Start);
    if (End == std::wstring::npos) End = Text.size();
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End;
    if (Start < Text.size() && Text[Start] == L'\r') ++Start;
    if (Start < Text.size() && Text[Start] == L'\n') ++Start;
  }
  return true;
}

// Looks one way only: a planted line that is missing or doubled passes here and is reported by its
// own THostsLine.
std::wstring THostsFile::Check() const {
  std::vector<std::wstring> Lines;
  if (!ReadLines(Lines)) return L"cannot be read: " + FormatErrorCode(GetLastError());
  std::vector<std::wstring> Extra;
  for (const std::wstring& Line : Lines)
    if (std::find(FLines.begin(), FLines.end(), Line) == FLines.end()) Extra.push_back(Quoted(Line));
  if (Extra.empty()) return std::wstring();
  std::wstring Text = std::to_wstring(Extra.size()) + L" lines nobody planted: ";
  for (size_t i = 0; i < Extra.size(); ++i) Text += (i ? L", " : L"") + Extra[i];
  return Text;
}

void THostsFile::Spoil() const {
  std::vector<std::wstring> Lines;
  ReadLines(Lines);
  Lines.push_back(L"1.2.3.4 spoiled.invalid");
  WriteLines(Lines);
}

THostsLine::THostsLine(const THostsFile& File, size_t Index)
    : TPlanted(L"hosts line " + Quoted(File.Lines()[Index])), FFile(File), FIndex(Index) {}

std::wstring THostsLine::Check() const {
  std::vector<std::wstring> Lines;
  if (!FFile.ReadLines(Lines)) return L"the hosts file cannot be read: " + FormatErrorCode(GetLastError());
  const std::wstring& Mine = FFile.Lines()[FIndex];
  const size_t Count = static_cast<size_t>(std::count(Lines.begin(), Lines.end(), Mine));
  if (Count == 1) return std::wstring();
  if (Count > 1) return L"stands " + std::to_wstring(Count) + L" times in the file";
  // What the file holds for the same address instead, to show what became of the line.
  const std::wstring Address = Mine.substr(0, Mine.find_first_of(L" \t"));
  std::wstring Text = L"missing";
  std::wstring Instead;
  for (const std::wstring& Line : Lines)
    if (!Address.empty() && Line.compare(0, Address.size(), Address) == 0 &&
        (Line.size() == Address.size() || Line[Address.size()] == L' ' || Line[Address.size()] == L'\t'))
      Instead += (Instead.empty() ? L"" : L", ") + Quoted(Line);
  if (!Instead.empty()) Text += L"; the file has " + Instead + L" instead";
  return Text;
}

namespace {

// A hosts line's address, names and comment, spacing aside.
struct THostsText {
  std::wstring Address, Comment;
  std::vector<std::wstring> Names;
};

THostsText SplitHostsLine(const std::wstring& Line) {
  THostsText Text;
  const size_t Hash = Line.find(L'#');
  if (Hash != std::wstring::npos) Text.Comment = Line.substr(Hash);
  std::vector<std::wstring> Words;
  for (size_t At = 0; At < std::min(Hash, Line.size());) {
    const size_t End = std::min(Line.find_first_of(L" \t#", At), Line.size());
    if (End > At) Words.push_back(Line.substr(At, End - At));
    At = End + 1;
  }
  if (!Words.empty()) {
    Text.Address = Words.front();
    Text.Names.assign(Words.begin() + 1, Words.end());
  }
  return Text;
}

}  // namespace

std::wstring THostsLine::CheckSolved() const {
  const std::unique_ptr<TScanProduct> Listed = Item();
  if (!Listed) return Check();
  // The cast relies on the builder's Hosts(), which lists a line with a THostsScanProduct.
  const std::wstring& Gone = static_cast<const THostsScanProduct&>(*Listed).HostName();
  THostsText Kept = SplitHostsLine(FFile.Lines()[FIndex]);
  Kept.Names.erase(std::remove(Kept.Names.begin(), Kept.Names.end(), Gone), Kept.Names.end());
  if (Kept.Names.empty()) return std::wstring();  // the line goes with its only name
  std::vector<std::wstring> Lines;
  if (!FFile.ReadLines(Lines)) return L"the hosts file cannot be read: " + FormatErrorCode(GetLastError());
  for (const std::wstring& Line : Lines) {
    const THostsText Now = SplitHostsLine(Line);
    // The names must match in order and the comment to its last character; only the gaps between
    // them are free.
    if (Now.Address == Kept.Address && Now.Names == Kept.Names && Now.Comment == Kept.Comment) return std::wstring();
  }
  std::wstring Wanted = Kept.Address;
  for (const std::wstring& Name : Kept.Names) Wanted += L" " + Name;
  return L"no line is " + Quoted(Wanted + L" " + Kept.Comment) + L", spacing aside";
}

void THostsLine::Spoil() const {
  // The line goes; the lines after it move up, as a removal leaves them.
  std::vector<std::wstring> Lines;
  FFile.ReadLines(Lines);
  const auto It = std::find(Lines.begin(), Lines.end(), FFile.Lines()[FIndex]);
  if (It != Lines.end()) Lines.erase(It);
  FFile.WriteLines(Lines);
}
