#!/usr/bin/env bash
# Runs every benchmark of one benchmark program, writing Google Benchmark's
# JSON: OUT/list (the program's --benchmark_list_tests) and one
# OUT/<program>.<n>.json a process. PROCESSES (or "") holds one
# --benchmark_filter a line: the benchmarks that need a process of their own,
# each group run in one, the rest in one more. Exits 1 when a run does not
# exit 0. Used by cmake/RunBenchSmoke.sh and script/bench.
#   RunBenchGroups.sh PROGRAM PROCESSES OUT [benchmark flags...]
set -u
program="$1"
processes="$2"
out="$3"
shift 3
name="${program##*/}"
mkdir -p "$out"
if ! "$program" --benchmark_list_tests >"$out/list" 2>"$out/list.err"; then
  cat "$out/list.err" >&2
  echo "$name: could not list its benchmarks" >&2
  exit 1
fi
filters=()
if [ -n "$processes" ]; then
  while IFS= read -r line; do [ -n "$line" ] && filters+=("$line"); done <"$processes"
  # The rest: every listed benchmark no group's filter picks.
  rest=""
  while IFS= read -r bench; do
    picked=0
    for f in "${filters[@]}"; do
      if printf '%s\n' "$bench" | grep -qE -- "$f"; then picked=1; break; fi
    done
    [ "$picked" -eq 0 ] && rest="${rest:+$rest|}^${bench}\$"
  done <"$out/list"
  [ -n "$rest" ] && filters+=("$rest")
else
  filters=(".")
fi
status=0
for i in "${!filters[@]}"; do
  "$program" --benchmark_filter="${filters[$i]}" "$@" \
    --benchmark_out="$out/$name.$i.json" --benchmark_out_format=json 2>&1
  code=$?
  if [ "$code" -ne 0 ]; then echo "$name (${filters[$i]}) exited with $code" >&2; status=1; fi
done
exit "$status"
