#pragma once

// What the fit tests share about published figures: their rounding and the shape of a fitted
// curve.

#include <cmath>
#include <cstdio>
#include <string>

#include "core/base/vocabulary.h"

namespace kavrel::testing {

// A figure as a table prints it, to three significant digits.
inline double ThreeDigits(double value) {
  if (value == 0.0) return 0.0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2e", value);
  return std::stod(buffer);
}

// How often a series' logarithm changes the direction of its slope between two ages; steps of
// less than 0.01 % a year (a constant run through its rounding) have no direction.
inline int Turns(const Series& series, int from, int to) {
  int turns = 0;
  int direction = 0;
  for (int a = from; a < to; ++a) {
    if (!(series[a] > 0.0) || !(series[a + 1] > 0.0)) continue;
    const double step = std::log(series[a + 1]) - std::log(series[a]);
    const int now = step > 1e-4 ? 1 : (step < -1e-4 ? -1 : 0);
    if (now == 0) continue;
    if (direction != 0 && now != direction) ++turns;
    direction = now;
  }
  return turns;
}

}  // namespace kavrel::testing
