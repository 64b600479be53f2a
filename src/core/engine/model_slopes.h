#pragma once

// The exact slopes of the model's outputs in the parameters of a fit. The parameters move the
// logarithms of the hazards (each age's log-hazard a weighted sum of at most two of them, as the
// knots of the fit over all ages make it) and the share diseased at birth; their slopes are
// carried forward with the cohort year by year (forward sensitivities), each year's map
// differentiated in its three hazards exactly, so that one pass gives every output and its slope
// in every parameter. The cost is that of a few model runs, not one run per parameter, and there
// is no step size to choose.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include "core/base/vocabulary.h"

namespace kavrel {

// How the log of one hazard at one age moves with the parameters: by Weight[k] with parameter
// Index[k] (-1: none).
struct LogHazardSlope {
  std::array<int, 2> Index{-1, -1};
  std::array<double, 2> Weight{0.0, 0.0};
};

// The model and its parameters, as one sex of a calculation runs them.
struct SlopeProblem {
  int MaxAge = 0;
  int ParameterCount = 0;
  // Incidence (a hazard), remission and case fatality by age, as the model runs them.
  std::array<const Series*, 3> Hazards{};
  const Series* AllCauseMortality = nullptr;
  double BirthPrevalence = 0.0;
  // The parameter the share diseased at birth moves with (-1: none), and by how much.
  int BirthIndex = -1;
  double BirthSlope = 0.0;
  // Per hazard, by age, its log's slopes; none (or empty) for a hazard the parameters leave as
  // it is.
  std::array<const std::vector<LogHazardSlope>*, 3> LogSlopes{};
  // Time trends: the cohort of each age is followed from birth through the calendar years it
  // lived, year t's hazards (t = TrendStart ... 0) times TrendFactor(h, t).
  bool Trends = false;
  int TrendStart = 0;
  std::function<double(int h, int t)> TrendFactor;
  // Whether the incidence output is the hazard (else the rate in the whole population).
  bool IncidenceIsHazard = true;
  // Whether the duration by age at onset is wanted (it costs a product of two age-square
  // matrices).
  bool WithDuration = false;
  // The outputs whose slopes are wanted (the others' matrices are left empty); the duration's
  // needs those of remission, case fatality and mortality, which it adds.
  std::array<bool, kVariableCount> Wanted = {true, true, true, true, true, true, true};
};

// The slope of each output by variable: column a holds the slopes of the output at age a in every
// parameter (rows). The incidence output as IncidenceIsHazard says; the duration by age at onset
// with WithDuration (zero otherwise). The matrices are reused when they have the size already.
// False when the model meets a value that is not finite.
using OutputSlopeMatrices = std::array<Eigen::MatrixXd, kVariableCount>;

// The working space of OutputSlopes, kept by a caller that runs it often (a fit evaluates it at
// every step), so that a run takes no memory anew.
struct SlopeWork;
class SlopeWorkspace {
 public:
  SlopeWorkspace();
  ~SlopeWorkspace();
  SlopeWorkspace(const SlopeWorkspace&) = delete;
  SlopeWorkspace& operator=(const SlopeWorkspace&) = delete;
  SlopeWork& Work() { return *work_; }

 private:
  std::unique_ptr<SlopeWork> work_;
};

bool OutputSlopes(const SlopeProblem& problem, OutputSlopeMatrices& slopes,
                  SlopeWorkspace* workspace = nullptr);

}  // namespace kavrel
