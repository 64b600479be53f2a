#!/usr/bin/env bash
# Keeps values out of the text of database statements. Every value (a name, a number, a flag, a
# path) reaches a statement bound to a ? placeholder (Database::Exec, Query, Run and InsertRow with
# their values, and TDataKavrel's ...Dataset / ...Collection with theirs); only identifiers (table
# and column names from the program's fixed lists) and constant fragments are written into a
# statement's text. Fails, naming each line, when the program's code (src/ and install/):
#
#   - writes a value into statement text with the helpers that exist for the database layer alone
#     (Quote, StatementReal, StatementBool: only src/core/store/database.* may use them);
#   - on a line with a statement's keyword in a text (select, insert, update, delete, where,
#     values, set), ends a text in a value's place and goes on with "+": `where X=" + ...`,
#     `values (" + ...` (but for a list of placeholders, `marks`), `in (" + ...`, `like " + ...`,
#     or a value list's `, " + std::to_string(...)`.
#
# Prints the count of lines checked.
set -euo pipefail
cd "$(dirname "$0")/.."

files=$(git ls-files 'src/*.cpp' 'src/*.h' 'install/*.cpp' 'install/*.h' 2>/dev/null ||
  find src install -name '*.cpp' -o -name '*.h')

awk '
  function statement(line) {
    return tolower(line) ~ /"[^"]*(select |insert |update |delete |where |values |set )/
  }
  FNR == 1 { own = FILENAME ~ /^src\/core\/store\/database\.(h|cpp)$/ }
  { checked++ }
  /^[ \t]*\/\// { next }
  !own && /(^|[^A-Za-z_:.])(Quote|StatementReal|StatementBool)\(/ {
    printf "%s:%d: a value written into statement text: %s\n", FILENAME, FNR, $0; bad++; next
  }
  # The rest only on lines of statements: a keyword of one in a text.
  !statement($0) { next }
  /[^ ](=|<|>| in \(| values \(| like )"[ ]*\+/ && !/"[ ]*\+[ ]*marks/ {
    printf "%s:%d: a value spliced into a statement: %s\n", FILENAME, FNR, $0; bad++; next
  }
  /, "[ ]*\+[ ]*std::to_string\(/ {
    printf "%s:%d: a value spliced into a statement: %s\n", FILENAME, FNR, $0; bad++; next
  }
  END {
    printf "check-sql: %d lines checked, %d with a value spliced into a statement\n", checked, bad
    exit bad > 0 ? 1 : 0
  }
' $files
