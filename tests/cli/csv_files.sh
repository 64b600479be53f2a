#!/usr/bin/env bash
# Every CSV the command-line tool writes is read back by a strict reader: fields quoted where
# they must be and one field count on every line.
# Usage: csv_files.sh KAVREL_CLI EXAMPLE_MDB CSV_STRICT
set -uo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
example=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
strict=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
stage=$(dirname "$(dirname "$example")")
cp "$example" "$work/Example.mdb"
cp "$stage/KavrelLocal.mdb" "$work/Local.mdb"
data="$work/Example.mdb"

check() {  # NAME COMMAND... : the command's standard output must be sound CSV
  local name=$1
  shift
  if ! "$@" > "$work/out.csv" 2> "$work/err"; then
    echo "FAILED: $name: exit $?"; cat "$work/err"; failures=$((failures + 1)); return
  fi
  "$strict" "$work/out.csv" 2> "$work/why" ||
    { echo "FAILED: $name: $(cat "$work/why")"; failures=$((failures + 1)); }
}
check_file() {  # NAME FILE
  "$strict" "$2" 2> "$work/why" ||
    { echo "FAILED: $1: $(cat "$work/why")"; failures=$((failures + 1)); }
}

# Results and analyses to write out first.
for sex in males females; do
  "$cli" calculate "$data" --disease Asthma --sex $sex --save > /dev/null 2>&1
done
"$cli" uncertainty "$data" --disease Asthma --sex males --iterations 20 --seed 3 \
  --intervals 50,95 --save summary > /dev/null 2>&1
"$cli" sensitivity "$data" --disease Asthma --sex males --save > /dev/null 2>&1
# A disease whose name needs quoting, with counts, for the intervals and the fit's uncertainty.
printf '%s\n' "Disease,ICD,Sex,Variable,Age from,Age to,Value,Count,Denominator" \
  '"Gout, ""tophaceous""",M10,Males,Prevalence,0,49,0.001,49,49000' \
  '"Gout, ""tophaceous""",M10,Males,Prevalence,50,,0.02,640,32000' \
  '"Gout, ""tophaceous""",M10,Males,Mortality,0,49,0,0,49000' \
  '"Gout, ""tophaceous""",M10,Males,Mortality,50,,0.0001,3,30000' \
  '"Gout, ""tophaceous""",M10,Males,Remission,0,,0,,' > "$work/gout.csv"
"$cli" import "$data" "$work/gout.csv" > /dev/null 2>&1 || { echo "FAILED: import"; exit 1; }
gout='Gout, "tophaceous"'
"$cli" calculate "$data" --disease "$gout" --option FitMethod=1 --save > /dev/null 2>&1

check "list" "$cli" list "$data"
check "datasets" "$cli" datasets --collection "$work/Local.mdb"
check "diseases" "$cli" diseases --dataset "$data"
check "demo" "$cli" demo
check "calculate" "$cli" calculate "$data" --disease Asthma --sex females
check "calculate --intervals" "$cli" calculate "$data" --disease "$gout" --option FitMethod=1 \
  --intervals
check "calculate --intervals without them" "$cli" calculate "$data" --disease Asthma --intervals
check "calculate --report" "$cli" calculate "$data" --disease "$gout" --option FitMethod=1 --report
"$cli" calculate "$data" --disease Asthma --report "$work/report.csv" > /dev/null 2>&1
check_file "calculate --report FILE" "$work/report.csv"
check "adjust" "$cli" adjust "$data" --disease Asthma --variable incidence --method moving-average \
  --period 5
check "table" "$cli" table "$data" --disease Asthma --sex males
check "table --numbers" "$cli" table "$data" --disease Asthma --sex males --numbers
check "uncertainty" "$cli" uncertainty "$data" --disease Asthma --sex males --iterations 20 \
  --seed 3 --intervals 50,90
check "uncertainty --from-fit" "$cli" uncertainty "$data" --disease "$gout" --iterations 20 \
  --seed 3 --from-fit
check "sensitivity" "$cli" sensitivity "$data" --disease Asthma --sex males --steps 1
check "random" "$cli" random --seed 5 --count 10
check "batch" "$cli" batch "$data" --diseases Asthma
"$cli" batch "$data" --diseases Asthma --summary "$work/summary.csv" > /dev/null 2>&1
check_file "batch --summary FILE" "$work/summary.csv"
check "results" "$cli" results "$data"
check "results --format wide" "$cli" results "$data" --format wide
for include in "" "--include uncertainty,sensitivity"; do
  for numbers in rates both; do
    # shellcheck disable=SC2086
    "$cli" export "$data" --format csv --out "$work/export.csv" --diseases all --numbers $numbers \
      $include > /dev/null 2>&1 || { echo "FAILED: export $numbers $include"; failures=$((failures + 1)); }
    check_file "export --numbers $numbers $include" "$work/export.csv"
  done
done
"$cli" export "$data" --format csv --out "$work/full.csv" --full-precision > /dev/null 2>&1
check_file "export --full-precision" "$work/full.csv"

# The reader itself refuses ragged and badly quoted text.
printf 'a,b\n1,2,3\n' > "$work/ragged.csv"
printf 'a,b\n1,x"y\n' > "$work/quote.csv"
for bad in ragged quote; do
  if "$strict" "$work/$bad.csv" 2> /dev/null; then
    echo "FAILED: the strict reader took $bad text"; failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "every CSV read strictly" || exit 1
