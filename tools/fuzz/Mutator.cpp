#include "Mutator.h"

#include <algorithm>

namespace {

// Bytes that mean something to one of the parsers: separators, brackets, line ends,
// the ends of the signed and unsigned byte ranges.
const char kTokens[] = {'\0', '\r', '\n', ' ', '\t', '=', '[', ']', ';', '#', '\\', '/', ':', '.', '%',
                        '"',  ',',  '\x1B', '\x7F', '\x80', '\xFF', 'A', '0'};
// Whole texts worth splicing in: numbers at the edges of their types, way-up paths,
// surrogates and broken UTF-8.
const char* const kWords[] = {"-1", "0", "4294967295", "2147483648", "99999999999999999999", "..", "\\..\\..\\",
                              "\xED\xA0\x80", "\xC0\xAF", "\xF8\x88\x80\x80\x80", "\xEF\xBB\xBF", "\xFF\xFE",
                              "\xFE\xFF", "\r\n", "\n\r", "%", "%%", "::", "\\\\?\\"};

struct TContext {
  TFuzzRandom& R;
  const std::vector<std::string>& Seeds;
  size_t MaxSize;
};

size_t Pos(TContext& C, const std::string& S) { return C.R.Below(S.size() + 1); }

void FlipBits(TContext& C, std::string& S) {
  if (S.empty()) return;
  for (size_t n = 1 + C.R.Below(8); n > 0; --n) S[C.R.Below(S.size())] ^= static_cast<char>(1 << C.R.Below(8));
}

void SetToken(TContext& C, std::string& S) {
  char T = kTokens[C.R.Below(sizeof(kTokens))];
  if (!S.empty() && C.R.OneIn(2))
    S[C.R.Below(S.size())] = T;
  else
    S.insert(Pos(C, S), 1, T);
}

void InsertWord(TContext& C, std::string& S) {
  S.insert(Pos(C, S), kWords[C.R.Below(sizeof(kWords) / sizeof(kWords[0]))]);
}

void Truncate(TContext& C, std::string& S) { S.resize(C.R.Below(S.size() + 1)); }

void DeleteRange(TContext& C, std::string& S) {
  size_t At = Pos(C, S);
  S.erase(At, C.R.Below(S.size() - At + 1));
}

// A piece of the input again and again: many lines, many keys, many sections.
void Repeat(TContext& C, std::string& S) {
  if (S.empty()) return;
  size_t At = C.R.Below(S.size()), Len = 1 + C.R.Below(std::min<size_t>(S.size() - At, 64));
  std::string Chunk = S.substr(At, Len);
  size_t Times = 1 + C.R.Below(C.R.OneIn(4) ? C.MaxSize / Len : 16);
  std::string Run;
  Run.reserve(Chunk.size() * Times);
  for (size_t i = 0; i < Times; ++i) Run += Chunk;
  S.insert(At, Run);
}

// A piece of the input many times over, each copy with a number of its own in it:
// many distinct lines, keys, sections or host names.
void RepeatNumbered(TContext& C, std::string& S) {
  if (S.empty()) return;
  size_t At = C.R.Below(S.size()), Len = 1 + C.R.Below(std::min<size_t>(S.size() - At, 64));
  const std::string Chunk = S.substr(At, Len);
  const size_t NumberAt = C.R.Below(Chunk.size() + 1);
  const size_t Room = C.MaxSize > S.size() ? C.MaxSize - S.size() : 0;
  std::string Run;
  for (size_t i = 0; Run.size() + Chunk.size() + 20 <= Room && i < Room; ++i)
    Run += Chunk.substr(0, NumberAt) + std::to_string(i) + Chunk.substr(NumberAt);
  S.insert(At, Run);
}

// One byte many times: a very long line, name or value.
void HugeRun(TContext& C, std::string& S) {
  S.insert(Pos(C, S), C.R.Below(C.MaxSize / 2 + 1), kTokens[C.R.Below(sizeof(kTokens))]);
}

void Splice(TContext& C, std::string& S) {
  const std::string& Other = C.Seeds[C.R.Below(C.Seeds.size())];
  size_t At = C.R.Below(Other.size() + 1);
  S.insert(Pos(C, S), Other.substr(At, C.R.Below(Other.size() - At + 1)));
}

// The text as UTF-16 (little or big end first), with or without byte-order mark;
// the bytes are taken as Latin-1 characters, so every byte survives.
void ToUtf16(TContext& C, std::string& S) {
  const bool Big = C.R.OneIn(3), Mark = !C.R.OneIn(3);
  std::string Out = Mark ? (Big ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char Ch : S) {
    Out += Big ? '\0' : Ch;
    Out += Big ? Ch : '\0';
  }
  S = Out;
}

void ToggleUtf8Mark(TContext&, std::string& S) {
  if (S.compare(0, 3, "\xEF\xBB\xBF") == 0)
    S.erase(0, 3);
  else
    S.insert(0, "\xEF\xBB\xBF");
}

// A UTF-16 code unit that cannot stand alone, at an even offset as UTF-16 text has it.
void LoneSurrogate(TContext& C, std::string& S) {
  const char* Units[] = {"\x00\xD8", "\xFF\xDB", "\x00\xDC", "\xFF\xDF"};
  size_t At = Pos(C, S) & ~size_t(1);
  S.insert(At, Units[C.R.Below(4)], 2);
}

void InsertNul(TContext& C, std::string& S) { S.insert(Pos(C, S), 1 + C.R.Below(2), '\0'); }

// Line ends of another system, or a lone CR or LF.
void LineEnds(TContext& C, std::string& S) {
  static const char* const kFrom[] = {"\r\n", "\n", "\r\n", "\r"};
  static const char* const kTo[] = {"\n", "\r\n", "\r", "\n\r"};
  size_t Which = C.R.Below(4);
  std::string From = kFrom[Which], To = kTo[Which], Out;
  for (size_t i = 0; i < S.size();) {
    if (S.compare(i, From.size(), From) == 0) {
      Out += To;
      i += From.size();
    } else {
      Out += S[i++];
    }
  }
  S = Out;
  if (C.R.OneIn(2)) S.insert(Pos(C, S), 1, C.R.OneIn(2) ? '\r' : '\n');
}

void SwapHalves(TContext& C, std::string& S) {
  size_t At = Pos(C, S);
  S = S.substr(At) + S.substr(0, At);
}

using TMutation = void (*)(TContext&, std::string&);
const TMutation kMutations[] = {FlipBits,   SetToken,      InsertWord, Truncate, DeleteRange,
                                Repeat,     RepeatNumbered, HugeRun,    Splice,   ToUtf16,
                                ToggleUtf8Mark, LoneSurrogate, InsertNul, LineEnds, SwapHalves,
                                FlipBits,   SetToken};

}  // namespace

uint64_t StreamSeed(uint64_t Seed, const std::string& Name) {
  uint64_t H = 1469598103934665603ull;  // FNV-1a
  for (unsigned char C : Name) H = (H ^ C) * 1099511628211ull;
  return Seed ^ H;
}

uint64_t TFuzzRandom::Next() {
  // splitmix64
  uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

TMutator::TMutator(uint64_t Seed, std::vector<std::string> Seeds, size_t MaxSize)
    : FRandom(Seed), FSeeds(std::move(Seeds)), FMaxSize(MaxSize) {
  if (FSeeds.empty()) FSeeds.push_back(std::string());
}

std::string TMutator::Next() {
  TContext C{FRandom, FSeeds, FMaxSize};
  std::string Input = FSeeds[FRandom.Below(FSeeds.size())];
  for (size_t n = 1 + FRandom.Below(4); n > 0; --n) {
    kMutations[FRandom.Below(sizeof(kMutations) / sizeof(kMutations[0]))](C, Input);
    if (Input.size() > FMaxSize) Input.resize(FMaxSize);
  }
  return Input;
}
