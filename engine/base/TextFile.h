#pragma once
// Whole text files: read in the encoding their byte-order mark names, and written in a
// given encoding with its mark, beside the old file and then swapped in (WholeFile.h).
#include <windows.h>

#include <string>

#include "base/WholeFile.h"

enum class TTextEncoding { ANSI, UTF8, UTF16LE, UTF16BE };

// What a file without a byte-order mark is read as: the ANSI code page (files of the
// system, such as the hosts file), or UTF-8 when its bytes are valid UTF-8 and the
// ANSI code page otherwise (files of ours that someone may have edited by hand), or
// strictly UTF-8 (files of our own format, where a text that is no valid UTF-8 was
// saved in some other encoding and would be read wrong: reading it fails).
enum class TUnmarkedText { Ansi, Utf8OrAnsi, Utf8Only };

// Bytes as text. A UTF-8, UTF-16LE or UTF-16BE byte-order mark names the encoding and
// is dropped; Encoding tells what was read (ANSI also for unmarked UTF-8, which is
// written back as ANSI only by a caller that asks for it). False only for Utf8Only
// and unmarked bytes that are no UTF-8 (Text then empty).
bool DecodeText(const std::string& Bytes, TUnmarkedText Unmarked, std::wstring& Text, TTextEncoding& Encoding);
// Text in Encoding, with the byte-order mark of UTF-8 and UTF-16 (ANSI has none).
std::string EncodeText(const std::wstring& Text, TTextEncoding Encoding);

// ReadWholeFile, then DecodeText. False, with the system error in Error, when the
// file cannot be read (ERROR_FILE_NOT_FOUND: there is none) or decoded
// (ERROR_NO_UNICODE_TRANSLATION); Text is then empty.
bool ReadTextFile(const std::wstring& Path, TUnmarkedText Unmarked, std::wstring& Text, TTextEncoding& Encoding,
                  DWORD& Error, LONGLONG MaxSize = kMaxWholeFileSize);
// EncodeText, then WriteWholeFile.
bool WriteTextFile(const std::wstring& Path, const std::wstring& Text, TTextEncoding Encoding, DWORD& Error);
