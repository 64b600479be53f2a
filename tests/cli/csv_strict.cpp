// csv_strict [--semicolon] FILE...: reads each file with the tests' strict reader; prints what is
// wrong with the first unsound file and exits 1, or exits 0 when every file is sound.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/strict_csv.h"

int main(int argc, char** argv) {
  char delimiter = ',';
  int files = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--semicolon") {
      delimiter = ';';
      continue;
    }
    std::ifstream in(arg, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be read\n", arg.c_str());
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const auto csv = kavrel::testing::ReadStrictCsv(text.str(), delimiter);
    if (!csv.Error.empty()) {
      std::fprintf(stderr, "%s: %s\n", arg.c_str(), csv.Error.c_str());
      return 1;
    }
    ++files;
  }
  return files > 0 ? 0 : 1;
}
