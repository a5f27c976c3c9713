#!/usr/bin/env bash
# The shards of a test program (cmake/TestShards.cmake): about SIZE cases a
# shard, but never more shards than the run's places (CORVANE_TEST_PLACES,
# else CTEST_PARALLEL_LEVEL) when it names them; side-by-side programs keep
# theirs, and so do those asked to keep them; a place count that is no whole
# number above 0 changes nothing.
#   TestShardsPlacesTest.sh CTEST SHARDS_CMAKE
set -u
ctest="$1"
shards="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "TestShardsPlacesTest: $*" >&2; exit 1; }
cases=""
for i in $(seq 1 100); do cases="$cases;Case.N$i"; done
cat >"$dir/CTestTestfile.cmake" <<TESTS
include("$shards")
set(plain_TESTS "${cases#;}")
set(waits_TESTS "${cases#;}")
set(kept_TESTS "${cases#;}")
corvane_add_test_shards(plain /bin/true "$dir" 10 FALSE "" 0)
corvane_add_test_shards(waits /bin/true "$dir" 10 FALSE "" 3)
corvane_add_test_shards(kept /bin/true "$dir" 10 FALSE "" 0 TRUE)
TESTS
count() { (cd "$dir" && env -u CORVANE_TEST_PLACES -u CTEST_PARALLEL_LEVEL "$@" "$ctest" -N | grep -c "Test *#.*: plain\.shard"); }
[ "$(count)" -eq 10 ] || fail "100 cases of 10 a shard are not 10 shards"
[ "$(count CORVANE_TEST_PLACES=4)" -eq 4 ] || fail "four places did not cap the shards at 4"
[ "$(count CTEST_PARALLEL_LEVEL=3)" -eq 3 ] || fail "CTEST_PARALLEL_LEVEL=3 did not cap the shards at 3"
[ "$(count CORVANE_TEST_PLACES=2 CTEST_PARALLEL_LEVEL=8)" -eq 2 ] || fail "CORVANE_TEST_PLACES does not come first"
[ "$(count CORVANE_TEST_PLACES=16)" -eq 10 ] || fail "more places than shards changed the shards"
for bad in 0 -2 x 3x ""; do
  [ "$(count CORVANE_TEST_PLACES="$bad")" -eq 10 ] || fail "the place count '$bad' changed the shards"
done
kept="$(cd "$dir" && CORVANE_TEST_PLACES=2 "$ctest" -N | grep -c "Test *#.*: kept\.shard")"
[ "$kept" -eq 10 ] || fail "a program that keeps its shards lost some: $kept"
# A side-by-side program is one test running all of its shards.
command="$(cd "$dir" && CORVANE_TEST_PLACES=2 "$ctest" -N -V | grep "RunShardsSideBySide.sh")"
echo "$command" | grep -q '"/bin/true" "10" "3"$' || fail "the side-by-side program lost shards: $command"
echo "TestShardsPlacesTest: ok"
