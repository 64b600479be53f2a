#pragma once

// CSV fields as the command-line tool and the study summaries write them.

#include <charconv>
#include <cstdio>
#include <string>

namespace kavrel {

// A field, quoted only when it holds the delimiter, a quote or a line break (or always, when
// `always`), its quotes doubled.
inline std::string CsvField(const std::string& text, char delimiter = ',', bool always = false) {
  if (!always && text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// A number with 17 significant digits: every double reads back exactly.
inline std::string CsvNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// The shortest text that reads back to the same double, with a period whatever the locale.
inline std::string ShortestNumber(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace kavrel
