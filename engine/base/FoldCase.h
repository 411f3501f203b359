#pragma once
// One form for every spelling of a name that Windows takes as the same without regard
// to letter case (file and key names, host names).
#include <string>

// Text in upper case by the system's invariant table: the file-system rules
// CompareStringOrdinal uses for its case-blind comparison, not a language's. Text as
// given when the system cannot map it.
std::wstring FoldCase(const std::wstring& Text);
