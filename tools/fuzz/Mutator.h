#pragma once
// Mutated inputs from small seeds: bit flips, truncation, repetition, huge sizes and
// odd text encodings (UTF-8 and UTF-16 with and without byte-order mark, lone
// surrogates, NULs, CR/LF variants). The same seed number gives the same inputs.
#include <cstdint>
#include <string>
#include <vector>

// A small generator of our own: the same numbers on every compiler and library.
class TFuzzRandom {
public:
  explicit TFuzzRandom(uint64_t Seed) : FState(Seed ^ 0x9E3779B97F4A7C15ull) {}
  uint64_t Next();
  // 0 .. Bound-1 (0 when Bound is 0).
  size_t Below(size_t Bound) { return Bound ? static_cast<size_t>(Next() % Bound) : 0; }
  bool OneIn(size_t N) { return Below(N) == 0; }

private:
  uint64_t FState;
};

// The generator's start for one parser: the run's seed mixed with the parser's name,
// so adding a parser changes no other parser's inputs.
uint64_t StreamSeed(uint64_t Seed, const std::string& Name);

class TMutator {
public:
  // Seed: the generator's start (StreamSeed); Seeds: the parser's seed inputs.
  TMutator(uint64_t Seed, std::vector<std::string> Seeds, size_t MaxSize);
  // The next input: a seed with one to four mutations stacked, at most MaxSize bytes.
  std::string Next();
  const std::vector<std::string>& Seeds() const { return FSeeds; }

private:
  TFuzzRandom FRandom;
  std::vector<std::string> FSeeds;
  size_t FMaxSize;
};
