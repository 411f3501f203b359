#include "UpdateScript.h"

#include "base/CodePage.h"
#include "base/Logger.h"
#include "system/SpecialFolders.h"
#include "win/Handle.h"

namespace {

// More output than any update script writes; the rest is read and dropped.
const size_t kMaxOutput = 1024 * 1024;

std::wstring ReplaceNoCase(const std::wstring& Text, const std::wstring& What, const std::wstring& With) {
  std::wstring Out;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    if (Text.size() - Pos >= What.size() &&
        CompareStringOrdinal(Text.c_str() + Pos, static_cast<int>(What.size()), What.c_str(),
                             static_cast<int>(What.size()), TRUE) == CSTR_EQUAL) {
      Out += With;
      Pos += What.size();
    } else {
      Out += Text[Pos++];
    }
  }
  return Out;
}

std::wstring UniqueSuffix() {
  static LONG Counter = 0;
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) + L"-" +
         std::to_wstring(InterlockedIncrement(&Counter));
}

// The script's command file, deleted on every path.
class TCommandFile {
public:
  ~TCommandFile() {
    if (!FPath.empty()) DeleteFileW(FPath.c_str());
  }
  bool Create(const std::string& Bytes) {
    const std::wstring Temp = GetTempDir();
    if (Temp.empty()) return false;
    // A drive root keeps its backslash.
    std::wstring Path = Temp + (Temp.back() == L'\\' ? L"" : L"\\") + L"vnkupdate-" + UniqueSuffix() + L".cmd";
    // CREATE_NEW: a file someone placed under this name is never run instead.
    NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!File) return false;
    FPath = Path;
    DWORD Written = 0;
    return WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
           Written == Bytes.size();
  }
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath;
};

// This process's environment block with NoDefaultCurrentDirectoryInExePath set, which
// keeps cmd.exe (and the programs it starts) from running a program of the current
// folder by its bare name.
std::wstring NoProgramsFromWorkFolder() {
  std::wstring Block;
  if (wchar_t* Strings = GetEnvironmentStringsW()) {
    for (const wchar_t* Entry = Strings; *Entry; Entry += wcslen(Entry) + 1)
      if (_wcsnicmp(Entry, L"NoDefaultCurrentDirectoryInExePath=", 35) != 0) Block.append(Entry).push_back(L'\0');
    FreeEnvironmentStringsW(Strings);
  }
  Block.append(L"NoDefaultCurrentDirectoryInExePath=1").push_back(L'\0');
  Block.push_back(L'\0');
  return Block;
}

}  // namespace

std::vector<std::wstring> ExpandScript(const std::vector<std::wstring>& Lines, const std::wstring& AppFolder,
                                       const std::wstring& UpdateDir) {
  std::wstring App = AppFolder;
  if (!App.empty() && App.back() == L'\\') App.pop_back();
  std::vector<std::wstring> Out;
  for (const std::wstring& Line : Lines)
    Out.push_back(ReplaceNoCase(ReplaceNoCase(Line, L"$(app)", App), L"$(update)", UpdateDir));
  return Out;
}

bool HasErrorWord(const std::wstring& Output, const std::vector<std::wstring>& Words) {
  for (const std::wstring& Word : Words) {
    if (Word.empty() || Word.size() > Output.size()) continue;
    for (size_t Pos = 0; Pos + Word.size() <= Output.size(); ++Pos)
      if (CompareStringOrdinal(Output.c_str() + Pos, static_cast<int>(Word.size()), Word.c_str(),
                               static_cast<int>(Word.size()), TRUE) == CSTR_EQUAL)
        return true;
  }
  return false;
}

bool RunScript(const std::vector<std::wstring>& Lines, const std::wstring& WorkFolder, HANDLE Cancel,
               std::wstring& Output, std::wstring& Error) {
  Output.clear();
  // The commands themselves are not echoed: only what they write is looked at.
  std::wstring Text = L"@echo off\r\n";
  for (const std::wstring& Line : Lines) Text += Line + L"\r\n";
  TCommandFile Script;
  // cmd.exe reads a command file in the OEM code page.
  if (!Script.Create(ToCodePage(Text, CP_OEMCP))) {
    Error = L"cannot write the command file: " + FormatErrorCode(GetLastError());
    return false;
  }

  // The script's output arrives through an overlapped pipe, so waiting for it can
  // also wait for the cancel event.
  const std::wstring PipeName = L"\\\\.\\pipe\\vnkupdate-" + UniqueSuffix();
  NWindows::CHandle ReadEnd(CreateNamedPipeW(PipeName.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                                                   FILE_FLAG_FIRST_PIPE_INSTANCE,
                                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
  SECURITY_ATTRIBUTES Inherit = {sizeof(Inherit), nullptr, TRUE};
  NWindows::CHandle WriteEnd(
      ReadEnd ? CreateFileW(PipeName.c_str(), GENERIC_WRITE, 0, &Inherit, OPEN_EXISTING, 0, nullptr) : nullptr);
  NWindows::CHandle Input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                                      OPEN_EXISTING, 0, nullptr));
  if (!ReadEnd || !WriteEnd || !Input) {
    Error = L"cannot make the output pipe: " + FormatErrorCode(GetLastError());
    return false;
  }

  const std::wstring System = GetSystemDir();
  if (System.empty()) {
    Error = L"no system folder";
    return false;
  }
  const std::wstring Cmd = System + L"\\cmd.exe";
  // /d: no AutoRun commands of the registry; the outer quotes are cmd's own rule.
  std::wstring CommandLine = L"\"" + Cmd + L"\" /d /c \"\"" + Script.Path() + L"\"\"";
  STARTUPINFOW Startup = {sizeof(Startup)};
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Input;
  Startup.hStdOutput = WriteEnd;
  Startup.hStdError = WriteEnd;
  // The work folder is the shared data folder, which any user of the computer can
  // write: cmd.exe must not look there for the programs a script names.
  std::wstring Environment = NoProgramsFromWorkFolder();
  PROCESS_INFORMATION Info = {};
  if (!CreateProcessW(Cmd.c_str(), &CommandLine[0], nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, &Environment[0],
                      WorkFolder.empty() ? nullptr : WorkFolder.c_str(), &Startup, &Info)) {
    Error = L"cannot start the script: " + FormatErrorCode(GetLastError());
    return false;
  }
  NWindows::CHandle Process(Info.hProcess);
  CloseHandle(Info.hThread);
  // Only the script holds the write end now: the pipe ends when the script (and
  // anything it started that kept the handle) has ended.
  WriteEnd.Close();
  Input.Close();

  NWindows::CHandle ReadDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::string Bytes;
  char Buf[4096];
  bool Cancelled = false;
  for (;;) {
    OVERLAPPED Overlapped = {};
    Overlapped.hEvent = ReadDone;
    ResetEvent(ReadDone);
    DWORD Got = 0;
    if (!ReadFile(ReadEnd, Buf, sizeof(Buf), &Got, &Overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING) break;  // the pipe is broken: the script has ended
      HANDLE Waits[2] = {ReadDone.Get(), Cancel};
      if (WaitForMultipleObjects(Cancel ? 2 : 1, Waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        Cancelled = true;
        CancelIo(ReadEnd);
        GetOverlappedResult(ReadEnd, &Overlapped, &Got, TRUE);  // the buffer is free again
        break;
      }
      if (!GetOverlappedResult(ReadEnd, &Overlapped, &Got, FALSE)) break;
    }
    if (Bytes.size() < kMaxOutput) Bytes.append(Buf, Got);
  }
  if (Cancelled) {
    TerminateProcess(Process, ERROR_CANCELLED);
    WaitForSingleObject(Process, INFINITE);
    Error = L"cancelled";
    return false;
  }
  WaitForSingleObject(Process, INFINITE);
  Output = FromCodePage(Bytes, CP_OEMCP);
  return true;
}
