#pragma once

// The fit over all ages at once, going on from the fit per age group (see joint_fit.cpp).

namespace kavrel {

class Tfitter;
class UserDialogs;

// "All ages at once": the fitted hazards of `fit` as log-linear curves through knots every few
// years, solved together so that every input group's mean is reproduced as closely as the
// weights and the smoothness penalty allow; started from the hazards in fit.Model, and left
// there. Also the chosen smoothness, the plain figures' error, the intervals and draws of the
// fit. False when the smoothness is not a valid number (the user told).
bool FitAllAges(Tfitter& fit, UserDialogs& dialogs);

}  // namespace kavrel
