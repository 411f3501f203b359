#pragma once
// The wildcard matcher of the cookie and startup signatures. Its quirks are part of
// what the stored patterns mean, so it is kept exactly: case-sensitive, "*" and "?"
// only, and the text after a "*" is found by its first occurrence in the whole of
// Str (no backtracking, searched from Str's start).
#include <string>

bool MatchesWildcard(const std::wstring& Str, const std::wstring& Mask);
