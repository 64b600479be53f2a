#include "core/analysis/analysis_output.h"

#include <algorithm>

#include "core/agesched/age_groups.h"
#include "core/engine/disease.h"
#include "core/engine/population_series.h"

namespace kavrel {

void StoredAnalyses::Reset() {
  summaries_.reset();
  variants_.reset();
}

Tuncertsummary& StoredAnalyses::Summary(TDataKavrel& data, MessagesLog& log, int inputId, int sex,
                                        int maxAge) {
  if (!summaries_) {
    std::array<Tuncertsummary, kSexCount> loaded;
    for (int s = 0; s < kSexCount; ++s)
      loaded[s] = LoadStoredSummary(data, inputId, s, maxAge, log);
    summaries_ = std::move(loaded);
  }
  return (*summaries_)[static_cast<std::size_t>(sex)];
}

const Tsenssum& StoredAnalyses::Variants(TDataKavrel& data, int inputId, int sex, int maxAge) {
  if (!variants_) {
    std::array<Tsenssum, kSexCount> loaded;
    for (int s = 0; s < kSexCount; ++s) loaded[s] = LoadStoredVariants(data, inputId, s, maxAge);
    variants_ = std::move(loaded);
  }
  return (*variants_)[static_cast<std::size_t>(sex)];
}

std::string NoStoredAnalysisMessage(std::string_view kind, std::string_view disease, int sex) {
  return "No " + std::string(kind) + " analysis of " + std::string(disease) + ", " +
         std::string(kSexNames.at(static_cast<std::size_t>(sex))) +
         " is stored: run one with the main window's \"Sensitivity\" button (Analysis: " +
         std::string(kind == "uncertainty" ? "Uncertainty" : "Sensitivity") + ") and save it.";
}

std::vector<std::string> UncertaintyOutputItems() {
  std::vector<std::string> items;
  for (auto name : kVariableDisplayNames) items.emplace_back(name);
  return items;
}

std::vector<std::string> SensitivityOutputItems(const Tsenssum& results) {
  std::vector<std::string> items;
  for (const Tsensresultin& variant : results.Variants) {
    items.push_back(variant.VarName + " " + variant.Variant);
  }
  return items;
}

std::vector<PlotLine> UncertaintyPlotLines(int variable, const Tdisease& disease, int sex,
                                           const Tuncertsummary& summary,
                                           const ViewSettings& view) {
  return UncertaintyInputPlotLines(variable, disease.OutputSeries[variable][sex], summary, view);
}

std::string UncertaintyInputGraphTitle(int variable) {
  return "Uncertainty intervals for " + std::string(kVariableCaptions[variable]) + " input";
}

std::vector<PlotLine> UncertaintyInputPlotLines(int variable, const Series& central,
                                                const Tuncertsummary& summary,
                                                const ViewSettings& view) {
  // A shaded band per interval, the widest first so that the narrower ones darken it towards the
  // middle, then the central line over them.
  std::vector<const Tuncertsuminst*> widestFirst;
  for (const auto& interval : summary.Intervals) widestFirst.push_back(&interval);
  std::stable_sort(widestFirst.begin(), widestFirst.end(),
                   [](const auto* a, const auto* b) { return a->Level > b->Level; });
  std::vector<PlotLine> lines;
  for (const Tuncertsuminst* interval : widestFirst) {
    PlotLine band{"UI " + interval->Label,
                  &central,
                  true,
                  false,
                  view.UncertaintyColours.at(static_cast<std::size_t>(interval->Number)),
                  view.UncertaintyLineWidth};
    band.BandLower = &interval->Bounds[variable][0];
    band.BandUpper = &interval->Bounds[variable][1];
    band.BandOnly = true;
    band.Variable = variable;
    lines.push_back(band);
  }
  lines.push_back({"Central value", &central, true, false, view.UncertaintyColours.at(0),
                   view.UncertaintyLineWidth + 1});
  lines.back().Variable = variable;
  return lines;
}

std::vector<PlotLine> SensitivityPlotLines(const Tdisease& disease, int sex,
                                           const Tsensresultin& variant, const ViewSettings& view) {
  std::vector<PlotLine> lines;
  for (int v = 0; v < kVariableCount; ++v) {
    const LineSettings& style = view.OutputLines[v];
    const std::string name(kVariableDisplayNames[v]);
    lines.push_back({name + " (o)", &disease.OutputSeries[v][sex], style.Visible, style.RightAxis,
                     view.InputLines[v].LineColour, view.InputLineWidth});
    lines.push_back({name + " (s)", &variant.Outputs[v], style.Visible, style.RightAxis,
                     style.LineColour, view.OutputLineWidth, true, true});
    lines[lines.size() - 2].Variable = v;
    lines.back().Variable = v;
  }
  return lines;
}

std::string SensitivityGraphTitle(const Tsensresultin& variant) {
  return "Original (o) and sensitivity (s) results, " + variant.VarName + ", " + variant.Variant;
}

namespace {

Tkolomlijst NewList(const Tdisease& disease, int sex, const PopulationSeries& population,
                    int maxAge, const Tagegrouplist& groups) {
  Tkolomlijst list(TableEnvironment{population.PopulationNumbers, population.AllCauseMortality,
                                    maxAge, disease.IncidenceIsHazard});
  list.BuildRows(groups, sex);
  return list;
}

}  // namespace

TableText UncertaintyTable(int variable, const Tdisease& disease, int sex, Tuncertsummary& summary,
                           const PopulationSeries& population, int maxAge,
                           const Tagegrouplist& groups, const TableRequest& request) {
  Tkolomlijst list =
      NewList(disease, sex, population, maxAge, ChooseTableGroups(request, &groups, maxAge));
  AddUncertaintyColumns(list, variable, disease, sex, summary);
  return RecalculateTable(list, request);
}

TableText SensitivityTable(const Tsensresultin& variant, const Tdisease& disease, int sex,
                           const PopulationSeries& population, int maxAge,
                           const Tagegrouplist& groups, const TableRequest& request,
                           const ViewSettings& view) {
  Tkolomlijst list =
      NewList(disease, sex, population, maxAge, ChooseTableGroups(request, &groups, maxAge));
  ColumnVisibility visible;
  visible.Output = view.OutputVisible;
  AddSensitivityColumns(list, disease, sex, variant, visible);
  return RecalculateTable(list, request);
}

void WriteStoredAnalysisTables(TDataKavrel& data, MessagesLog& log, int maxAge,
                               const Tdisease& disease, int sex, bool sensitivity, bool uncertainty,
                               Tkolomlijst& list,
                               const std::function<void(const std::string& title)>& write) {
  if (sensitivity) {
    const Tsenssum variants = LoadStoredVariants(data, disease.InputId, sex, maxAge);
    for (const Tsensresultin& variant : variants.Variants) {
      list.Columns.clear();
      AddSensitivityColumns(list, disease, sex, variant, ColumnVisibility{});
      write(SensitivityTableTitle(variant));
    }
  }
  if (uncertainty) {
    Tuncertsummary summary = LoadStoredSummary(data, disease.InputId, sex, maxAge, log);
    if (!summary.Intervals.empty()) {
      for (int v = 0; v < kVariableCount; ++v) {
        list.Columns.clear();
        AddUncertaintyColumns(list, v, disease, sex, summary);
        write(UncertaintyTableTitle(disease.DiseaseName, v));
      }
    }
  }
  list.Columns.clear();
}

}  // namespace kavrel
