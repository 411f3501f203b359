#pragma once
// Bytes as text: two lower-case hexadecimal digits per byte, as digests are written.
#include <string>

std::wstring HexText(const std::string& Bytes);
