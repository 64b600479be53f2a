// The exact derivatives of the fit over all ages against differences of the function itself, on
// every mixture of inputs the fit takes: plain figures and counts, intervals, incidence as a hazard
// or a rate in the whole population, time trends, durations, a fitted share diseased at birth,
// single years with zero counts and wide groups. The differences are central and extrapolated
// (Richardson), so that they are good to far better than the tolerance.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/messages_log.h"
#include "core/base/user_dialogs.h"
#include "core/engine/calc_options.h"
#include "core/engine/demo_disease.h"
#include "core/engine/disease.h"
#include "core/engine/fit_report.h"
#include "core/engine/fitter.h"
#include "core/engine/joint_fit.h"
#include "engine/published_figures.h"
#include "support/plain_model.h"

namespace kavrel {
namespace {

enum class Precision { kPlain, kCounts, kInterval };

struct Mixture {
  const char* Name;
  std::vector<int> Given;
  int Width = 5;
  Precision Kind = Precision::kPlain;
  bool IncidenceAsRate = false;
  bool Trends = false;
  double Remission = 0.0;  // fitted when above 0, else given as 0 and exact
  bool BirthFitted = false;
  bool ZeroCountsYoung = false;  // no events below age 15
};

class FitDerivativesTest : public ::testing::TestWithParam<Mixture> {
 protected:
  static constexpr int kMaxAge = 100;

  void SetUp() override {
    const Mixture& m = GetParam();
    allCause = DemoAllCauseMortality(kMaxAge);
    for (int s = 0; s < kSexCount; ++s) {
      for (int a = 0; a <= kHighestPossibleAge; ++a)
        population[s][a] = 5000.0 * std::exp(-0.01 * a);
    }
    Tdisease truth("truth");
    for (int a = 0; a <= kMaxAge; ++a) {
      truth.InputSeries[kIncidence][kMales][a] = 3e-5 * std::exp(0.075 * a);
      truth.InputSeries[kRemission][kMales][a] = m.Remission;
      truth.InputSeries[kCaseFatality][kMales][a] = 0.006 * std::exp(0.04 * a);
    }
    if (m.Trends) {
      truth.Trends[0].Blocks = {{-25, 0, 0.98}};
      truth.Trends[2].Blocks = {{-15, 0, 1.01}};
      truth.ApplyTrends(true);
      disease.Trends = truth.Trends;
    }
    const ModelEnvironment env{kMaxAge, allCause, log, &population};
    testing::PlainModel(truth, kMales, env, false);
    disease.IncidenceIsHazard = !m.IncidenceAsRate;
    std::vector<int> given = m.Given;
    if (m.Remission == 0.0) given.push_back(kRemission);
    for (const int v : given) {
      const Series& source = v == kIncidence && m.IncidenceAsRate ? truth.PopRateIncidence[kMales]
                                                                  : truth.ModelSeries[v][kMales];
      disease.InputPresent[v][kMales] = true;
      auto& rows = disease.InputRows[v][kMales];
      for (int lage = 0; lage <= kMaxAge; lage += m.Width) {
        const int hage = std::min(lage + m.Width, kMaxAge + 1);
        Tinputdat row;
        row.Index = static_cast<int>(rows.size());
        row.Lage = lage;
        row.Hage = hage;
        row.Waarde = testing::ThreeDigits(
            GroupFigure(v, source, truth.ModelSeries[kPrevalence][kMales],
                        m.IncidenceAsRate ? truth.PopRateIncidence[kMales]
                                          : truth.ModelSeries[kIncidence][kMales],
                        !m.IncidenceAsRate, lage, hage, kMaxAge, &population[kMales]));
        const bool counted = v == kIncidence || v == kPrevalence || v == kMortality;
        if (m.Kind == Precision::kCounts && counted) {
          double persons = 0.0;
          for (int a = lage; a < hage; ++a) persons += population[kMales][a];
          const double count =
              m.ZeroCountsYoung && lage < 15 ? 0.0 : std::round(row.Waarde * persons);
          row.Precision = {InputPrecision::Kind::kCount, count, persons, 0.0, 0.0};
          row.Waarde = count / persons;
        } else if (m.Kind == Precision::kInterval && counted && row.Waarde > 0.0) {
          row.Precision = {InputPrecision::Kind::kInterval, 0.0, 0.0, row.Waarde * 0.8,
                           row.Waarde * 1.25};
        }
        rows.push_back(row);
        for (int a = lage; a < hage; ++a) disease.InputSeries[v][kMales][a] = row.Waarde;
      }
    }
    options.Method = FitMethod::kAllAges;
    options.MaximumValue[0] = "1";
    options.PrevalenceAtBirth = m.BirthFitted;
    options.Exact = {false, m.Remission == 0.0, false};
    options.ApplyTrends = m.Trends;
    disease.ApplyTrends(m.Trends);
  }

  int maxAge = kMaxAge;
  std::array<Series, kSexCount> allCause{};
  std::array<Series, kSexCount> population{};
  MessagesLog log{[] { return std::string("12:00:00"); }};
  ScriptedDialogs dialogs;
  Tdisease disease{"Mixture"};
  CalcOptions options;
};

// The slopes of f by central differences at steps h and h/2, extrapolated (error of order h^4).
template <typename F>
std::vector<double> Differences(const std::vector<double>& p, int rows, double h, F&& f) {
  const std::size_t count = p.size();
  std::vector<double> slopes(static_cast<std::size_t>(rows) * count, 0.0);
  std::vector<double> up;
  std::vector<double> down;
  for (std::size_t k = 0; k < count; ++k) {
    std::array<std::vector<double>, 2> central;
    for (std::size_t half = 0; half < 2; ++half) {
      const double step = half == 0 ? h : h / 2.0;
      std::vector<double> at = p;
      at[k] = p[k] + step;
      EXPECT_TRUE(f(at, up));
      at[k] = p[k] - step;
      EXPECT_TRUE(f(at, down));
      for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
        central[half].push_back((up[r] - down[r]) / (2.0 * step));
      }
    }
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      slopes[r * count + k] = (4.0 * central[1][r] - central[0][r]) / 3.0;
    }
  }
  return slopes;
}

std::string Text(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", x);
  return text;
}

// How the exact slopes compare with the differences. The differences at two step sizes (2e-2
// and 4e-3) tell how good the differences are themselves: their rounding grows as the step
// shrinks and their truncation as it grows, so that the two disagree by about the error of
// either; the function's own rounding, measured, bounds what chance leaves of that. A slope misses
// by what it lies off the differences beyond that, relative to the largest slope of its row (of a
// residual or output) or to itself if larger. Also the share of slopes the differences know to
// within a tenth of the tolerance: where the comparison bites.
struct Comparison {
  double Worst = 0.0;
  std::string Where;
  double Sharp = 0.0;
};

template <typename F>
Comparison Compare(const std::vector<double>& exact, const std::vector<double>& p, int rows,
                   double tolerance, F&& f, const std::vector<double>* values = nullptr) {
  const std::vector<double> coarse = Differences(p, rows, 2e-2, f);
  const std::vector<double> fine = Differences(p, rows, 4e-3, f);
  const std::size_t columns = p.size();
  // The rounding of the function itself: its second difference over a step of 1e-7, where
  // curvature adds nothing measurable, in two directions. The coarse differences magnify it
  // about 70 times.
  std::vector<double> jitter(static_cast<std::size_t>(rows), 0.0);
  for (int direction = 0; direction < 2; ++direction) {
    std::array<std::vector<double>, 3> at;
    for (int side = -1; side <= 1; ++side) {
      std::vector<double> q = p;
      for (std::size_t k = 0; k < q.size(); ++k) {
        q[k] += side * 1e-7 * std::sin(2.3 * static_cast<double>(k + 1) * (direction + 1));
      }
      EXPECT_TRUE(f(q, at[static_cast<std::size_t>(side + 1)]));
    }
    for (std::size_t r = 0; r < jitter.size(); ++r) {
      jitter[r] = std::max(jitter[r], std::fabs(at[0][r] - 2.0 * at[1][r] + at[2][r]));
    }
  }
  Comparison c;
  int sharp = 0;
  int counted = 0;
  for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
    // An output below one in a hundred million is 0 for every purpose, and the model's own
    // arithmetic knows it only to a few digits (the disease's deaths among the healthy of a year
    // are 1 less the shares still alive, at young ages a difference of numbers equal to 12 places).
    if (values != nullptr && std::fabs((*values)[r]) < 1e-8) continue;
    double largest = 0.0;
    for (std::size_t k = 0; k < columns; ++k) {
      largest = std::max(largest, std::fabs(coarse[r * columns + k]));
    }
    for (std::size_t k = 0; k < columns; ++k) {
      const double e = exact[r * columns + k];
      const double d = coarse[r * columns + k];
      const double own = std::fabs(d - fine[r * columns + k]) + 100.0 * jitter[r];
      const double scale = std::max({std::fabs(d), largest, 1e-300});
      const double miss = std::max(0.0, std::fabs(e - d) - own) / scale;
      if (d != 0.0) {
        ++counted;
        if (own < 0.1 * tolerance * scale) ++sharp;
      }
      if (!(miss <= c.Worst)) {
        c.Worst = miss;
        c.Where = "row " + std::to_string(r) + ", parameter " + std::to_string(k) + ": exact " +
                  Text(e) + ", differences " + Text(d) + " (own error " + Text(own) +
                  "), row largest " + Text(largest);
      }
    }
  }
  c.Sharp = counted > 0 ? static_cast<double>(sharp) / counted : 0.0;
  return c;
}

TEST_P(FitDerivativesTest, ExactSlopesMatchDifferences) {
  const ModelEnvironment env{kMaxAge, allCause, log, &population};
  Tfitter fit(ProblemOf(disease, kMales, GetParam().Trends), env, options);
  fit.FitPerAgeGroup(dialogs);
  const AllAgesCheck check(fit);
  ASSERT_GT(check.ParameterCount(), 0);
  // Away from the fit per age group's point, so that nothing sits on a special value.
  std::vector<double> p = check.Start();
  for (std::size_t k = 0; k < p.size(); ++k) p[k] += 0.05 * std::sin(1.7 * static_cast<double>(k));
  if (GetParam().BirthFitted) p.back() = std::max(p.back(), 0.3);

  constexpr double kTolerance = 1e-6;
  std::vector<double> exact;
  ASSERT_TRUE(check.Jacobian(p, exact));
  const Comparison residuals = Compare(exact, p, check.ResidualCount(), kTolerance,
                                       [&](const std::vector<double>& at, std::vector<double>& r) {
                                         return check.Residuals(at, r);
                                       });
  EXPECT_LT(residuals.Worst, kTolerance) << residuals.Where;
  EXPECT_GT(residuals.Sharp, 0.9);

  // Every output at every age, as the intervals carry them.
  ASSERT_TRUE(check.OutputJacobian(p, exact));
  std::vector<double> outputs;
  ASSERT_TRUE(check.Outputs(p, outputs));
  const Comparison slopes = Compare(
      exact, p, static_cast<int>(outputs.size()), kTolerance,
      [&](const std::vector<double>& at, std::vector<double>& o) { return check.Outputs(at, o); },
      &outputs);
  EXPECT_LT(slopes.Worst, kTolerance) << slopes.Where;
  EXPECT_GT(slopes.Sharp, 0.9);
}

INSTANTIATE_TEST_SUITE_P(
    Mixtures, FitDerivativesTest,
    ::testing::Values(
        Mixture{"PlainPrevalenceMortality", {kPrevalence, kMortality}},
        Mixture{"CountsIncidencePrevalenceMortality",
                {kIncidence, kPrevalence, kMortality},
                5,
                Precision::kCounts},
        Mixture{"IncidenceRateCounts",
                {kIncidence, kPrevalence, kMortality},
                10,
                Precision::kCounts,
                true},
        Mixture{"DurationRRMortalityRemission",
                {kPrevalence, kDuration, kRRMortality},
                5,
                Precision::kPlain,
                false,
                false,
                0.02},
        Mixture{"TrendsTenYears", {kPrevalence, kMortality}, 10, Precision::kPlain, false, true},
        Mixture{"TrendsIncidenceRateDuration",
                {kIncidence, kPrevalence, kDuration},
                5,
                Precision::kPlain,
                true,
                true},
        Mixture{"IntervalsBirthFitted",
                {kPrevalence, kMortality},
                5,
                Precision::kInterval,
                false,
                false,
                0.0,
                true},
        Mixture{"SingleYearsZeroCounts",
                {kIncidence, kPrevalence},
                1,
                Precision::kCounts,
                false,
                false,
                0.0,
                false,
                true},
        Mixture{"OneGroupCaseFatality", {kPrevalence, kMortality, kCaseFatality}, 101}),
    [](const ::testing::TestParamInfo<Mixture>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kavrel
