// The fit over all ages on inputs shaped like published registry figures: counts drawn from known
// smooth hazards (Poisson events over person-years, binomial cases among persons), zero counts at
// the young ages, in single years and in five- and ten-year groups. The automatic smoothness must
// recover the hazards without tuning and without a sawtooth between the knots.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/messages_log.h"
#include "core/base/user_dialogs.h"
#include "core/engine/amoeba.h"
#include "core/engine/demo_disease.h"
#include "core/engine/disease.h"
#include "core/engine/fit_report.h"
#include "core/engine/processing.h"
#include "core/shell/calc_windows.h"
#include "engine/published_figures.h"
#include "support/plain_model.h"

namespace kavrel {
namespace {

using testing::PlainModel;

constexpr int kMaxAge = 100;

double TrueIncidence(int a) { return 2e-5 * std::exp(0.08 * a); }
double TrueCaseFatality(int a) { return 0.01 * std::exp(0.04 * a); }

struct Simulation {
  const char* Name;
  int Width;               // years per published group
  double Remission = 0.0;  // true remission; fitted when above 0
  bool IncidenceAsRate = false;
  unsigned Seed = 1;
  double Persons = 20000.0;  // persons at each young age (a region)
  // No death from the disease recorded at ages 48-54, as in a register's small area.
  bool NoDeathsAt48To54 = false;
  // How far the fitted incidence and case fatality may be from the truth at ages 30-90 (data
  // that contradict the truth are followed some way).
  double Tolerance = 0.10;
  int LastAge = kMaxAge;  // the inputs stop here
  // Extra variation between groups: each group's count varies this many times as much as
  // chance alone would make it (a rate that itself varies from group to group; 1 for none).
  double Dispersion = 1.0;
  // A remission of 0 is marked "Exact" (else given as a plain 0 at every age).
  bool RemissionExact = true;
};

std::string Describe(const ::testing::TestParamInfo<Simulation>& info) {
  char name[64];
  std::snprintf(name, sizeof name, "%sSeed%u", info.param.Name, info.param.Seed);
  return name;
}

class CountsFit {
 public:
  explicit CountsFit(const Simulation& sim) : allCause_(DemoAllCauseMortality(kMaxAge)) {
    for (int s = 0; s < kSexCount; ++s) {
      for (int a = 0; a <= kHighestPossibleAge; ++a) {
        population_[s][a] =
            sim.Persons * std::exp(-0.004 * a) * (a > 85 ? std::exp(-0.1 * (a - 85)) : 1.0);
      }
    }
    Tdisease truth("truth");
    for (int a = 0; a <= kMaxAge; ++a) {
      truth.InputSeries[kIncidence][kMales][a] = TrueIncidence(a);
      truth.InputSeries[kRemission][kMales][a] = sim.Remission;
      truth.InputSeries[kCaseFatality][kMales][a] = TrueCaseFatality(a);
    }
    PlainModel(truth, kMales, Env(), false);
    truth_ = truth.ModelSeries;
    const Series& persons = population_[kMales];
    std::mt19937 random(sim.Seed);
    disease.IncidenceIsHazard = !sim.IncidenceAsRate;
    // Events over person-years: incidence among the healthy (or the whole population for a rate),
    // disease mortality in the population; prevalence as cases among persons.
    const auto publish = [&](int v, const Series& rate, bool healthyOnly) {
      disease.InputPresent[v][kMales] = true;
      auto& rows = disease.InputRows[v][kMales];
      for (int lage = 0; lage <= sim.LastAge; lage += sim.Width) {
        const int hage = std::min(lage + sim.Width, sim.LastAge + 1);
        double count = 0.0;
        double denominator = 0.0;
        // The group's own factor on its rate: gamma with mean 1, its variance chosen so that the
        // count's variance is Dispersion times the chance variance.
        double expected = 0.0;
        for (int a = lage; a < hage; ++a) {
          const double n =
              std::round(persons[a] * (healthyOnly ? 1.0 - truth_[kPrevalence][kMales][a] : 1.0));
          expected += rate[a] * n * (v == kPrevalence ? 1.0 - rate[a] : 1.0);
        }
        double factor = 1.0;
        if (sim.Dispersion > 1.0 && expected > 0.0) {
          double spread = (sim.Dispersion - 1.0) / expected;  // variance of the factor
          if (v == kPrevalence) {
            // A factor on a proportion: its chance variance is the binomial's.
            double mean = 0.0;
            for (int a = lage; a < hage; ++a) mean += rate[a] * persons[a];
            spread = (sim.Dispersion - 1.0) * expected / (mean * mean);
          }
          std::gamma_distribution<double> draw(1.0 / spread, spread);
          factor = draw(random);
        }
        for (int a = lage; a < hage; ++a) {
          const double n =
              std::round(persons[a] * (healthyOnly ? 1.0 - truth_[kPrevalence][kMales][a] : 1.0));
          denominator += n;
          if (v == kMortality && sim.NoDeathsAt48To54 && a >= 48 && a <= 54) continue;
          if (v == kPrevalence) {
            std::binomial_distribution<long> draw(static_cast<long>(n),
                                                  std::min(rate[a] * factor, 1.0));
            count += static_cast<double>(draw(random));
          } else {
            std::poisson_distribution<long> draw(rate[a] * factor * n);
            count += static_cast<double>(draw(random));
          }
        }
        Tinputdat row;
        row.Index = static_cast<int>(rows.size());
        row.Lage = lage;
        row.Hage = hage;
        row.Waarde = count / denominator;
        row.Precision.Type = InputPrecision::Kind::kCount;
        row.Precision.Count = count;
        row.Precision.Denominator = denominator;
        zeros += count == 0.0 ? 1 : 0;
        rows.push_back(row);
        for (int a = lage; a < hage; ++a) disease.InputSeries[v][kMales][a] = row.Waarde;
      }
    };
    if (sim.IncidenceAsRate) {
      publish(kIncidence, truth.PopRateIncidence[kMales], false);
    } else {
      publish(kIncidence, truth_[kIncidence][kMales], true);
    }
    publish(kPrevalence, truth_[kPrevalence][kMales], false);
    publish(kMortality, truth_[kMortality][kMales], false);
    if (sim.Remission == 0.0) {
      disease.InputPresent[kRemission][kMales] = true;
      disease.InputRows[kRemission][kMales] = {{0, kMales, 0, kMaxAge + 1, 0.0, {}}};
    }
    options_.Method = FitMethod::kAllAges;
    options_.MaximumValue[0] = std::string(1, '1');
    options_.PrevalenceAtBirth = false;
    options_.Exact = {false, sim.Remission == 0.0 && sim.RemissionExact, false};
  }

  ModelEnvironment Env() { return ModelEnvironment{kMaxAge, allCause_, log_, &population_}; }

  bool Calculate() {
    simplex_.WarnOnMaxIterations = false;
    simplex_.AskMoreIterations = false;
    return RunCalculation(disease, kMales, Env(), OptionsOfWindows(options_, simplex_, processing_),
                          dialogs);
  }

  double Ratio(int v, int a) const {
    return disease.ModelSeries[v][kMales][a] / truth_[v][kMales][a];
  }

  Tdisease disease{"Counted"};
  ScriptedDialogs dialogs;
  int zeros = 0;

 private:
  std::array<Series, kSexCount> allCause_;
  std::array<Series, kSexCount> population_{};
  std::array<Series, kSexCount> otherCause_{};
  MessagesLog log_{[] { return std::string("12:00:00"); }};
  CalcOptionsWindowState options_;
  SimplexSettings simplex_;
  ProcessingWindowState processing_;
  PerVariableAndSex<Series> truth_{};

 public:
  double AllCause(int a) const { return allCause_[kMales][a]; }
};

class CountsFitTest : public ::testing::TestWithParam<Simulation> {};

// The same five-year data as a table prints them without their counts: rates rounded to three
// significant digits. The fit must come where the counts take it, without a sawtooth.
class PlainRatesTest : public ::testing::TestWithParam<Simulation> {};

TEST_P(PlainRatesTest, AgreeWithTheFitOfTheirCounts) {
  const Simulation& sim = GetParam();
  CountsFit counted(sim);
  CountsFit plain(sim);
  for (int v = 0; v < kVariableCount; ++v) {
    for (Tinputdat& row : plain.disease.InputRows[v][kMales]) {
      row.Precision = {};
      row.Waarde = testing::ThreeDigits(row.Waarde);
      for (int a = row.Lage; a < std::min(row.Hage, kMaxAge + 1); ++a) {
        plain.disease.InputSeries[v][kMales][a] = row.Waarde;
      }
    }
  }
  ASSERT_TRUE(counted.Calculate());
  ASSERT_TRUE(plain.Calculate()) << (plain.dialogs.Texts().empty() ? ""
                                                                   : plain.dialogs.Texts().back());
  double worst = 0.0;
  for (const int v : {kIncidence, kCaseFatality}) {
    for (const int a : {60, 70, 80, 90}) {
      const double ratio =
          plain.disease.ModelSeries[v][kMales][a] / counted.disease.ModelSeries[v][kMales][a];
      worst = std::max(worst, std::fabs(ratio - 1.0));
      EXPECT_NEAR(ratio, 1.0, 0.15) << kVariableDisplayNames[v] << " at " << a;
    }
    EXPECT_LE(testing::Turns(plain.disease.ModelSeries[v][kMales], 60, 95), 3)
        << kVariableDisplayNames[v] << " of the plain rates";
    EXPECT_LE(testing::Turns(counted.disease.ModelSeries[v][kMales], 60, 95), 3)
        << kVariableDisplayNames[v] << " of the counts";
  }
  std::printf(
      "[ figures  ] %s: plain rates against counts at 60-90: at most %.1f %% apart; plain "
      "figures reproduced within about %.2f %%\n",
      Describe({sim, 0}).c_str(), 100 * worst, 100 * plain.disease.FitPlainError[kMales]);
}

INSTANTIATE_TEST_SUITE_P(
    FiveYears, PlainRatesTest,
    ::testing::Values(Simulation{"FiveYears", 5}, Simulation{"FiveYears", 5, 0.0, false, 2},
                      Simulation{"FiveYears", 5, 0.0, false, 3, 5000.0},
                      Simulation{"FiveYearsRemission", 5, 0.05, false, 1, 100000.0},
                      Simulation{"FiveYearsIncidenceRate", 5, 0.0, true}),
    Describe);

TEST_P(CountsFitTest, RecoversTheHazardsSmoothly) {
  const Simulation& sim = GetParam();
  CountsFit fit(sim);
  EXPECT_GT(fit.zeros, 0) << "the simulation should hold zero counts at the young ages";
  ASSERT_TRUE(fit.Calculate()) << (fit.dialogs.Texts().empty() ? "" : fit.dialogs.Texts().back());
  double worstIncidence = 0.0;
  double worstCaseFatality = 0.0;
  double worstRemission = 0.0;
  for (int a = 30; a <= 90; ++a) {
    worstIncidence = std::max(worstIncidence, std::fabs(fit.Ratio(kIncidence, a) - 1.0));
    worstCaseFatality = std::max(worstCaseFatality, std::fabs(fit.Ratio(kCaseFatality, a) - 1.0));
    if (sim.Remission > 0.0) {
      worstRemission = std::max(worstRemission, std::fabs(fit.Ratio(kRemission, a) - 1.0));
    }
  }
  EXPECT_LT(worstIncidence, sim.Tolerance);
  EXPECT_LT(worstCaseFatality, sim.Tolerance);
  EXPECT_LT(worstRemission, 0.20);
  // The true log case fatality rises steadily: the fitted one may not turn.
  const Series& cf = fit.disease.ModelSeries[kCaseFatality][kMales];
  int turns = 0;
  for (int a = 31; a < 90; ++a) {
    if ((cf[a + 1] - cf[a]) * (cf[a] - cf[a - 1]) < 0.0) ++turns;
  }
  EXPECT_EQ(turns, 0);
  // Beyond the last input the hazards go on as they went: no collapse, no turn.
  if (sim.LastAge < kMaxAge) {
    for (int a = sim.LastAge; a < kMaxAge; ++a) {
      EXPECT_GT(cf[a + 1], cf[a]) << "case fatality at " << a;
      EXPECT_NEAR(fit.Ratio(kCaseFatality, a + 1), 1.0, 0.5) << "case fatality at " << a + 1;
      EXPECT_NEAR(fit.Ratio(kIncidence, a + 1), 1.0, 0.5) << "incidence at " << a + 1;
    }
  }
  for (int a = 0; a <= kMaxAge; ++a) {
    for (int v : {kIncidence, kRemission, kCaseFatality, kPrevalence, kMortality}) {
      ASSERT_TRUE(std::isfinite(fit.disease.ModelSeries[v][kMales][a])) << v << " at " << a;
    }
  }
  std::printf(
      "[ figures  ] %s: largest error at 30-90: incidence %.1f %%, case fatality %.1f %%, "
      "remission %.1f %%; %d zero counts\n",
      Describe({sim, 0}).c_str(), 100 * worstIncidence, 100 * worstCaseFatality,
      100 * worstRemission, fit.zeros);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CountsFitTest,
    ::testing::Values(Simulation{"SingleYears", 1}, Simulation{"FiveYears", 5},
                      Simulation{"TenYears", 10}, Simulation{"SingleYears", 1, 0.0, false, 2},
                      Simulation{"FiveYears", 5, 0.0, false, 2},
                      Simulation{"TenYears", 10, 0.0, false, 2},
                      Simulation{"FiveYearsRemission", 5, 0.05, false, 1, 100000.0},
                      Simulation{"SingleYearsNoDeathsInMidlife", 1, 0.0, false, 1, 20000.0, true,
                                 0.25},
                      Simulation{"FiveYearsIncidenceRate", 5, 0.0, true},
                      Simulation{"FiveYearsUpTo84", 5, 0.0, false, 1, 20000.0, false, 0.10, 84}),
    Describe);

// How often the fit's 95 % intervals cover the true incidence and case fatality, over many sets
// of five-year count inputs drawn from the same hazards: counts as chance makes them, and counts
// that vary between groups four times as much (the fit must see it and widen its intervals).
// KAVREL_COVERAGE_SETS sets the number of sets (200 by default; 40 in a debugging build, with a
// bound that allows for their chance).
class CoverageTest : public ::testing::TestWithParam<double> {};

TEST_P(CoverageTest, CoverTheTruth) {
  const double dispersion = GetParam();
  const char* asked = std::getenv("KAVREL_COVERAGE_SETS");
#ifdef NDEBUG
  constexpr int kDefaultSets = 200;
#else
  constexpr int kDefaultSets = 40;  // a debugging or sanitizer build fits many times slower
#endif
  const int sets = asked != nullptr ? std::max(1, std::atoi(asked)) : kDefaultSets;
  const int ages[] = {40, 60, 80};
  std::array<std::array<int, 3>, 2> covered{};  // incidence, case fatality by age
  double widest = 0.0;
  int widened = 0;
  double dispersions = 0.0;
  for (int k = 0; k < sets; ++k) {
    Simulation sim{"FiveYears", 5};
    sim.Seed = 1000 + static_cast<unsigned>(k);
    sim.Dispersion = dispersion;
    CountsFit fit(sim);
    ASSERT_TRUE(fit.Calculate());
    const OutputIntervals& intervals = fit.disease.Intervals[kMales];
    ASSERT_TRUE(intervals.Present) << "set " << k;
    widened += intervals.Widened > 1.0 ? 1 : 0;
    dispersions += intervals.Dispersion;
    for (int i = 0; i < 3; ++i) {
      const int a = ages[i];
      const double truth[2] = {TrueIncidence(a), TrueCaseFatality(a)};
      const int variables[2] = {kIncidence, kCaseFatality};
      for (int h = 0; h < 2; ++h) {
        const double lower = intervals.Lower[variables[h]][a];
        const double upper = intervals.Upper[variables[h]][a];
        const double fitted = fit.disease.ModelSeries[variables[h]][kMales][a];
        ASSERT_LE(lower, fitted);
        ASSERT_GE(upper, fitted);
        widest = std::max(widest, upper / lower);
        if (lower <= truth[h] && truth[h] <= upper) ++covered[h][i];
      }
    }
  }
  // The binomial chance of the count at 95 %: two and a half standard deviations either side
  // (at 200 sets 91.9-98.1 %, the 90-98 % asked for).
  const double spread = 2.5 * std::sqrt(0.95 * 0.05 / sets);
  for (int h = 0; h < 2; ++h) {
    for (int i = 0; i < 3; ++i) {
      const double share = static_cast<double>(covered[h][i]) / sets;
      std::printf("[ figures  ] dispersion %g, %s at %d: covered in %.1f %% of %d sets\n",
                  dispersion, h == 0 ? "incidence" : "case fatality", ages[i], 100.0 * share, sets);
      EXPECT_GE(share, std::min(0.90, 0.95 - spread)) << h << " at " << ages[i];
      EXPECT_LE(share, std::max(0.98, 0.95 + spread)) << h << " at " << ages[i];
    }
  }
  std::printf(
      "[ figures  ] dispersion %g: widest interval upper %.2f times lower; intervals widened in "
      "%d of %d sets; mean estimated dispersion %.2f\n",
      dispersion, widest, widened, sets, dispersions / sets);
  // Counts that agree as chance allows are rarely taken for disagreeing; counts that disagree
  // four times as much nearly always are.
  if (dispersion == 1.0) {
    EXPECT_LE(widened, std::max(2, sets / 10));
  } else {
    EXPECT_GE(widened, sets * 9 / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, CoverageTest, ::testing::Values(1.0, 4.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::string(info.param == 1.0 ? "AsChanceAllows"
                                                                : "FourTimesOverdispersed");
                         });

// A fit gives the same intervals whether it runs alone or beside others on their own threads.
TEST(CountsFitIntervalsTest, SameOnEveryThread) {
  CountsFit alone(Simulation{"FiveYears", 5});
  ASSERT_TRUE(alone.Calculate());
  std::vector<std::unique_ptr<CountsFit>> fits;
  for (int k = 0; k < 4; ++k)
    fits.push_back(std::make_unique<CountsFit>(Simulation{"FiveYears", 5}));
  std::vector<std::thread> threads;
  std::vector<char> ran(fits.size(), 0);
  for (std::size_t k = 0; k < fits.size(); ++k) {
    threads.emplace_back([&, k] { ran[k] = fits[k]->Calculate() ? 1 : 0; });
  }
  for (std::thread& t : threads) t.join();
  const OutputIntervals& expected = alone.disease.Intervals[kMales];
  ASSERT_TRUE(expected.Present);
  for (std::size_t k = 0; k < fits.size(); ++k) {
    ASSERT_TRUE(ran[k]);
    const OutputIntervals& got = fits[k]->disease.Intervals[kMales];
    EXPECT_EQ(got.Lower, expected.Lower);
    EXPECT_EQ(got.Upper, expected.Upper);
  }
}

// Inputs without precision give no intervals: none are claimed.
TEST(CountsFitIntervalsTest, NoneWithoutPrecision) {
  CountsFit fit(Simulation{"FiveYears", 5});
  for (auto& rows : fit.disease.InputRows) {
    for (Tinputdat& row : rows[kMales]) row.Precision = {};
  }
  ASSERT_TRUE(fit.Calculate());
  EXPECT_FALSE(fit.disease.Intervals[kMales].Present);
}

// Every output's limits lie within what the output can be and around its value: a prevalence
// within 0 and 1, a hazard, duration or mortality above 0, RR mortality at least 1 and just what
// its case fatality's limits imply (1 + case fatality / all-cause mortality). A small area's
// counts give wide intervals, where a limit made on the wrong scale leaves its range first.
TEST(CountsFitIntervalsTest, LimitsStayWithinEachOutputsRange) {
  for (const double persons : {20000.0, 400.0}) {
    Simulation sim{"FiveYears", 5};
    sim.Persons = persons;
    CountsFit fit(sim);
    ASSERT_TRUE(fit.Calculate()) << persons << " persons";
    const OutputIntervals& intervals = fit.disease.Intervals[kMales];
    ASSERT_TRUE(intervals.Present) << persons << " persons";
    for (int v = 0; v < kVariableCount; ++v) {
      for (int a = 0; a <= kMaxAge; ++a) {
        const double value = fit.disease.OutputSeries[v][kMales][a];
        const double lower = intervals.Lower[v][a];
        const double upper = intervals.Upper[v][a];
        SCOPED_TRACE(std::string(kVariableDisplayNames[v]) + " at " + std::to_string(a) + ", " +
                     std::to_string(static_cast<int>(persons)) + " persons");
        ASSERT_TRUE(std::isfinite(lower) && std::isfinite(upper));
        EXPECT_LE(lower, value);
        EXPECT_GE(upper, value);
        EXPECT_GE(lower, v == kRRMortality ? 1.0 : 0.0);
        if (v == kPrevalence) {
          EXPECT_LE(upper, 1.0);
        }
      }
    }
    // RR mortality's limits are its case fatality's, through the same function.
    for (const int a : {0, 20, 50, 80}) {
      const double m = fit.AllCause(a);
      EXPECT_NEAR(intervals.Lower[kRRMortality][a], 1.0 + intervals.Lower[kCaseFatality][a] / m,
                  1e-6 * intervals.Upper[kRRMortality][a])
          << a;
      EXPECT_NEAR(intervals.Upper[kRRMortality][a], 1.0 + intervals.Upper[kCaseFatality][a] / m,
                  1e-6 * intervals.Upper[kRRMortality][a])
          << a;
    }
  }
}

// A remission given as 0 at every age without precision and without "Exact" (how a chronic
// disease is usually entered) is taken as given: the other outputs get their intervals, and
// remission's own are its value.
TEST(CountsFitIntervalsTest, RemissionOfZeroCountsAsGiven) {
  Simulation sim{"FiveYears", 5};
  sim.RemissionExact = false;
  CountsFit fit(sim);
  ASSERT_TRUE(fit.Calculate());
  const OutputIntervals& intervals = fit.disease.Intervals[kMales];
  ASSERT_TRUE(intervals.Present);
  CountsFit exact(Simulation{"FiveYears", 5});
  ASSERT_TRUE(exact.Calculate());
  for (const int a : {40, 60, 80}) {
    const double value = fit.disease.OutputSeries[kRemission][kMales][a];
    EXPECT_LT(value, 1e-5);  // held at what the plain 0 pulls it to
    EXPECT_EQ(intervals.Lower[kRemission][a], value);
    EXPECT_EQ(intervals.Upper[kRemission][a], value);
    // As wide as with remission marked exact.
    const double width = intervals.Upper[kIncidence][a] / intervals.Lower[kIncidence][a];
    const OutputIntervals& held = exact.disease.Intervals[kMales];
    EXPECT_NEAR(width, held.Upper[kIncidence][a] / held.Lower[kIncidence][a], 0.05 * width) << a;
  }
}

}  // namespace
}  // namespace kavrel
