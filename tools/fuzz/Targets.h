#pragma once
// The parsers the mutation runs feed, one row each. A parser that arrives later (an
// image reader, a frame decoder, a file loader) is one more row: its name, the largest
// input worth making, its seed inputs and how one input reaches it.
#include <string>
#include <vector>

// Where a run may put the files that file-reading parsers read.
struct TFuzzPlace {
  std::wstring Folder;  // ends in a backslash
  // A fresh file name in Folder for one input (never one used before in this run, so
  // no cache of the system's can answer for an older file).
  std::wstring NewFile(const wchar_t* Extension) const;
};

struct TFuzzTarget {
  const char* Name;
  size_t MaxInput;
  std::vector<std::string> (*Seeds)(const TFuzzPlace& Place);
  // Feeds one input to the parser. Empty, or what is plainly wrong with the result
  // (a round trip that changes what was read, a changed page that still decrypts).
  // Raising is a finding of the driver's.
  std::string (*Feed)(const std::string& Input, const TFuzzPlace& Place);
};

const std::vector<TFuzzTarget>& FuzzTargets();
