#pragma once

// A disease's calculation options for one sex, and the one list of the stored options: their
// columns, fields and ranges, from which the stored row, the preference set's row, the command
// line's COLUMN=VALUE and the windows' copies are made. One Validate gives the messages the
// windows show.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/vocabulary.h"
#include "core/engine/amoeba.h"

namespace kavrel {

// The hazards that have a maximum, an enforcement weight and an "Exact" box: incidence,
// remission, case fatality (variables 0, 2, 3).
inline constexpr int kHazardCount = 3;
inline constexpr std::array<int, kHazardCount> kHazardVariables = {kIncidence, kRemission,
                                                                   kCaseFatality};

enum class FitMethod { kPerAgeGroup = 0, kAllAges = 1 };

// The smoothness text that lets the fit choose its smoothness itself.
inline constexpr char kAutomaticSmoothness[] = "Automatic";
// Whether a smoothness text asks for the automatic choice ("Automatic", in any case, or blank).
bool IsAutomaticSmoothness(const std::string& text);

// The range of a hazard's maximum, wherever it is given (windows, stored options, --option).
inline constexpr double kLowestHazardMaximum = 1e-12;
inline constexpr double kHighestHazardMaximum = 1e3;
inline std::string HazardMaximumRangeMessage(const std::string& hazard) {
  return "The hazards maximum of " + hazard + " must lie between 1e-12 and 1000";
}

// The options of one sex of a disease, in the one form the windows, the stored row, the preference
// set, the command line's COLUMN=VALUE and the calculation all use. What the user types as free
// text (the maxima, the smoothness, the minimiser's six settings) is kept as typed, so that a row
// is stored as it was read; the calculation reads those texts as numbers through the functions
// below. OptionColumns() lists each stored option once with its column and range.
struct CalcOptions {
  // "Age groups"
  int AgeGroupWidth = 6;  // 1 ... 20
  bool LinearInterpolation = true;
  bool MovingAverage = true;
  bool CubicSpline = false;
  bool PrevalenceAtBirth = true;
  bool InputForAge0Only = false;
  // The processing window's "Apply" under "Time trends".
  bool ApplyTrends = false;
  // "Constraints": the maximum of each hazard as typed and how strongly it is enforced (0 ...
  // 100).
  std::array<std::string, kHazardCount> MaximumValue = {"0.1", "0.5", "2"};
  std::array<int, kHazardCount> Enforced = {10, 10, 10};
  // "Weights": per variable a weight 1 ... 20 and whether it is ignored; the hazards' "Exact".
  std::array<int, kVariableCount> Weight = {1, 1, 1, 1, 1, 1, 1};
  std::array<bool, kVariableCount> Ignore{};
  std::array<bool, kHazardCount> Exact{};
  // A disease without stored options fits all ages at once; a stored row written before the
  // method existed reads as per age group.
  FitMethod Method = FitMethod::kAllAges;
  // The strength of the fit over all ages' smoothness penalty as typed (0 or more), or
  // "Automatic": chosen by the fit itself for each disease and sex.
  std::string FitSmoothness = kAutomaticSmoothness;
  // "Downhill simplex options": the six texts (stored with the disease) and the two boxes (the
  // windows' own; off where nobody can answer).
  SimplexSettings Simplex;
  // A preference, not a stored option: the fit report names an input group missed by more than
  // this many percent.
  int FitReportPercent = 10;
  // A preference, not a stored option: the level of the intervals a fit over all ages gives when
  // its inputs carry their precision (0.95 for 95 %); 0 for none.
  double IntervalLevel = 0.95;
  // With intervals: this many sets of outputs from fitted hazards drawn from their joint
  // distribution (the uncertainty analysis "from the fit"), the draws made in order from the seed.
  int FitDraws = 0;
  std::uint64_t FitDrawSeed = 0;

  // The typed texts as numbers: a maximum (h 0 ... 2) or the smoothness that is no number is
  // not a number; the smoothness is 0 when automatic.
  double HazardMaximum(int h) const;
  bool SmoothnessAutomatic() const { return IsAutomaticSmoothness(FitSmoothness); }
  double Smoothness() const;
  SimplexNumbers SimplexValues() const { return ParseSimplex(Simplex); }

  // What a calculation refuses before it fits: a hazard maximum that is no number or out of its
  // range, or (fitting all ages at once) a smoothness that is no number of 0 or more; with the
  // field (0 ... 2 the hazards' maxima, kSmoothnessField the smoothness). Nothing when fine.
  struct Problem {
    std::string Message;
    int Field = 0;
  };
  static constexpr int kSmoothnessField = kHazardCount;
  std::optional<Problem> Validate() const;

  bool operator==(const CalcOptions&) const = default;
};

// One stored option: its column in the options row (after InputId and Sex, in the table's
// order), its field, and the range its value must lie in (a whole number, or a text read as a
// number; "Automatic" reads as 0 where it is allowed). A logical kInverted is stored negated
// (the "Ignore" boxes: the column is true when the box is clear); kMethod is the fitting method
// stored as its number.
struct OptionColumn {
  enum class Kind { kInteger, kLogical, kInverted, kMethod, kText };
  std::string_view Name;
  Kind Type = Kind::kInteger;
  void* (*Field)(CalcOptions&) = nullptr;
  double Low = std::numeric_limits<double>::quiet_NaN();
  double High = std::numeric_limits<double>::quiet_NaN();
  bool Automatic = false;

  int& Integer(CalcOptions& o) const { return *static_cast<int*>(Field(o)); }
  bool& Logical(CalcOptions& o) const { return *static_cast<bool*>(Field(o)); }
  FitMethod& Method(CalcOptions& o) const { return *static_cast<FitMethod*>(Field(o)); }
  std::string& Text(CalcOptions& o) const { return *static_cast<std::string*>(Field(o)); }
  // The value as the row stores it: a whole number (integers, logicals as 0 or 1, the method) or
  // the text.
  std::variant<std::int64_t, std::string> Stored(const CalcOptions& o) const;
  // Sets the field from a stored or given text (logicals: true/false, yes/no, 1/0 in any case;
  // numbers whole); false, with the field unchanged, for a value its type cannot take.
  bool Set(CalcOptions& o, std::string_view value) const;
};
const std::vector<OptionColumn>& OptionColumns();
// The column by its name (any letter case); null when there is none.
const OptionColumn* FindOptionColumn(std::string_view name);
// Every stored option copied from `from` into `to` (the preferences and the rest of `to` as
// they were).
void CopyStoredOptions(const CalcOptions& from, CalcOptions& to);
// The ranges the option windows allow: a refusal naming the column, its value and the range, or
// nothing when every option is in range.
std::optional<std::string> CheckOptionRanges(const CalcOptions& options);

inline constexpr char kSmoothnessRefusal[] =
    "The smoothness of the fit over all ages is not a valid number (0 or more) nor \"Automatic\"";
// A number as typed in an option's field (blanks after it allowed); false when the text is not a
// finite number.
bool ParseOptionNumber(const std::string& text, double& value);

}  // namespace kavrel
