#!/usr/bin/env bash
# tabulon-convert on a workbook of 1,048,576 values (every row of an .xlsx
# sheet) converted to a .doc under a Russian locale, run in turn with the
# floor (floor.cpp: read, inflate, find each <v>, re-format, write as many
# bytes, sync), five pairs after a warm-up. Each line gives the wall time,
# user and system time, peak memory and page faults of both, and the ratio
# of the wall times; the last line their medians.
#
# usage: convert_bench.sh [PATH/TO/tabulon-convert] [PATH/TO/floor] [COUNT] [FORMAT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin/tabulon-convert}
floor=${2:-$here/../../build/bin/floor}
count=${3:-1048576}
format=${4:-doc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$here/../window/make_values.py" "$work/values.xlsx" "$count"
echo "workbook: $count values, $(stat -c %s "$work/values.xlsx") bytes; document format: $format"

# field NAME FILE: one figure of /usr/bin/time -v.
field() { sed -n "s/.*$1: //p" "$2"; }
seconds() {  # h:mm:ss or m:ss.ss -> seconds
  awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; printf "%.3f", s }' <<<"$1"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
walls=() floors=() ratios=() faults=() peaks=()
for run in 0 1 2 3 4 5; do
  LC_ALL=ru_RU.UTF-8 /usr/bin/time -v "$bin" --format "$format" --output "$work/out.$format" "$work/values.xlsx" \
    >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  size=$(stat -c %s "$work/out.$format")
  /usr/bin/time -v "$floor" "$work/values.xlsx" "$work/floor.out" 20 "$size" >/dev/null 2>"$work/floor.txt" ||
    { cat "$work/floor.txt" >&2; exit 1; }
  [ "$run" -eq 0 ] && continue  # the warm-up
  t=$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/time.txt")")
  f=$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/floor.txt")")
  peak=$(( $(field 'Maximum resident set size (kbytes)' "$work/time.txt") / 1024 ))
  fault=$(field 'Minor (reclaiming a frame) page faults' "$work/time.txt")
  ratio=$(awk -v a="$t" -v b="$f" 'BEGIN { printf "%.3f", a / b }')
  echo "run $run: tabulon-convert wall ${t}s user $(field 'User time (seconds)' "$work/time.txt")s" \
       "system $(field 'System time (seconds)' "$work/time.txt")s peak $peak MB faults $fault" \
       "| floor wall ${f}s peak $(( $(field 'Maximum resident set size (kbytes)' "$work/floor.txt") / 1024 )) MB" \
       "faults $(field 'Minor (reclaiming a frame) page faults' "$work/floor.txt")" \
       "| ratio $(awk -v a="$t" -v b="$f" 'BEGIN { printf "%.2f", a / b }') | document $size bytes"
  walls+=("$t") floors+=("$f") ratios+=("$ratio") faults+=("$fault") peaks+=("$peak")
done
echo "median: tabulon-convert wall $(printf '%s\n' "${walls[@]}" | median)s peak $(printf '%s\n' "${peaks[@]}" | median) MB" \
     "faults $(printf '%s\n' "${faults[@]}" | median) | floor wall $(printf '%s\n' "${floors[@]}" | median)s" \
     "| ratio $(printf '%s\n' "${ratios[@]}" | median)"
