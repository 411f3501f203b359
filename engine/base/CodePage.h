#pragma once
// Text between UTF-16 and the 8-bit code pages: UTF-8 (SQLite, C++ exception texts, the
// debug log) and the system's ANSI code page (ZIP comments and passwords).
#include <windows.h>

#include <string>

// Size bytes of Data in CodePage as UTF-16. Flags as for MultiByteToWideChar:
// MB_ERR_INVALID_CHARS makes bytes that are no text of the code page a failure.
// False, with Text empty, when the conversion fails; no bytes is an empty text.
bool TryFromCodePage(const char* Data, size_t Size, UINT CodePage, DWORD Flags, std::wstring& Text);
// Bytes in CodePage as UTF-16; characters the code page lacks become its default.
std::wstring FromCodePage(const std::string& Bytes, UINT CodePage);
std::string ToCodePage(const std::wstring& Text, UINT CodePage);

std::string ToUtf8(const std::wstring& Text);
std::wstring FromUtf8(const std::string& Text);
