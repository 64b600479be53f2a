#pragma once

// The calculation as one call every entrance makes (the processing window, the analyses, calculate,
// batch): the options prepared, then Calculate on a problem (one sex of one disease, read only),
// then TakeCalculation into the disease.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/engine/calc_options.h"
#include "core/engine/calc_settings.h"
#include "core/engine/disease.h"
#include "core/engine/disease_store.h"
#include "core/engine/fit_report.h"
#include "core/engine/fitter.h"

namespace kavrel {

// Said where intervals would be shown but the calculation gave none: why not.
std::string NoIntervalsMessage(const OutputIntervals& intervals);
// Said beside intervals widened because the inputs disagree beyond their counts' chance:
// "the inputs disagree more than their counts allow: intervals widened by a factor 2.3".
std::string WidenedIntervalsMessage(double factor, char decimalSeparator = '.');
// What a person should know of a result's intervals: why there are none (when the fit says why),
// or that they were widened; empty when there is nothing to say.
std::string IntervalsNote(const OutputIntervals& intervals, char decimalSeparator = '.');
inline constexpr std::string_view kInsufficientInputMessage =
    "There is insufficient input to calculate results. Add a variable first";

// At least three variables with own input for the sex, case fatality and RR mortality counting
// as one. Variables taken from output do not count.
bool SufficientInput(const Tdisease& disease, int sex);

// Whether the inputs the fit will use (available and not ignored) can determine the hazards it
// searches, asked of the model (Tfitter::UndeterminedHazard) for the problem's sex. A
// refusal names the hazard and what would determine it; nothing when the fit can run (or no fit
// is needed).
std::optional<std::string> UndeterminedFit(const CalculationProblem& problem,
                                           const ModelEnvironment& env, const CalcOptions& options);

// What an entrance asks of the preparation of a calculation.
struct CalculationRequest {
  // The options as the windows hold them, instead of the disease's stored ones.
  const CalcOptions* Options = nullptr;
  // Over the options' own "Apply" of the trends.
  std::optional<bool> ApplyTrends;
  // The sex's trends are in the disease already (read with its adjusted inputs, or by a window).
  bool TrendsLoaded = false;
  // Nothing may stop the calculation to ask (the minimiser's two questions are off).
  bool Unattended = false;
  // The fit report's threshold in percent (a preference).
  int FitReportPercent = 10;
};

// One preparation for every entrance (the processing window, the analyses, calculate, batch):
// the options of the disease's sex `sex` (stored, or the windows'), kept as the disease's
// options row of the sex (what a save with options stores), then parsed; the stored trends read
// when they are to be applied.
CalcOptions PrepareCalculation(Tdisease& disease, int sex, DiseaseStore& store,
                               const CalculationRequest& request);
// The same with COLUMN=VALUE changes over those options (the command line's --option), each
// checked against its range: the refusal of a bad change or option, with nothing changed.
std::variant<CalcOptions, std::string> PrepareCalculation(
    Tdisease& disease, int sex, DiseaseStore& store, const CalculationRequest& request,
    const std::vector<std::string>& optionChanges);

// Why a problem's inputs cannot be calculated: too few of them (said as information), a hazard
// the fit would search that nothing determines, or inputs no model can take; nothing when they
// can. The checks Calculate makes first.
struct InputRefusal {
  std::string Text;
  bool Information = false;
};
std::optional<InputRefusal> RefuseInputs(const CalculationProblem& problem,
                                         const ModelEnvironment& env, const CalcOptions& options);

// What a calculation gives back. Nothing of the disease changes until it is taken
// (TakeCalculation).
struct CalculationSummary {
  int Sex = kMales;
  // The checks of the inputs were passed: the trends were decided and the model or fit ran (or
  // the options were refused).
  bool Started = false;
  // The calculation succeeded: Result holds what it gave.
  bool Calculated = false;
  // Exactly incidence, remission and case fatality were given: nothing was fitted.
  bool Plain = false;
  // Whether the model ran with the trends, and the earliest year they reach.
  bool TrendsOn = false;
  int TrendStart = 0;
  FitResult Result;
  // The fit report, when asked for (CalculationAsk::Report).
  std::optional<FitReport> Report;
};

// What a caller asks of Calculate besides the calculation.
struct CalculationAsk {
  // The fit report of a calculation that succeeded, in CalculationSummary::Report.
  bool Report = false;
  // The input checks were made once already (by an analysis for all its runs): not again per run.
  bool InputsChecked = false;
  // A failure is not shown: the caller tells it (an analysis counts its failed runs).
  bool FailQuietly = false;
};

// The one calculation: checks (sufficient input, inputs the fit can determine, inputs no model
// can take; warnings for inputs it cannot reproduce), the options and the highest age, then the
// plain calculation or the fit, then the failure check (an internal error logged or an error
// shown on the way fails the calculation as a whole: one message says so) and the fit report's
// log line (FitReportPercent) and intervals' note. Every refusal is told through the dialogs.
// Throws what the model throws in the plain calculation (ArithmeticError for a duration that is
// not a number, std::invalid_argument for a highest age out of range).
CalculationSummary Calculate(const CalculationProblem& problem, const ModelEnvironment& env,
                             const CalcOptions& options, UserDialogs& dialogs,
                             const CalculationAsk& ask = {});

// The one writer of a calculation's results into the disease: for the summary's sex, the model's
// series, the outputs, the fit's smoothness, plain-figure error and intervals, the trends'
// state, and whether it is calculated (cleared when the calculation was refused or failed).
void TakeCalculation(Tdisease& disease, const CalculationSummary& summary);

// Calculate for the disease's sex `sex` with the given options (its trends applied when they
// say so), taken into the disease. False when nothing was calculated (the user has been told).
// report: when given, receives the fit report of a calculation that succeeded.
bool RunCalculation(Tdisease& disease, int sex, const ModelEnvironment& env,
                    const CalcOptions& options, UserDialogs& dialogs, FitReport* report = nullptr);

// How a fit was made, for the messages: "per age group", or "all ages at once, smoothness 0.2"
// (" chosen from the data" when it was), and the error estimated for plain figures
// (", plain figures reproduced within about 0.5 %").
std::string FitMethodText(const CalcOptions& options, double smoothness,
                          double plainError = std::numeric_limits<double>::quiet_NaN());

// "The calculation of D for Males failed: N internal errors, the first "...". ..."
std::string CalculationFailedMessage(const std::string& disease, int sex,
                                     std::size_t internalErrors, const std::string& first);

}  // namespace kavrel
