#!/usr/bin/env bash
# The client tests' kit (testing/tools/client-x11-test.sh) on a stand-in test:
# its program starts a child of its own that keeps the test's standard output
# (as the game a client starts does) and the test fails while its X server is
# gone. The test's output closes as soon as it ends, the child is gone with
# it, and the failure names the missing socket.
#   client_test_end.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=60000
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
cat >"$tmp/stand-in.sh" <<STANDIN
. "$source_dir/testing/tools/client-x11-test.sh"
client_test_begin stand_in "$build_dir"
# The program and the child it leaves behind, which holds standard output.
bash -c 'sleep 90 & echo \$! >"\$0/child"; wait' "\$work" &
pids+=(\$!)
for _ in \$(seq 1 100); do [ -s "\$work/child" ] && break; sleep 0.1; done
cp "\$work/child" "$tmp/child"
fail "the keys did not go"
STANDIN
start=$SECONDS
# The pipe ends only when every holder of its writing end has gone.
DISPLAY=":$n" TMPDIR="$tmp" timeout 80 bash "$tmp/stand-in.sh" 2>"$tmp/err" | cat >"$tmp/out"
took=$((SECONDS - start))
cat "$tmp/err"
child=$(cat "$tmp/child" 2>/dev/null)
[ -n "$child" ] || { echo "client_test_end: the stand-in's program did not start its child"; exit 1; }
if kill -0 "$child" 2>/dev/null; then
  kill "$child"
  echo "client_test_end: the child $child outlived the test (its output closed after $took s)"
  exit 1
fi
[ "$took" -lt 60 ] || { echo "client_test_end: the test's output closed only after $took s"; exit 1; }
grep -q "stand_in: the keys did not go" "$tmp/err" && grep -q "stand_in: the X server :$n is gone: no /tmp/.X11-unix/X$n" "$tmp/err" ||
  { echo "client_test_end: the failure does not name the missing X server"; exit 1; }
echo "client_test_end: the test's output closed with it, its program's child gone"
