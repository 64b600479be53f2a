// The fit over all ages on plain published figures: rates and proportions by age group without
// counts, made from known smooth hazards through the model and rounded to three significant
// digits, as a statistics office prints them. Nothing says how precise they are; the fit has to
// find that out from the figures themselves and must not chase their rounding with bends.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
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

using testing::ThreeDigits;

// The inputs that determine the hazards together.
enum class Mixture {
  kPrevalenceMortality,            // remission 0 given exactly
  kPrevalenceDurationRRMortality,  // remission fitted
  // Incidence as a rate in the whole population and prevalence by group; remission and case
  // fatality each as one figure for all ages (as summaries often give them); all three fitted.
  kIncidenceRatePrevalenceOverAllAges,
  kPrevalenceIncidence,  // remission 0 given exactly; case fatality fitted
};

enum class CaseFatalityShape { kLinear, kProportionalToMortality, kConstant };

struct PlainCase {
  Mixture Inputs;
  int MaxAge;
  int Width;  // years per published group
  CaseFatalityShape Shape;
  bool Trend;
};

std::string Name(const ::testing::TestParamInfo<PlainCase>& info) {
  static const char* const mixtures[] = {"PrevalenceMortality", "PrevalenceDurationRRMortality",
                                         "IncidenceRateOverAllAges", "PrevalenceIncidence"};
  static const char* const shapes[] = {"Linear", "Proportional", "Constant"};
  const PlainCase& c = info.param;
  char name[96];
  std::snprintf(name, sizeof name, "%sUp%dGroups%d%s%s", mixtures[static_cast<int>(c.Inputs)],
                c.MaxAge, c.Width, shapes[static_cast<int>(c.Shape)], c.Trend ? "Trend" : "");
  return name;
}

// Every mixture at both highest ages in single years, five- and ten-year groups; the shape of
// case fatality and the trend vary along.
std::vector<PlainCase> Cases() {
  std::vector<PlainCase> cases;
  for (const Mixture m :
       {Mixture::kPrevalenceMortality, Mixture::kPrevalenceDurationRRMortality,
        Mixture::kIncidenceRatePrevalenceOverAllAges, Mixture::kPrevalenceIncidence}) {
    for (const int maxAge : {85, 110}) {
      for (const int width : {1, 5, 10}) {
        // Below 40 a case fatality that follows all-cause mortality is a few in ten thousand;
        // without mortality or RR mortality nothing in plain figures tells it, so there it is
        // linear in age (above 1 % from age 15).
        const bool deathsGiven =
            m == Mixture::kPrevalenceMortality || m == Mixture::kPrevalenceDurationRRMortality;
        CaseFatalityShape shape = width == 5 && deathsGiven
                                      ? CaseFatalityShape::kProportionalToMortality
                                      : CaseFatalityShape::kLinear;
        if (m == Mixture::kIncidenceRatePrevalenceOverAllAges) shape = CaseFatalityShape::kConstant;
        const bool trend =
            (m == Mixture::kPrevalenceMortality || m == Mixture::kPrevalenceIncidence) &&
            maxAge == 110;
        cases.push_back({m, maxAge, width, shape, trend});
      }
    }
  }
  return cases;
}

using testing::Turns;

class PlainFigures {
 public:
  explicit PlainFigures(const PlainCase& c)
      : c_(c), allCause_(DemoAllCauseMortality(c.MaxAge)), disease_("Plain") {
    for (int s = 0; s < kSexCount; ++s) {
      for (int a = 0; a <= kHighestPossibleAge; ++a) {
        population_[s][a] =
            1000.0 * std::exp(-0.012 * a) * (a > 85 ? std::exp(-0.1 * (a - 85)) : 1);
      }
    }
    Publish();
  }

  // "Prevalence at birth" checked, as it is by default, for a disease nobody is born with.
  void CheckPrevalenceAtBirth() { options_.PrevalenceAtBirth = true; }

  ModelEnvironment Env() { return ModelEnvironment{c_.MaxAge, allCause_, log_, &population_}; }

  bool Calculate() {
    simplex_.WarnOnMaxIterations = false;
    simplex_.AskMoreIterations = false;
    return RunCalculation(disease_, kMales, Env(),
                          OptionsOfWindows(options_, simplex_, processing_), dialogs_);
  }

  const Tdisease& Disease() const { return disease_; }
  const Series& Truth(int v) const { return truth_[v][kMales]; }
  std::vector<std::string> Texts() const { return dialogs_.Texts(); }
  const std::array<Series, kSexCount>& Population() const { return population_; }
  double TrueRemission() const { return remission_; }

 private:
  // The truth through the model, then each given variable as its group figures: events over the
  // person-years of those at risk (the healthy for incidence, the diseased for remission and case
  // fatality, everybody for a population rate, prevalence and mortality).
  void Publish() {
    const int maxAge = c_.MaxAge;
    Tdisease truth("truth");
    truth.IncidenceIsHazard = true;
    remission_ = c_.Inputs == Mixture::kPrevalenceDurationRRMortality        ? 0.02
                 : c_.Inputs == Mixture::kIncidenceRatePrevalenceOverAllAges ? 0.05
                                                                             : 0.0;
    for (int a = 0; a <= maxAge; ++a) {
      truth.InputSeries[kIncidence][kMales][a] = 0.00004 * std::exp(0.08 * a);
      truth.InputSeries[kRemission][kMales][a] = remission_;
      double cf = 0.02;
      if (c_.Shape == CaseFatalityShape::kLinear) cf = 0.002 + 0.0006 * a;
      if (c_.Shape == CaseFatalityShape::kProportionalToMortality) {
        cf = 0.5 * allCause_[kMales][a];
      }
      truth.InputSeries[kCaseFatality][kMales][a] = cf;
    }
    if (c_.Trend) {
      truth.Trends[0].Blocks = {{-20, 0, 0.985}};
      truth.ApplyTrends(true);
      disease_.Trends = truth.Trends;
      processing_.TrendApplyChecked = true;
    }
    PlainModel(truth, kMales, Env(), false);
    truth_ = truth.ModelSeries;
    const PerVariableAndSex<Series>& t = truth_;
    const Series& persons = population_[kMales];

    const bool rate = c_.Inputs == Mixture::kIncidenceRatePrevalenceOverAllAges;
    disease_.IncidenceIsHazard = !rate;
    const auto publish = [&](int v, int width) {
      disease_.InputPresent[v][kMales] = true;
      auto& rows = disease_.InputRows[v][kMales];
      for (int lage = 0; lage <= maxAge; lage += width) {
        const int hage = std::min(lage + width, maxAge + 1);
        double events = 0.0;
        double atRisk = 0.0;
        for (int a = lage; a < hage; ++a) {
          const double p = t[kPrevalence][kMales][a];
          double value = t[v][kMales][a];
          double weight = persons[a];
          if (v == kIncidence) {
            if (rate) {
              value = truth.PopRateIncidence[kMales][a];
            } else {
              weight *= 1.0 - p;
            }
          }
          if (v == kRemission || v == kCaseFatality || v == kRRMortality) weight *= p;
          if (v == kDuration) weight *= (1.0 - p) * t[kIncidence][kMales][a];
          events += value * weight;
          atRisk += weight;
        }
        Tinputdat row;
        row.Index = static_cast<int>(rows.size());
        row.Lage = lage;
        row.Hage = hage;
        row.Waarde = ThreeDigits(atRisk > 0.0 ? events / atRisk : 0.0);
        rows.push_back(row);
        for (int a = lage; a < hage; ++a) disease_.InputSeries[v][kMales][a] = row.Waarde;
      }
    };
    switch (c_.Inputs) {
      case Mixture::kPrevalenceMortality:
        publish(kPrevalence, c_.Width);
        publish(kMortality, c_.Width);
        break;
      case Mixture::kPrevalenceDurationRRMortality:
        publish(kPrevalence, c_.Width);
        publish(kDuration, c_.Width);
        publish(kRRMortality, c_.Width);
        break;
      case Mixture::kIncidenceRatePrevalenceOverAllAges:
        publish(kIncidence, c_.Width);
        publish(kPrevalence, c_.Width);
        publish(kRemission, maxAge + 1);
        publish(kCaseFatality, maxAge + 1);
        break;
      case Mixture::kPrevalenceIncidence:
        publish(kPrevalence, c_.Width);
        publish(kIncidence, c_.Width);
        break;
    }
    const bool remissionZero = remission_ == 0.0;
    if (remissionZero) publish(kRemission, maxAge + 1);
    options_.Method = FitMethod::kAllAges;
    // The old ages' true incidence passes the default maximum of 0.1.
    options_.MaximumValue[0] = std::string(1, '1');
    // The truth has nobody diseased at birth; the group mean of 0-4 is no birth prevalence.
    options_.PrevalenceAtBirth = false;
    options_.Exact = {false, remissionZero, false};
  }

  PlainCase c_;
  std::array<Series, kSexCount> allCause_;
  std::array<Series, kSexCount> population_{};
  std::array<Series, kSexCount> otherCause_{};
  MessagesLog log_{[] { return std::string("12:00:00"); }};
  CalcOptionsWindowState options_;
  SimplexSettings simplex_;
  ProcessingWindowState processing_;
  ScriptedDialogs dialogs_;
  Tdisease disease_;
  PerVariableAndSex<Series> truth_{};
  double remission_ = 0.0;
};

class PlainFiguresTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainFiguresTest, ReproducesEveryGroupAndRecoversSmoothHazards) {
  const PlainCase& c = GetParam();
  PlainFigures f(c);
  ASSERT_TRUE(f.Calculate()) << (f.Texts().empty() ? "" : f.Texts().back());
  const FitReport report = BuildFitReport(f.Disease(), kMales, c.MaxAge, &f.Population());
  ASSERT_FALSE(report.Rows.empty());
  double worstInput = 0.0;
  for (const FitReportRow& row : report.Rows) {
    if (!row.Deviation) continue;
    worstInput = std::max(worstInput, std::fabs(*row.Deviation));
    EXPECT_LT(std::fabs(*row.Deviation), 0.03)
        << kVariableDisplayNames[row.Variable] << " " << row.Label << ": input " << row.Input
        << ", output " << row.Output;
  }
  const Series* fitted[kVariableCount];
  for (int v = 0; v < kVariableCount; ++v) fitted[v] = &f.Disease().ModelSeries[v][kMales];
  double worst[3] = {0.0, 0.0, 0.0};  // incidence, remission, case fatality
  const int hazards[3] = {kIncidence, kRemission, kCaseFatality};
  for (int a = 20; a <= 80; ++a) {
    for (int h = 0; h < 3; ++h) {
      const int v = hazards[h];
      if (v == kRemission && f.TrueRemission() == 0.0) continue;
      const double miss = std::fabs((*fitted[v])[a] / f.Truth(v)[a] - 1.0);
      worst[h] = std::max(worst[h], miss);
      EXPECT_LT(miss, v == kRemission ? 0.15 : 0.07)
          << kVariableDisplayNames[v] << " at " << a << ": fitted " << (*fitted[v])[a] << ", truth "
          << f.Truth(v)[a];
    }
  }
  const int last = std::min(95, c.MaxAge);
  for (int h = 0; h < 3; ++h) {
    const int v = hazards[h];
    if (v == kRemission && f.TrueRemission() == 0.0) continue;
    EXPECT_LE(Turns(*fitted[v], 20, last), Turns(f.Truth(v), 20, last))
        << kVariableDisplayNames[v] << " turns between 20 and " << last;
  }
  // No fitted hazard at the edge of its range at the youngest or the highest age.
  for (int h = 0; h < 3; ++h) {
    const int v = hazards[h];
    if (v == kRemission && f.TrueRemission() == 0.0) continue;
    for (const int a : {0, c.MaxAge}) {
      const double value = (*fitted[v])[a];
      EXPECT_TRUE(std::isfinite(value) && value > 1e-12) << kVariableDisplayNames[v] << " at " << a;
      const double truth = f.Truth(v)[a];
      EXPECT_LT(value, 5.0 * truth) << kVariableDisplayNames[v] << " at " << a;
    }
  }
  std::printf(
      "[ figures  ] %s: worst input %.2f %%; hazards at 20-80 incidence %.1f %%, "
      "remission %.1f %%, case fatality %.1f %%; error estimated %.2f %%\n",
      Name({c, 0}).c_str(), 100 * worstInput, 100 * worst[0], 100 * worst[1], 100 * worst[2],
      100 * f.Disease().FitPlainError[kMales]);
}

INSTANTIATE_TEST_SUITE_P(Mixtures, PlainFiguresTest, ::testing::ValuesIn(Cases()), Name);

// With "Prevalence at birth" the youngest group's figure is no prevalence at birth: the share
// diseased at birth is fitted with the hazards, and the young groups are reproduced.
TEST(PlainFiguresBirth, TheYoungestGroupIsNoPrevalenceAtBirth) {
  for (const PlainCase& c :
       {PlainCase{Mixture::kPrevalenceMortality, 85, 5, CaseFatalityShape::kLinear, false},
        PlainCase{Mixture::kPrevalenceDurationRRMortality, 110, 10, CaseFatalityShape::kLinear,
                  false}}) {
    PlainFigures f(c);
    f.CheckPrevalenceAtBirth();
    ASSERT_TRUE(f.Calculate());
    const FitReport report = BuildFitReport(f.Disease(), kMales, c.MaxAge, &f.Population());
    for (const FitReportRow& row : report.Rows) {
      if (row.Deviation) {
        EXPECT_LT(std::fabs(*row.Deviation), 0.03)
            << Name({c, 0}) << ": " << kVariableDisplayNames[row.Variable] << " " << row.Label;
      }
    }
    const double youngest = f.Disease().InputRows[kPrevalence][kMales].front().Waarde;
    EXPECT_LT(f.Disease().BirthPrevalence[kMales], 0.1 * youngest) << Name({c, 0});
  }
}

}  // namespace
}  // namespace kavrel
