#pragma once

// The fit of one calculation: the hazards that are not given exactly are searched so that the
// model reproduces the available inputs, age group by age group and then, when the options say
// so, over all ages at once. The fit's working state (weights, maxima, the hazards it searches,
// the group and criterion in progress) and the series it works on live here, for the length of
// one calculation: the disease gives the inputs and is only read; the fit returns its result.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/base/vocabulary.h"
#include "core/engine/amoeba.h"
#include "core/engine/disease.h"

namespace kavrel {

struct CalcOptions;
class Tbasicequations;
class UserDialogs;

// What a fit gives back: the model's results over the fitted hazards (Model holds the inputs as
// the model uses them with the fitted hazards and the model's results of the sex), and how the fit
// went.
struct FitResult : ModelResult {
  // Whether the minimiser reached its iteration limit in any age group.
  bool MaxIterReached = false;
  // The smoothness of the fit over all ages (fixed or chosen); not a number without that fit.
  double Smoothness = std::numeric_limits<double>::quiet_NaN();
  // The relative error of plain figures estimated with the automatic smoothness; not a number
  // without it.
  double PlainError = std::numeric_limits<double>::quiet_NaN();
  // The outputs' intervals (of the fit over all ages on inputs with precision).
  OutputIntervals Intervals;
  // The outputs of hazards drawn from their joint distribution (CalcOptions::FitDraws).
  std::vector<std::array<Series, kVariableCount>> Draws;
};

// Whether a calculation of the sex is plain (exactly incidence, remission and case fatality given):
// then nothing is fitted.
bool CalculatedPlainly(const Tdisease& disease, int sex);

// In-place smoothings of a single-year series over ages 0 ... maxAge with groups of width w, as
// the fit per age group smooths its hazards.
void SmoothLinear(Series& series, int w, int maxAge);
void SmoothMovingAverage(Series& series, int w, int maxAge);
void SmoothSpline(Series& series, int w, int maxAge);

class Tfitter final : public CostFunction {
 public:
  // The fit of the problem: the weights, maxima and the hazards it searches set up from the
  // options (which must be valid). The disease is read, never written: the problem's inputs are
  // fitted, so that calculations on several threads share one disease.
  Tfitter(const CalculationProblem& problem, const ModelEnvironment& env,
          const CalcOptions& options);
  ~Tfitter() override;

  // The fit per age group from the inputs: group by group the searched hazards by the downhill
  // simplex, then smoothed as the options say. Model then holds them (the inputs when nothing
  // is searched). The fit over all ages (FitAllAges) may go on from there.
  void FitPerAgeGroup(UserDialogs& dialogs);
  // The final pass of the model over the fitted hazards, other-cause mortality and duration; the
  // fit's result.
  FitResult Finish();
  // Whether the inputs the fit uses can determine every hazard it searches, asked of the model:
  // at a start where every searched hazard is moderate, the relative change of each used output
  // with each hazard (scaled at all ages) forms a matrix per age; where its rank falls short of
  // the number of searched hazards at every age checked, the hazard least set apart from the
  // others is named. Nothing when the fit is determined.
  std::optional<int> UndeterminedHazard();
  // The criterion of CurrentAgeGroup at p (logarithms of the fitted hazards), also left in
  // FitCriterion. The model must have been made (PrepareModel).
  double Cost(std::span<const double> p) override;
  // The weighted error of variable v at age a.
  double ErrorTerm(int v, int a) const;
  int AgeGroupEnd(int g) const;
  // The model of the problem's sex over Model (the trend variant when the disease's trends are on).
  void PrepareModel();
  // One year of age of the model.
  void Step(int a);
  // The share diseased at birth the model runs from (a fit may choose it).
  void SetBirthPrevalence(double birthPrevalence);
  int Sex() const { return problem_.Sex; }
  const Tdisease& Disease() const { return problem_.Disease; }
  const CalculationProblem& Problem() const { return problem_; }
  const ModelEnvironment& Environment() const { return env_; }
  const CalcOptions& Options() const { return options_; }

  // The series the fit works on: the inputs, then the fitted hazards and the model's results.
  PerVariableAndSex<Series> Model{};
  Series PopRate{};
  double BirthPrevalence = 0.0;

  // The fit's working state, by variable index where it says so.
  PerVariableAndSex<bool> Available{};
  std::array<std::array<double, kVariableCount>, kSexCount> Weights{};
  std::array<double, 4> HazardMax{};            // 0, 2, 3 used
  std::array<std::int32_t, 4> EnforceWeight{};  // 0, 2, 3 used
  std::int32_t ParamCount = 0;
  std::array<std::uint8_t, 3> ParamVar{};
  std::int32_t AgeGroupWidth = 6;
  std::int32_t CurrentAgeGroup = 0;
  double FitCriterion = 0.0;
  // Whether the minimiser reached its iteration limit in any group.
  bool MaxIterReached = false;
  // The smoothness the fit over all ages used (the user's, or the one it chose).
  double ChosenSmoothness = std::numeric_limits<double>::quiet_NaN();
  // The relative standard error of a typical plain figure (one without precision) that the
  // automatic smoothness estimated with it; not a number otherwise.
  double PlainError = std::numeric_limits<double>::quiet_NaN();
  // The intervals of the outputs the fit over all ages gave (see OutputIntervals).
  OutputIntervals Intervals;
  std::vector<std::array<Series, kVariableCount>> Draws;
  // Other-cause mortality of the sex as the fit over all ages works it out on the way.
  Series OtherCause{};

 private:
  const CalculationProblem problem_;
  const Tdisease& d_;
  const PerVariableAndSex<Series>& inputs_;
  std::unique_ptr<Tbasicequations> equations_;
  const ModelEnvironment& env_;
  const CalcOptions& options_;
};

}  // namespace kavrel
