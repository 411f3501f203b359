#pragma once
// What the benchmarks of the window share: the time between two ticks of the
// performance counter, and a percentile of measured waits.
#include <windows.h>

#include <algorithm>
#include <vector>

inline LARGE_INTEGER Tick() {
  LARGE_INTEGER T;
  QueryPerformanceCounter(&T);
  return T;
}

inline double Ms(LARGE_INTEGER From, LARGE_INTEGER To) {
  static const LARGE_INTEGER Frequency = [] {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return F;
  }();
  return (To.QuadPart - From.QuadPart) * 1000.0 / Frequency.QuadPart;
}

// The value below which the share P (0 to 1) of Values lies; 0 for none.
inline double Percentile(std::vector<double> Values, double P) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[std::min(Values.size() - 1, static_cast<size_t>(P * Values.size()))];
}
