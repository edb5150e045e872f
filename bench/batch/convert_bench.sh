#!/usr/bin/env bash
# Wall time and peak memory of tabulon-convert on a workbook of 1,048,576
# values (every row of an .xlsx sheet) converted to a .doc, under a Russian
# locale (decimal commas turned into points). Three runs; each prints the
# figures of /usr/bin/time -v.
#
# usage: convert_bench.sh [PATH/TO/tabulon-convert] [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin/tabulon-convert}
count=${2:-1048576}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$here/../run/make_values.py" "$work/values.xlsx" "$count"
echo "workbook: $count values, $(stat -c %s "$work/values.xlsx") bytes"

for run in 1 2 3; do
  LC_ALL=ru_RU.UTF-8 /usr/bin/time -v "$bin" "$work/values.xlsx" >"$work/out.txt" 2>"$work/time.txt" || {
    cat "$work/time.txt" >&2
    exit 1
  }
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  user=$(sed -n 's/.*User time (seconds): //p' "$work/time.txt")
  sys=$(sed -n 's/.*System time (seconds): //p' "$work/time.txt")
  echo "run $run: wall $wall, user ${user}s, system ${sys}s, peak memory $((rss / 1024)) MB," \
       "document $(stat -c %s "$work/values.docx") bytes"
done
