#include "core/results/graph_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/engine/disease.h"

namespace kavrel {

namespace {

// Input lines where `shown` says so, on `series`; then the outputs once the sex is calculated.
template <typename Shown>
std::vector<PlotLine> InputOutputLines(const Tdisease& disease, int sex, const ViewSettings& view,
                                       Shown shown, const PerVariableAndSex<Series>& series) {
  std::vector<PlotLine> lines;
  for (int v = 0; v < kVariableCount; ++v) {
    if (!shown(v)) continue;
    const LineSettings& style = view.InputLines[v];
    lines.push_back({std::string(kVariableDisplayNames[v]) + " (i)", &series[v][sex], style.Visible,
                     style.RightAxis, style.LineColour, view.InputLineWidth, true, true});
    lines.back().Variable = v;
    if (disease.InputPresent[v][sex]) {
      const auto& rows = disease.InputRows[v][sex];
      for (const Tinputdat& row : rows) {
        lines.back().Points.emplace_back(0.5 * (row.Lage + row.Hage - 1), row.Waarde);
      }
      if (!rows.empty() && !disease.FromOutput[v][sex]) {
        int first = kHighestPossibleAge;
        int last = 0;
        for (const Tinputdat& row : rows) {
          first = std::min(first, row.Lage);
          last = std::max(last, row.Hage - 1);
        }
        const Series& values = series[v][sex];
        int from = 0;
        while (from < first && values[static_cast<std::size_t>(from)] == 0.0) ++from;
        int to = kHighestPossibleAge;
        while (to > last && values[static_cast<std::size_t>(to)] == 0.0) --to;
        lines.back().FirstAge = from;
        lines.back().LastAge = std::max(to, from);
      }
    }
  }
  if (disease.Calculated[sex]) {
    const OutputIntervals& intervals = disease.Intervals[static_cast<std::size_t>(sex)];
    for (int v = 0; v < kVariableCount; ++v) {
      const LineSettings& style = view.OutputLines[v];
      lines.push_back({std::string(kVariableDisplayNames[v]) + " (o)",
                       &disease.OutputSeries[v][sex], style.Visible, style.RightAxis,
                       style.LineColour, view.OutputLineWidth});
      lines.back().Variable = v;
      if (intervals.Present && view.IntervalBands) {
        lines.back().BandLower = &intervals.Lower[static_cast<std::size_t>(v)];
        lines.back().BandUpper = &intervals.Upper[static_cast<std::size_t>(v)];
      }
    }
  }
  return lines;
}

}  // namespace

std::string AxisTitle(const std::vector<PlotLine>& lines, bool rightAxis) {
  // The unit of each variable's lines as the graphs draw them: rates per person and year,
  // proportions, years and ratios.
  static constexpr std::array<std::string_view, kVariableCount> kUnits = {
      "per person-year", "proportion", "per person-year", "per person-year", "years",
      "per person-year", "ratio"};
  std::vector<int> shown;
  for (int v = 0; v < kVariableCount; ++v) {
    const bool visible = std::any_of(lines.begin(), lines.end(), [&](const PlotLine& line) {
      return line.RightAxis == rightAxis && line.Visible && line.Variable == v;
    });
    if (visible) shown.push_back(v);
  }
  if (shown.empty()) return "";
  // One variable: its name and unit. Several: their units, which the legend's names go with.
  if (shown.size() == 1) {
    std::string title(kVariableCaptions[shown.front()]);
    title += " (";
    title += kUnits[shown.front()];
    title += ')';
    return title;
  }
  std::vector<std::string_view> units;
  for (int v : shown) {
    if (std::find(units.begin(), units.end(), kUnits[v]) == units.end()) units.push_back(kUnits[v]);
  }
  std::string title;
  for (const std::string_view unit : units) {
    if (!title.empty()) title += "; ";
    title += unit;
  }
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

std::vector<PlotLine> ProcessingGraphLines(const Tdisease& disease, int sex,
                                           const ViewSettings& view) {
  return InputOutputLines(
      disease, sex, view,
      [&](int v) { return disease.InputPresent[v][sex] || disease.FromOutput[v][sex]; },
      disease.InputSeries);
}

std::vector<PlotLine> InspectionGraphLines(const Tdisease& disease, int sex,
                                           const ViewSettings& view, bool original) {
  if (original) {
    return InputOutputLines(
        disease, sex, view, [&](int v) { return disease.InputPresent[v][sex]; },
        disease.ModelSeries);
  }
  return InputOutputLines(
      disease, sex, view, [&](int v) { return disease.Processed[v][sex]; }, disease.InputSeries);
}

std::string GraphCaption(const Tdisease& disease, int sex) {
  return "Disease: " + disease.DiseaseName + ", " + std::string(kSexNames[sex]);
}

std::optional<double> FixedAxisMaximum(const std::vector<PlotLine>& lines, bool rightAxis,
                                       int maxAge) {
  double largest = 0.0;
  for (const PlotLine& line : lines) {
    // Hidden lines do not scale the axis.
    if (line.RightAxis != rightAxis || !line.Visible || line.Data == nullptr) continue;
    for (int a = 0; a <= std::min(maxAge, kHighestPossibleAge); ++a) {
      largest = std::max(largest, (*line.Data)[a]);
    }
  }
  if (largest < 0.00101) return 0.001;
  return std::nullopt;
}

AxisTicks RoundTicks(double largest, int wanted) {
  AxisTicks ticks;
  // Nothing to show, or nothing a chart can mark (a figure below 1e-12 is drawn on the axis;
  // beyond 1e15 the axis stops there): 0 ... 1 by 1. A step of 0 (a power of ten that underflows)
  // would never reach the end of the axis.
  if (!(largest > 1e-12) || !std::isfinite(largest)) return ticks;
  largest = std::min(largest, 1e15);
  wanted = std::max(wanted, 1);
  const double raw = largest / wanted;
  int power = static_cast<int>(std::floor(std::log10(raw)));
  double unit = std::pow(10.0, power);
  double factor = 10.0;
  for (double candidate : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    // A little tolerance: 0.3 / 3 is a step of 0.1, not of 0.2.
    if (candidate * unit >= raw * (1.0 - 1e-9)) {
      factor = candidate;
      break;
    }
  }
  if (factor == 10.0) {
    factor = 1.0;
    ++power;
    unit *= 10.0;
  }
  ticks.Step = factor * unit;
  ticks.Maximum = std::ceil(largest / ticks.Step * (1.0 - 1e-9)) * ticks.Step;
  // 2.5 needs a decimal more than its power of ten.
  ticks.Decimals = std::max(0, -power + (factor == 2.5 ? 1 : 0));
  return ticks;
}

}  // namespace kavrel
