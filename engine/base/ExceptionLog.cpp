// Exception logging for the scanner and the service: every C++ throw (through the
// linker's --wrap of __cxa_throw) and every fault raised in this program's own code
// (through a vectored handler) is written to the debug log with its call stack,
// also when the exception is caught and handled later. Exceptions that system DLLs
// raise and handle themselves are left alone.
#include <windows.h>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/CodePage.h"
#include "base/Logger.h"

namespace {

thread_local bool tInHook = false;  // a throw inside the hook itself is not logged again

struct TModuleRange {
  ULONG_PTR Base = 0, End = 0;
};

TModuleRange OwnImage() {
  static const TModuleRange Range = [] {
    TModuleRange R;
    auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(GetModuleHandleW(nullptr));
    auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(Dos) + Dos->e_lfanew);
    R.Base = reinterpret_cast<ULONG_PTR>(Dos);
    R.End = R.Base + Nt->OptionalHeader.SizeOfImage;
    return R;
  }();
  return Range;
}

// The file name (without folder) and base of the module holding Address.
std::wstring ModuleOf(ULONG_PTR Address, ULONG_PTR& Base) {
  HMODULE Module = nullptr;
  Base = 0;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(Address), &Module))
    return L"";
  Base = reinterpret_cast<ULONG_PTR>(Module);
  wchar_t Path[MAX_PATH];
  DWORD Len = GetModuleFileNameW(Module, Path, MAX_PATH);
  std::wstring Name(Path, Len);
  return Name.substr(Name.find_last_of(L"\\/") + 1);
}

// Walks the stack from Context with the x64 unwind data.
std::vector<ULONG_PTR> WalkStack(CONTEXT Context) {
  std::vector<ULONG_PTR> Frames;
  for (int i = 0; i < 64 && Context.Rip; ++i) {
    Frames.push_back(Context.Rip);
    DWORD64 ImageBase = 0;
    PRUNTIME_FUNCTION Entry = RtlLookupFunctionEntry(Context.Rip, &ImageBase, nullptr);
    if (!Entry) {  // a leaf function: the return address is on top of the stack
      Context.Rip = *reinterpret_cast<DWORD64*>(Context.Rsp);
      Context.Rsp += 8;
      continue;
    }
    PVOID HandlerData = nullptr;
    DWORD64 EstablisherFrame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, ImageBase, Context.Rip, Entry, &Context, &HandlerData,
                     &EstablisherFrame, nullptr);
  }
  return Frames;
}

void WriteExceptionRecord(const std::wstring& ClassName, const std::wstring& Message, ULONG_PTR Address,
                          const CONTEXT& Context) {
  SYSTEMTIME Now;
  GetLocalTime(&Now);
  ULONG_PTR Base = 0;
  std::wstring Module = ModuleOf(Address, Base);
  std::wstring Text = Message;
  if (!Text.empty() && Text.back() != L'.') Text += L'.';
  std::wstring Description = Format(L"Exception %s in module %s at %.8X.\r\n%s\r\n", ClassName, Module,
                                    static_cast<unsigned long long>(Address - Base), Text);
  if (Description.size() > 1024) Description.resize(1024);

  WriteLogLine(L"");
  WriteLogLine(LogTimestamp(Now));
  WriteLogLine(Description);
  for (ULONG_PTR Frame : WalkStack(Context)) {
    std::wstring Name = ModuleOf(Frame, Base);
    WriteLogLine(Format(L"[%p] %s+0x%X", reinterpret_cast<const void*>(Frame), Name.empty() ? L"?" : Name,
                        static_cast<unsigned long long>(Frame - Base)));
  }
}

std::wstring FaultClassName(DWORD Code) {
  switch (Code) {
    case EXCEPTION_ACCESS_VIOLATION: return L"EAccessViolation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return L"EDivByZero";
    case EXCEPTION_STACK_OVERFLOW: return L"EStackOverflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return L"EPrivilege";
    default: return L"EExternalException";
  }
}

LONG CALLBACK VectoredHandler(PEXCEPTION_POINTERS Info) {
  const EXCEPTION_RECORD* Rec = Info->ExceptionRecord;
  ULONG_PTR Address = reinterpret_cast<ULONG_PTR>(Rec->ExceptionAddress);
  // Only real faults (error severity) in our own image; informational and warning
  // codes (debug output, thread names, the unwinder's own code) pass untouched.
  if (!LogEnabled() || tInHook || (Rec->ExceptionCode & 0xC0000000u) != 0xC0000000u ||
      Address < OwnImage().Base || Address >= OwnImage().End)
    return EXCEPTION_CONTINUE_SEARCH;
  tInHook = true;
  std::wstring Message = Format(L"External exception %.8X at address %p", static_cast<unsigned long>(Rec->ExceptionCode),
                                reinterpret_cast<const void*>(Address));
  if (Rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && Rec->NumberParameters >= 2)
    Message = Format(L"Access violation at address %p. %s of address %p", reinterpret_cast<const void*>(Address),
                     Rec->ExceptionInformation[0] == 1 ? L"Write" : L"Read",
                     reinterpret_cast<const void*>(Rec->ExceptionInformation[1]));
  try {
    WriteExceptionRecord(FaultClassName(Rec->ExceptionCode), Message, Address, *Info->ContextRecord);
  } catch (...) {
  }
  tInHook = false;
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

extern "C" {
[[noreturn]] void __real___cxa_throw(void* Object, std::type_info* Type, void (*Destructor)(void*));

[[noreturn]] void __wrap___cxa_throw(void* Object, std::type_info* Type, void (*Destructor)(void*)) {
  if (LogEnabled() && !tInHook) {
    tInHook = true;
    try {
      int Status = 0;
      char* Demangled = abi::__cxa_demangle(Type->name(), nullptr, nullptr, &Status);
      std::wstring ClassName = FromUtf8(Status == 0 ? Demangled : Type->name());
      std::free(Demangled);
      std::wstring Message;
      void* Adjusted = Object;
      if (typeid(std::exception).__do_catch(Type, &Adjusted, 1))
        Message = FromUtf8(static_cast<std::exception*>(Adjusted)->what());
      CONTEXT Context;
      RtlCaptureContext(&Context);
      WriteExceptionRecord(ClassName, Message, reinterpret_cast<ULONG_PTR>(__builtin_return_address(0)), Context);
    } catch (...) {
    }
    tInHook = false;
  }
  __real___cxa_throw(Object, Type, Destructor);
}
}

void InitExceptionLog() {
  static PVOID Handler = AddVectoredExceptionHandler(1, VectoredHandler);
  (void)Handler;
}
