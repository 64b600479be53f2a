#include "core/engine/processing.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/base/messages_log.h"
#include "core/base/number_text.h"
#include "core/base/user_dialogs.h"
#include "core/engine/disease_store.h"
#include "core/engine/fit_report.h"
#include "core/engine/fitter.h"
#include "core/engine/input_checks.h"
#include "core/engine/joint_fit.h"

namespace kavrel {

bool SufficientInput(const Tdisease& disease, int sex) {
  int given = 0;
  for (int v = 0; v < kVariableCount; ++v) given += disease.InputPresent[v][sex] ? 1 : 0;
  const bool bothMortalityRatios =
      disease.InputPresent[kCaseFatality][sex] && disease.InputPresent[kRRMortality][sex];
  return bothMortalityRatios ? given > 3 : given > 2;
}

std::optional<std::string> UndeterminedFit(const CalculationProblem& problem,
                                           const ModelEnvironment& env,
                                           const CalcOptions& options) {
  const Tdisease& disease = problem.Disease;
  const int sex = problem.Sex;
  // Exactly incidence, remission and case fatality: calculated directly, nothing is fitted.
  if (CalculatedPlainly(disease, sex)) return std::nullopt;
  const auto available = [&](int v) {
    return disease.InputPresent[v][sex] || disease.FromOutput[v][sex];
  };
  std::string ignored;
  for (int v = 0; v < kVariableCount; ++v) {
    const bool used = available(v) && !options.Ignore[static_cast<std::size_t>(v)] &&
                      !(v == kPrevalence && options.InputForAge0Only);
    if (available(v) && !used) {
      ignored += (ignored.empty() ? "" : ", ") + std::string(kVariableDisplayNames[v]);
    }
  }
  const auto hazard = Tfitter(problem, env, options).UndeterminedHazard();
  if (!hazard) return std::nullopt;
  const char* determinedBy = *hazard == kIncidence   ? "Incidence or Prevalence"
                             : *hazard == kRemission ? "Remission, Prevalence or Duration"
                                                     : "Case fatality, Mortality, RR mortality or "
                                                       "Duration";
  std::string name(kVariableDisplayNames[*hazard]);
  return "The inputs the fit would use cannot determine " + name +
         ": apart from the other hazards it searches, none of them changes with it. Give " + name +
         " and mark it Exact (calculation options, Weights), or add an input that depends "
         "on it (" +
         determinedBy + ")" +
         (ignored.empty() ? std::string(".")
                          : "; or stop ignoring " + ignored + " (calculation options, Weights).");
}

namespace {

// The request's options of the disease's sex, kept as the disease's options of the sex, with
// `changes` applied and checked when given (their refusal returned, nothing more done); then
// copied into `options` with the request's overrides, and the trends loaded.
std::optional<std::string> PrepareOptions(Tdisease& disease, int sex, DiseaseStore& store,
                                          const CalculationRequest& request,
                                          const std::vector<std::string>* changes,
                                          CalcOptions& options) {
  CalcOptions& kept = disease.CalcSettings.Records.at(static_cast<std::size_t>(sex));
  if (request.Options != nullptr) {
    if (request.Options != &kept) CopyStoredOptions(*request.Options, kept);
  } else {
    disease.CalcSettings.LoadFromTable(sex, store.Data, disease.InputId);
  }
  if (changes != nullptr) {
    if (auto refusal = ApplyOptionChanges(kept, *changes)) return refusal;
  }
  if (request.ApplyTrends) kept.ApplyTrends = *request.ApplyTrends;
  options = CalcOptions{};
  CopyStoredOptions(kept, options);
  if (request.Unattended) {
    options.Simplex.WarnOnMaxIterations = false;
    options.Simplex.AskMoreIterations = false;
  }
  options.FitReportPercent = request.FitReportPercent;
  if (options.ApplyTrends && !request.TrendsLoaded) store.LoadTrends(disease, sex);
  return std::nullopt;
}

}  // namespace

CalcOptions PrepareCalculation(Tdisease& disease, int sex, DiseaseStore& store,
                               const CalculationRequest& request) {
  CalcOptions options;
  PrepareOptions(disease, sex, store, request, nullptr, options);
  return options;
}

std::variant<CalcOptions, std::string> PrepareCalculation(
    Tdisease& disease, int sex, DiseaseStore& store, const CalculationRequest& request,
    const std::vector<std::string>& optionChanges) {
  CalcOptions options;
  if (auto refusal = PrepareOptions(disease, sex, store, request, &optionChanges, options)) {
    return *refusal;
  }
  return options;
}

std::string CalculationFailedMessage(const std::string& disease, int sex,
                                     std::size_t internalErrors, const std::string& first) {
  std::string text = "The calculation of " + disease + " for " +
                     std::string(kSexNames.at(static_cast<std::size_t>(sex))) + " failed";
  if (internalErrors > 0) {
    text += ": " + std::to_string(internalErrors) + " internal error" +
            (internalErrors == 1 ? "" : "s") + ", the first \"" + first + "\"";
  }
  return text +
         ". Its results cannot be saved; check the inputs and the calculation options (the "
         "messages window lists every error).";
}

std::string FitMethodText(const CalcOptions& options, double smoothness, double plainError) {
  if (options.Method != FitMethod::kAllAges) return "per age group";
  std::string text = "all ages at once";
  if (std::isfinite(smoothness)) {
    char number[32];
    std::snprintf(number, sizeof number, "%.3g", smoothness);
    text += std::string(", smoothness ") + number;
    if (options.SmoothnessAutomatic()) text += " chosen from the data";
  }
  if (std::isfinite(plainError)) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2g", 100.0 * plainError);
    text += std::string(", plain figures reproduced within about ") + number + " %";
  }
  return text;
}

std::string NoIntervalsMessage(const OutputIntervals& intervals) {
  std::string message = "No intervals: ";
  if (intervals.WithoutPrecision >= 0 && intervals.WithoutPrecision < kVariableCount) {
    message.append("the ")
        .append(kVariableDisplayNames[static_cast<std::size_t>(intervals.WithoutPrecision)])
        .append(" input carries no precision; ");
    if (intervals.WithoutPrecision == kRemission || intervals.WithoutPrecision == kCaseFatality) {
      message.append(
          "a remission or case fatality of 0 at every age (a chronic or a harmless "
          "disease) counts as given; ");
    }
  }
  message.append(
      "the fit over all ages gives intervals only when every input it uses carries its precision "
      "(Count and Denominator, or Lower and Upper)");
  return message;
}

std::string WidenedIntervalsMessage(double factor, char decimalSeparator) {
  return "the inputs disagree more than their counts allow: intervals widened by a factor " +
         NumberText(factor, 2, decimalSeparator);
}

std::string IntervalsNote(const OutputIntervals& intervals, char decimalSeparator) {
  if (intervals.Present) {
    return intervals.Widened > 1.0
               ? "Intervals: " + WidenedIntervalsMessage(intervals.Widened, decimalSeparator)
               : std::string();
  }
  return intervals.WithoutPrecision >= 0 ? NoIntervalsMessage(intervals) : std::string();
}

std::optional<InputRefusal> RefuseInputs(const CalculationProblem& problem,
                                         const ModelEnvironment& env, const CalcOptions& options) {
  const int s = problem.Sex;
  if (!SufficientInput(problem.Disease, s)) {
    return InputRefusal{std::string(kInsufficientInputMessage), true};
  }
  // A hazard the fit would search that nothing determines is refused before the fit runs.
  if (auto refusal = UndeterminedFit(problem, env, options)) return InputRefusal{*refusal};
  // Inputs that no model can take (negative, infinite, a prevalence above 1, overlapping age
  // groups) are refused before anything is calculated.
  if (auto refusal = CheckInputs(problem.Disease, s, env.MaxAge)) return InputRefusal{*refusal};
  return std::nullopt;
}

CalculationSummary Calculate(const CalculationProblem& problem, const ModelEnvironment& env,
                             const CalcOptions& options, UserDialogs& dialogs,
                             const CalculationAsk& ask) {
  const Tdisease& disease = problem.Disease;
  const int s = problem.Sex;
  CalculationSummary summary;
  summary.Sex = s;
  if (!ask.InputsChecked) {
    if (const auto refusal = RefuseInputs(problem, env, options)) {
      if (refusal->Information) {
        dialogs.ShowInformation(refusal->Text);
      } else {
        dialogs.ShowError(refusal->Text);
      }
      return summary;
    }
    // Inputs the model takes but cannot reproduce: the user is told, the calculation goes on.
    for (const std::string& warning : InputWarnings(disease, s, env.MaxAge)) {
      dialogs.ShowWarning(warning);
    }
  }
  summary.Started = true;
  summary.TrendsOn = problem.TrendsOn;
  summary.TrendStart = problem.TrendStart;
  summary.Plain = CalculatedPlainly(disease, s);
  const int errorsBefore = dialogs.ErrorsShown();
  const std::size_t linesBefore = env.Log.Count();
  const std::size_t internalBefore = env.Log.InternalErrors();
  if (summary.Plain) {
    ModelResult plain =
        disease.IncidenceIsHazard
            ? CalculatePlain(problem, env, options.PrevalenceAtBirth)
            : CalculatePlainFromPopulationRate(problem, env, options.PrevalenceAtBirth);
    static_cast<ModelResult&>(summary.Result) = std::move(plain);
  } else {
    if (env.MaxAge < 0 || env.MaxAge > kHighestPossibleAge) {
      throw std::invalid_argument("The highest age of the data set must lie between 0 and 110");
    }
    // A maximum that is not a number, or out of its range, stops the calculation before anything
    // changes.
    if (const auto refused = options.Validate()) {
      dialogs.ShowError(refused->Message);
      return summary;
    }
    Tfitter fit(problem, env, options);
    fit.FitPerAgeGroup(dialogs);
    // "All ages at once" goes on from the groups' smoothed hazards.
    if (fit.ParamCount > 0 && options.Method == FitMethod::kAllAges) FitAllAges(fit, dialogs);
    summary.Result = fit.Finish();
  }
  // A fault of the model or the minimiser, or an error shown on the way, makes the whole
  // calculation fail: its outputs are not taken and cannot be saved.
  const std::size_t internal = env.Log.InternalErrors() - internalBefore;
  if (internal > 0 || dialogs.ErrorsShown() > errorsBefore) {
    if (ask.FailQuietly) return summary;
    dialogs.ShowError(CalculationFailedMessage(disease.DiseaseName, s, internal,
                                               env.Log.FirstInternalError(linesBefore)));
    return summary;
  }
  summary.Calculated = true;
  const OutputIntervals& intervals = summary.Result.Intervals;
  if (intervals.Present && intervals.Widened > 1.0) {
    env.Log.AddMessage("Fit of " + disease.DiseaseName + ", " +
                       std::string(kSexNames.at(static_cast<std::size_t>(s))) + ": " +
                       WidenedIntervalsMessage(intervals.Widened));
  }
  // A fit that misses an input group by more than the threshold is said in the log.
  const double threshold = options.FitReportPercent / 100.0;
  if (threshold > 0.0 || ask.Report) {
    PerVariableAndSex<Series> outputs{};
    OutputsFromModel(summary.Result.Model, summary.Result.PopRateIncidence,
                     disease.IncidenceIsHazard, s, outputs);
    FitReport built =
        BuildFitReport(disease, problem.Inputs, outputs, s, env.MaxAge, env.PopulationNumbers);
    if (!summary.Plain) {
      built.Method = FitMethodText(options, summary.Result.Smoothness, summary.Result.PlainError);
      std::array<double, kHazardCount> maxima{};
      for (int h = 0; h < kHazardCount; ++h) maxima[h] = options.HazardMaximum(h);
      built.AtMaximum =
          HazardsAtMaximum(summary.Result.Model, s, env.MaxAge, maxima, options.Exact);
    }
    if (threshold > 0.0) {
      if (auto line = FitReportWarning(built, disease.DiseaseName, s, threshold)) {
        env.Log.AddMessage(*line);
      }
    }
    if (ask.Report) summary.Report = std::move(built);
  }
  return summary;
}

void TakeCalculation(Tdisease& disease, const CalculationSummary& summary) {
  const int s = summary.Sex;
  disease.Calculated[s] = false;
  if (!summary.Started) return;
  disease.TrendsOn = summary.TrendsOn;
  disease.TrendStart = summary.TrendStart;
  disease.FitSmoothness[s] = std::numeric_limits<double>::quiet_NaN();
  disease.FitPlainError[s] = std::numeric_limits<double>::quiet_NaN();
  disease.Intervals[s] = {};
  if (!summary.Calculated) return;
  const FitResult& result = summary.Result;
  for (int v = 0; v < kVariableCount; ++v) disease.ModelSeries[v][s] = result.Model[v][s];
  disease.PopRateIncidence[s] = result.PopRateIncidence;
  disease.BirthPrevalence[s] = result.BirthPrevalence;
  disease.FitSmoothness[s] = result.Smoothness;
  disease.FitPlainError[s] = result.PlainError;
  disease.Intervals[s] = result.Intervals;
  OutputsFromModel(result.Model, result.PopRateIncidence, disease.IncidenceIsHazard, s,
                   disease.OutputSeries);
  disease.Calculated[s] = true;
}

bool RunCalculation(Tdisease& disease, int sex, const ModelEnvironment& env,
                    const CalcOptions& options, UserDialogs& dialogs, FitReport* report) {
  const CalculationProblem problem = ProblemOf(disease, sex, options.ApplyTrends);
  CalculationAsk ask;
  ask.Report = report != nullptr;
  CalculationSummary summary = Calculate(problem, env, options, dialogs, ask);
  TakeCalculation(disease, summary);
  if (report != nullptr && summary.Report) *report = std::move(*summary.Report);
  return summary.Calculated;
}

}  // namespace kavrel
