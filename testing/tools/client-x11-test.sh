# Sourced by the client's end-to-end tests on an X server (each run by
# testing/tools/with-xvfb.sh). After `client_test_begin NAME BUILD`:
#   work   a folder of the test's own under TMPDIR, gone at its exit
#   pids   the processes it started (append to it); ended at its exit
#   fail TEXT...   says why, names the mapped windows and the ends of the
#                  work folder's logs, and ends the test with 1
# `client_test_service SOURCE [ARGUMENTS...]` starts the loopback test service
# on free ports (script/test-service) with its output in $work/service.log and
# sets ROUTER_PORT and CHAT_PORT.
client_test_begin() {
  CLIENT_TEST_NAME=$1 CLIENT_TEST_BUILD=$2
  work=$(mktemp -d "${TMPDIR:-/tmp}/$CLIENT_TEST_NAME-XXXXXX")
  pids=()
  trap client_test_end EXIT
  unset APPDATA
}
client_test_end() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  [ -n "${CLIENT_TEST_KEEP:-}" ] || rm -rf "$work"
}
fail() {
  echo "$CLIENT_TEST_NAME: $*" >&2
  "$CLIENT_TEST_BUILD/testing/corvane_x11_window" list | grep " mapped" >&2
  for f in "$work"/*.log "$work"/*.out; do [ -f "$f" ] && { echo "== $f" >&2; tail -20 "$f" >&2; }; done
  exit 1
}
client_test_service() {
  local source=$1
  shift
  . "$source/script/test-service"
  test_service_start "$CLIENT_TEST_BUILD/TqNet/testservice/tqnet_testservice_run" "$work/service.log" "$@" ||
    fail "the test service did not start"
  pids+=("$TEST_SERVICE_PID")
}
