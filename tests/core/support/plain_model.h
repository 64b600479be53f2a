#pragma once

#include <array>

#include "core/base/vocabulary.h"
#include "core/engine/disease.h"
#include "core/engine/processing.h"

namespace kavrel::testing {

// The plain calculation of the disease's sex `s` (its trends on when TrendsOn), the model's
// series of the sex taken into ModelSeries and PopRateIncidence, and other-cause mortality into
// `otherCause` when given: the truth many tests fit against.
inline ModelResult PlainModel(Tdisease& disease, int s, const ModelEnvironment& env,
                              bool prevalenceAtBirth,
                              std::array<Series, kSexCount>* otherCause = nullptr) {
  ModelResult result =
      CalculatePlain(ProblemOf(disease, s, disease.TrendsOn), env, prevalenceAtBirth);
  for (int v = 0; v < kVariableCount; ++v) disease.ModelSeries[v][s] = result.Model[v][s];
  disease.PopRateIncidence[s] = result.PopRateIncidence;
  disease.BirthPrevalence[s] = result.BirthPrevalence;
  if (otherCause != nullptr) (*otherCause)[s] = result.OtherCauseMortality;
  return result;
}

// Calculate on the disease's sex `sex` without the input checks (the model or the fit alone),
// taken into the disease; whether it calculated.
inline bool CalculateInto(Tdisease& disease, int sex, const ModelEnvironment& env,
                          const CalcOptions& options, UserDialogs& dialogs) {
  CalculationAsk ask;
  ask.InputsChecked = true;
  const CalculationSummary summary =
      Calculate(ProblemOf(disease, sex, options.ApplyTrends), env, options, dialogs, ask);
  TakeCalculation(disease, summary);
  return summary.Calculated;
}

}  // namespace kavrel::testing
