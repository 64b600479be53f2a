// The fit over all ages at once: the hazards that are not given exactly are curves through knots
// every few years (their logarithms linear between the knots), and one least-squares problem over
// every input group of every available variable decides them together. Unlike the fit per age
// group, each residual compares what a user entered with what the program reports: the
// population-weighted mean of the output over the input's own age group, and for a duration the
// duration by age at onset. A group whose precision is known counts by its likelihood (binomial
// for a prevalence from cases among persons, Poisson for events over person-years, normal on the
// log scale for a 95 % interval), as a deviance residual; a group without counts by its relative
// error and the user's weight. The smoothness penalty is the second differences of the
// log-hazards at the knots; unless the user fixes its strength, the fit chooses it by the
// restricted likelihood of the problem linearised at its current solution.

#include "core/engine/joint_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Dense>
#include <ceres/ceres.h>

#include "core/base/messages_log.h"
#include "core/base/number_text.h"
#include "core/base/user_dialogs.h"
#include "core/engine/basic_equations.h"
#include "core/engine/calc_options.h"
#include "core/engine/disease.h"
#include "core/engine/fit_report.h"
#include "core/engine/fitter.h"
#include "core/engine/model_slopes.h"

namespace kavrel {

namespace {

constexpr int kKnotSpacing = 5;
constexpr double kLowestLogHazard = -30.0;
// Plain figures show at most this many significant digits of precision.
constexpr int kMostDigits = 6;

// The significant digits a figure was printed with: the fewest that give it back exactly.
int SignificantDigits(double value) {
  if (!(value != 0.0) || !std::isfinite(value)) return 1;
  char text[40];
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    if (std::strtod(text, nullptr) == value) return digits;
  }
  return 17;
}

// The standard deviation of a figure's rounding to `digits` significant digits, relative to the
// figure (uniform within half a unit of the last digit either side).
double RelativeRounding(double value, int digits) {
  if (!(value > 0.0) || !std::isfinite(value)) return 1.0;
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - digits + 1);
  return unit / std::sqrt(12.0) / value;
}
constexpr char kIterationWarning[] =
    "Warning: the fit over all ages stopped at its iteration limit before it converged";

// One input group of one variable: the model's mean over the group against the input's mean.
struct GroupTerm {
  int Variable;
  int Lage;
  int Hage;
  double Input;
  double Root;  // square root of the variable's weight
  InputPrecision Precision{};
  double CountScale = 1.0;  // a run's input over the stored one: its count scales alike
};

// The problem as Ceres sees it: one block of log-hazards at the knots, one residual per group
// term, then the smoothness penalty's second differences.
class AllAgesProblem {
 public:
  AllAgesProblem(Tfitter& fit, const ModelEnvironment& env, std::vector<int> knots,
                 std::vector<GroupTerm> terms, double smoothness, std::vector<char> level = {},
                 double birthScale = 0.0)
      : fit_(fit),
        env_(env),
        knots_(std::move(knots)),
        terms_(std::move(terms)),
        penaltyRoots_(static_cast<std::size_t>(fit.ParamCount), std::sqrt(smoothness)),
        level_(std::move(level)),
        birth_(birthScale > 0.0),
        birthScale_(birthScale),
        needDuration_(std::any_of(terms_.begin(), terms_.end(),
                                  [](const GroupTerm& t) { return t.Variable == kDuration; })) {
    // The second divided difference of a log-hazard at each interior knot, in units of a
    // five-year spacing and weighted by the ages it stands for, so that a curve costs the same
    // whatever the knots: with knots every five years, v[j-1] - 2 v[j] + v[j+1].
    for (std::size_t j = 1; j + 1 < knots_.size(); ++j) {
      const double h1 = knots_[j] - knots_[j - 1];
      const double h2 = knots_[j + 1] - knots_[j];
      const double scale = kKnotSpacing * kKnotSpacing * 2.0 / (h1 + h2) *
                           std::sqrt((h1 + h2) / (2.0 * kKnotSpacing));
      curvature_.push_back({scale / h1, -scale / h1 - scale / h2, scale / h2});
    }
    level_.resize(static_cast<std::size_t>(fit.ParamCount), 0);
    wanted_[kPrevalence] = true;
    wanted_[kIncidence] = true;
    for (const GroupTerm& term : terms_) wanted_[static_cast<std::size_t>(term.Variable)] = true;
    // Each age's log-hazard is a weighted sum of the two knot values around it.
    const int n = static_cast<int>(knots_.size());
    for (int k = 0; k < fit.ParamCount; ++k) {
      auto& slopes = logSlopes_[static_cast<std::size_t>(HazardSlot(fit.ParamVar[k]))];
      slopes.assign(static_cast<std::size_t>(env.MaxAge) + 1, LogHazardSlope{});
      for (int j = 0; j + 1 < n; ++j) {
        const int from = knots_[static_cast<std::size_t>(j)];
        const int to = knots_[static_cast<std::size_t>(j) + 1];
        for (int a = from; a <= to && a <= env.MaxAge; ++a) {
          const double t = static_cast<double>(a - from) / (to - from);
          slopes[static_cast<std::size_t>(a)] =
              a == to ? LogHazardSlope{{k * n + j + 1, -1}, {1.0, 0.0}}
                      : LogHazardSlope{{k * n + j, k * n + j + 1}, {1.0 - t, t}};
        }
      }
      if (n == 1) slopes[static_cast<std::size_t>(knots_[0])] = {{k * n, -1}, {1.0, 0.0}};
    }
  }

  // Whether hazard k also pays for its slope (see FitAllAges).
  bool Level(int k) const { return level_[static_cast<std::size_t>(k)] != 0; }
  // The rank of hazard k's penalty: straight lines are free, or only level ones.
  int PenaltyRank(int k) const { return KnotCount() - (Level(k) ? 1 : 2); }

  int ParameterCount() const { return BirthIndex() + (birth_ ? 1 : 0); }
  // Where the prevalence at birth follows the log-hazards, when it is fitted: in units of the
  // youngest prevalence figure (0 allowed), so that it weighs in the solver like a log-hazard.
  int BirthIndex() const { return fit_.ParamCount * static_cast<int>(knots_.size()); }
  int KnotCount() const { return static_cast<int>(knots_.size()); }
  int DataCount() const { return static_cast<int>(terms_.size()); }
  // The penalty's residuals are always there (0 without smoothness), so that the smoothness can
  // change between solves of one problem.
  int ResidualCount() const {
    return static_cast<int>(terms_.size()) + fit_.ParamCount * static_cast<int>(curvature_.size()) +
           fit_.ParamCount * std::max(0, KnotCount() - 1) +
           fit_.ParamCount * static_cast<int>(knots_.size());
  }
  // One smoothness for every fitted hazard, or one each.
  void SetSmoothness(double smoothness) {
    std::fill(penaltyRoots_.begin(), penaltyRoots_.end(), std::sqrt(smoothness));
  }
  void SetSmoothness(const std::vector<double>& smoothness) {
    for (std::size_t k = 0; k < penaltyRoots_.size() && k < smoothness.size(); ++k) {
      penaltyRoots_[k] = std::sqrt(smoothness[k]);
    }
  }
  // The standard error of a plain figure's relative miss at its root weight of 1 (the residuals
  // of figures without precision are divided by it).
  void SetPlainScale(double scale) { plainScale_ = scale; }
  double PlainScale() const { return plainScale_; }
  // Whether data residual `row` is a plain figure's.
  bool PlainRow(int row) const {
    const GroupTerm& term = terms_[static_cast<std::size_t>(row)];
    return !term.Precision.Known() && term.Root > 0.0;
  }
  // Whether data row `row` is an input with its precision that weighs in the fit.
  bool KnownRow(int row) const {
    const GroupTerm& term = terms_[static_cast<std::size_t>(row)];
    return term.Precision.Known() && term.Root > 0.0;
  }
  // The penalty's matrix of hazard k alone (all hazards when k < 0), unweighted: the sum of its
  // squared curvature residuals is p' S p.
  Eigen::MatrixXd PenaltyMatrix(int only = -1) const {
    const int n = static_cast<int>(knots_.size());
    const int count = ParameterCount();
    Eigen::MatrixXd penalty = Eigen::MatrixXd::Zero(count, count);
    for (int k = 0; k < fit_.ParamCount; ++k) {
      if (only >= 0 && k != only) continue;
      for (int j = 1; j + 1 < n; ++j) {
        const int at[3] = {k * n + j - 1, k * n + j, k * n + j + 1};
        const auto& c = curvature_[static_cast<std::size_t>(j - 1)];
        for (int x = 0; x < 3; ++x) {
          for (int y = 0; y < 3; ++y) penalty(at[x], at[y]) += c[x] * c[y];
        }
      }
      if (!Level(k)) continue;
      for (int j = 0; j + 1 < n; ++j) {
        const double c = SlopeWeight(j);
        const int at[2] = {k * n + j, k * n + j + 1};
        const double sign[2] = {-1.0, 1.0};
        for (int x = 0; x < 2; ++x) {
          for (int y = 0; y < 2; ++y) penalty(at[x], at[y]) += c * c * sign[x] * sign[y];
        }
      }
    }
    return penalty;
  }
  // The penalty with each hazard's smoothness.
  Eigen::MatrixXd WeightedPenalty() const {
    Eigen::MatrixXd penalty = Eigen::MatrixXd::Zero(ParameterCount(), ParameterCount());
    for (int k = 0; k < fit_.ParamCount; ++k) {
      const double root = penaltyRoots_[static_cast<std::size_t>(k)];
      penalty += root * root * PenaltyMatrix(k);
    }
    return penalty;
  }

  // The hazards of every age from the knot values, log-linear between knots.
  void SetHazards(const double* p) const {
    const int s = fit_.Sex();
    const int n = static_cast<int>(knots_.size());
    for (int k = 0; k < fit_.ParamCount; ++k) {
      Series& hazard = fit_.Model[fit_.ParamVar[k]][s];
      const double* values = p + k * n;
      for (int j = 0; j + 1 < n; ++j) {
        const int from = knots_[j];
        const int to = knots_[j + 1];
        // Log-linear: a constant factor from one age to the next.
        const double factor = std::exp((values[j + 1] - values[j]) / (to - from));
        double value = std::exp(values[j]);
        for (int a = from; a < to; ++a) {
          hazard[a] = value;
          value *= factor;
        }
        hazard[to] = std::exp(values[j + 1]);
      }
      if (n == 1) hazard[knots_[0]] = std::exp(values[0]);
    }
    if (birth_) fit_.SetBirthPrevalence(std::clamp(p[BirthIndex()] * birthScale_, 0.0, 1.0));
  }

  // The outputs of the model at p, by variable as a result gives them (incidence as the input
  // gives it), the duration by age at onset among them.
  void Outputs(const double* p, std::array<Series, kVariableCount>& outputs) const {
    SetHazards(p);
    Run(true);
    const int s = fit_.Sex();
    for (int v = 0; v < kVariableCount; ++v) {
      outputs[static_cast<std::size_t>(v)] =
          v == kIncidence && !fit_.Disease().IncidenceIsHazard ? fit_.PopRate : fit_.Model[v][s];
    }
  }

  // The model over all ages, and the duration by age at onset when a duration is compared (or
  // asked for).
  void Run(bool withDuration = false) const {
    const int maxAge = env_.MaxAge;
    const int s = fit_.Sex();
    for (int a = 0; a <= maxAge; ++a) fit_.Step(a);
    if (needDuration_ || withDuration) {
      Series& other = fit_.OtherCause;
      for (int a = 0; a <= maxAge; ++a) {
        other[a] = env_.AllCauseMortality[s][a] - fit_.Model[kMortality][s][a];
      }
      try {
        CalculateDuration(fit_.Model, s, maxAge, other);
      } catch (const std::exception&) {
        // A non-finite duration gives non-finite residuals, which the solver steps back from.
      }
    }
  }

  // The slopes of every output in the parameters at p (the duration by age at onset with
  // `withDuration`), exactly, from one pass of the model with its slopes. False when the model
  // meets a value that is not finite there.
  bool Slopes(const double* p, bool withDuration, OutputSlopeMatrices& slopes) const {
    SetHazards(p);
    const int s = fit_.Sex();
    SlopeProblem problem;
    problem.MaxAge = env_.MaxAge;
    problem.ParameterCount = ParameterCount();
    problem.Hazards = {&fit_.Model[kIncidence][s], &fit_.Model[kRemission][s],
                       &fit_.Model[kCaseFatality][s]};
    problem.AllCauseMortality = &env_.AllCauseMortality[s];
    problem.BirthPrevalence = fit_.BirthPrevalence;
    if (birth_) {
      problem.BirthIndex = BirthIndex();
      const double share = p[BirthIndex()] * birthScale_;
      problem.BirthSlope = share >= 0.0 && share < 1.0 ? birthScale_ : 0.0;
    }
    for (std::size_t h = 0; h < logSlopes_.size(); ++h) problem.LogSlopes[h] = &logSlopes_[h];
    if (!withDuration) problem.Wanted = wanted_;
    const CalculationProblem& calculation = fit_.Problem();
    problem.Trends = calculation.TrendsOn;
    problem.TrendStart = calculation.TrendStart;
    const Tdisease* disease = &fit_.Disease();
    if (problem.Trends) {
      problem.TrendFactor = [disease](int h, int t) { return disease->TrendFactor(h, t); };
    }
    problem.IncidenceIsHazard = disease->IncidenceIsHazard;
    problem.WithDuration = withDuration;
    return OutputSlopes(problem, slopes, &workspace_);
  }

  // The Jacobian of the residuals at p (row by row, as the solver takes it), the model left run at
  // p by operator() before. False when it cannot be had.
  bool Jacobian(const double* p, double* jacobian) const {
    OutputSlopeMatrices& slopes = slopes_;
    if (!Slopes(p, needDuration_, slopes)) return false;
    const int count = ParameterCount();
    const int rows = ResidualCount();
    std::fill(jacobian, jacobian + static_cast<std::ptrdiff_t>(rows) * count, 0.0);
    const int s = fit_.Sex();
    const Series* persons =
        env_.PopulationNumbers != nullptr ? &(*env_.PopulationNumbers)[s] : nullptr;
    const bool isHazard = fit_.Disease().IncidenceIsHazard;
    const Series& incidence = isHazard ? fit_.Model[kIncidence][s] : fit_.PopRate;
    int r = 0;
    Eigen::VectorXd& meanSlope = meanSlope_;
    meanSlope.resize(count);
    for (const GroupTerm& term : terms_) {
      double* row = jacobian + static_cast<std::ptrdiff_t>(r++) * count;
      if (term.Root <= 0.0 && term.Precision.Known()) continue;
      const Series& model =
          term.Variable == kIncidence && !isHazard ? fit_.PopRate : fit_.Model[term.Variable][s];
      const double mean = GroupSlope(term, model, incidence, persons, slopes, meanSlope);
      double factor = 0.0;
      if (term.Precision.Known()) {
        factor = -PrecisionResidualSlope(term.Variable, term.Input, mean, term.Precision,
                                         term.CountScale);
      } else {
        const double root = term.Root / plainScale_;
        factor = term.Input > 0.0 ? root / term.Input : root * 1000.0;
      }
      for (int k = 0; k < count; ++k) row[k] = factor * meanSlope(k);
    }
    const int n = static_cast<int>(knots_.size());
    for (int k = 0; k < fit_.ParamCount; ++k) {
      const int v = fit_.ParamVar[k];
      const double maximum = fit_.HazardMax[v];
      const double enforce = fit_.EnforceWeight[v] + 0.5;
      const Series& hazard = fit_.Model[v][s];
      for (int j = 0; j < n; ++j) {
        double* row = jacobian + static_cast<std::ptrdiff_t>(r++) * count;
        const int a = knots_[j];
        if (!(hazard[a] > maximum)) continue;
        const double ages = KnotAges(j);
        const double residual = std::sqrt((hazard[a] - maximum) * enforce * ages);
        if (residual > 0.0) row[k * n + j] = enforce * ages * hazard[a] / (2.0 * residual);
      }
    }
    for (int k = 0; k < fit_.ParamCount; ++k) {
      const double root = penaltyRoots_[static_cast<std::size_t>(k)];
      for (int j = 1; j + 1 < n; ++j) {
        double* row = jacobian + static_cast<std::ptrdiff_t>(r++) * count;
        const auto& c = curvature_[static_cast<std::size_t>(j - 1)];
        for (int x = 0; x < 3; ++x) row[k * n + j - 1 + x] = root * c[static_cast<std::size_t>(x)];
      }
      for (int j = 0; j + 1 < n; ++j) {
        double* row = jacobian + static_cast<std::ptrdiff_t>(r++) * count;
        if (!Level(k)) continue;
        row[k * n + j] = -root * SlopeWeight(j);
        row[k * n + j + 1] = root * SlopeWeight(j);
      }
    }
    return std::all_of(jacobian, jacobian + static_cast<std::ptrdiff_t>(rows) * count,
                       [](double x) { return std::isfinite(x); });
  }

  bool operator()(double const* const* parameters, double* residuals) const {
    const double* p = parameters[0];
    SetHazards(p);
    Run();
    const int s = fit_.Sex();
    const Series* persons =
        env_.PopulationNumbers != nullptr ? &(*env_.PopulationNumbers)[s] : nullptr;
    const Series& incidence =
        fit_.Disease().IncidenceIsHazard ? fit_.Model[kIncidence][s] : fit_.PopRate;
    int r = 0;
    for (const GroupTerm& term : terms_) {
      const Series& model = term.Variable == kIncidence && !fit_.Disease().IncidenceIsHazard
                                ? fit_.PopRate
                                : fit_.Model[term.Variable][s];
      const double mean =
          GroupFigure(term.Variable, model, fit_.Model[kPrevalence][s], incidence,
                      fit_.Disease().IncidenceIsHazard, term.Lage, term.Hage, env_.MaxAge, persons);
      if (term.Precision.Known()) {
        // Signed as the model's side of the difference, like the relative error.
        residuals[r++] = term.Root > 0.0 ? -PrecisionResidual(term.Variable, term.Input, mean,
                                                              term.Precision, term.CountScale)
                                         : 0.0;
      } else {
        const double root = term.Root / plainScale_;
        residuals[r++] = term.Input > 0.0 ? root * (mean / term.Input - 1.0) : root * 1000.0 * mean;
      }
    }
    // A hazard above its maximum costs as the user's "Enforced" weight says. Between knots a
    // hazard runs monotonely, so its largest values are at the knots: one term per knot, the
    // excess times the weight and the ages the knot stands for (squared, as in the fit per age
    // group).
    for (int k = 0; k < fit_.ParamCount; ++k) {
      const int v = fit_.ParamVar[k];
      const double maximum = fit_.HazardMax[v];
      const double enforce = fit_.EnforceWeight[v] + 0.5;
      const Series& hazard = fit_.Model[v][s];
      const int n = static_cast<int>(knots_.size());
      for (int j = 0; j < n; ++j) {
        const int a = knots_[j];
        const double ages = KnotAges(j);
        residuals[r++] =
            hazard[a] > maximum ? std::sqrt((hazard[a] - maximum) * enforce * ages) : 0.0;
      }
    }
    {
      const int n = static_cast<int>(knots_.size());
      for (int k = 0; k < fit_.ParamCount; ++k) {
        const double* values = p + k * n;
        const double root = penaltyRoots_[static_cast<std::size_t>(k)];
        for (int j = 1; j + 1 < n; ++j) {
          const auto& c = curvature_[static_cast<std::size_t>(j - 1)];
          residuals[r++] = root * (c[0] * values[j - 1] + c[1] * values[j] + c[2] * values[j + 1]);
        }
        for (int j = 0; j + 1 < n; ++j) {
          residuals[r++] = Level(k) ? root * SlopeWeight(j) * (values[j + 1] - values[j]) : 0.0;
        }
      }
    }
    for (int k = 0; k < r; ++k) {
      if (!std::isfinite(residuals[k])) return false;
    }
    return true;
  }

 private:
  // The place of hazard variable v among the model's three (incidence, remission, case fatality).
  static int HazardSlot(int v) { return v == kIncidence ? 0 : v == kRemission ? 1 : 2; }
  // The ages knot j stands for (half the spans either side, at least one).
  double KnotAges(int j) const {
    const int n = static_cast<int>(knots_.size());
    const int a = knots_[static_cast<std::size_t>(j)];
    const int span = (j + 1 < n ? knots_[static_cast<std::size_t>(j) + 1] - a : 0) +
                     (j > 0 ? a - knots_[static_cast<std::size_t>(j) - 1] : 0);
    return std::max(1.0, 0.5 * span);
  }

  // The group figure of a term at the model's present run, and its slope in the parameters
  // (into `slope`) from the outputs' slopes: the weighted mean of the slopes, with the weights'
  // own slopes where they follow the prevalence or the incidence (see GroupFigure).
  double GroupSlope(const GroupTerm& term, const Series& model, const Series& incidence,
                    const Series* persons, const OutputSlopeMatrices& slopes,
                    Eigen::VectorXd& slope) const {
    const int s = fit_.Sex();
    const int v = term.Variable;
    const bool isHazard = fit_.Disease().IncidenceIsHazard;
    const Series& prevalence = fit_.Model[kPrevalence][s];
    const double mean = GroupFigure(v, model, prevalence, incidence, isHazard, term.Lage, term.Hage,
                                    env_.MaxAge, persons);
    const Eigen::MatrixXd& own = slopes[static_cast<std::size_t>(v)];
    const int last = std::min(term.Hage - 1, env_.MaxAge);
    slope.setZero();
    const bool atRisk = v == kRemission || v == kCaseFatality || v == kRRMortality ||
                        v == kDuration || (v == kIncidence && isHazard);
    if (atRisk) {
      double weights = 0.0;
      Eigen::VectorXd& weightSlope = weightSlope_;
      weightSlope.setZero(slope.size());
      for (int a = term.Lage; a <= last; ++a) {
        std::array<double, 2> shareSlope{};
        const double share = RiskShare(v, prevalence[a], incidence[a], isHazard, &shareSlope);
        const double people = persons != nullptr ? (*persons)[a] : 1.0;
        const double weight = people * share;
        if (!(weight > 0.0) || !std::isfinite(weight)) continue;
        weights += weight;
        // The weight's slope: through the prevalence, and for a duration the incidence.
        slope += weight * own.col(a);
        for (int w = 0; w < 2; ++w) {
          const double by = people * shareSlope[static_cast<std::size_t>(w)];
          if (by == 0.0) continue;
          const auto column = slopes[w == 0 ? kPrevalence : kIncidence].col(a);
          slope += model[a] * by * column;
          weightSlope += by * column;
        }
      }
      if (weights > 0.0) {
        slope = (slope - mean * weightSlope) / weights;
        return mean;
      }
      slope.setZero();
    }
    // GroupMean: weighted by the persons where they sum to more than 0, else plain.
    double weights = 0.0;
    if (persons != nullptr) {
      for (int a = term.Lage; a <= last; ++a) weights += (*persons)[a];
    }
    const bool byPersons = weights > 0.0;
    if (!byPersons) weights = std::max(0, last - term.Lage + 1);
    if (!(weights > 0.0)) return mean;
    for (int a = term.Lage; a <= last; ++a) {
      slope += (byPersons ? (*persons)[a] : 1.0) / weights * own.col(a);
    }
    return mean;
  }

  Tfitter& fit_;
  const ModelEnvironment& env_;
  std::vector<int> knots_;
  std::vector<GroupTerm> terms_;
  // The slope between knots j and j + 1 per five years, weighted by the ages it stands for and
  // kept small beside the curvature (a tenth of it in the penalty): it decides only what the data
  // and the curvature leave open.
  double SlopeWeight(int j) const {
    const double h = knots_[static_cast<std::size_t>(j) + 1] - knots_[static_cast<std::size_t>(j)];
    return std::sqrt(0.1) * kKnotSpacing / h * std::sqrt(h / kKnotSpacing);
  }

  std::vector<double> penaltyRoots_;
  std::vector<char> level_;
  // The prevalence at birth is fitted too (the last parameter, in units of birthScale_).
  bool birth_ = false;
  double birthScale_ = 0.0;
  std::vector<std::array<double, 3>> curvature_;
  double plainScale_ = 1.0;
  bool needDuration_;
  // Per hazard (incidence, remission, case fatality), by age, how its log moves with the knots.
  std::array<std::vector<LogHazardSlope>, 3> logSlopes_;
  // The outputs the residuals need the slopes of: those compared, and those their weights
  // follow (prevalence, incidence).
  std::array<bool, kVariableCount> wanted_{};
  // Working space of the Jacobian, kept between evaluations.
  mutable OutputSlopeMatrices slopes_;
  mutable SlopeWorkspace workspace_;
  mutable Eigen::VectorXd meanSlope_;
  mutable Eigen::VectorXd weightSlope_;
};

// The problem as the solver evaluates it: the residuals, and their Jacobian from the model's exact
// slopes.
class AllAgesCost final : public ceres::CostFunction {
 public:
  explicit AllAgesCost(const AllAgesProblem& function) : function_(function) {
    set_num_residuals(function.ResidualCount());
    mutable_parameter_block_sizes()->push_back(function.ParameterCount());
  }
  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    if (!function_(parameters, residuals)) return false;
    if (jacobians == nullptr || jacobians[0] == nullptr) return true;
    return function_.Jacobian(parameters[0], jacobians[0]);
  }

 private:
  const AllAgesProblem& function_;
};

// The problem linearised at a point: the data residuals r and their Jacobian J.
struct Linearised {
  Eigen::MatrixXd JtJ;
  Eigen::VectorXd Jtr;
  double SumOfSquares = 0.0;
  int Count = 0;  // data residuals that count
};

Linearised Linearise(ceres::Problem& problem, int dataCount, int parameterCount) {
  Linearised lin;
  double cost = 0.0;
  std::vector<double> residuals;
  ceres::CRSMatrix jacobian;
  ceres::Problem::EvaluateOptions evaluate;
  evaluate.num_threads = 1;
  lin.JtJ = Eigen::MatrixXd::Zero(parameterCount, parameterCount);
  lin.Jtr = Eigen::VectorXd::Zero(parameterCount);
  if (!problem.Evaluate(evaluate, &cost, &residuals, nullptr, &jacobian)) return lin;
  Eigen::MatrixXd j = Eigen::MatrixXd::Zero(dataCount, parameterCount);
  for (int row = 0; row < dataCount && row < jacobian.num_rows; ++row) {
    for (int k = jacobian.rows[row]; k < jacobian.rows[row + 1]; ++k) {
      j(row, jacobian.cols[k]) = jacobian.values[k];
    }
  }
  Eigen::VectorXd r(dataCount);
  for (int row = 0; row < dataCount; ++row) r(row) = residuals[static_cast<std::size_t>(row)];
  if (!r.allFinite() || !j.allFinite()) return lin;
  lin.JtJ = j.transpose() * j;
  lin.Jtr = j.transpose() * r;
  lin.SumOfSquares = r.squaredNorm();
  for (int row = 0; row < dataCount; ++row) {
    if (j.row(row).squaredNorm() > 0.0 || r(row) != 0.0) ++lin.Count;
  }
  return lin;
}

// The data residuals at the current point split by kind, with their Jacobians: those whose
// scale is known (counts, intervals: deviance residuals) and the plain figures' at a plain scale
// of 1 (their scale is estimated). Empty when the residuals or slopes are not finite.
struct SplitLinearisation {
  Eigen::MatrixXd KnownJ;
  Eigen::VectorXd Known;
  Eigen::MatrixXd PlainJ;
  Eigen::VectorXd Plain;
  bool Valid = false;
};

SplitLinearisation LineariseByKind(ceres::Problem& problem, AllAgesProblem& function,
                                   int parameterCount) {
  SplitLinearisation lin;
  const double kept = function.PlainScale();
  function.SetPlainScale(1.0);
  double cost = 0.0;
  std::vector<double> residuals;
  ceres::CRSMatrix jacobian;
  ceres::Problem::EvaluateOptions evaluate;
  evaluate.num_threads = 1;
  const bool evaluated = problem.Evaluate(evaluate, &cost, &residuals, nullptr, &jacobian);
  function.SetPlainScale(kept);
  if (!evaluated) return lin;
  const int dataCount = std::min(function.DataCount(), jacobian.num_rows);
  std::vector<int> known;
  std::vector<int> plain;
  for (int row = 0; row < dataCount; ++row) {
    if (function.PlainRow(row)) {
      plain.push_back(row);
    } else if (function.KnownRow(row)) {
      known.push_back(row);
    }
  }
  const auto fill = [&](const std::vector<int>& rows, Eigen::MatrixXd& j, Eigen::VectorXd& r) {
    j = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(rows.size()), parameterCount);
    r = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(rows.size()));
    for (std::size_t at = 0; at < rows.size(); ++at) {
      const int row = rows[at];
      const auto i = static_cast<Eigen::Index>(at);
      r(i) = residuals[static_cast<std::size_t>(row)];
      for (int k = jacobian.rows[row]; k < jacobian.rows[row + 1]; ++k) {
        j(i, jacobian.cols[k]) = jacobian.values[k];
      }
    }
  };
  fill(known, lin.KnownJ, lin.Known);
  fill(plain, lin.PlainJ, lin.Plain);
  lin.Valid = lin.KnownJ.allFinite() && lin.Known.allFinite() && lin.PlainJ.allFinite() &&
              lin.Plain.allFinite();
  return lin;
}

// The restricted (marginal) likelihood of each fitted hazard's smoothness l_k and of the plain
// figures' variance s2 (in units of their rounding), as -2 log up to a constant, on the problem
// linearised at p0: the penalties read as priors on the log-hazards' curvature and the
// log-hazards integrated out (Laplace, Gauss-Newton curvature); the fit at a choice is the
// Gauss-Newton step from p0. With mu_k = l_k s2 and A' = Jp'Jp + s2 Jk'Jk + sum mu_k S_k (plain
// rows p at scale 1, known rows k), the score is
//   Q / s2 + (np - nullSpace) log s2 + log det A' - sum rank_k log mu_k,
// Q the penalised sum of squares times s2. Without known rows Q does not depend on s2, which then
// has its closed form max(1, Q / (np - nullSpace)); otherwise the two are searched in turn. Each
// mu_k is searched with the others held: one eigen-decomposition of L^-1 S_k L^-T (L L' the rest
// of A') makes the score of every mu_k cheap.
class RestrictedLikelihood {
 public:
  RestrictedLikelihood(const SplitLinearisation& lin, std::vector<Eigen::MatrixXd> penalties,
                       std::vector<int> ranks, const Eigen::VectorXd& p0)
      : lin_(lin),
        penalties_(std::move(penalties)),
        p0_(p0),
        nullSpace_(static_cast<int>(p0.size()) - std::accumulate(ranks.begin(), ranks.end(), 0)),
        plainCount_(static_cast<int>(lin.Plain.size())),
        knownCount_(static_cast<int>(lin.Known.size())),
        knownJtJ_(lin.KnownJ.transpose() * lin.KnownJ),
        plainJtJ_(lin.PlainJ.transpose() * lin.PlainJ),
        knownJtr_(lin.KnownJ.transpose() * lin.Known),
        plainJtr_(lin.PlainJ.transpose() * lin.Plain),
        ranks_(std::move(ranks)) {
    for (const Eigen::MatrixXd& s : penalties_) {
      penaltyP_.push_back(s * p0);
      pSp_.push_back(p0.dot(s * p0));
    }
  }

  // The score of given smoothnesses and variance at the point linearised (their own fit when
  // that point is it), or with `step` at the Gauss-Newton step from there (the fit a loosely
  // solved point is on its way to).
  double ScoreOf(const std::vector<double>& smoothness, double variance, bool step) const {
    if (!lin_.Valid || smoothness.size() != penalties_.size()) {
      return std::numeric_limits<double>::infinity();
    }
    return DirectScore(smoothness, HasPlain() ? variance : 1.0, step);
  }

  // Whether the plain figures are enough to estimate their own scale.
  bool ScaleEstimable() const { return plainCount_ - nullSpace_ >= 3; }
  bool HasPlain() const { return plainCount_ > 0; }

  // The smoothness of each hazard and the plain variance with the best score, from the given
  // ones; the variance searched only when `estimate` (else held). False when the score cannot
  // be had.
  bool Choose(std::vector<double>& smoothness, double& variance, bool estimate, bool first) {
    const int hazards = static_cast<int>(penalties_.size());
    if (!lin_.Valid || hazards == 0 || smoothness.size() != penalties_.size()) return false;
    if (!HasPlain()) variance = 1.0;
    const bool profiled = estimate && knownCount_ == 0;
    const bool alternate = estimate && HasPlain() && knownCount_ > 0;
    std::vector<double> mu(smoothness.size());
    for (std::size_t k = 0; k < mu.size(); ++k) mu[k] = smoothness[k] * variance;
    double score = std::numeric_limits<double>::infinity();
    // Inputs that all carry their precision share one smoothness (the likelihood tells their
    // scale); plain figures leave some hazards far less determined than others, and each hazard
    // gets its own.
    const bool each = HasPlain();
    if (first || !each) {
      // One smoothness for all first, over a wide range.
      if (!Prepare(mu, variance, -1)) return false;
      const double shared = BestMu(profiled, variance, -1, first ? 20.0 : 8.0, score);
      std::fill(mu.begin(), mu.end(), shared);
    }
    for (int sweep = 0; each && sweep < (first ? 3 : 1); ++sweep) {
      // A sweep that moves no smoothness by more than 1 % has found where the score is flat.
      bool moved = false;
      for (int k = 0; k < hazards; ++k) {
        if (!Prepare(mu, variance, k)) return false;
        const double before = mu[static_cast<std::size_t>(k)];
        mu[static_cast<std::size_t>(k)] = BestMu(profiled, variance, k, 8.0, score);
        moved = moved || std::fabs(std::log(mu[static_cast<std::size_t>(k)] / before)) > 0.01;
      }
      if (alternate) {
        std::vector<double> lambda(mu.size());
        for (std::size_t k = 0; k < mu.size(); ++k) lambda[k] = mu[k] / variance;
        const double before = variance;
        variance = BestVariance(lambda);
        for (std::size_t k = 0; k < mu.size(); ++k) mu[k] = lambda[k] * variance;
        moved = moved || std::fabs(std::log(variance / before)) > 0.01;
      }
      if (!moved) break;
    }
    if (!std::isfinite(score)) return false;
    if (profiled) {
      if (!Prepare(mu, variance, 0)) return false;
      double q = 0.0;
      double logDet = 0.0;
      Parts(mu[0], 0, q, logDet);
      variance = std::max(q / (plainCount_ - nullSpace_), kSmallestVariance);
    }
    for (std::size_t k = 0; k < mu.size(); ++k) {
      smoothness[k] = mu[k] / variance;
      if (!(smoothness[k] > 0.0) || !std::isfinite(smoothness[k])) return false;
    }
    return true;
  }

 private:
  // Decomposes for the search of hazard `free` (all together when -1, at mu[0]) with the others
  // at mu.
  bool Prepare(const std::vector<double>& mu, double variance, int free) {
    const Eigen::Index count = p0_.size();
    Eigen::MatrixXd base = plainJtJ_ + variance * knownJtJ_;
    const double trace = base.trace();
    if (!(trace > 0.0) || !std::isfinite(trace)) return false;
    base.diagonal().array() += 1e-9 * trace / static_cast<double>(count);
    Eigen::VectorXd b = plainJtr_ + variance * knownJtr_;
    Eigen::MatrixXd searched = Eigen::MatrixXd::Zero(count, count);
    Eigen::VectorXd searchedP = Eigen::VectorXd::Zero(count);
    q0_ = lin_.Plain.squaredNorm() + variance * lin_.Known.squaredNorm();
    pSp_free_ = 0.0;
    fixedLogMu_ = 0.0;
    freeRank_ = 0;
    for (std::size_t k = 0; k < penalties_.size(); ++k) {
      if (free < 0 || static_cast<int>(k) == free) {
        searched += penalties_[k];
        searchedP += penaltyP_[k];
        pSp_free_ += pSp_[k];
        freeRank_ += ranks_[k];
      } else {
        base += mu[k] * penalties_[k];
        b += mu[k] * penaltyP_[k];
        q0_ += mu[k] * pSp_[k];
        fixedLogMu_ += ranks_[k] * std::log(mu[k]);
      }
    }
    Eigen::LLT<Eigen::MatrixXd> factor(base);
    if (factor.info() != Eigen::Success) {
      // The other hazards held very smooth can leave the rest too small to factor beside them:
      // a ridge on the scale of the largest diagonal entry.
      base.diagonal().array() += 1e-12 * base.diagonal().maxCoeff();
      factor.compute(base);
      if (factor.info() != Eigen::Success) return false;
    }
    const Eigen::MatrixXd l = factor.matrixL();
    logDetB_ = 0.0;
    for (Eigen::Index k = 0; k < count; ++k) logDetB_ += 2.0 * std::log(l(k, k));
    const auto lower = factor.matrixL();
    const Eigen::MatrixXd half = lower.solve(searched);       // L^-1 S
    const Eigen::MatrixXd c = lower.solve(half.transpose());  // L^-1 S L^-T
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(0.5 * (c + c.transpose()));
    if (eigen.info() != Eigen::Success) return false;
    d_ = eigen.eigenvalues().cwiseMax(0.0);
    const Eigen::MatrixXd& u = eigen.eigenvectors();
    hb_ = u.transpose() * lower.solve(b);
    hs_ = u.transpose() * lower.solve(searchedP);
    scaleMu_ = trace / std::max(searched.trace(), 1e-300);
    return d_.allFinite() && hb_.allFinite() && hs_.allFinite();
  }

  // Q and log det A' with the searched smoothness at mu, for the prepared decomposition.
  void Parts(double mu, int /*free*/, double& q, double& logDet) const {
    q = q0_ + mu * pSp_free_;
    logDet = logDetB_;
    for (Eigen::Index k = 0; k < d_.size(); ++k) {
      const double h = hb_(k) + mu * hs_(k);
      const double grow = 1.0 + mu * d_(k);
      q -= h * h / grow;
      logDet += std::log(grow);
    }
    q = std::max(q, 1e-300);
  }

  double Score(double mu, bool profiled, double variance) const {
    double q = 0.0;
    double logDet = 0.0;
    Parts(mu, 0, q, logDet);
    const int free = plainCount_ - nullSpace_;
    double score;
    if (profiled) {
      const double s2 = std::max(q / free, kSmallestVariance);
      score = q / s2 + free * std::log(s2);
    } else {
      score = q / variance + (HasPlain() ? free * std::log(variance) : 0.0);
    }
    score += logDet - freeRank_ * std::log(mu) - fixedLogMu_;
    return std::isfinite(score) ? score : std::numeric_limits<double>::infinity();
  }

  // The best mu of the prepared search on a grid of half decades either side of the data's
  // scale, refined by golden section.
  double BestMu(bool profiled, double variance, int /*free*/, double decades, double& best) const {
    const double centre = std::log10(scaleMu_);
    double bestLog = centre;
    best = std::numeric_limits<double>::infinity();
    for (double step = -decades; step <= decades; step += 0.5) {
      const double value = Score(std::pow(10.0, centre + step), profiled, variance);
      if (value < best) {
        best = value;
        bestLog = centre + step;
      }
    }
    double low = bestLog - 0.5;
    double high = bestLog + 0.5;
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int k = 0; k < 30 && high - low > 1e-3; ++k) {
      const double a = high - ratio * (high - low);
      const double b = low + ratio * (high - low);
      if (Score(std::pow(10.0, a), profiled, variance) <
          Score(std::pow(10.0, b), profiled, variance)) {
        high = b;
      } else {
        low = a;
      }
    }
    const double refined = 0.5 * (low + high);
    const double value = Score(std::pow(10.0, refined), profiled, variance);
    if (value < best) {
      best = value;
      bestLog = refined;
    }
    return std::pow(10.0, bestLog);
  }

  // The score at given smoothnesses and variance directly (one factorisation): at the
  // Gauss-Newton step from the point linearised, or at the point itself.
  double DirectScore(const std::vector<double>& lambda, double variance, bool step = true) const {
    const Eigen::Index count = p0_.size();
    Eigen::MatrixXd curvature = plainJtJ_ + variance * knownJtJ_;
    const double trace = curvature.trace();
    curvature.diagonal().array() += 1e-9 * trace / static_cast<double>(count);
    Eigen::VectorXd g = plainJtr_ + variance * knownJtr_;
    double q = lin_.Plain.squaredNorm() + variance * lin_.Known.squaredNorm();
    double logMu = 0.0;
    for (std::size_t k = 0; k < penalties_.size(); ++k) {
      const double mu = lambda[k] * variance;
      curvature += mu * penalties_[k];
      g += mu * penaltyP_[k];
      q += mu * pSp_[k];
      logMu += ranks_[k] * std::log(mu);
    }
    const Eigen::LLT<Eigen::MatrixXd> factor(curvature);
    if (factor.info() != Eigen::Success) return std::numeric_limits<double>::infinity();
    const Eigen::MatrixXd l = factor.matrixL();
    double logDet = 0.0;
    for (Eigen::Index k = 0; k < count; ++k) logDet += 2.0 * std::log(l(k, k));
    q = std::max(step ? q - g.dot(factor.solve(g)) : q, 1e-300);
    const double score =
        q / variance + (plainCount_ - nullSpace_) * std::log(variance) + logDet - logMu;
    return std::isfinite(score) ? score : std::numeric_limits<double>::infinity();
  }

  // The best variance at fixed smoothnesses, by golden section on its logarithm.
  double BestVariance(const std::vector<double>& lambda) const {
    double low = std::log(kSmallestVariance);
    double high = std::log(1e16);  // a hundred million times the rounding
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int k = 0; k < 40 && high - low > 1e-3; ++k) {
      const double a = high - ratio * (high - low);
      const double b = low + ratio * (high - low);
      if (DirectScore(lambda, std::exp(a)) < DirectScore(lambda, std::exp(b))) {
        high = b;
      } else {
        low = a;
      }
    }
    return std::exp(0.5 * (low + high));
  }

  // Plain rows are measured in their rounding errors: a plain figure is never taken as more
  // precise than its printed digits.
  static constexpr double kSmallestVariance = 1.0;

  const SplitLinearisation& lin_;
  std::vector<Eigen::MatrixXd> penalties_;
  Eigen::VectorXd p0_;
  int nullSpace_;
  int plainCount_;
  int knownCount_;
  Eigen::MatrixXd knownJtJ_;
  Eigen::MatrixXd plainJtJ_;
  Eigen::VectorXd knownJtr_;
  Eigen::VectorXd plainJtr_;
  std::vector<Eigen::VectorXd> penaltyP_;
  std::vector<double> pSp_;
  std::vector<int> ranks_;
  // Of the prepared decomposition.
  double logDetB_ = 0.0;
  double q0_ = 0.0;
  double pSp_free_ = 0.0;
  double fixedLogMu_ = 0.0;
  int freeRank_ = 0;
  double scaleMu_ = 1.0;
  Eigen::VectorXd d_;
  Eigen::VectorXd hb_;
  Eigen::VectorXd hs_;
};

// The standard normal quantile of probability q (0 < q < 1), by bisection on the distribution.
double NormalQuantile(double q) {
  double low = -40.0;
  double high = 40.0;
  for (int k = 0; k < 200 && high - low > 1e-12; ++k) {
    const double mid = 0.5 * (low + high);
    (0.5 * std::erfc(-mid / std::sqrt(2.0)) < q ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// The scale on which an output's uncertainty is carried through the model: one that maps the
// output's possible range onto all numbers, so that no limit leaves that range. A hazard, a
// duration and a mortality are positive (their logarithm); a prevalence lies between 0 and 1 (its
// logit); RR mortality is 1 plus case fatality over all-cause mortality (the logarithm of what it
// exceeds 1 by, so that its limits are those its case fatality implies). NaN outside the range.
double OutputScale(int v, double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  if (v == kPrevalence) {
    return x > 0.0 && x < 1.0 ? std::log(x) - std::log1p(-x)
                              : std::numeric_limits<double>::quiet_NaN();
  }
  if (v == kRRMortality) {
    return x > 1.0 ? std::log(x - 1.0) : std::numeric_limits<double>::quiet_NaN();
  }
  return x > 0.0 ? std::log(x) : std::numeric_limits<double>::quiet_NaN();
}

// The slope of OutputScale in x, within the output's range.
double OutputScaleSlope(int v, double x) {
  if (v == kPrevalence) return 1.0 / (x * (1.0 - x));
  if (v == kRRMortality) return 1.0 / (x - 1.0);
  return 1.0 / x;
}

// The output of a point y on its scale (the inverse of OutputScale).
double FromOutputScale(int v, double y) {
  if (v == kPrevalence) return 1.0 / (1.0 + std::exp(-y));
  if (v == kRRMortality) return 1.0 + std::exp(y);
  return std::exp(y);
}

// The ends of an output's possible range.
std::pair<double, double> OutputRange(int v) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  if (v == kPrevalence) return {0.0, 1.0};
  if (v == kRRMortality) return {1.0, kLargest};
  return {0.0, kLargest};
}

// The upper point of the chi-square distribution on df degrees of freedom that is exceeded with
// probability q (Wilson and Hilferty's cube-root normal form, close enough beyond a few degrees).
double ChiSquareAbove(double df, double q) {
  const double z = NormalQuantile(1.0 - q);
  const double c = 2.0 / (9.0 * df);
  return df * std::pow(1.0 - c + z * std::sqrt(c), 3.0);
}

// The intervals of the outputs at the fit p. The penalty read as a prior on the log-hazards'
// second differences makes the fit a posterior mode; its curvature there, J'J + l S from the
// likelihood's residuals (Gauss-Newton), is the inverse of the log-hazards' covariance. Each
// output is carried through the model by its derivatives at p (the delta method) on its own
// scale (OutputScale), so that its limits are a function of the hazards' and stay within its
// range. An output at the edge of its range (0, or RR mortality 1) has the interval [x, x]; so
// do those of hazards held at what they were given as (`held`: their log-hazards take no part).
// Where the inputs disagree beyond chance (the deviance of the counts above the upper 1 % point
// of its chi-square), every spread grows by the root of the estimated dispersion
// (quasi-likelihood). Nothing when the curvature cannot be had.
// With draws > 0, also that many sets of outputs from log-hazards drawn from the same normal
// distribution (p + L'^-1 z, z standard normal from the seed), each kept within the bounds.
struct FitDrawing {
  int Count = 0;
  std::uint64_t Seed = 0;
  std::vector<double> Lowest;
  std::vector<double> Highest;
  std::vector<std::array<Series, kVariableCount>>* Outputs = nullptr;
};

OutputIntervals IntervalsOfFit(ceres::Problem& problem, const AllAgesProblem& function,
                               std::vector<double>& p, double level, int maxAge,
                               const FitDrawing& drawing, const std::vector<char>& held) {
  OutputIntervals intervals;
  const int count = static_cast<int>(p.size());
  const Linearised lin = Linearise(problem, function.DataCount(), count);
  const double dataTrace = lin.JtJ.trace();
  if (!(dataTrace > 0.0) || !std::isfinite(dataTrace)) return intervals;
  const Eigen::MatrixXd ridge =
      Eigen::MatrixXd::Identity(count, count) * (1e-9 * dataTrace / static_cast<double>(count));
  const Eigen::LLT<Eigen::MatrixXd> factor(lin.JtJ + function.WeightedPenalty() + ridge);
  if (factor.info() != Eigen::Success) return intervals;

  // The dispersion: the counts' deviance over its degrees of freedom, those of the data rows
  // less the fit's effective parameters, trace((J'J + l S)^-1 J'J).
  int knownRows = 0;
  for (int row = 0; row < function.DataCount(); ++row) knownRows += function.KnownRow(row) ? 1 : 0;
  const double freedom = knownRows - factor.solve(lin.JtJ).trace();
  double widen = 1.0;
  if (freedom >= 3.0 && lin.SumOfSquares > ChiSquareAbove(freedom, 0.01)) {
    widen = std::sqrt(lin.SumOfSquares / freedom);
  }
  intervals.Dispersion = freedom > 0.0 ? lin.SumOfSquares / freedom : 0.0;
  intervals.Widened = widen;

  std::array<Series, kVariableCount> centre{};
  function.Outputs(p.data(), centre);
  const int ages = maxAge + 1;
  OutputSlopeMatrices outputSlopes;
  if (!function.Slopes(p.data(), true, outputSlopes)) return intervals;
  // Var(output on its scale) = g' (J'J + l S)^-1 g = |L^-1 g|^2, with g the output's slopes on
  // its scale; a variable at a time (L^-1 once, then a product), so that no large block of
  // memory is taken anew.
  const Eigen::MatrixXd lowerInverse =
      factor.matrixL().solve(Eigen::MatrixXd::Identity(count, count));
  std::array<Series, kVariableCount> spreads{};
  Eigen::MatrixXd scaled(count, ages);
  for (int v = 0; v < kVariableCount; ++v) {
    Eigen::MatrixXd& g = outputSlopes[static_cast<std::size_t>(v)];
    for (int a = 0; a < ages; ++a) {
      const double x = centre[static_cast<std::size_t>(v)][static_cast<std::size_t>(a)];
      if (std::isfinite(OutputScale(v, x))) {
        g.col(a) *= OutputScaleSlope(v, x);
      } else {
        g.col(a).setZero();
      }
    }
    for (int j = 0; j < count && j < static_cast<int>(held.size()); ++j) {
      if (held[static_cast<std::size_t>(j)] != 0) g.row(j).setZero();
    }
    scaled.noalias() = lowerInverse.triangularView<Eigen::Lower>() * g;
    if (!scaled.allFinite()) return intervals;
    for (int a = 0; a < ages; ++a) {
      spreads[static_cast<std::size_t>(v)][static_cast<std::size_t>(a)] = scaled.col(a).norm();
    }
  }
  const double z = NormalQuantile(0.5 + 0.5 * level) * widen;
  for (int v = 0; v < kVariableCount; ++v) {
    const auto [lowest, highest] = OutputRange(v);
    for (int a = 0; a < ages; ++a) {
      const double value = centre[static_cast<std::size_t>(v)][static_cast<std::size_t>(a)];
      const double y = OutputScale(v, value);
      const double spread = z * spreads[static_cast<std::size_t>(v)][static_cast<std::size_t>(a)];
      double& lower = intervals.Lower[static_cast<std::size_t>(v)][static_cast<std::size_t>(a)];
      double& upper = intervals.Upper[static_cast<std::size_t>(v)][static_cast<std::size_t>(a)];
      if (!std::isfinite(y)) {
        // At the edge of its range (or beyond it, which the model does not give).
        lower = upper = std::isfinite(value) ? std::clamp(value, lowest, highest) : lowest;
      } else if (!std::isfinite(spread)) {
        // An output the inputs hardly determine: its whole range, never infinite limits.
        lower = lowest;
        upper = highest;
      } else {
        // Within the range and around the value, whatever the rounding of the last digit.
        const double step = std::min(spread, 700.0);
        lower = std::clamp(FromOutputScale(v, y - step), lowest, value);
        upper = std::clamp(FromOutputScale(v, y + step), value, highest);
      }
    }
  }
  intervals.Present = true;
  intervals.Level = level;
  if (drawing.Count > 0 && drawing.Outputs != nullptr) {
    std::mt19937_64 random(drawing.Seed);
    std::normal_distribution<double> normal;
    const Eigen::Map<const Eigen::VectorXd> centreP(p.data(), count);
    std::vector<double> drawn(p.size());
    std::array<Series, kVariableCount> outputs{};
    for (int k = 0; k < drawing.Count; ++k) {
      Eigen::VectorXd z(count);
      for (int j = 0; j < count; ++j) z(j) = normal(random);
      // Drawn as widely as the limits are made.
      const Eigen::VectorXd step = widen * factor.matrixU().solve(z);
      for (int j = 0; j < count; ++j) {
        const auto at = static_cast<std::size_t>(j);
        const bool fixed = at < held.size() && held[at] != 0;
        drawn[at] = fixed
                        ? centreP(j)
                        : std::clamp(centreP(j) + step(j), drawing.Lowest[at], drawing.Highest[at]);
      }
      function.Outputs(drawn.data(), outputs);
      drawing.Outputs->push_back(outputs);
    }
    // The model is left at the fit.
    function.Outputs(p.data(), outputs);
  }
  return intervals;
}

// The input groups the fit reproduces, each a residual: its mean over the group's ages (weighted
// by the persons), its weight and its precision. A hazard given exactly is what the model uses:
// its own input weighs nothing.
std::vector<GroupTerm> InputTerms(const Tfitter& fit, const Series* persons) {
  const Tdisease& d = fit.Disease();
  const PerVariableAndSex<Series>& inputs = fit.Problem().Inputs;
  const int s = fit.Sex();
  const int maxAge = fit.Environment().MaxAge;
  std::vector<GroupTerm> terms;
  for (int v = 0; v < kVariableCount; ++v) {
    if (!fit.Available[v][s] || fit.Weights[s][v] <= 0.0) continue;
    for (const auto& [lage, hage] : InputGroups(d, v, s, maxAge, kKnotSpacing)) {
      GroupTerm term{v, lage, hage, GroupMean(inputs[v][s], lage, hage, maxAge, persons),
                     std::sqrt(fit.Weights[s][v])};
      if (d.InputPresent[v][s]) {
        term.Precision = StoredPrecision(d, v, s, lage, hage, maxAge);
        if (PrecisionProblem(v, term.Input, term.Precision)) term.Precision = {};
        const double stored = GroupMean(d.InputSeries[v][s], lage, hage, maxAge, persons);
        if (stored > 0.0) term.CountScale = term.Input / stored;
      }
      // A hazard given exactly is what the model uses: its own input weighs nothing.
      const bool hazard =
          v == kRemission || v == kCaseFatality || (v == kIncidence && d.IncidenceIsHazard);
      if (hazard && std::find(fit.ParamVar.begin(), fit.ParamVar.begin() + fit.ParamCount, v) ==
                        fit.ParamVar.begin() + fit.ParamCount) {
        term.Root = 0.0;
      }
      terms.push_back(term);
    }
  }
  return terms;
}

// The ages of the knots the log-hazards run through.
std::vector<int> PlaceKnots(const std::vector<GroupTerm>& terms, int maxAge) {
  // Knots every five years; every year below five where inputs are given for single years there
  // (the hazards of the youngest ages change fastest).
  std::vector<int> knots;
  const bool youngYears = std::any_of(terms.begin(), terms.end(), [](const GroupTerm& t) {
    return !t.Precision.Known() && t.Lage < kKnotSpacing && t.Hage - t.Lage < kKnotSpacing;
  });
  for (int a = 0; a < maxAge; a += kKnotSpacing) {
    knots.push_back(a);
    if (a == 0 && youngYears) {
      for (int young = 1; young < kKnotSpacing && young < maxAge; ++young) knots.push_back(young);
    }
  }
  knots.push_back(maxAge);
  return knots;
}

// The significant digits of the plain figures.
int PrintedDigits(const Tdisease& d, int s) {
  // The digits the plain figures were printed with: those of the most precise one (a table is
  // printed to one precision; a figure that ends in zeros shows fewer).
  int digits = 1;
  for (int v = 0; v < kVariableCount; ++v) {
    if (!d.InputPresent[v][s]) continue;
    for (const Tinputdat& row : d.InputRows[v][s]) {
      if (!row.Precision.Known()) digits = std::max(digits, SignificantDigits(row.Waarde));
    }
  }
  digits = std::min(digits, kMostDigits);
  return digits;
}

// The plain figures' residuals scaled to their evidence: by the ages each stands for and, for the
// automatic smoothness, by its rounding.
void WeighPlainFigures(std::vector<GroupTerm>& terms, int digits, bool automatic) {
  // A zero is printed without a relative rounding of its own: its miss (a thousand times the
  // output, as a relative miss) is measured in the typical figure's rounding.
  std::vector<double> roundings;
  for (const GroupTerm& term : terms) {
    if (!term.Precision.Known() && term.Input > 0.0) {
      roundings.push_back(RelativeRounding(term.Input, digits));
    }
  }
  double typicalRounding = RelativeRounding(1.0, digits);
  if (!roundings.empty()) {
    const auto middle = roundings.begin() + static_cast<std::ptrdiff_t>(roundings.size() / 2);
    std::nth_element(roundings.begin(), middle, roundings.end());
    typicalRounding = *middle;
  }
  for (GroupTerm& term : terms) {
    if (term.Precision.Known()) continue;
    // A plain figure weighs with the ages it stands for: one figure for all ages says as much as
    // the groups that would share its persons (a five-year group weighs as ever).
    term.Root *= std::sqrt(static_cast<double>(term.Hage - term.Lage) / kKnotSpacing);
    // Choosing the smoothness needs every residual on the scale of its evidence: a plain figure's
    // relative miss is measured in its standard error, at least its rounding (at the default
    // weight), and larger by a factor the fit estimates with the smoothness where the figures
    // disagree more than their digits allow.
    if (automatic) {
      term.Root /= std::sqrt(11.0) *
                   (term.Input > 0.0 ? RelativeRounding(term.Input, digits) : typicalRounding);
    }
  }
}

// Which searched hazards pay for their slope as well (1) and which do not (0).
std::vector<char> LevelledHazards(const Tfitter& fit, const std::vector<GroupTerm>& terms,
                                  int maxAge, bool automatic) {
  const Tdisease& d = fit.Disease();
  // A hazard whose own input tells nothing of its course with age (one figure for all ages or
  // for half of them, as summaries give a remission or case fatality) also pays a little for its
  // slope: where the other inputs leave its tilt open, it stays level rather than trading a tilt
  // with another hazard.
  std::vector<char> level(static_cast<std::size_t>(fit.ParamCount), 0);
  for (int k = 0; k < fit.ParamCount; ++k) {
    const int v = fit.ParamVar[k];
    if (v == kIncidence && !d.IncidenceIsHazard) continue;
    const bool given = std::any_of(terms.begin(), terms.end(),
                                   [&](const GroupTerm& t) { return t.Variable == v; });
    const bool wide = std::all_of(terms.begin(), terms.end(), [&](const GroupTerm& t) {
      return t.Variable != v || 2 * (t.Hage - t.Lage) >= maxAge;
    });
    level[static_cast<std::size_t>(k)] = given && wide && automatic ? 1 : 0;
  }
  return level;
}

// The scale of the share diseased at birth when the fit chooses it; 0 when it does not.
double BirthScaleOf(const CalcOptions& options, const std::vector<GroupTerm>& terms) {
  // With prevalence at birth, the share diseased at birth is whatever reproduces the prevalence
  // groups with the rest: the spread input's value at age 0 (from a group of several years) is
  // only where it starts. Given for age 0 alone, it is what the model uses.
  double birthScale = 0.0;
  if (options.PrevalenceAtBirth && !options.InputForAge0Only) {
    for (const GroupTerm& t : terms) {
      if (t.Variable == kPrevalence && t.Root > 0.0 && t.Lage == 0) {
        birthScale = std::clamp(t.Input, 1e-6, 1.0);
      }
    }
  }
  return birthScale;
}

// Where the solver starts: the log-hazards the fit per age group found at the knots, inside their
// bounds, and the share diseased at birth.
std::vector<double> StartingPoint(const Tfitter& fit, const std::vector<int>& knots,
                                  const AllAgesProblem& function, double birthScale) {
  const int s = fit.Sex();
  const int n = static_cast<int>(knots.size());
  const int parameterCount = function.ParameterCount();
  const bool birth = birthScale > 0.0;
  const AllAgesProblem* problemFunction = &function;
  std::vector<double> p(static_cast<std::size_t>(parameterCount));
  for (int k = 0; k < fit.ParamCount; ++k) {
    const Series& hazard = fit.Model[fit.ParamVar[k]][s];
    const double ceiling = fit.HazardMax[fit.ParamVar[k]] > 0.0
                               ? std::log(10.0 * fit.HazardMax[fit.ParamVar[k]])
                               : 30.0;
    for (int j = 0; j < n; ++j) {
      const double start = std::log(std::max(hazard[knots[j]], 1e-9));
      p[static_cast<std::size_t>(k * n + j)] = std::clamp(
          start, kLowestLogHazard + 1.0, std::max(ceiling - 1e-6, kLowestLogHazard + 2.0));
    }
  }
  if (birth)
    p[static_cast<std::size_t>(problemFunction->BirthIndex())] = fit.BirthPrevalence / birthScale;
  return p;
}

// The parameters' bounds: a log-hazard between the lowest one and ten times its maximum; the
// share diseased at birth between 0 and 1.
void BoundParameters(ceres::Problem& problem, std::vector<double>& p, const Tfitter& fit, int n,
                     const AllAgesProblem& function, double birthScale) {
  const bool birth = birthScale > 0.0;
  const AllAgesProblem* problemFunction = &function;
  if (birth) {
    problem.SetParameterLowerBound(p.data(), problemFunction->BirthIndex(), 0.0);
    problem.SetParameterUpperBound(p.data(), problemFunction->BirthIndex(), 1.0 / birthScale);
  }
  for (int k = 0; k < fit.ParamCount; ++k) {
    // Above its maximum a hazard is penalised; ten times the maximum it cannot pass.
    const double ceiling = fit.HazardMax[fit.ParamVar[k]] > 0.0
                               ? std::log(10.0 * fit.HazardMax[fit.ParamVar[k]])
                               : 30.0;
    for (int j = 0; j < n; ++j) {
      problem.SetParameterLowerBound(p.data(), k * n + j, kLowestLogHazard);
      problem.SetParameterUpperBound(p.data(), k * n + j,
                                     std::max(ceiling, kLowestLogHazard + 1.0));
    }
  }
}

// The solver's settings of the final fit.
ceres::Solver::Options FinalSolverOptions() {
  ceres::Solver::Options solverOptions;
  solverOptions.minimizer_type = ceres::TRUST_REGION;
  solverOptions.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  solverOptions.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
  solverOptions.num_threads = 1;  // deterministic; the analyses run fits side by side
  solverOptions.max_num_iterations = 200;
  solverOptions.function_tolerance = 1e-6;
  solverOptions.gradient_tolerance = 1e-10;
  solverOptions.parameter_tolerance = 1e-6;
  solverOptions.logging_type = ceres::SILENT;
  solverOptions.minimizer_progress_to_stdout = false;
  return solverOptions;
}

// A remission or case fatality given as 0 at every age without precision (a chronic disease, a
// harmless one): what it says, not a plain figure the fit reproduces within its digits.
bool ZeroEverywhere(const Tdisease& d, int s, int v) {
  if ((v != kRemission && v != kCaseFatality) || !d.InputPresent[v][s]) return false;
  const auto& rows = d.InputRows[v][s];
  return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const Tinputdat& row) {
    return row.Waarde == 0.0 && !row.Precision.Known();
  });
}

// The problem over all ages as the solver works on it: the parameters (which the problem holds by
// their address), the solver's settings and its last summary.
struct AllAgesSolve {
  AllAgesProblem& Function;
  ceres::Problem& Problem;
  std::vector<double>& P;
  int ParameterCount;
  ceres::Solver::Options Options;
  ceres::Solver::Summary Summary;
};

// Every input with its precision: one smoothness for all, from smooth to rough two decades at a
// time, each fit started from the last and scored at its own fit; then a decade and half a decade
// either side of the best. The best fit found is left in the parameters, its smoothness in each.
void SearchOneSmoothness(AllAgesSolve& solve, const std::vector<Eigen::MatrixXd>& penalties,
                         const std::vector<int>& ranks, double scale, std::vector<double>& each) {
  AllAgesProblem* problemFunction = &solve.Function;
  ceres::Problem& problem = solve.Problem;
  std::vector<double>& p = solve.P;
  const int parameterCount = solve.ParameterCount;
  ceres::Solver::Options& solverOptions = solve.Options;
  ceres::Solver::Summary& summary = solve.Summary;
  // Every input with its precision: one smoothness for all, from smooth to rough two decades
  // at a time, each fit started from the last and scored at its own fit; then a decade and
  // half a decade either side of the best. The best fit found is the result.
  double bestScore = std::numeric_limits<double>::infinity();
  double bestSmoothness = scale;
  std::vector<double> bestP = p;
  const auto tryAt = [&](double lambda) -> double {
    std::fill(each.begin(), each.end(), lambda);
    problemFunction->SetSmoothness(each);
    ceres::Solve(solverOptions, &problem, &summary);
    const SplitLinearisation lin = LineariseByKind(problem, *problemFunction, parameterCount);
    const double value = RestrictedLikelihood(lin, penalties, ranks,
                                              Eigen::Map<const Eigen::VectorXd>(p.data(), p.size()))
                             .ScoreOf(each, 1.0, false);
    if (value < bestScore) {
      bestScore = value;
      bestSmoothness = lambda;
      bestP = p;
    }
    return value;
  };
  solverOptions.function_tolerance = 1e-4;
  solverOptions.parameter_tolerance = 1e-4;
  solverOptions.max_num_iterations = 30;
  // The score has one valley in the smoothness: once it has risen twice in a row past the best,
  // rougher fits only score worse, and the search stops there.
  double last = std::numeric_limits<double>::infinity();
  int rising = 0;
  for (int step = 4; step >= -10 && rising < 2; step -= 2) {
    const double value = tryAt(scale * std::pow(10.0, step));
    rising = value > last && value > bestScore ? rising + 1 : 0;
    last = value;
  }
  for (const double factor : {10.0, std::sqrt(10.0)}) {
    const double centre = bestSmoothness;
    for (const double side : {factor, 1.0 / factor}) {
      p = bestP;
      tryAt(centre * side);
    }
  }
  p = bestP;
  std::fill(each.begin(), each.end(), bestSmoothness);
  problemFunction->SetSmoothness(each);
}

// The automatic smoothness of each hazard and the plain figures' error (into fit.PlainError),
// solved at them; the one smoothness the report gives (the geometric mean).
double AutomaticSmoothness(AllAgesSolve& solve, Tfitter& fit, const std::vector<GroupTerm>& terms) {
  AllAgesProblem* problemFunction = &solve.Function;
  ceres::Problem& problem = solve.Problem;
  std::vector<double>& p = solve.P;
  const int parameterCount = solve.ParameterCount;
  ceres::Solver::Options& solverOptions = solve.Options;
  ceres::Solver::Summary& summary = solve.Summary;
  const auto zeroEverywhere = [&](int v) { return ZeroEverywhere(fit.Disease(), fit.Sex(), v); };
  double smoothness = 0.0;
  // Each hazard's smoothness and the plain figures' error with the best restricted likelihood,
  // by performance iteration: fit, linearise at the fit, choose them on the linearised problem
  // (cheap: no model runs), fit again from there, until the choice settles. The fits on the way
  // stop earlier than the final one.
  std::vector<Eigen::MatrixXd> penalties;
  std::vector<int> ranks;
  for (int k = 0; k < fit.ParamCount; ++k) {
    penalties.push_back(problemFunction->PenaltyMatrix(k));
    ranks.push_back(problemFunction->PenaltyRank(k));
  }
  double variance = 1.0;
  problemFunction->SetPlainScale(1.0);
  smoothness = [&] {
    const Linearised lin = Linearise(problem, problemFunction->DataCount(), parameterCount);
    const double data = lin.JtJ.trace();
    return data > 0.0 ? data / problemFunction->PenaltyMatrix().trace() : 1.0;
  }();
  std::vector<double> each(static_cast<std::size_t>(fit.ParamCount), smoothness);
  problemFunction->SetSmoothness(each);
  const ceres::Solver::Options finalOptions = solverOptions;
  const bool plain = std::any_of(terms.begin(), terms.end(), [](const GroupTerm& t) {
    return !t.Precision.Known() && t.Root > 0.0;
  });
  if (!plain) {
    SearchOneSmoothness(solve, penalties, ranks, smoothness, each);
  }
  solverOptions.function_tolerance = 1e-5;
  solverOptions.parameter_tolerance = 1e-5;
  solverOptions.max_num_iterations = 50;
  if (plain) ceres::Solve(solverOptions, &problem, &summary);
  // Each state fitted is scored at its own fit; should the choice swing between two states
  // rather than settle, the best scored is kept.
  struct State {
    double Score = std::numeric_limits<double>::infinity();
    std::vector<double> Smoothness;
    double Variance = 1.0;
    std::vector<double> P;
  } best;
  int worse = 0;
  for (int round = 0; plain; ++round) {
    const SplitLinearisation lin = LineariseByKind(problem, *problemFunction, parameterCount);
    RestrictedLikelihood likelihood(lin, penalties, ranks,
                                    Eigen::Map<const Eigen::VectorXd>(p.data(), p.size()));
    const double current = likelihood.ScoreOf(each, variance, true);
    if (current < best.Score) {
      best = {current, each, variance, p};
      worse = 0;
    } else if (++worse == 2) {
      break;  // swinging, not settling: the best state stands
    }
    std::vector<double> chosen = each;
    double chosenVariance = variance;
    if (round == 8 ||
        !likelihood.Choose(chosen, chosenVariance, likelihood.ScaleEstimable(), round == 0)) {
      break;
    }
    bool settled = std::fabs(std::log(chosenVariance / variance)) < 0.2;
    for (std::size_t k = 0; k < each.size(); ++k) {
      settled = settled && std::fabs(std::log(chosen[k] / each[k])) < 0.2;
    }
    if (settled && round > 0) break;
    each = chosen;
    if (likelihood.HasPlain()) variance = chosenVariance;
    problemFunction->SetSmoothness(each);
    problemFunction->SetPlainScale(std::sqrt(variance));
    ceres::Solve(solverOptions, &problem, &summary);
  }
  if (!best.P.empty()) {
    each = best.Smoothness;
    variance = best.Variance;
    p = best.P;
    problemFunction->SetSmoothness(each);
    problemFunction->SetPlainScale(std::sqrt(variance));
  }
  solverOptions = finalOptions;
  // Plain figures are known to their rounding at best: a change of a hundred-thousandth in the
  // cost, or in a log-hazard, is below anything they can tell.
  if (plain) {
    solverOptions.function_tolerance = 1e-5;
    solverOptions.parameter_tolerance = 1e-5;
  }
  ceres::Solve(solverOptions, &problem, &summary);
  // One figure for the report: the geometric mean of the hazards' smoothness.
  double logSum = 0.0;
  for (const double value : each) logSum += std::log(value);
  smoothness = std::exp(logSum / static_cast<double>(each.size()));
  // The typical plain figure's error: the middle one's.
  std::vector<double> roots;
  for (const GroupTerm& term : terms) {
    if (!term.Precision.Known() && term.Root > 0.0 && !zeroEverywhere(term.Variable)) {
      roots.push_back(term.Root);
    }
  }
  if (!roots.empty()) {
    std::nth_element(roots.begin(), roots.begin() + static_cast<std::ptrdiff_t>(roots.size() / 2),
                     roots.end());
    fit.PlainError = std::sqrt(variance) / roots[roots.size() / 2];
  }
  return smoothness;
}

// The intervals of the outputs and, when asked, the draws (into fit.Intervals and fit.Draws):
// claimed only where every input that bears on the fitted hazards says how precise it is.
void FitIntervals(AllAgesSolve& solve, Tfitter& fit, const std::vector<GroupTerm>& terms, int n) {
  const CalcOptions& options = fit.Options();
  const Tdisease& d = fit.Disease();
  const int maxAge = fit.Environment().MaxAge;
  ceres::Problem& problem = solve.Problem;
  std::vector<double>& p = solve.P;
  const int parameterCount = solve.ParameterCount;
  const AllAgesProblem* problemFunction = &solve.Function;
  const auto zeroEverywhere = [&](int v) { return ZeroEverywhere(d, fit.Sex(), v); };
  // Intervals are claimed only where every input that bears on the fitted hazards says how
  // precise it is. A hazard given exactly is what it is: its own input bears on nothing. So is a
  // remission or case fatality given as 0 at every age without precision (a chronic disease, a
  // harmless one): it counts as given exactly, and its log-hazards take no part in the limits.
  fit.Intervals = {};
  const auto given = [&](int v) {
    const bool hazard =
        v == kRemission || v == kCaseFatality || (v == kIncidence && d.IncidenceIsHazard);
    return (hazard && std::find(fit.ParamVar.begin(), fit.ParamVar.begin() + fit.ParamCount, v) ==
                          fit.ParamVar.begin() + fit.ParamCount) ||
           zeroEverywhere(v);
  };
  const bool everyPrecision = std::all_of(terms.begin(), terms.end(), [&](const GroupTerm& t) {
    return t.Precision.Known() || t.Root <= 0.0 || given(t.Variable);
  });
  if (!everyPrecision) {
    for (const GroupTerm& t : terms) {
      if (!t.Precision.Known() && t.Root > 0.0 && !given(t.Variable)) {
        fit.Intervals.WithoutPrecision = t.Variable;
        break;
      }
    }
  }
  if (everyPrecision && options.IntervalLevel > 0.0 && options.IntervalLevel < 1.0) {
    FitDrawing drawing{options.FitDraws, options.FitDrawSeed, {}, {}, &fit.Draws};
    for (int j = 0; j < parameterCount; ++j) {
      drawing.Lowest.push_back(problem.GetParameterLowerBound(p.data(), j));
      drawing.Highest.push_back(problem.GetParameterUpperBound(p.data(), j));
    }
    std::vector<char> held(static_cast<std::size_t>(parameterCount), 0);
    for (int k = 0; k < fit.ParamCount; ++k) {
      if (!zeroEverywhere(fit.ParamVar[k])) continue;
      for (int j = 0; j < n; ++j) held[static_cast<std::size_t>(k * n + j)] = 1;
    }
    fit.Draws.clear();
    fit.Intervals =
        IntervalsOfFit(problem, *problemFunction, p, options.IntervalLevel, maxAge, drawing, held);
  }
}

// The problem over all ages of a fit as FitAllAges sets it up, at its starting point; nothing
// when there is nothing to fit.
struct AllAgesSetup {
  std::vector<GroupTerm> Terms;
  std::vector<int> Knots;
  double BirthScale = 0.0;
  std::unique_ptr<AllAgesProblem> Function;
  std::vector<double> P;
};

std::optional<AllAgesSetup> SetUpAllAges(Tfitter& fit) {
  const CalcOptions& options = fit.Options();
  const ModelEnvironment& env = fit.Environment();
  if (fit.ParamCount == 0) return std::nullopt;
  const int s = fit.Sex();
  const int maxAge = env.MaxAge;
  const Series* persons = env.PopulationNumbers != nullptr ? &(*env.PopulationNumbers)[s] : nullptr;
  AllAgesSetup setup;
  setup.Terms = InputTerms(fit, persons);
  if (setup.Terms.empty()) return std::nullopt;
  setup.Knots = PlaceKnots(setup.Terms, maxAge);
  const bool automatic = options.SmoothnessAutomatic();
  WeighPlainFigures(setup.Terms, PrintedDigits(fit.Disease(), s), automatic);
  setup.BirthScale = BirthScaleOf(options, setup.Terms);
  setup.Function = std::make_unique<AllAgesProblem>(
      fit, env, setup.Knots, setup.Terms, options.Smoothness(),
      LevelledHazards(fit, setup.Terms, maxAge, automatic), setup.BirthScale);
  setup.P = StartingPoint(fit, setup.Knots, *setup.Function, setup.BirthScale);
  return setup;
}

}  // namespace

struct AllAgesCheck::State {
  AllAgesSetup Setup;
};

AllAgesCheck::AllAgesCheck(Tfitter& fit) {
  if (auto setup = SetUpAllAges(fit)) state_ = std::make_unique<State>(State{std::move(*setup)});
}

AllAgesCheck::~AllAgesCheck() = default;

int AllAgesCheck::ParameterCount() const {
  return state_ ? state_->Setup.Function->ParameterCount() : 0;
}

int AllAgesCheck::ResidualCount() const {
  return state_ ? state_->Setup.Function->ResidualCount() : 0;
}

std::vector<double> AllAgesCheck::Start() const {
  return state_ ? state_->Setup.P : std::vector<double>{};
}

bool AllAgesCheck::Residuals(const std::vector<double>& p, std::vector<double>& residuals) const {
  if (!state_ || static_cast<int>(p.size()) != ParameterCount()) return false;
  residuals.assign(static_cast<std::size_t>(ResidualCount()), 0.0);
  const double* parameters[] = {p.data()};
  return (*state_->Setup.Function)(parameters, residuals.data());
}

bool AllAgesCheck::Jacobian(const std::vector<double>& p, std::vector<double>& jacobian) const {
  std::vector<double> residuals;
  if (!Residuals(p, residuals)) return false;
  jacobian.assign(residuals.size() * p.size(), 0.0);
  return state_->Setup.Function->Jacobian(p.data(), jacobian.data());
}

bool AllAgesCheck::Outputs(const std::vector<double>& p, std::vector<double>& outputs) const {
  if (!state_ || static_cast<int>(p.size()) != ParameterCount()) return false;
  std::array<Series, kVariableCount> series{};
  state_->Setup.Function->Outputs(p.data(), series);
  const int ages = state_->Setup.Knots.back() + 1;
  outputs.clear();
  for (const Series& output : series)
    outputs.insert(outputs.end(), output.begin(), output.begin() + ages);
  return true;
}

bool AllAgesCheck::OutputJacobian(const std::vector<double>& p,
                                  std::vector<double>& jacobian) const {
  if (!state_ || static_cast<int>(p.size()) != ParameterCount()) return false;
  OutputSlopeMatrices slopes;
  if (!state_->Setup.Function->Slopes(p.data(), true, slopes)) return false;
  jacobian.clear();
  for (const Eigen::MatrixXd& matrix : slopes) {
    for (Eigen::Index a = 0; a < matrix.cols(); ++a) {
      for (Eigen::Index k = 0; k < matrix.rows(); ++k) jacobian.push_back(matrix(k, a));
    }
  }
  return true;
}

bool FitAllAges(Tfitter& fit, UserDialogs& dialogs) {
  const CalcOptions& options = fit.Options();
  const ModelEnvironment& env = fit.Environment();
  // The calculation checks the options before it starts; a caller of this alone is told too.
  if (!options.SmoothnessAutomatic() && !(options.Smoothness() >= 0.0)) {
    dialogs.ShowError(kSmoothnessRefusal);
    return false;
  }
  std::optional<AllAgesSetup> setup = SetUpAllAges(fit);
  if (!setup) return true;
  const bool automatic = options.SmoothnessAutomatic();
  const std::vector<GroupTerm>& terms = setup->Terms;
  const double birthScale = setup->BirthScale;
  AllAgesProblem* problemFunction = setup->Function.get();
  const int n = static_cast<int>(setup->Knots.size());
  const int parameterCount = problemFunction->ParameterCount();
  std::vector<double>& p = setup->P;
  ceres::Problem problem;
  problem.AddResidualBlock(new AllAgesCost(*problemFunction), nullptr, p.data());
  BoundParameters(problem, p, fit, n, *problemFunction, birthScale);
  AllAgesSolve solve{*problemFunction, problem, p, parameterCount, FinalSolverOptions(), {}};
  double smoothness = options.Smoothness();
  if (!automatic) {
    problemFunction->SetSmoothness(smoothness);
    ceres::Solve(solve.Options, &problem, &solve.Summary);
  } else {
    smoothness = AutomaticSmoothness(solve, fit, terms);
  }
  fit.ChosenSmoothness = smoothness;
  FitIntervals(solve, fit, terms, n);
  // The hazards of the best point found (the solver leaves it in p).
  problemFunction->SetHazards(p.data());
  if (solve.Summary.termination_type == ceres::NO_CONVERGENCE)
    env.Log.AddMessage(kIterationWarning);
  return true;
}
}  // namespace kavrel
