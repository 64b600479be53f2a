#pragma once

// The fit over all ages at once, going on from the fit per age group (see joint_fit.cpp).

#include <memory>
#include <vector>

namespace kavrel {

class Tfitter;
class UserDialogs;

// "All ages at once": the fitted hazards of `fit` as log-linear curves through knots every few
// years, solved together so that every input group's mean is reproduced as closely as the
// weights and the smoothness penalty allow; started from the hazards in fit.Model, and left
// there. Also the chosen smoothness, the plain figures' error, the intervals and draws of the
// fit. False when the smoothness is not a valid number (the user told).
bool FitAllAges(Tfitter& fit, UserDialogs& dialogs);

// The fit over all ages of `fit` as a function of its parameters (the log-hazards at the knots,
// then the share diseased at birth when fitted), set up as FitAllAges sets it up from the hazards
// in fit.Model but not solved: to check its exact derivatives against differences. Jacobians are
// row by row (a row per residual or output, a column per parameter); the outputs by variable, then
// by age.
class AllAgesCheck {
 public:
  explicit AllAgesCheck(Tfitter& fit);
  ~AllAgesCheck();
  AllAgesCheck(const AllAgesCheck&) = delete;
  AllAgesCheck& operator=(const AllAgesCheck&) = delete;

  int ParameterCount() const;
  int ResidualCount() const;
  std::vector<double> Start() const;
  bool Residuals(const std::vector<double>& p, std::vector<double>& residuals) const;
  bool Jacobian(const std::vector<double>& p, std::vector<double>& jacobian) const;
  bool Outputs(const std::vector<double>& p, std::vector<double>& outputs) const;
  bool OutputJacobian(const std::vector<double>& p, std::vector<double>& jacobian) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kavrel
