#include "core/shell/calc_windows.h"

#include "core/engine/disease.h"

namespace kavrel {

namespace {

bool AvailableFor(const Tdisease& disease, int v, int sex) {
  return disease.InputPresent[v][sex] || disease.FromOutput[v][sex];
}

bool IncidenceExactAllowed(const Tdisease& disease, int sex) {
  return AvailableFor(disease, kIncidence, sex) && disease.IncidenceIsHazard;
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

namespace {

// The windows' options with the simplex window's settings and the processing window's "Apply".
CalcOptions Shown(const CalcOptionsWindowState& options, const SimplexSettings& simplex,
                  const ProcessingWindowState& processing) {
  CalcOptions shown = options;
  shown.Simplex = simplex;
  shown.ApplyTrends = processing.TrendApplyChecked;
  return shown;
}

}  // namespace

void ShowOptionsInWindows(const CalcOptions& stored, CalcOptionsWindowState& options,
                          SimplexSettings& simplex, ProcessingWindowState& processing) {
  // The minimiser's settings are shown by their own window (which the curve fits share): the
  // options window's copy of them is left alone.
  const SimplexSettings unused = options.Simplex;
  CopyStoredOptions(stored, options);
  options.Simplex = unused;
  // The six texts; the two boxes are the simplex window's own.
  const SimplexSettings boxes = simplex;
  simplex = stored.Simplex;
  simplex.WarnOnMaxIterations = boxes.WarnOnMaxIterations;
  simplex.AskMoreIterations = boxes.AskMoreIterations;
  processing.TrendApplyChecked = stored.ApplyTrends;
}

void TakeOptionsFromWindows(CalcOptions& stored, const CalcOptionsWindowState& options,
                            const SimplexSettings& simplex,
                            const ProcessingWindowState& processing) {
  CopyStoredOptions(Shown(options, simplex, processing), stored);
}

CalcOptions OptionsOfWindows(const CalcOptionsWindowState& options, const SimplexSettings& simplex,
                             const ProcessingWindowState& processing) {
  return Shown(options, simplex, processing);
}

}  // namespace kavrel
