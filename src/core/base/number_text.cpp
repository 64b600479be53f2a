#include "core/base/number_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <locale.h>

namespace kavrel {

std::string Trim(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return "";
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

std::optional<double> ParsePlainNumber(std::string_view text) {
  // A leading plus, as people type it, and nothing after the number.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string StoredNumberText(std::string_view typed, char decimalSeparator) {
  std::string text(typed);
  if (decimalSeparator != '.' && ParsePlainNumber(Trim(text)) == std::nullopt) {
    std::replace(text.begin(), text.end(), decimalSeparator, '.');
  }
  return text;
}

std::string ShownNumberText(std::string_view stored, char decimalSeparator) {
  std::string text(stored);
  if (decimalSeparator != '.' && ParsePlainNumber(Trim(text))) {
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
  }
  return text;
}

std::optional<double> ReadNumberText(std::string_view text, char decimalSeparator) {
  std::string plain(text);
  plain.erase(0, plain.find_first_not_of(' '));
  plain.erase(plain.find_last_not_of(' ') + 1);
  if (plain.empty()) return std::nullopt;
  if (decimalSeparator != '.') {
    if (plain.find('.') != std::string::npos) return std::nullopt;
    std::replace(plain.begin(), plain.end(), decimalSeparator, '.');
  }
  return ParsePlainNumber(plain);
}

ScopedPeriodNumbers::ScopedPeriodNumbers() {
  const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) return;
  locale_ = c;
  previous_ = uselocale(c);
}

ScopedPeriodNumbers::~ScopedPeriodNumbers() {
  if (locale_ == nullptr) return;
  uselocale(static_cast<locale_t>(previous_));
  freelocale(static_cast<locale_t>(locale_));
}

std::string NumberText(double value, int significantDigits, char decimalSeparator) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*g", significantDigits, value);
  std::string text(buffer);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

std::optional<std::string> CheckRange(double value, double low, double high,
                                      const std::string& what) {
  const auto shown = [](double number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", number);
    return std::string(buffer);
  };
  if (std::isfinite(value) && value >= low && value <= high) return std::nullopt;
  return what + " is " + shown(value) + "; it must lie between " + shown(low) + " and " +
         shown(high) + ".";
}

}  // namespace kavrel
