#!/usr/bin/env bash
# Runs every benchmark of one benchmark program once, as short as Google
# Benchmark allows (the bench.smoke tests, cmake/Corvane.cmake): the program
# must run all its benchmarks to the end, none of them reporting an error
# (a benchmark's own check of its work calls SkipWithError).
#   RunBenchSmoke.sh PROGRAM
set -u
program="$1"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$program" --benchmark_min_time=0.000001 --benchmark_repetitions=1 >"$out" 2>&1
code=$?
cat "$out"
if [ "$code" -ne 0 ]; then echo "bench.smoke: ${program##*/} exited with $code" >&2; exit 1; fi
if grep -q "ERROR OCCURRED" "$out"; then
  echo "bench.smoke: ${program##*/}: these benchmarks reported an error:" >&2
  grep "ERROR OCCURRED" "$out" >&2
  exit 1
fi
grep -qE "^BM_" "$out" || { echo "bench.smoke: ${program##*/} ran no benchmark" >&2; exit 1; }
