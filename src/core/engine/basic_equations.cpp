#include "core/engine/basic_equations.h"

#include <algorithm>
#include <cmath>

#include "core/base/messages_log.h"
#include "core/engine/year_map.h"

namespace kavrel {

namespace {

// Writes values to targets in order and stops at the first value that is not finite, so that a
// fault leaves everything from that point on as it was. The callers' fast path tests the sum of
// the values instead: it is finite when every value is (a sum that overflows merely sends finite
// values down this careful path).
template <std::size_t N>
[[gnu::noinline, gnu::cold]] bool StoreUntilFault(const std::array<double, N>& values,
                                                  const std::array<double*, N>& targets) {
  for (std::size_t k = 0; k < N; ++k) {
    if (!std::isfinite(values[k])) return false;
    *targets[k] = values[k];
  }
  return true;
}

}  // namespace

Tbasicequations::Tbasicequations(PerVariableAndSex<Series>& model, Series& popRateIncidence,
                                 int sex, const std::array<Series, kSexCount>& allCauseMortality,
                                 MessagesLog& log, double birthPrevalence)
    : model_(model),
      popRateIncidence_(popRateIncidence),
      sex_(sex),
      birthPrevalence_(birthPrevalence),
      allCauseMortality_(allCauseMortality),
      log_(log) {
  Reset(birthPrevalence);
}

void Tbasicequations::Reset(double birthPrevalence) {
  Healthy[0] = (1.0 - birthPrevalence) * 1000.0;
  Diseased[0] = birthPrevalence * 1000.0;
  DiseaseDeaths[0] = 0.0;
}

double Tbasicequations::SumHazard(int a) const {
  const auto& m = model_;
  const int s = sex_;
  return m[kIncidence][s][a] * IncidenceFactor_ + m[kRemission][s][a] * RemissionFactor_ +
         m[kCaseFatality][s][a] * CaseFatalityFactor_;
}

double Tbasicequations::Root(int a) const {
  const auto& m = model_;
  const int s = sex_;
  return RootOfRadicand(Radicand(m[kIncidence][s][a] * IncidenceFactor_,
                                 m[kRemission][s][a] * RemissionFactor_,
                                 m[kCaseFatality][s][a] * CaseFatalityFactor_));
}

bool Tbasicequations::Advance(int a) {
  Year year;
  return AdvanceYear(a, year);
}

bool Tbasicequations::Derive(int a) {
  return DeriveYear(a, {Healthy[a], Diseased[a], DiseaseDeaths[a], Healthy[a + 1], Diseased[a + 1],
                        DiseaseDeaths[a + 1]});
}

void Tbasicequations::Step(int a) {
  Year year;
  if (!AdvanceYear(a, year) || !DeriveYear(a, year)) NoteFault();
}

inline bool Tbasicequations::AdvanceYear(int a, Year& year) {
  const auto& m = model_;
  const int s = sex_;
  const double i = m[kIncidence][s][a] * IncidenceFactor_;
  const double r = m[kRemission][s][a] * RemissionFactor_;
  const double f = m[kCaseFatality][s][a] * CaseFatalityFactor_;
  // Only the year's map is kept: its root and decays are known from the hazards (Root).
  const YearMap<double> map = MapOfYear(i, r, f);
  const double S = Healthy[a];
  const double C = Diseased[a];
  const double D = DiseaseDeaths[a];
  const double S1 = map.aS * S + map.aC * C;
  const double C1 = map.bS * S + map.bC * C;
  // Whoever left the living states died of the disease: other causes are outside the cohort.
  const double D1 = D + ((1.0 - map.aS - map.bS) * S + (1.0 - map.aC - map.bC) * C);
  year = {S, C, D, S1, C1, D1};

  if (std::isfinite(S1 + C1 + D1)) [[likely]] {
    Healthy[a + 1] = S1;
    Diseased[a + 1] = C1;
    DiseaseDeaths[a + 1] = D1;
    return true;
  }
  return StoreUntilFault<3>({S1, C1, D1},
                            {&Healthy[a + 1], &Diseased[a + 1], &DiseaseDeaths[a + 1]});
}

inline bool Tbasicequations::DeriveYear(int a, const Year& year) {
  auto& m = model_;
  const int s = sex_;
  // Derived variables use the present hazards of the age, whatever trend factors the cohort ran
  // with.
  const double i = m[kIncidence][s][a];
  const double r = m[kRemission][s][a];
  const double f = m[kCaseFatality][s][a];
  const double allCause = allCauseMortality_[s][a];
  const auto [S, C, D, S1, C1, D1] = year;
  // One over the mean number alive during the year, and case fatality over all-cause mortality,
  // in one packed division (the divider is what a step waits for most). A cohort with nobody
  // alive, or a zero all-cause mortality, gives an infinity or NaN here, which the store below
  // refuses as a fault.
  using Double2 = double __attribute__((vector_size(16)));
  const Double2 quotients = Double2{2.0, f} / Double2{S + C + S1 + C1, allCause};
  const double perAlive = quotients[0];

  const double mortality = (D1 - D) * perAlive;
  const double rrMortality = quotients[1] + 1.0;
  const double prevalence = ((C + C1) / 2.0) * perAlive;
  // Mean time to leaving the diseased state at the hazards of this age: the duration a duration
  // input is fitted against, when one is (StepDuration). Every final duration comes from
  // CalculateDuration.
  double duration = 0.0;
  if (stepDuration_) {
    const double exitHazard = r + f + std::max(0.0, allCause - mortality);
    duration = exitHazard > 0.0 ? 1.0 / exitHazard : 0.0;
  }
  const double popRate = i * ((S + S1) / 2.0) * perAlive;

  auto& mortalityOut = m[kMortality][s][a];
  auto& rrOut = m[kRRMortality][s][a];
  auto& prevalenceOut = m[kPrevalence][s][a];
  double unused = 0.0;
  double& durationOut = stepDuration_ ? m[kDuration][s][a] : unused;
  auto& popRateOut = popRateIncidence_[a];
  if (std::isfinite(mortality + rrMortality + prevalence + duration + popRate)) [[likely]] {
    DiseaseMortality[a] = mortality;
    mortalityOut = mortality;
    rrOut = rrMortality;
    prevalenceOut = prevalence;
    durationOut = duration;
    popRateOut = popRate;
    return true;
  }
  return StoreUntilFault<6>(
      {mortality, mortality, rrMortality, prevalence, duration, popRate},
      {&DiseaseMortality[a], &mortalityOut, &rrOut, &prevalenceOut, &durationOut, &popRateOut});
}

void Tbasicequations::NoteFault() { log_.AddMessage(kBasicEquationsError); }

Tdynbasicequations::Tdynbasicequations(PerVariableAndSex<Series>& model, Series& popRateIncidence,
                                       int sex,
                                       const std::array<Series, kSexCount>& allCauseMortality,
                                       MessagesLog& log, double birthPrevalence, int trendStart,
                                       const std::function<double(int h, int t)>& trendFactor)
    : Tbasicequations(model, popRateIncidence, sex, allCauseMortality, log, birthPrevalence),
      trendStart_(trendStart),
      firstYear_(std::max(trendStart, -kHighestPossibleAge)) {
  for (int h = 0; h < kTrendHazardCount; ++h) {
    for (int t = firstYear_; t <= 0; ++t) factors_[h][t - firstYear_] = trendFactor(h, t);
  }
}

void Tdynbasicequations::SetFactors(int t) {
  const int index = t - firstYear_;
  IncidenceFactor_ = factors_[0][index];
  RemissionFactor_ = factors_[1][index];
  CaseFatalityFactor_ = factors_[2][index];
}

void Tdynbasicequations::Step(int a) {
  // The cohort aged a now was at age k in calendar year k - a. Born before the first trend year,
  // it lived its early years at the hazards of that first year.
  int n = trendStart_ + a;
  Year year{};
  if (n <= 0) {
    n = 0;
    Reset(birthPrevalence_);
  } else {
    SetFactors(trendStart_);
    for (int k = 0; k < n; ++k) {
      if (!AdvanceYear(k, year)) return NoteFault();
    }
  }
  for (int k = n; k <= a; ++k) {
    SetFactors(k - a);
    if (!AdvanceYear(k, year)) return NoteFault();
  }
  if (!DeriveYear(a, year)) NoteFault();
}

}  // namespace kavrel
