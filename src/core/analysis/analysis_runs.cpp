#include "core/analysis/analysis_runs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/base/errors.h"
#include "core/base/messages_log.h"
#include "core/base/progress.h"
#include "core/base/user_dialogs.h"
#include "core/engine/disease.h"
#include "core/engine/processing.h"

namespace kavrel {

std::string RunOutputProblem(const Tresultin& run, int maxAge) {
  for (int v = 0; v < kVariableCount; ++v) {
    for (int a = 0; a <= maxAge; ++a) {
      const double value = run.Outputs[v][a];
      const char* problem = !std::isfinite(value)                    ? "is not a number"
                            : value < 0.0                            ? "is negative"
                            : v == kPrevalence && value > 1.0 + 1e-9 ? "is above 1"
                                                                     : nullptr;
      if (problem != nullptr) {
        return std::string(kVariableDisplayNames[v]) + " at age " + std::to_string(a) + " " +
               problem;
      }
    }
  }
  return {};
}

std::string FailedRunsMessage(std::size_t failed, std::size_t runs, const std::string& first) {
  return "The analysis failed: " + std::to_string(failed) + " of its " + std::to_string(runs) +
         " runs went wrong (the first: " + first +
         "). Nothing was kept. Draws far outside what the disease can have make the model fail: "
         "check the distributions and their parameters.";
}

int WorkerCount(int threads, std::size_t runs) {
  int workers = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  workers = std::max(workers, 1);
  return static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(workers), std::max<std::size_t>(runs, 1)));
}

std::vector<Tresultin> RunCalculations(const Tdisease& disease,
                                       const std::vector<RunInputs>& inputs,
                                       const AnalysisSetup& setup, Progress& progress) {
  std::vector<Tresultin> results(inputs.size());
  const int sex = setup.Sex;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex progressMutex;
  std::exception_ptr failure;
  std::mutex failureMutex;
  int errors = 0;
  std::string firstError;
  // Runs whose model failed (an internal error, or outputs no model gives): such an analysis is
  // not kept, however many runs went well.
  std::size_t failedRuns = 0;
  std::string firstFailure;

  // The disease is shared by the workers, read only: each run is a problem of its own inputs.
  // A run's outputs are one draw among many: neither the intervals of each fit nor its report
  // are wanted. The inputs' checks are the disease's, made once for all runs.
  CalcOptions options = setup.Options;
  options.IntervalLevel = 0.0;
  options.FitReportPercent = 0;
  CalculationAsk ask;
  ask.InputsChecked = true;
  ask.FailQuietly = true;
  {
    MessagesLog checkLog;
    const ModelEnvironment env{setup.MaxAge, setup.AllCauseMortality, checkLog,
                               setup.PopulationNumbers};
    if (const auto refusal =
            RefuseInputs(ProblemOf(disease, sex, options.ApplyTrends), env, options)) {
      throw std::runtime_error(refusal->Text);
    }
  }
  const auto work = [&] {
    UnattendedDialogs dialogs;
    // The worker's own messages, so that a run's failure is known as its own; they join the
    // shared log when the worker ends.
    MessagesLog ownLog;
    try {
      const ModelEnvironment env{setup.MaxAge, setup.AllCauseMortality, ownLog,
                                 setup.PopulationNumbers};
      PerVariableAndSex<Series> runInputs = disease.InputSeries;
      const CalculationProblem problem = ProblemOf(disease, sex, options.ApplyTrends, &runInputs);
      PerVariableAndSex<Series> outputs{};
      while (!stop) {
        const std::size_t k = next++;
        if (k >= inputs.size()) break;
        const std::size_t internalBefore = ownLog.InternalErrors();
        std::string why;
        try {
          for (int v = 0; v < kVariableCount; ++v) runInputs[v][sex] = inputs[k][v];
          const CalculationSummary run = Calculate(problem, env, options, dialogs, ask);
          if (run.Started) {
            OutputsFromModel(run.Result.Model, run.Result.PopRateIncidence,
                             disease.IncidenceIsHazard, sex, outputs);
          }
          if (!run.Started || (!run.Calculated && ownLog.InternalErrors() == internalBefore)) {
            throw std::runtime_error("The calculation did not run");
          }
        } catch (const ArithmeticError& error) {
          why = error.what();  // this run's draws, not the analysis
        }
        results[k].Sex = static_cast<std::uint8_t>(sex);
        for (int v = 0; v < kVariableCount; ++v) results[k].Outputs[v] = outputs[v][sex];
        if (why.empty()) {
          why = ownLog.InternalErrors() > internalBefore
                    ? ownLog.FirstInternalError(internalBefore)
                    : RunOutputProblem(results[k], setup.MaxAge);
        }
        if (!why.empty()) {
          std::lock_guard<std::mutex> lock(failureMutex);
          if (failedRuns++ == 0) firstFailure = std::move(why);
        }
        std::lock_guard<std::mutex> lock(progressMutex);
        progress.Advance();
        if (progress.CancelRequested()) stop = true;
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
    for (const std::string& text : ownLog.Texts()) setup.Log.AddMessage(text);
    if (dialogs.ErrorsShown() > 0) {
      std::lock_guard<std::mutex> lock(failureMutex);
      if (errors == 0) firstError = dialogs.FirstError();
      errors += dialogs.ErrorsShown();
    }
  };

  const int workers = WorkerCount(setup.Threads, inputs.size());
  progress.Start(static_cast<int>(inputs.size()));
  if (workers == 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) threads.emplace_back(work);
    for (auto& thread : threads) thread.join();
  }
  progress.Finish();
  if (errors > 0) {
    throw std::runtime_error("The analysis failed: its runs showed " + std::to_string(errors) +
                             " error" + (errors == 1 ? "" : "s") + ", the first \"" + firstError +
                             "\". Nothing was kept.");
  }
  if (failure) std::rethrow_exception(failure);
  if (stop) return {};
  if (failedRuns > 0)
    throw std::runtime_error(FailedRunsMessage(failedRuns, inputs.size(), firstFailure));
  return results;
}

std::vector<Tresultin> RunsFromFit(const Tdisease& disease, const AnalysisSetup& setup, int count,
                                   std::uint64_t seed, Progress& progress) {
  UnattendedDialogs dialogs;
  const int sex = setup.Sex;
  const ModelEnvironment env{setup.MaxAge, setup.AllCauseMortality, setup.Log,
                             setup.PopulationNumbers};
  CalcOptions options = setup.Options;
  options.FitReportPercent = 0;
  options.Method = FitMethod::kAllAges;
  if (!(options.IntervalLevel > 0.0 && options.IntervalLevel < 1.0)) options.IntervalLevel = 0.95;
  options.FitDraws = count;
  options.FitDrawSeed = seed;
  if (CalculatedPlainly(disease, sex)) {
    throw std::runtime_error(
        "Uncertainty from the fit needs a fit: with exactly incidence, remission and case "
        "fatality given nothing is fitted");
  }
  progress.Start(1);
  const CalculationSummary calculated =
      Calculate(ProblemOf(disease, sex, options.ApplyTrends), env, options, dialogs);
  progress.Finish();
  if (dialogs.ErrorsShown() > 0) throw std::runtime_error(dialogs.FirstError());
  if (!calculated.Calculated) {
    throw std::runtime_error(dialogs.Problem().empty() ? "The calculation did not run"
                                                       : dialogs.Problem());
  }
  const FitResult& fit = calculated.Result;
  if (!fit.Intervals.Present || static_cast<int>(fit.Draws.size()) != count) {
    throw std::runtime_error("Uncertainty from the fit: " + NoIntervalsMessage(fit.Intervals));
  }
  std::vector<Tresultin> results(fit.Draws.size());
  for (std::size_t k = 0; k < fit.Draws.size(); ++k) {
    results[k].Sex = static_cast<std::uint8_t>(sex);
    PerVariableAndSex<Series> model{};
    for (int v = 0; v < kVariableCount; ++v) model[v][sex] = fit.Draws[k][v];
    // The draws hold incidence as the input gives it already.
    PerVariableAndSex<Series> outputs{};
    OutputsFromModel(model, fit.Draws[k][kIncidence], true, sex, outputs);
    for (int v = 0; v < kVariableCount; ++v) results[k].Outputs[v] = outputs[v][sex];
  }
  std::size_t failed = 0;
  std::string first;
  for (const Tresultin& run : results) {
    std::string why = RunOutputProblem(run, setup.MaxAge);
    if (!why.empty() && failed++ == 0) first = std::move(why);
  }
  if (failed > 0) throw std::runtime_error(FailedRunsMessage(failed, results.size(), first));
  return results;
}

}  // namespace kavrel
