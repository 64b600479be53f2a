#pragma once

// The windows that steer a calculation: "Calculation options", the processing window's trend
// "Apply" box and "Downhill simplex options" (SimplexSettings). What they hold is a disease's
// options (CalcOptions), which a calculation takes and a save stores.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/vocabulary.h"
#include "core/engine/amoeba.h"
#include "core/engine/calc_options.h"

namespace kavrel {

class Tdisease;

// The window's controls: the options it shows (what the stored row holds, as typed), and the
// states of its controls that are no option. The minimiser's settings among the options are the
// "Downhill simplex options" window's (SimplexSettings, shared with the curve fits): the calls
// below take them from there.
struct CalcOptionsWindowState : CalcOptions {
  static constexpr std::string_view kCaption = "Calculation options";
  static constexpr std::array<std::string_view, 4> kPages = {"Age groups", "Constraints", "View",
                                                             "Weights"};
  static constexpr std::array<int, 4> kPageHelpTopics = {5210, 5240, 5260, 5270};

  // "View": "Open when start processing"
  bool OpenGraph = true;
  bool OpenTable = false;
  // "Weights": each variable's slider and "Ignore" box enabled or not, and the hazards' "Exact"
  // boxes.
  std::array<bool, kVariableCount> WeightEnabled = {true, true, true, true, true, true, true};
  std::array<bool, kHazardCount> ExactEnabled = {true, true, true};

  int Page = 0;
  int HelpTopic() const { return kPageHelpTopics.at(static_cast<size_t>(Page)); }

  // "Prevalence at birth" and "Input for age 0 only": the second cannot stay checked without the
  // first (clearing the first clears it; checking it alone is undone).
  void SetPrevalenceAtBirth(bool checked);
  void SetInputForAge0Only(bool checked);
  // The weights page for the disease's sex: controls of available variables enabled, the
  // incidence "Exact" box only when incidence is available as a hazard; then every slider at its
  // minimum and every box cleared.
  void SetUpWeights(const Tdisease& disease, int sex);
  // The incidence "Ignore" box: checking it clears and disables incidence's "Exact"; clearing it
  // enables "Exact" again under the set-up's condition.
  void SetIncidenceIgnore(bool checked, const Tdisease& disease, int sex);
  // The same when the window is used without its disease at hand: the condition of the last
  // set-up decides.
  void SetIncidenceIgnore(bool checked);
  bool IncidenceExactAllowed = true;  // as the last set-up found it

  bool operator==(const CalcOptionsWindowState&) const = default;
};

// The processing window's controls that a calculation reads or sets.
struct ProcessingWindowState {
  bool TrendApplyChecked = false;  // "Apply" under "Time trends"
  bool TrendApplyEnabled = false;
  bool SaveResultEnabled = false;  // "&Save result"
  bool FromOutputEnabled = false;  // "From output"
};

// The stored options into the windows, and the windows into the stored options (the preferences
// among the options, such as the report's threshold, stay where they are).
void ShowOptionsInWindows(const CalcOptions& stored, CalcOptionsWindowState& options,
                          SimplexSettings& simplex, ProcessingWindowState& processing);
void TakeOptionsFromWindows(CalcOptions& stored, const CalcOptionsWindowState& options,
                            const SimplexSettings& simplex,
                            const ProcessingWindowState& processing);

// The options a calculation from the windows uses: what they show, with the minimiser's two
// questions as the simplex window's boxes say and the report's threshold of the preferences.
CalcOptions OptionsOfWindows(const CalcOptionsWindowState& options, const SimplexSettings& simplex,
                             const ProcessingWindowState& processing);

}  // namespace kavrel
