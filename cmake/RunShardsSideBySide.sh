#!/usr/bin/env bash
# Runs the shards of one test program side by side as one test, at most
# AT_ONCE processes at a time (cmake/TestShards.cmake): for a program whose
# cases mostly wait on real time, so that their waits overlap however few
# tests the run starts at once. Each shard's output follows, in shard order,
# with its exit code; the test fails when any shard does.
#   RunShardsSideBySide.sh PROGRAM SHARDS AT_ONCE
set -u
program="$1"
shards="$2"
at_once="$3"
out="$(mktemp -d)"
# A run stopped from outside (ctest's time-out) stops the shards too.
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$out"; exit 1' INT TERM
trap 'rm -rf "$out"' EXIT
run_shard() {
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$1" "$program" >"$out/$1.log" 2>&1
  echo $? >"$out/$1.code"
}
for ((i = 0; i < shards; ++i)); do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
  run_shard "$i" &
done
wait
status=0
for ((i = 0; i < shards; ++i)); do
  code="$(cat "$out/$i.code" 2>/dev/null || echo "none")"
  echo "=== shard $i of $shards (GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i): exit code $code"
  cat "$out/$i.log"
  [ "$code" = 0 ] || status=1
done
exit "$status"
