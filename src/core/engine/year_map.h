#pragma once

// One year of the model in closed form: within a year the hazards incidence i, remission r and case
// fatality f are constant, and the cohort's healthy S and diseased C at the year's end are a linear
// map of those at its start, S' = aS S + aC C and C' = bS S + bC C, whose coefficients depend on
// the hazards alone. Written once for any number type: the model runs it on doubles, and the
// derivatives of the fit run it on dual numbers, which carry the coefficients' slopes in the
// hazards along with their values.

#include <cmath>

namespace kavrel {

// Up to this radicand (q <= 0.5) a year is solved from the series of cosh and sinh.
inline constexpr double kSeriesRadicand = 0.25;

// (i - f)^2 + r^2 + 2r(i + f) is the radicand (i + r + f)^2 - 4if of q written so that it cannot
// come out negative by cancellation: for hazards that are not negative q is 0 exactly when r = 0
// and i = f.
template <typename T>
inline T Radicand(const T& i, const T& r, const T& f) {
  return (i - f) * (i - f) + r * r + 2.0 * r * (i + f);
}

// q, 0 when the radicand is negative (negative hazards only).
template <typename T>
inline T RootOfRadicand(const T& radicand) {
  using std::sqrt;
  return radicand < 0.0 ? T(0.0) : sqrt(radicand);
}

// The year's map.
template <typename T>
struct YearMap {
  T aS, aC, bS, bC;
};

template <typename T>
[[gnu::always_inline]] inline YearMap<T> MapOfYear(const T& i, const T& r, const T& f) {
  using std::exp;
  using std::sqrt;
  YearMap<T> m;
  const T l = i + r + f;
  const T radicand = Radicand(i, r, f);
  // The two eigenvalues of the year are -(l + q)/2 and -(l - q)/2, with decays w and v.
  if (radicand <= kSeriesRadicand) {
    // With E = exp(-l/2) and y = q/2 the decays are E(cosh y -+ sinh y), and every coefficient is
    // E times cosh y or sinh(y)/y, both series in y^2 = radicand/4. q then cancels from the
    // equations: no square root and no division by q, which would lose all digits as q goes to
    // 0, and the double eigenvalue (r = 0, i = f, q = 0) is the same formula. Over
    // y^2 <= 1/16 the first omitted terms are below 1e-17 of the sums.
    const T e = exp(-l / 2.0);
    const T z = radicand / 4.0;
    const T z2 = z * z;
    const T z4 = z2 * z2;
    // Estrin's grouping keeps the two series short in latency.
    const T coshY = (1.0 + z * (1.0 / 2)) + z2 * (1.0 / 24 + z * (1.0 / 720)) +
                    z4 * ((1.0 / 40320 + z * (1.0 / 3628800)) + z2 * (1.0 / 479001600));
    const T sinhYOverY = (1.0 + z * (1.0 / 6)) + z2 * (1.0 / 120 + z * (1.0 / 5040)) +
                         z4 * (1.0 / 362880 + z * (1.0 / 39916800));
    const T eCosh = e * coshY;
    const T eSinh = e * sinhYOverY;  // (v - w) / q
    const T spread = 0.5 * eSinh * (f + r - i);
    m.aS = eCosh + spread;
    m.aC = eSinh * r;
    m.bS = eSinh * i;
    m.bC = eCosh - spread;
  } else {
    // S' = (2(v - w)((f + r)S + rC) + ((q - l)v + (q + l)w)S) / 2q
    // C' = -((v - w)(2((f + r)(S + C) - lS) - lC) - qC(v + w)) / 2q
    const T q = sqrt(radicand);
    const T w = exp(-(l + q) / 2.0);
    const T v = exp(-(l - q) / 2.0);
    const T d = v - w;
    const T h = 0.5 / q;
    const T qSum = q * (v + w);
    const T dSpread = d * (f + r - i);
    m.aS = h * (qSum + dSpread);
    m.aC = 2.0 * h * d * r;
    m.bS = 2.0 * h * d * i;
    m.bC = h * (qSum - dSpread);
  }
  return m;
}

}  // namespace kavrel
