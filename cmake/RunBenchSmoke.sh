#!/usr/bin/env bash
# Runs every benchmark of one benchmark program once (the bench.smoke tests,
# cmake/Corvane.cmake), with its work cut to the smoke size
# (CORVANE_BENCH_SMOKE=1, testsupport/BenchSmoke.h): every benchmark the
# program lists must run to its end, none of them reporting an error (a
# benchmark's own check of its work calls SkipWithError), and each run exit 0.
# PROCESSES: the program's bench/processes.txt, where it has one
# (cmake/RunBenchGroups.sh).
#   RunBenchSmoke.sh PROGRAM [PROCESSES]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CORVANE_BENCH_SMOKE=1
# The program's own folders, as every test has: its temporary files, and the
# per-user files (registry, caches) a program of ours keeps, land here and go
# with the run (some benchmarks keep their stage, and its folders, to the end
# of the process).
mkdir -p "$work"/out "$work"/tmp "$work"/home/{home,config,data,state,cache,corvane}
export TMPDIR="$work/tmp" HOME="$work/home/home" XDG_CONFIG_HOME="$work/home/config" \
  XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state" XDG_CACHE_HOME="$work/home/cache" \
  CORVANE_HOME="$work/home/corvane"
status=0
bash "$here/RunBenchGroups.sh" "$1" "${2:-}" "$work/out" --benchmark_min_time=0.000001 --benchmark_repetitions=1 || status=1
python3 "$here/BenchResults.py" check "$work/out/list" "$work/out"/*.json || status=1
exit "$status"
