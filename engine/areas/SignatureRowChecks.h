#pragma once
// Signature rows arrive by download, so they are outside input. These checks refuse a
// row that would make an area reach further than a signature can mean: a whole root
// key, the CLSID key itself, a file outside its folder, another computer.
#include <string>

// A file name of a known-path row: a plain name, no folder part, no way up.
bool IsPlainFileName(const std::wstring& Name);

// A registry key text of a signature row: something below a root key, not the root.
bool IsUsableKeyText(const std::wstring& Key);

// A path that names a file on a local drive by drive letter ("C:\..."): not relative
// (it would resolve against our current folder), not UNC and not a network drive (it
// would make the scanner reach out to another computer).
bool IsAbsoluteLocalPath(const std::wstring& Path);
