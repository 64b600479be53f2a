#include "core/engine/calc_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/base/number_text.h"

namespace kavrel {

bool ParseOptionNumber(const std::string& text, double& value) {
  // Blanks before and after, as the windows have always stored them; a decimal comma, as
  // windows in such a locale once stored it ("0,5"), read as the number it meant.
  std::string plain = Trim(text);
  if (plain.find('.') == std::string::npos && std::count(plain.begin(), plain.end(), ',') == 1) {
    std::replace(plain.begin(), plain.end(), ',', '.');
  }
  const auto read = ParsePlainNumber(plain);
  if (read) value = *read;
  return read.has_value();
}

bool IsAutomaticSmoothness(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return true;
  const std::string word = kAutomaticSmoothness;
  return trimmed.size() == word.size() &&
         std::equal(trimmed.begin(), trimmed.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

double CalcOptions::HazardMaximum(int h) const {
  double value = 0.0;
  return ParseOptionNumber(MaximumValue.at(static_cast<std::size_t>(h)), value)
             ? value
             : std::numeric_limits<double>::quiet_NaN();
}

double CalcOptions::Smoothness() const {
  if (SmoothnessAutomatic()) return 0.0;
  double value = 0.0;
  return ParseOptionNumber(FitSmoothness, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

namespace {

using K = OptionColumn::Kind;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

template <auto Member>
void* At(CalcOptions& o) {
  return &(o.*Member);
}
template <auto Member, std::size_t k>
void* AtIndex(CalcOptions& o) {
  return &(o.*Member)[k];
}
template <auto Member>
void* InSimplex(CalcOptions& o) {
  return &(o.Simplex.*Member);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

const std::vector<OptionColumn>& OptionColumns() {
  using O = CalcOptions;
  using S = SimplexSettings;
  static const std::vector<OptionColumn> columns = {
      {"Agegroup", K::kInteger, At<&O::AgeGroupWidth>, 1, 20},
      {"Linearsmooth", K::kLogical, At<&O::LinearInterpolation>},
      {"MovAvsmooth", K::kLogical, At<&O::MovingAverage>},
      {"CuSplinesmooth", K::kLogical, At<&O::CubicSpline>},
      {"BirthPrev", K::kLogical, At<&O::PrevalenceAtBirth>},
      {"Only0", K::kLogical, At<&O::InputForAge0Only>},
      {"Trends", K::kLogical, At<&O::ApplyTrends>},
      {"InciValue", K::kText, AtIndex<&O::MaximumValue, 0>, kLowestHazardMaximum,
       kHighestHazardMaximum},
      {"RemiValue", K::kText, AtIndex<&O::MaximumValue, 1>, kLowestHazardMaximum,
       kHighestHazardMaximum},
      {"CfatValue", K::kText, AtIndex<&O::MaximumValue, 2>, kLowestHazardMaximum,
       kHighestHazardMaximum},
      {"InciEnforce", K::kInteger, AtIndex<&O::Enforced, 0>, 0, 100},
      {"RemiEnforce", K::kInteger, AtIndex<&O::Enforced, 1>, 0, 100},
      {"CfatEnforce", K::kInteger, AtIndex<&O::Enforced, 2>, 0, 100},
      {"InciWeight", K::kInteger, AtIndex<&O::Weight, kIncidence>, 1, 20},
      {"PrevWeight", K::kInteger, AtIndex<&O::Weight, kPrevalence>, 1, 20},
      {"RemiWeight", K::kInteger, AtIndex<&O::Weight, kRemission>, 1, 20},
      {"CfatWeight", K::kInteger, AtIndex<&O::Weight, kCaseFatality>, 1, 20},
      {"DuraWeight", K::kInteger, AtIndex<&O::Weight, kDuration>, 1, 20},
      {"MortWeight", K::kInteger, AtIndex<&O::Weight, kMortality>, 1, 20},
      {"RRMortWeight", K::kInteger, AtIndex<&O::Weight, kRRMortality>, 1, 20},
      {"InciIgn", K::kInverted, AtIndex<&O::Ignore, kIncidence>},
      {"PrevIgn", K::kInverted, AtIndex<&O::Ignore, kPrevalence>},
      {"RemiIgn", K::kInverted, AtIndex<&O::Ignore, kRemission>},
      {"CfatIgn", K::kInverted, AtIndex<&O::Ignore, kCaseFatality>},
      {"DuraIgn", K::kInverted, AtIndex<&O::Ignore, kDuration>},
      {"MortIgn", K::kInverted, AtIndex<&O::Ignore, kMortality>},
      {"RRMortIgn", K::kInverted, AtIndex<&O::Ignore, kRRMortality>},
      {"InciExact", K::kLogical, AtIndex<&O::Exact, 0>},
      {"RemiExact", K::kLogical, AtIndex<&O::Exact, 1>},
      {"CfatExact", K::kLogical, AtIndex<&O::Exact, 2>},
      {"MaxIter", K::kText, InSimplex<&S::MaxIterations>, 1, 1e7},
      {"Precision", K::kText, InSimplex<&S::Precision>, 1e-300, 1},
      {"Simplex", K::kText, InSimplex<&S::Simplex>, 1e-12, 10},
      {"Alpha", K::kText, InSimplex<&S::Alpha>, 1e-6, 10},
      {"Beta", K::kText, InSimplex<&S::Beta>, 1e-6, 0.999999},
      {"Gamma", K::kText, InSimplex<&S::Gamma>, 1.000001, 10},
      {"FitMethod", K::kMethod, At<&O::Method>, 0, 1},
      {"FitSmoothness", K::kText, At<&O::FitSmoothness>, 0, 1e6, true},
  };
  return columns;
}

const OptionColumn* FindOptionColumn(std::string_view name) {
  for (const OptionColumn& c : OptionColumns()) {
    if (EqualNoCase(c.Name, name)) return &c;
  }
  return nullptr;
}

std::variant<std::int64_t, std::string> OptionColumn::Stored(const CalcOptions& o) const {
  // The fields are only read here.
  auto& options = const_cast<CalcOptions&>(o);
  switch (Type) {
    case Kind::kInteger:
      return std::int64_t{Integer(options)};
    case Kind::kLogical:
      return std::int64_t{Logical(options) ? 1 : 0};
    case Kind::kInverted:
      return std::int64_t{Logical(options) ? 0 : 1};
    case Kind::kMethod:
      return static_cast<std::int64_t>(Method(options));
    case Kind::kText:
      break;
  }
  return Text(options);
}

bool OptionColumn::Set(CalcOptions& o, std::string_view value) const {
  switch (Type) {
    case Kind::kInteger:
    case Kind::kMethod: {
      int parsed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
      if (error != std::errc() || end != value.data() + value.size()) return false;
      if (Type == Kind::kInteger) {
        Integer(o) = parsed;
      } else {
        // Kept as given, so that the range check can refuse it and a row is stored as it was
        // read; any number but 1 fits per age group, as it always has.
        Method(o) = static_cast<FitMethod>(parsed);
      }
      return true;
    }
    case Kind::kLogical:
    case Kind::kInverted: {
      bool truth = false;
      if (EqualNoCase(value, "true") || value == "1" || EqualNoCase(value, "yes")) {
        truth = true;
      } else if (!(EqualNoCase(value, "false") || value == "0" || EqualNoCase(value, "no"))) {
        return false;
      }
      Logical(o) = Type == Kind::kInverted ? !truth : truth;
      return true;
    }
    case Kind::kText:
      Text(o) = std::string(value);
      return true;
  }
  return false;
}

void CopyStoredOptions(const CalcOptions& from, CalcOptions& to) {
  auto& source = const_cast<CalcOptions&>(from);  // read only
  for (const OptionColumn& c : OptionColumns()) {
    switch (c.Type) {
      case K::kInteger:
        c.Integer(to) = c.Integer(source);
        break;
      case K::kLogical:
      case K::kInverted:
        c.Logical(to) = c.Logical(source);
        break;
      case K::kMethod:
        c.Method(to) = c.Method(source);
        break;
      case K::kText:
        c.Text(to) = c.Text(source);
        break;
    }
  }
}

std::optional<std::string> CheckOptionRanges(const CalcOptions& options) {
  for (const OptionColumn& c : OptionColumns()) {
    if (std::isnan(c.Low)) continue;
    double value = 0.0;
    const auto stored = c.Stored(options);
    if (const auto* whole = std::get_if<std::int64_t>(&stored)) {
      value = static_cast<double>(*whole);
    } else if (c.Automatic && IsAutomaticSmoothness(std::get<std::string>(stored))) {
      value = 0.0;
    } else {
      const auto number = ReadNumberText(std::get<std::string>(stored));
      value = number ? *number : std::numeric_limits<double>::quiet_NaN();
    }
    if (auto refusal = CheckRange(value, c.Low, c.High,
                                  std::string("The calculation option ") + std::string(c.Name))) {
      return refusal;
    }
  }
  return std::nullopt;
}

std::optional<CalcOptions::Problem> CalcOptions::Validate() const {
  for (int h = 0; h < kHazardCount; ++h) {
    const auto k = static_cast<std::size_t>(h);
    const std::string hazard(kTrendHazardNames[k]);
    const double maximum = HazardMaximum(h);
    if (std::isnan(maximum)) {
      return Problem{"The hazards maximum of " + hazard + " is not a valid number", h};
    }
    // A maximum at or below 0 would hold the hazard at a value no input allows.
    if (maximum < kLowestHazardMaximum || maximum > kHighestHazardMaximum) {
      return Problem{HazardMaximumRangeMessage(hazard), h};
    }
  }
  if (Method == FitMethod::kAllAges && !SmoothnessAutomatic()) {
    const double smoothness = Smoothness();
    if (std::isnan(smoothness) || smoothness < 0.0) {
      return Problem{kSmoothnessRefusal, kSmoothnessField};
    }
  }
  return std::nullopt;
}

}  // namespace kavrel
