#include "core/shell/calc_windows.h"

#include "core/engine/calc_settings.h"
#include "core/engine/disease.h"

namespace kavrel {

namespace {

bool AvailableFor(const Tdisease& disease, int v, int sex) {
  return disease.InputPresent[v][sex] || disease.FromOutput[v][sex];
}

bool IncidenceExactAllowed(const Tdisease& disease, int sex) {
  return AvailableFor(disease, kIncidence, sex) && disease.IncidenceIsHazard;
}

// Each field of a stored options row paired with the control of the windows that shows it, in
// one list for both directions: `same(stored, shown)` for a field the control shows as it is
// stored, `inverted(stored, shown)` for an "Ignore" box, which shows the stored flag inverted.
// R is the row and W, S, P the windows' states, each const or not as the direction needs.
template <typename R, typename W, typename S, typename P, typename Same, typename Inverted>
void PairWithWindows(R& r, W& options, S& simplex, P& processing, Same same, Inverted inverted) {
  same(r.Agegroup, options.AgeGroupWidth);
  same(r.Linearsmooth, options.LinearInterpolation);
  same(r.MovAvsmooth, options.MovingAverage);
  same(r.CuSplinesmooth, options.CubicSpline);
  same(r.BirthPrev, options.PrevalenceAtBirth);
  same(r.Only0, options.InputForAge0Only);
  same(r.Trends, processing.TrendApplyChecked);
  same(r.InciValue, options.MaximumValue[0]);
  same(r.RemiValue, options.MaximumValue[1]);
  same(r.CfatValue, options.MaximumValue[2]);
  same(r.InciEnforce, options.Enforced[0]);
  same(r.RemiEnforce, options.Enforced[1]);
  same(r.CfatEnforce, options.Enforced[2]);
  same(r.InciWeight, options.Weight[kIncidence]);
  same(r.PrevWeight, options.Weight[kPrevalence]);
  same(r.RemiWeight, options.Weight[kRemission]);
  same(r.CfatWeight, options.Weight[kCaseFatality]);
  same(r.DuraWeight, options.Weight[kDuration]);
  same(r.MortWeight, options.Weight[kMortality]);
  same(r.RRMortWeight, options.Weight[kRRMortality]);
  inverted(r.InciIgn, options.Ignore[kIncidence]);
  inverted(r.PrevIgn, options.Ignore[kPrevalence]);
  inverted(r.RemiIgn, options.Ignore[kRemission]);
  inverted(r.CfatIgn, options.Ignore[kCaseFatality]);
  inverted(r.DuraIgn, options.Ignore[kDuration]);
  inverted(r.MortIgn, options.Ignore[kMortality]);
  inverted(r.RRMortIgn, options.Ignore[kRRMortality]);
  same(r.InciExact, options.Exact[0]);
  same(r.RemiExact, options.Exact[1]);
  same(r.CfatExact, options.Exact[2]);
  same(r.MaxIter, simplex.MaxIterations);
  same(r.Precision, simplex.Precision);
  same(r.Simplex, simplex.Simplex);
  same(r.Alpha, simplex.Alpha);
  same(r.Beta, simplex.Beta);
  same(r.Gamma, simplex.Gamma);
  same(r.FitMethod, options.FitMethod);
  same(r.FitSmoothness, options.FitSmoothness);
}

}  // namespace

void CalcOptionsWindowState::SetPrevalenceAtBirth(bool checked) {
  PrevalenceAtBirth = checked;
  if (!PrevalenceAtBirth) InputForAge0Only = false;
}

void CalcOptionsWindowState::SetInputForAge0Only(bool checked) {
  InputForAge0Only = checked && PrevalenceAtBirth;
}

void CalcOptionsWindowState::SetUpWeights(const Tdisease& disease, int sex) {
  for (int v = 0; v < kVariableCount; ++v) {
    WeightEnabled[v] = AvailableFor(disease, v, sex);
    Weight[v] = 1;
    Ignore[v] = false;
  }
  ExactEnabled[0] = IncidenceExactAllowed = kavrel::IncidenceExactAllowed(disease, sex);
  ExactEnabled[1] = AvailableFor(disease, kRemission, sex);
  ExactEnabled[2] = AvailableFor(disease, kCaseFatality, sex);
  Exact = {false, false, false};
}

void CalcOptionsWindowState::SetIncidenceIgnore(bool checked, const Tdisease& disease, int sex) {
  Ignore[kIncidence] = checked;
  if (checked) {
    Exact[0] = false;
    ExactEnabled[0] = false;
  } else {
    ExactEnabled[0] = IncidenceExactAllowed = kavrel::IncidenceExactAllowed(disease, sex);
  }
}

void CalcOptionsWindowState::SetIncidenceIgnore(bool checked) {
  Ignore[kIncidence] = checked;
  if (checked) {
    Exact[0] = false;
    ExactEnabled[0] = false;
  } else {
    ExactEnabled[0] = IncidenceExactAllowed;
  }
}

std::optional<CalcOptions::Problem> CalcOptionsWindowState::NumberProblem() const {
  CalcSettingsRecord record;
  TakeOptionsFromWindows(record, *this, SimplexSettings{}, ProcessingWindowState{});
  return ParseCalcOptions(record).Validate();
}

void ShowOptionsInWindows(const CalcSettingsRecord& record, CalcOptionsWindowState& options,
                          SimplexSettings& simplex, ProcessingWindowState& processing) {
  PairWithWindows(
      record, options, simplex, processing, [](const auto& stored, auto& shown) { shown = stored; },
      [](const bool& stored, bool& shown) { shown = !stored; });
}

void TakeOptionsFromWindows(CalcSettingsRecord& r, const CalcOptionsWindowState& options,
                            const SimplexSettings& simplex,
                            const ProcessingWindowState& processing) {
  PairWithWindows(
      r, options, simplex, processing, [](auto& stored, const auto& shown) { stored = shown; },
      [](bool& stored, const bool& shown) { stored = !shown; });
}

CalcOptions OptionsOfWindows(const CalcOptionsWindowState& options, const SimplexSettings& simplex,
                             const ProcessingWindowState& processing) {
  CalcSettingsRecord record;
  TakeOptionsFromWindows(record, options, simplex, processing);
  CalcOptions parsed = ParseCalcOptions(record);
  parsed.Simplex.WarnOnMaxIterations = simplex.WarnOnMaxIterations;
  parsed.Simplex.AskMoreIterations = simplex.AskMoreIterations;
  parsed.FitReportPercent = options.FitReportPercent;
  return parsed;
}

}  // namespace kavrel
