#!/usr/bin/env bash
# The side-by-side shard runner: every shard runs once with its own index and
# the test's environment, no more than the given number at once, each log
# follows its exit code, and one failing shard fails the whole.
#   RunShardsSideBySideTest.sh RUNNER
set -u
runner="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "RunShardsSideBySideTest: $*" >&2; exit 1; }
cat >"$dir/program" <<'PROGRAM'
#!/usr/bin/env bash
here="$(dirname "$0")"
echo "ran $GTEST_SHARD_INDEX/$GTEST_TOTAL_SHARDS with ${GTEST_FILTER:-}"
mkdir "$here/running.$GTEST_SHARD_INDEX"
echo x >>"$here/started"
[ "$(ls -d "$here"/running.* | wc -l)" -le 2 ] || echo over >>"$here/too-many"
sleep 0.2
rmdir "$here/running.$GTEST_SHARD_INDEX"
[ "$GTEST_SHARD_INDEX" != "${FAIL_SHARD:-none}" ]
PROGRAM
chmod +x "$dir/program"

out="$(GTEST_FILTER=-Alone.Case bash "$runner" "$dir/program" 5 2)" || fail "all shards passed, yet it failed: $out"
[ "$(wc -l <"$dir/started")" -eq 5 ] || fail "not every shard ran once"
[ ! -e "$dir/too-many" ] || fail "more than 2 shards ran at once"
for i in 0 1 2 3 4; do
  echo "$out" | grep -q "^=== shard $i of 5 .*exit code 0$" || fail "no exit line for shard $i: $out"
  echo "$out" | grep -q "^ran $i/5 with -Alone.Case$" || fail "shard $i did not run with its index and the filter: $out"
done
rm -f "$dir/started"
out="$(FAIL_SHARD=3 bash "$runner" "$dir/program" 5 3)" && fail "a failing shard did not fail the test: $out"
echo "$out" | grep -q "^=== shard 3 of 5 .*exit code 1$" || fail "the failing shard's code is not shown: $out"
[ "$(wc -l <"$dir/started")" -eq 5 ] || fail "the shards after a failing one did not all run"
echo "RunShardsSideBySideTest: passed"
