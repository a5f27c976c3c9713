#!/usr/bin/env bash
# Runs every benchmark of one benchmark program once (the bench.smoke tests,
# cmake/Corvane.cmake), with its work cut to the smoke size
# (CORVANE_BENCH_SMOKE=1, testsupport/BenchSmoke.h): the program must run
# every benchmark it lists to its end, none of them reporting an error (a
# benchmark's own check of its work calls SkipWithError), and exit 0.
#   RunBenchSmoke.sh PROGRAM
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CORVANE_BENCH_SMOKE=1
if ! "$program" --benchmark_list_tests >"$work/list" 2>"$work/list.err"; then
  cat "$work/list.err" >&2
  echo "bench.smoke: ${program##*/} could not list its benchmarks" >&2
  exit 1
fi
"$program" --benchmark_min_time=0.000001 --benchmark_repetitions=1 \
  --benchmark_out="$work/out.json" --benchmark_out_format=json 2>&1
code=$?
if [ "$code" -ne 0 ]; then echo "bench.smoke: ${program##*/} exited with $code" >&2; exit 1; fi
python3 "$here/BenchResults.py" check "$work/list" "$work/out.json"
