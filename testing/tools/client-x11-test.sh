# Sourced by the client's end-to-end tests on an X server (each run by
# testing/tools/with-xvfb.sh). After `client_test_begin NAME BUILD`:
#   work   a folder of the test's own under TMPDIR, gone at its exit
#   pids   the processes it started (append to it); ended at its exit with
#          every process they started in turn (the game a client starts)
#   fail TEXT...   says why, names the mapped windows (or that the X server
#                  cannot be reached) and the ends of the work folder's logs,
#                  and ends the test with 1 (defined by client_test_begin, so a
#                  test with its own keeps it)
# `client_test_stacks PID` prints where each thread of the process PID waits
# (gdb, bounded in time), so that a hang a loaded CI run met tells its cause.
# `client_test_service SOURCE [ARGUMENTS...]` starts the loopback test service
# on free ports (script/test-service) with its output in $work/service.log and
# sets ROUTER_PORT and CHAT_PORT.
client_test_begin() {
  CLIENT_TEST_NAME=$1 CLIENT_TEST_BUILD=$2
  work=$(mktemp -d "${TMPDIR:-/tmp}/$CLIENT_TEST_NAME-XXXXXX")
  pids=()
  trap client_test_end EXIT
  unset APPDATA
  fail() {
    echo "$CLIENT_TEST_NAME: $*" >&2
    if ! "$CLIENT_TEST_BUILD/testing/corvane_x11_window" list >"$work/windows.txt" 2>&1; then
      cat "$work/windows.txt" >&2
      local socket=${DISPLAY#*:}
      socket="/tmp/.X11-unix/X${socket%%.*}"
      if [ -S "$socket" ]; then echo "$CLIENT_TEST_NAME: the X server $DISPLAY does not answer on $socket" >&2
      else echo "$CLIENT_TEST_NAME: the X server $DISPLAY is gone: no $socket" >&2; fi
    fi
    grep " mapped" "$work/windows.txt" >&2
    rm -f "$work/windows.txt"
    for f in "$work"/*.log "$work"/*.out; do [ -f "$f" ] && { echo "== $f" >&2; tail -20 "$f" >&2; }; done
    exit 1
  }
}
# The processes PID... and all they started, as the process table has them
# now: a process whose parent ends is no longer found from it.
client_test_tree() {
  local all=" " table more=1 pid ppid
  table=$(ps -eo pid=,ppid=)
  # Only the listed processes still this shell's children: one that ended has
  # given its number back, and on a busy machine (32,768 numbers) another
  # test's process soon carries it.
  while read -r pid ppid; do
    [ "$ppid" = "$$" ] && case " $* " in *" $pid "*) all="$all$pid " ;; esac
  done <<<"$table"
  while [ -n "$more" ]; do
    more=""
    while read -r pid ppid; do
      case "$all" in *" $ppid "*) case "$all" in *" $pid "*) ;; *) all="$all$pid " more=1 ;; esac ;; esac
    done <<<"$table"
  done
  echo $all
}
# The game a client starts outlives the client and keeps the client's standard
# output, the test's own, open: the test would not end before its timeout. So
# the whole tree goes, taken before any of it ends.
client_test_end() {
  local tree p _
  tree=$(client_test_tree "${pids[@]}")
  for p in $tree; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  for _ in $(seq 1 100); do
    for p in $tree; do kill -0 "$p" 2>/dev/null && break; p=""; done
    [ -z "$p" ] && break
    sleep 0.1
  done
  for p in $tree; do kill -KILL "$p" 2>/dev/null; done
  [ -n "${CLIENT_TEST_KEEP:-}" ] || rm -rf "$work"
}
client_test_stacks() {
  command -v gdb >/dev/null || { echo "(no gdb: no stacks of process $1)"; return 0; }
  echo "== the threads of process $1"
  timeout 60 gdb -p "$1" -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 30' 2>&1 |
    grep -E '^(Thread|#)' | head -400
}
client_test_service() {
  local source=$1
  shift
  . "$source/script/test-service"
  test_service_start "$CLIENT_TEST_BUILD/TqNet/testservice/tqnet_testservice_run" "$work/service.log" "$@" ||
    fail "the test service did not start"
  pids+=("$TEST_SERVICE_PID")
}
# `client_test_router PROGRAM OUT [ARGUMENTS...]`, for a test that keeps its
# own work folder: starts the test service PROGRAM on free ports with its
# output in OUT and sets TEST_ROUTER_PID and ROUTER_PORT; false when it did
# not start.
client_test_router() {
  local program=$1 out=$2 _
  shift 2
  "$program" 0 "$@" >"$out" 2>&1 &
  TEST_ROUTER_PID=$! ROUTER_PORT=""
  for _ in $(seq 1 100); do
    ROUTER_PORT=$(sed -n 's/^router 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$out")
    [ -n "$ROUTER_PORT" ] && return 0
    sleep 0.05
  done
  return 1
}
