#pragma once
// Inputs of file-reading parsers and saved inputs, written as they are: a flushed
// swap (WriteWholeFile) for every input would slow the fuzz loop down.
#include <string>

bool WriteInputFile(const std::wstring& Path, const std::string& Bytes);
