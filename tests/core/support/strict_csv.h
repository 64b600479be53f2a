#pragma once

// A strict reader of comma-separated text (RFC 4180), for tests: it refuses what careful readers
// refuse, a quote inside an unquoted field, anything but a delimiter or a line end after a
// closing quote, an unclosed quote, a bare carriage return, and a record whose field count
// differs from the first record's.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::testing {

struct StrictCsv {
  std::vector<std::vector<std::string>> Rows;
  std::string Error;  // empty when the text is sound: "line 3: 5 fields, the first line has 4"
};

inline StrictCsv ReadStrictCsv(std::string_view text, char delimiter = ',') {
  StrictCsv csv;
  std::vector<std::string> row;
  std::string field;
  std::size_t line = 1;
  std::size_t i = 0;
  const auto fail = [&](const std::string& what) {
    csv.Error = "line " + std::to_string(line) + ": " + what;
    return csv;
  };
  const auto endRecord = [&]() -> bool {
    row.push_back(field);
    field.clear();
    if (!csv.Rows.empty() && row.size() != csv.Rows.front().size()) {
      csv.Error = "line " + std::to_string(line) + ": " + std::to_string(row.size()) +
                  " fields, the first line has " + std::to_string(csv.Rows.front().size());
      return false;
    }
    csv.Rows.push_back(std::move(row));
    row.clear();
    return true;
  };
  if (text.empty()) return fail("no text");
  while (i < text.size()) {
    if (text[i] == '"' && field.empty()) {
      ++i;
      for (;;) {
        if (i >= text.size()) return fail("a quote is not closed");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') ++line;
        field += text[i++];
      }
      if (i < text.size() && text[i] != delimiter && text[i] != '\r' && text[i] != '\n') {
        return fail("text after a closing quote");
      }
      continue;
    }
    const char c = text[i];
    if (c == delimiter) {
      row.push_back(field);
      field.clear();
      ++i;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
        return fail("a carriage return without a line feed");
      }
      i += c == '\r' ? 2 : 1;
      if (!endRecord()) return csv;
      ++line;
    } else if (c == '"') {
      return fail("a quote inside an unquoted field");
    } else {
      field += c;
      ++i;
    }
  }
  if (!field.empty() || !row.empty()) {
    if (!endRecord()) return csv;
  }
  return csv;
}

}  // namespace kavrel::testing
