#pragma once
// Whole files in and out, for the inputs of file-reading parsers and saved inputs.
#include <string>

bool WriteInputFile(const std::wstring& Path, const std::string& Bytes);
bool ReadInputFile(const std::wstring& Path, std::string& Bytes);
