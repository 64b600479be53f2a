#include "core/results/graph_lines.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/engine/disease.h"

namespace kavrel {
namespace {

TEST(GraphLinesTest, InputLinesThenOutputLinesOnceCalculated) {
  Tdisease disease("Asthma");
  disease.InputPresent[kIncidence][kMales] = true;
  disease.InputPresent[kRRMortality][kMales] = true;
  disease.FromOutput[kPrevalence][kMales] = true;
  disease.InputPresent[kRemission][kFemales] = true;  // the other sex does not count
  const ViewSettings view;
  auto lines = ProcessingGraphLines(disease, kMales, view);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Title, "Incidence (i)");
  EXPECT_EQ(lines[1].Title, "Prevalence (i)");
  EXPECT_EQ(lines[2].Title, "RR Mortality (i)");
  EXPECT_EQ(lines[0].Data, &disease.InputSeries[kIncidence][kMales]);
  EXPECT_EQ(lines[0].Width, view.InputLineWidth);
  EXPECT_FALSE(lines[2].Visible);  // RR mortality starts hidden, on the right axis
  EXPECT_TRUE(lines[2].RightAxis);

  disease.Calculated[kMales] = true;
  lines = ProcessingGraphLines(disease, kMales, view);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3].Title, "Incidence (o)");
  EXPECT_EQ(lines[3].Data, &disease.OutputSeries[kIncidence][kMales]);
  EXPECT_EQ(lines[3].LineColour, view.OutputLines[kIncidence].LineColour);
  EXPECT_EQ(GraphCaption(disease, kMales), "Disease: Asthma, Males");

  // The axes say what they show: the visible lines' variables, grouped by unit.
  EXPECT_EQ(AxisTitle(lines, false), "Per person-year; proportion");
  EXPECT_EQ(AxisTitle(lines, true), "Case fatality (per person-year)");  // duration, RR hidden
  for (PlotLine& line : lines) line.Visible = line.Variable == kRRMortality;
  EXPECT_EQ(AxisTitle(lines, true), "RR mortality (ratio)");
  EXPECT_EQ(AxisTitle(lines, false), "");
  for (PlotLine& line : lines)
    line.Visible = line.Variable == kIncidence || line.Variable == kMortality;
  EXPECT_EQ(AxisTitle(lines, false), "Per person-year");
}

// An input line runs over the ages it was given for: not down to 0 at 100+ where the groups
// stop at 99, nor before the first group; an adjusted series that fills more ages is drawn there.
TEST(GraphLinesTest, InputLinesOverTheirOwnAges) {
  Tdisease disease("Asthma");
  disease.InputPresent[kPrevalence][kMales] = true;
  disease.InputRows[kPrevalence][kMales] = {{0, kMales, 20, 50, 0.01, {}},
                                            {1, kMales, 50, 100, 0.02, {}}};
  for (int a = 20; a < 100; ++a) disease.InputSeries[kPrevalence][kMales][a] = a < 50 ? 0.01 : 0.02;
  const ViewSettings view;
  auto lines = ProcessingGraphLines(disease, kMales, view);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].FirstAge, 20);
  EXPECT_EQ(lines[0].LastAge, 99);
  disease.InputSeries[kPrevalence][kMales][100] = 0.021;  // adjusted over the top ages
  disease.InputSeries[kPrevalence][kMales][10] = 0.005;
  lines = ProcessingGraphLines(disease, kMales, view);
  EXPECT_EQ(lines[0].FirstAge, 10);
  EXPECT_EQ(lines[0].LastAge, 100);
}

TEST(GraphLinesTest, SmallValuesFixTheAxisAtOneInAThousand) {
  Series small{};
  Series large{};
  Series hidden{};
  small.fill(0.0005);
  large.fill(0.0005);
  large[100] = 0.02;
  hidden.fill(40.0);
  std::vector<PlotLine> lines = {{"a", &small, true, false, 0, 1},
                                 {"b", &hidden, false, false, 0, 1}};
  EXPECT_EQ(FixedAxisMaximum(lines, false, 100), 0.001);  // the hidden line does not count
  EXPECT_EQ(FixedAxisMaximum(lines, true, 100), 0.001);   // an empty axis too
  lines.push_back({"c", &large, true, false, 0, 1});
  EXPECT_FALSE(FixedAxisMaximum(lines, false, 100).has_value());
  EXPECT_EQ(FixedAxisMaximum(lines, false, 99), 0.001);  // ages above the highest do not count
}

TEST(GraphLinesTest, TicksAtRoundValues) {
  struct Case {
    double largest;
    double step, maximum;
    int decimals;
  };
  const Case cases[] = {
      {0.234, 0.05, 0.25, 2},      // not 0.0585, 0.117, 0.175, 0.234
      {0.2026, 0.05, 0.25, 2},     //
      {1.0, 0.2, 1.0, 1},          // the largest value on a tick
      {0.3, 0.1, 0.3, 1},          //
      {0.012, 0.0025, 0.0125, 4},  // 2.5 needs one decimal more
      {102.8, 25.0, 125.0, 0},     //
      {7.0, 2.0, 8.0, 0},          //
      {0.001, 0.0002, 0.001, 4},   //
      {48000.0, 10000.0, 50000.0, 0},
      {0.0, 1.0, 1.0, 0},     // nothing to show
      {1e-320, 1.0, 1.0, 0},  // a fit that went to 0: no step that underflows to 0
      {std::numeric_limits<double>::infinity(), 1.0, 1.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0, 0},
      {1e300, 2e14, 1e15, 0},  // a curve that ran away: a few ticks, not 1e300 / step
  };
  for (const Case& c : cases) {
    const AxisTicks ticks = RoundTicks(c.largest);
    EXPECT_NEAR(ticks.Step, c.step, c.step * 1e-12) << c.largest;
    EXPECT_NEAR(ticks.Maximum, c.maximum, c.maximum * 1e-12) << c.largest;
    EXPECT_EQ(ticks.Decimals, c.decimals) << c.largest;
  }
}

}  // namespace
}  // namespace kavrel
