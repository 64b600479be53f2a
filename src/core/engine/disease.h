#pragma once

// The disease object: one disease of the open data set with both sexes' inputs and results. It has
// no current sex: whatever works on one sex (a calculation, a save, a window) is given it.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/input_precision.h"
#include "core/base/output_intervals.h"
#include "core/base/vocabulary.h"
#include "core/engine/calc_settings.h"

namespace kavrel {

class MessagesLog;
class Tbasicequations;
struct CalcOptions;
class TDataKavrel;
class TableCursor;
class UserDialogs;

// One age-group input row as read from an Input<Word> table.
struct Tinputdat {
  std::int32_t Index = 0;  // position in its list, in Lage order
  std::uint8_t Sex = kMales;
  std::int32_t Lage = 0;     // first age of the group
  std::int32_t Hage = 0;     // first age after the group; MaxAge + 1 for the open top group
  double Waarde = 0.0;       // the value, in the unit of the variable
  InputPrecision Precision;  // kept in a table of its own, when known

  std::string Label(int maxAge) const { return GroupLabel(Lage, Hage, maxAge); }
};

// One block of a time trend. Calendar years count back from now: 0 is the present year.
struct Trendblok {
  std::int32_t Startt = 0;  // first year of the block, 0 or negative
  std::int32_t Endt = 0;    // last year, >= Startt
  double Waarde = 1.0;      // yearly factor of the hazard during the block (1.02: +2 % a year)
  bool operator==(const Trendblok&) const = default;
};

// The trend of one hazard: its blocks, most recent first (Endt descending), not overlapping.
struct Ttrendhazard {
  std::vector<Trendblok> Blocks;
  void Clear() { Blocks.clear(); }
  bool operator==(const Ttrendhazard&) const = default;
};

// The factor of a hazard in calendar year t relative to the present (1 at t = 0): the present
// hazard is the reference, a past one is divided by the yearly changes between then and now.
double TrendFactor(const Ttrendhazard& trend, int t);

// What a calculation works against besides the disease itself. Passed explicitly so that separate
// calculations (an uncertainty analysis's iterations) can run side by side on separate threads.
// It holds nothing a calculation writes: the results come back in its ModelResult.
struct ModelEnvironment {
  int MaxAge;                                              // highest age of the data set
  const std::array<Series, kSexCount>& AllCauseMortality;  // of the population
  MessagesLog& Log;                                        // internal-error notes
  // The number of persons by sex and age: the weights of the input groups' means in the fit over
  // all ages and in the fit report (plain means without it).
  const std::array<Series, kSexCount>* PopulationNumbers = nullptr;
};

class Tdisease {
 public:
  explicit Tdisease(std::string name);
  ~Tdisease();
  Tdisease(const Tdisease&) = delete;
  Tdisease& operator=(const Tdisease&) = delete;

  // TrendFactor of trend h (0 incidence, 1 remission, 2 case fatality) of the sex whose trends
  // were read last (a window's, or the calculation's).
  double TrendFactor(int h, int t) const { return kavrel::TrendFactor(Trends.at(h), t); }
  // The trend window's check: TrendStart := the earliest year any trend reaches (0 without
  // trends); true when any hazard has a block.
  bool CheckTrends();
  // Whether any hazard has a block, and the earliest year any trend reaches (0 without trends).
  std::pair<bool, int> TrendReach() const;
  // Whether the model runs with the trends: there are some and `apply` says so (the options'
  // "Apply"); TrendStart as CheckTrends sets it.
  void ApplyTrends(bool apply) { TrendsOn = CheckTrends() && apply; }
  // The analyses vary the inputs as they were adjusted and saved: those count as the inputs
  // present, for both sexes.
  void TakeAdjustedAsInputs() { InputPresent = Processed; }

  // InputId, DiseaseName and ICDcode from the cursor's current record.
  void TakeRecord(const TableCursor& diseases);

  // What the windows and analyses change, each through the one function that keeps the rest
  // consistent with it (the calculation's own results come in through TakeCalculation):
  // A window's adjusted input of variable v for the sex (the input editor's data points, the age
  // schedule window's result): the single-year input and the model's start both.
  void TakeAdjustedInput(int v, int sex, const Series& values);
  // The sex's single-year input of v spread anew from its input rows (each row's value over its
  // ages; ages without a row keep what they had).
  void SpreadInputRows(int v, int sex);
  // "From output": the sex's model series of v becomes its input, marked as taken from output.
  void TakeOutputAsInput(int v, int sex);
  // The sex's result and what its fit said are no longer this disease's (its inputs were read
  // again).
  void ForgetResult(int sex);
  // The outputs read from the data set are the sex's result (the analyses and export show them).
  void TakeStoredResult(int sex) { Calculated.at(static_cast<std::size_t>(sex)) = true; }
  // The trend window closed with changes: a save writes the trends as they are now (also when
  // none are left), and the model runs with them where there are any. Whether it does.
  bool TakeEditedTrends();

  std::int32_t InputId = 0;
  std::string DiseaseName;
  std::string ICDcode;
  PerVariableAndSex<bool> InputPresent{};
  PerVariableAndSex<bool> Processed{};
  PerVariableAndSex<bool> FromOutput{};
  PerVariableAndSex<std::vector<Tinputdat>> InputRows;
  PerVariableAndSex<Series> InputSeries{};
  PerVariableAndSex<Series> ModelSeries{};
  PerVariableAndSex<Series> OutputSeries{};
  std::array<double, kSexCount> BirthPrevalence{};
  std::array<bool, kSexCount> Calculated{};
  bool IncidenceIsHazard = true;
  // Each sex's incidence as a rate in the whole population, as its last calculation gave it.
  std::array<Series, kSexCount> PopRateIncidence{};
  // The smoothness each sex's last fit over all ages used; not a number otherwise.
  std::array<double, kSexCount> FitSmoothness{std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::quiet_NaN()};
  // The relative error of plain figures (without precision) that each sex's automatic smoothness
  // estimated; not a number otherwise.
  std::array<double, kSexCount> FitPlainError{std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::quiet_NaN()};
  // The intervals of each sex's outputs, from its last calculation or as stored with its result.
  std::array<OutputIntervals, kSexCount> Intervals{};
  bool TrendsOn = false;
  std::int32_t TrendStart = 0;
  Tcalcsettings CalcSettings;
  std::array<Ttrendhazard, kTrendHazardCount> Trends;

 private:
  // What the storage keeps of its own reading and writing: only it (and the copy for another
  // calculation) reads and writes them.
  friend class DiseaseStore;
  friend std::unique_ptr<Tdisease> CopyForCalculation(const Tdisease& from);
  // The stored original inputs as they were read (InputsFingerprint); empty when not read. A
  // result made from them is not saved over inputs that changed on disk since.
  std::string StoredInputs;
  // Each sex's stored adjusted inputs, options and result as this object last read or wrote them
  // (WorkFingerprint, by StoredWork); empty when not read. A save that would write over a part
  // another program changed since asks first.
  std::array<std::array<std::string, 3>, kSexCount> StoredWork{};
  // The trend window closed with changes (TakeEditedTrends): a save then writes the trends as
  // they are now, also when none are left. Otherwise a save writes them only when they were
  // applied and leaves the stored ones alone, so that processing from the original inputs never
  // loses them.
  bool TrendsEdited = false;
};

// One sex of one disease as a calculation reads it, never writes it: the input rows, flags and
// trends of the disease, and the single-year inputs (the disease's own, or an analysis run's in
// their place, so that runs on several threads share one disease).
struct CalculationProblem {
  const Tdisease& Disease;
  int Sex = kMales;
  const PerVariableAndSex<Series>& Inputs;
  // Whether the model runs with the trends (there are some and the options apply them), and the
  // earliest year they reach.
  bool TrendsOn = false;
  int TrendStart = 0;
};

// The problem of sex `sex` of the disease: its trends on when it has any and applyTrends says so;
// `inputs` in place of the disease's single-year inputs when given.
CalculationProblem ProblemOf(const Tdisease& disease, int sex, bool applyTrends,
                             const PerVariableAndSex<Series>* inputs = nullptr);

// What the model gives for one sex: the hazards it ran on with every other variable it derives,
// incidence as a rate in the whole population, the share diseased at birth it started from and
// the other-cause mortality (all-cause minus disease mortality).
struct ModelResult {
  PerVariableAndSex<Series> Model{};
  Series PopRateIncidence{};
  double BirthPrevalence = 0.0;
  Series OtherCauseMortality{};
};

// The plain calculation: the input hazards through the model, then other-cause mortality and
// duration. prevalenceAtBirth is the "Prevalence at birth" option. Throws std::invalid_argument
// for a highest age out of range, ArithmeticError when a duration comes out non-finite.
ModelResult CalculatePlain(const CalculationProblem& problem, const ModelEnvironment& env,
                           bool prevalenceAtBirth);
// The plain calculation when the incidence input is a rate in the whole population: the
// incidence hazards are found so that the model's population rate equals the input at every
// age (the hazard is the rate over the share without the disease, which itself depends on
// the hazards).
ModelResult CalculatePlainFromPopulationRate(const CalculationProblem& problem,
                                             const ModelEnvironment& env, bool prevalenceAtBirth);

// The model of the problem over `model` (the trend variant when its trends are on), writing
// popRate and the model's series of the sex as it steps.
std::unique_ptr<Tbasicequations> MakeEquations(const CalculationProblem& problem,
                                               const ModelEnvironment& env,
                                               PerVariableAndSex<Series>& model, Series& popRate,
                                               double birthPrevalence);

// The outputs of sex s from a model's series: incidence as the input gives it (a hazard, or a rate
// in the whole population), values within rounding of zero as zero.
void OutputsFromModel(const PerVariableAndSex<Series>& model, const Series& popRateIncidence,
                      bool incidenceIsHazard, int s, PerVariableAndSex<Series>& outputs);

// Mean duration by age at onset for sex s from the hazards in `model` and other-cause mortality;
// fills model[Duration][s][0 ... maxAge]. Throws ArithmeticError when a duration comes out
// non-finite.
void CalculateDuration(PerVariableAndSex<Series>& model, int s, int maxAge,
                       const Series& otherCauseMortality);

// A disease of its own for another calculation (a worker's run, the other sex): what a
// calculation and its fit report read of the original — its record, flags, input rows and
// series, trends and options — and nothing of a calculation's state.
std::unique_ptr<Tdisease> CopyForCalculation(const Tdisease& from);

}  // namespace kavrel
