#include "core/engine/model_slopes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <ceres/jet.h>
#include <climits>

#include "core/engine/year_map.h"

namespace kavrel {

namespace {

using Jet3 = ceres::Jet<double, 3>;
using Jet2 = ceres::Jet<double, 2>;

// The cohort at one exact age (healthy, diseased, dead from the disease) with the slopes of each.
struct Cohort {
  double S = 0.0;
  double C = 0.0;
  double D = 0.0;
  std::vector<double> dS;
  std::vector<double> dC;
  std::vector<double> dD;
};

// The parameters whose slopes can be other than 0 so far: within each hazard's block those from
// the first it met to the last (its knots ascend with age), and the share at birth.
struct ActiveParameters {
  std::array<int, 3> Low{INT_MAX, INT_MAX, INT_MAX};
  std::array<int, 3> High{-1, -1, -1};
  int Birth = -1;

  void Touch(int h, int index) {
    Low[static_cast<std::size_t>(h)] = std::min(Low[static_cast<std::size_t>(h)], index);
    High[static_cast<std::size_t>(h)] = std::max(High[static_cast<std::size_t>(h)], index);
  }
  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t h = 0; h < 3; ++h) {
      for (int k = Low[h]; k <= High[h]; ++k) f(k);
    }
    if (Birth >= 0) f(Birth);
  }
};

// The duration in the year of onset, from the incidence iota and the exit hazard g of that age: the
// time diseased within the year per new case (total) and the share of the new cases still diseased
// at its end (still), as the duration calculation takes them.
template <typename T>
void OnsetYear(const T& iota, const T& g, T& total, T& still) {
  using std::exp;
  const T e = exp(-iota);
  if (g == 0.0) {
    still = T(1.0);
    total = T(0.5);
  } else if (g == iota) {
    still = iota * e / (1.0 - e);
    total = 1.0 / g - 1.0 / (exp(g) - 1.0);
  } else {
    const T k = (exp(-g) - e) / (1.0 - e);
    still = iota / (iota - g) * k;
    total = 1.0 / g - iota / ((iota - g) * g) * k;
  }
}

// (1 - exp(-g)) / g and its slope in g (the expected time in a year per person at its start).
std::pair<double, double> TimeInYear(double g) {
  if (g == 0.0) return {1.0, -0.5};
  if (std::fabs(g) < 1e-3) {
    return {1.0 - g / 2.0 + g * g / 6.0 - g * g * g / 24.0,
            -0.5 + g / 3.0 - g * g / 8.0 + g * g * g / 30.0};
  }
  const double e = std::exp(-g);
  return {(1.0 - e) / g, (e * (1.0 + g) - 1.0) / (g * g)};
}

}  // namespace

struct SlopeWork {
  Cohort Start;
  Cohort End;
  std::vector<double> Mortality;
  std::array<std::vector<double>, 3> Factors;  // by hazard, calendar years TrendStart ... 0
  // The duration's: exit hazards, Q, its own slopes, the shares staying a year, its slopes in
  // the exit hazards and in the incidence, and the exit hazards' slopes.
  std::vector<double> Exit;
  std::vector<double> Q;
  std::vector<double> Own;
  std::vector<double> Stay;
  Eigen::MatrixXd InExit;
  Eigen::VectorXd InIncidence;
  Eigen::MatrixXd ExitSlopes;
};

SlopeWorkspace::SlopeWorkspace() : work_(std::make_unique<SlopeWork>()) {}
SlopeWorkspace::~SlopeWorkspace() = default;

namespace {

class SlopePass {
 public:
  SlopePass(const SlopeProblem& problem, OutputSlopeMatrices& slopes, SlopeWork& work)
      : p_(problem), count_(problem.ParameterCount), slopes_(slopes), w_(work) {
    const int ages = p_.MaxAge + 1;
    wanted_ = p_.Wanted;
    if (p_.WithDuration) {
      for (const int v : {kRemission, kCaseFatality, kMortality, kDuration}) wanted_[v] = true;
    }
    for (int v = 0; v < kVariableCount; ++v) {
      Eigen::MatrixXd& matrix = slopes_[static_cast<std::size_t>(v)];
      if (!wanted_[static_cast<std::size_t>(v)]) {
        matrix.resize(0, 0);
        continue;
      }
      if (matrix.rows() != count_ || matrix.cols() != ages) matrix.resize(count_, ages);
      matrix.setZero();
    }
    w_.Mortality.assign(static_cast<std::size_t>(ages), 0.0);
    for (Cohort* c : {&w_.Start, &w_.End}) {
      c->dS.assign(static_cast<std::size_t>(count_), 0.0);
      c->dC.assign(static_cast<std::size_t>(count_), 0.0);
      c->dD.assign(static_cast<std::size_t>(count_), 0.0);
    }
    if (p_.Trends) {
      // Each calendar year's factors once: the trend model runs a quadratic number of years.
      const int first = std::min(p_.TrendStart, 0);
      for (int h = 0; h < 3; ++h) {
        auto& factors = w_.Factors[static_cast<std::size_t>(h)];
        factors.clear();
        for (int t = first; t <= 0; ++t) {
          factors.push_back(p_.TrendFactor ? p_.TrendFactor(h, t) : 1.0);
        }
      }
    }
  }

  bool Run() {
    if (p_.Trends) {
      for (int a = 0; a <= p_.MaxAge; ++a) {
        // The cohort aged a now was at age k in calendar year k - a. Born before the first trend
        // year, it lived its early years at the hazards of that first year.
        Birth();
        for (int k = 0; k <= a; ++k) {
          const int t = std::max(k - a, p_.TrendStart);
          if (!Advance(k, Factor(0, t), Factor(1, t), Factor(2, t))) return false;
          if (k < a) std::swap(w_.Start, w_.End);
        }
        if (!Derive(a)) return false;
      }
    } else {
      Birth();
      for (int a = 0; a <= p_.MaxAge; ++a) {
        if (!Advance(a, 1.0, 1.0, 1.0) || !Derive(a)) return false;
        std::swap(w_.Start, w_.End);
      }
    }
    HazardOutputs();
    return !p_.WithDuration || Duration();
  }

 private:
  double Factor(int h, int t) const {
    return w_.Factors[static_cast<std::size_t>(h)]
                     [static_cast<std::size_t>(t - std::min(p_.TrendStart, 0))];
  }
  double Hazard(int h, int a) const {
    return (*p_.Hazards[static_cast<std::size_t>(h)])[static_cast<std::size_t>(a)];
  }
  const LogHazardSlope* LogSlope(int h, int a) const {
    const auto* slopes = p_.LogSlopes[static_cast<std::size_t>(h)];
    return slopes == nullptr || slopes->empty() ? nullptr : &(*slopes)[static_cast<std::size_t>(a)];
  }
  bool Wanted(int v) const { return wanted_[static_cast<std::size_t>(v)]; }
  double* Column(int v, int a) {
    return Wanted(v) ? slopes_[static_cast<std::size_t>(v)].col(a).data() : nullptr;
  }
  static double& At(std::vector<double>& v, int k) { return v[static_cast<std::size_t>(k)]; }

  void Birth() {
    active_ = {};
    // Both ends: the slopes of a parameter a cohort has not met yet must be 0 when it does.
    for (Cohort* c : {&w_.Start, &w_.End}) {
      std::fill(c->dS.begin(), c->dS.end(), 0.0);
      std::fill(c->dC.begin(), c->dC.end(), 0.0);
      std::fill(c->dD.begin(), c->dD.end(), 0.0);
    }
    w_.Start.S = (1.0 - p_.BirthPrevalence) * 1000.0;
    w_.Start.C = p_.BirthPrevalence * 1000.0;
    w_.Start.D = 0.0;
    if (p_.BirthIndex >= 0) {
      active_.Birth = p_.BirthIndex;
      At(w_.Start.dS, p_.BirthIndex) = -1000.0 * p_.BirthSlope;
      At(w_.Start.dC, p_.BirthIndex) = 1000.0 * p_.BirthSlope;
    }
  }

  // The cohort from age a to a + 1 (Start to End) at the hazards times the factors.
  bool Advance(int a, double fi, double fr, double ff) {
    const std::array<double, 3> h = {Hazard(0, a) * fi, Hazard(1, a) * fr, Hazard(2, a) * ff};
    const YearMap<Jet3> m = MapOfYear(Jet3(h[0], 0), Jet3(h[1], 1), Jet3(h[2], 2));
    for (int z = 0; z < 3; ++z) {
      if (const LogHazardSlope* slope = LogSlope(z, a)) {
        for (const int index : slope->Index) {
          if (index >= 0) active_.Touch(z, index);
        }
      }
    }
    const double aS = m.aS.a;
    const double aC = m.aC.a;
    const double bS = m.bS.a;
    const double bC = m.bC.a;
    const double S = w_.Start.S;
    const double C = w_.Start.C;
    w_.End.S = aS * S + aC * C;
    w_.End.C = bS * S + bC * C;
    w_.End.D = w_.Start.D + ((1.0 - aS - bS) * S + (1.0 - aC - bC) * C);
    if (!std::isfinite(w_.End.S + w_.End.C + w_.End.D)) return false;
    const double leaveS = 1.0 - aS - bS;
    const double leaveC = 1.0 - aC - bC;
    active_.ForEach([&](int k) {
      const double dS = At(w_.Start.dS, k);
      const double dC = At(w_.Start.dC, k);
      At(w_.End.dS, k) = aS * dS + aC * dC;
      At(w_.End.dC, k) = bS * dS + bC * dC;
      At(w_.End.dD, k) = At(w_.Start.dD, k) + leaveS * dS + leaveC * dC;
    });
    // The year's own hazards move its map.
    for (int z = 0; z < 3; ++z) {
      const LogHazardSlope* slope = LogSlope(z, a);
      if (slope == nullptr) continue;
      const double toS = m.aS.v[z] * S + m.aC.v[z] * C;
      const double toC = m.bS.v[z] * S + m.bC.v[z] * C;
      for (int t = 0; t < 2; ++t) {
        const int index = slope->Index[static_cast<std::size_t>(t)];
        if (index < 0) continue;
        const double dh =
            h[static_cast<std::size_t>(z)] * slope->Weight[static_cast<std::size_t>(t)];
        At(w_.End.dS, index) += toS * dh;
        At(w_.End.dC, index) += toC * dh;
        At(w_.End.dD, index) -= (toS + toC) * dh;
      }
    }
    return true;
  }

  // The outputs of age a from the cohort at a (Start) and a + 1 (End), as the model derives
  // them: prevalence, mortality and the incidence in the whole population.
  bool Derive(int a) {
    const double S = w_.Start.S;
    const double C = w_.Start.C;
    const double sum = S + C + w_.End.S + w_.End.C;
    if (!(sum != 0.0) || !std::isfinite(sum)) return false;
    const double i = Hazard(0, a);
    const double prevalence = (w_.Start.C + w_.End.C) / sum;
    const double mortality = 2.0 * (w_.End.D - w_.Start.D) / sum;
    const double popRate = i * (S + w_.End.S) / sum;
    w_.Mortality[static_cast<std::size_t>(a)] = mortality;
    double* dPrevalence = Column(kPrevalence, a);
    double* dMortality = Column(kMortality, a);
    double* dPopRate = p_.IncidenceIsHazard ? nullptr : Column(kIncidence, a);
    active_.ForEach([&](int k) {
      const double dSum =
          At(w_.Start.dS, k) + At(w_.Start.dC, k) + At(w_.End.dS, k) + At(w_.End.dC, k);
      if (dPrevalence != nullptr) {
        dPrevalence[k] = (At(w_.Start.dC, k) + At(w_.End.dC, k) - prevalence * dSum) / sum;
      }
      if (dMortality != nullptr) {
        dMortality[k] = (2.0 * (At(w_.End.dD, k) - At(w_.Start.dD, k)) - mortality * dSum) / sum;
      }
      if (dPopRate != nullptr) {
        dPopRate[k] = (i * (At(w_.Start.dS, k) + At(w_.End.dS, k)) - popRate * dSum) / sum;
      }
    });
    if (dPopRate != nullptr) {
      if (const LogHazardSlope* slope = LogSlope(0, a)) {
        for (int t = 0; t < 2; ++t) {
          const int index = slope->Index[static_cast<std::size_t>(t)];
          if (index >= 0) dPopRate[index] += popRate * slope->Weight[static_cast<std::size_t>(t)];
        }
      }
    }
    return true;
  }

  // The hazards as outputs, and RR mortality (1 plus case fatality over all-cause mortality).
  void HazardOutputs() {
    constexpr std::array<int, 3> kOutput = {kIncidence, kRemission, kCaseFatality};
    for (int z = 0; z < 3; ++z) {
      if (z == 0 && !p_.IncidenceIsHazard) continue;
      for (int a = 0; a <= p_.MaxAge; ++a) {
        const LogHazardSlope* slope = LogSlope(z, a);
        if (slope == nullptr) continue;
        double* column = Column(kOutput[static_cast<std::size_t>(z)], a);
        double* rr = z == 2 ? Column(kRRMortality, a) : nullptr;
        for (int t = 0; t < 2; ++t) {
          const int index = slope->Index[static_cast<std::size_t>(t)];
          if (index < 0) continue;
          const double dh = Hazard(z, a) * slope->Weight[static_cast<std::size_t>(t)];
          if (column != nullptr) column[index] += dh;
          if (rr != nullptr) rr[index] += dh / (*p_.AllCauseMortality)[static_cast<std::size_t>(a)];
        }
      }
    }
  }

  // The duration by age at onset j: the time diseased in the year of onset, then each later year
  // k's time in it (1 - exp(-g_k)) / g_k for those still diseased, and at the open top age
  // 1 / g_top for the rest, with g the exit hazard remission + case fatality + other causes
  // (all-cause mortality less the model's mortality). Written as D_j = T0_j + still0_j Q(j + 1),
  // Q(k) = t_k + s_k Q(k + 1) and Q(top) = 1 / g_top, its slopes in each g_k are products along the
  // years; those in the parameters follow through the slopes of g.
  bool Duration() {
    const int top = p_.MaxAge;
    const int ages = top + 1;
    std::vector<double>& g = w_.Exit;
    g.assign(static_cast<std::size_t>(ages), 0.0);
    for (int k = 0; k <= top; ++k) {
      g[static_cast<std::size_t>(k)] = Hazard(1, k) + Hazard(2, k) +
                                       ((*p_.AllCauseMortality)[static_cast<std::size_t>(k)] -
                                        w_.Mortality[static_cast<std::size_t>(k)]);
    }
    const double gTop = g[static_cast<std::size_t>(top)];
    const double rest = gTop == 0.0 ? 1000.0 : 1.0 / gTop;
    const double restSlope = gTop == 0.0 ? 0.0 : -1.0 / (gTop * gTop);
    // Q(k) and its own slope L(k) in g_k (later years held).
    std::vector<double>& q = w_.Q;
    std::vector<double>& own = w_.Own;
    std::vector<double>& stay = w_.Stay;
    q.assign(static_cast<std::size_t>(ages) + 1, 0.0);
    own.assign(static_cast<std::size_t>(ages), 0.0);
    stay.assign(static_cast<std::size_t>(ages), 1.0);
    q[static_cast<std::size_t>(top)] = rest;
    own[static_cast<std::size_t>(top)] = restSlope;
    for (int k = top - 1; k >= 1; --k) {
      const auto at = static_cast<std::size_t>(k);
      const auto [time, timeSlope] = TimeInYear(g[at]);
      stay[at] = g[at] == 0.0 ? 1.0 : std::exp(-g[at]);
      q[at] = time + stay[at] * q[at + 1];
      own[at] = timeSlope - stay[at] * q[at + 1];
    }
    // A(j, k): the slope of D_j in g_k; onset(j): its slope in the incidence of age j.
    Eigen::MatrixXd& inG = w_.InExit;
    Eigen::VectorXd& inIncidence = w_.InIncidence;
    inG.setZero(ages, ages);
    inIncidence.setZero(ages);
    for (int j = 0; j <= top; ++j) {
      const double iota = Hazard(0, j);
      if (iota <= 0.0 || std::exp(-iota) == 1.0) continue;
      if (j == top) {
        inG(j, j) = restSlope;
        continue;
      }
      Jet2 total;
      Jet2 still;
      OnsetYear(Jet2(iota, 0), Jet2(g[static_cast<std::size_t>(j)], 1), total, still);
      const double later = q[static_cast<std::size_t>(j) + 1];
      inIncidence(j) = total.v[0] + still.v[0] * later;
      inG(j, j) = total.v[1] + still.v[1] * later;
      double product = still.a;
      for (int k = j + 1; k <= top; ++k) {
        inG(j, k) = product * own[static_cast<std::size_t>(k)];
        product *= stay[static_cast<std::size_t>(k)];
      }
    }
    // The slopes of g: remission + case fatality - mortality.
    Eigen::MatrixXd& gSlopes = w_.ExitSlopes;
    gSlopes = slopes_[kRemission] + slopes_[kCaseFatality] - slopes_[kMortality];
    Eigen::MatrixXd& duration = slopes_[kDuration];
    duration.noalias() = gSlopes * inG.transpose();
    for (int j = 0; j <= top; ++j) {
      if (inIncidence(j) == 0.0) continue;
      const LogHazardSlope* slope = LogSlope(0, j);
      if (slope == nullptr) continue;
      for (int t = 0; t < 2; ++t) {
        const int index = slope->Index[static_cast<std::size_t>(t)];
        if (index < 0) continue;
        duration(index, j) +=
            inIncidence(j) * Hazard(0, j) * slope->Weight[static_cast<std::size_t>(t)];
      }
    }
    return duration.allFinite();
  }

  const SlopeProblem& p_;
  int count_;
  OutputSlopeMatrices& slopes_;
  SlopeWork& w_;
  ActiveParameters active_;
  std::array<bool, kVariableCount> wanted_{};
};

}  // namespace

bool OutputSlopes(const SlopeProblem& problem, OutputSlopeMatrices& slopes,
                  SlopeWorkspace* workspace) {
  if (problem.MaxAge < 0 || problem.MaxAge > kHighestPossibleAge || problem.ParameterCount < 0 ||
      problem.AllCauseMortality == nullptr ||
      std::any_of(problem.Hazards.begin(), problem.Hazards.end(),
                  [](const Series* s) { return s == nullptr; })) {
    return false;
  }
  SlopeWorkspace local;
  SlopePass pass(problem, slopes, workspace != nullptr ? workspace->Work() : local.Work());
  return pass.Run();
}

}  // namespace kavrel
