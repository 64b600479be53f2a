// A study calculated and saved by the batch on every core. The figure that matters is its ratio
// to the calculations themselves, measured in the same run: the batch's wall time over the sum of
// every job's own calculation time (BatchRow::Seconds, taken on the workers) divided by the cores,
// the counter "ratio". It says what reading, saving in groups and handing out the work add to the
// fits, whichever fitting method the diseases use ("calc_s" is that floor in seconds).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/studies/batch.h"
#include "example_data.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

// `datasets` data sets of `diseases` diseases (the example's five kinds, varied), written once
// per run; with counts, every input with its precision.
struct Study {
  explicit Study(int datasets = 20, int diseases = 50, bool counts = false) {
    dir = fs::temp_directory_path() /
          ("kavrel-bench-study-" + std::to_string(::getpid()) + (counts ? "-counts" : ""));
    fs::remove_all(dir);
    install::BuildTemplates((dir / "bin").string());
    files = install::BuildStudy((dir / "bin").string(), (dir / "pristine").string(), datasets,
                                diseases, 1, counts);
  }
  ~Study() { fs::remove_all(dir); }
  fs::path dir;
  std::vector<std::string> files;
};

// The batch over a study, saved: the wall time, and the calculations' own.
struct BatchFigures {
  std::size_t Saved = 0;
  double Wall = 0.0;
  double Calculation = 0.0;
};

BatchFigures RunStudy(benchmark::State& state, const Study& study,
                      const std::vector<std::string>& options) {
  const fs::path work = study.dir / "work";
  BatchRequest request;
  request.ProgramDir = (study.dir / "nowhere").string() + "/";
  request.Save = true;
  request.Options = options;
  for (const auto& file : study.files) {
    request.Datasets.push_back((work / fs::path(file).filename()).string());
  }
  BatchObserver quiet;
  BatchFigures figures;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work);
    fs::copy(study.dir / "pristine", work);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const auto rows = RunBatch(request, quiet);
    figures.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.Saved = 0;
    for (const auto& row : rows) {
      figures.Saved += row.Status == BatchStatus::kSaved ? 1 : 0;
      figures.Calculation += row.Seconds;
    }
  }
  return figures;
}

// The study with counts, fitted over all ages with intervals (the preference's 95 %) and saved,
// every disease and sex of 4 data sets of 25 diseases: "per40k_min" extrapolates the wall time
// to 40,000 such calculations on this machine's cores (the diseases whose inputs are exactly
// the hazards among them, as in any study).
void BM_StudyAllAgesIntervals(benchmark::State& state) {
  static const Study study(4, 25, true);
  const BatchFigures figures = RunStudy(state, study, {"FitMethod=1"});
  const double runs = static_cast<double>(state.iterations());
  state.counters["fits"] = static_cast<double>(figures.Saved);
  state.counters["per40k_min"] =
      figures.Saved > 0 ? figures.Wall / runs / static_cast<double>(figures.Saved) * 40000.0 / 60.0
                        : 0.0;
}
BENCHMARK(BM_StudyAllAgesIntervals)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_BatchStudy(benchmark::State& state) {
  static const Study study;
  const BatchFigures figures = RunStudy(state, study, {});
  const double cores = std::max(1U, std::thread::hardware_concurrency());
  state.counters["fits"] = static_cast<double>(figures.Saved);
  state.counters["cores"] = cores;
  state.counters["calc_s"] = figures.Calculation / cores / static_cast<double>(state.iterations());
  state.counters["ratio"] =
      figures.Calculation > 0.0 ? figures.Wall / (figures.Calculation / cores) : 0.0;
}
BENCHMARK(BM_BatchStudy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace kavrel
