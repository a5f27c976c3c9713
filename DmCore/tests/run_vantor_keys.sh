#!/usr/bin/env bash
# The login dialog's keys as a person types them (run by testing/tools/with-xvfb.sh):
# each row starts the client afresh (its own CORVANE_HOME), clicks into the
# user name box and types its keys through the X server (x_keys.py, XTest);
# the row holds when the client logs in as the expected name (the service
# took that name), after a Return on the download's message box.
# With --openbox first, under openbox (its own config folder): the rows in
# which the keyboard's focus goes to another window first (openbox's own root
# menu, another program's window) and a click brings it back to the dialog,
# whose Return must then press Login.
#   run_vantor_keys.sh [--openbox] VANTOR REGISTER CENRICK HEARTHEN SERVICE [ROW]
set -u
wm=""
if [ "${1:-}" = --openbox ]; then wm=openbox; shift; fi
vantor=$1 register=$2 cenrick=$3 hearthen=$4 service=$5 only=${6:-}
here="$(cd "$(dirname "$0")" && pwd)"
keys="$here/x_keys.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-keys-XXXXXX")
service_pid=""
vantor_pid=""
wm_pid="" other_pid=""
cleanup() {
  [ -n "$vantor_pid" ] && kill -9 "$vantor_pid" 2>/dev/null
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null && wait "$other_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0 bad=0
fail() { echo "run_vantor_keys: $*" >&2; failed=1; bad=1; }

. "$(dirname "$0")/../../testing/tools/client-x11-test.sh"
client_test_router "$service" "$work/service.out"
started=$?
service_pid=$TEST_ROUTER_PID port=$ROUTER_PORT
[ "$started" = 0 ] || { echo "run_vantor_keys: the test service did not start" >&2; exit 1; }
unset APPDATA
# The client runs once per runtime folder (its lock and hand-off socket):
# one of its own, so that no other client on the machine takes the start.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
cd "$(dirname "$vantor")"
# Bounds, not waits: a busy two-core machine needs far more than the usual
# second (a login dialog once took over a minute to map beside the game's
# person tests).
bound=180
box="Vantor@316x73"

# Where a client that did not answer waits (each thread's stack), or how it ended.
client_state() {
  if kill -0 "$vantor_pid" 2>/dev/null; then
    client_test_stacks "$vantor_pid" >&2
  else
    wait "$vantor_pid"
    echo "run_vantor_keys: the client had ended with exit code $?" >&2
  fi
}

# row NAME EXPECTED KEYS...: the keys after a click into the user name box.
# With ahead=1 the click and keys come while the client is busy (stopped
# until they all went), so that it reads them all at once.
row() {
  local name=$1 expected=$2
  shift 2
  [ -n "$only" ] && [ "$only" != "$name" ] && return 0
  bad=0
  export CORVANE_HOME="$work/$name"
  mkdir -p "$CORVANE_HOME/data/Core"
  printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$port" > "$CORVANE_HOME/data/Core/Tq.ini"
  "$register" "$cenrick" "$hearthen" >/dev/null || { fail "$name: cannot register the servers"; return; }
  "$vantor" 2> "$work/$name.log" &
  vantor_pid=$!
  local went=0
  if [ -n "${ahead:-}" ]; then
    python3 "$keys" wait Login "$bound" && kill -STOP "$vantor_pid" && python3 "$keys" click Login 80 57 "$@" || went=1
    kill -CONT "$vantor_pid"
  else
    python3 "$keys" wait Login "$bound" click Login 80 57 "$@" || went=1
  fi
  if [ "$went" != 0 ]; then
    fail "$name: the keys did not go"
    tail -20 "$work/$name.log" >&2
    client_state
  elif ! python3 "$keys" wait "$box" "$bound" move "$box" 60 20 key Return; then
    fail "$name: the login did not start (no message box)"
    client_state
  else
    local seen=""
    for _ in $(seq 1 $((bound * 10))); do
      seen=$(sed -n 's/^Vantor: logged in as //p' "$work/$name.log")
      [ -n "$seen" ] && break
      sleep 0.1
    done
    [ "$seen" = "$expected" ] || fail "$name: logged in as \"$seen\", not \"$expected\""
  fi
  kill -TERM "$vantor_pid" 2>/dev/null
  for _ in $(seq 1 300); do kill -0 "$vantor_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$vantor_pid" 2>/dev/null
  wait "$vantor_pid" 2>/dev/null
  vantor_pid=""
  [ "$bad" = 0 ] && echo "run_vantor_keys: $name: logged in as $expected"
}

if [ -n "$wm" ]; then
  command -v openbox >/dev/null || { echo "run_vantor_keys: no openbox, skipped"; exit 77; }
  command -v xmessage >/dev/null || { echo "run_vantor_keys: no xmessage (x11-utils), skipped"; exit 77; }
  mkdir -p "$work/wm"
  XDG_CONFIG_HOME="$work/wm" XDG_CACHE_HOME="$work/wm" XDG_DATA_HOME="$work/wm" XDG_STATE_HOME="$work/wm" \
    openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 $((bound * 10))); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "run_vantor_keys: openbox did not start" >&2; exit 1; }
  # Another program's window, away from the dialog (the lower right).
  xmessage -geometry +60+60 -title Other "another program" &
  other_pid=$!
  python3 "$keys" wait Other "$bound" || { echo "run_vantor_keys: no other window" >&2; exit 1; }
  # The password box is at (85, 118) of the dialog. openbox's root menu opens
  # at a right click on the desktop; a click elsewhere closes it.
  row return-after-the-wm-menu alice type alice key Tab type secret rclick - 500 300 sleep 0.8 \
    click Login 85 118 key End key Return
  row return-after-another-window alice type alice key Tab type secret click Other 20 10 sleep 0.5 \
    click Login 85 118 key End key Return
  exit "$failed"
fi

# The user name box, the password box and the dialog's keys.
row backspace alice type alicex key BackSpace key Tab type secret key Return
row home-delete alice type xalice key Home key Delete key Tab type secret key Return
row ctrl-a-types-over alice type zzz key ctrl+a type alice key Tab type secret key Return
row shift-tab-back alice type alic key Tab type secret key shift+Tab key End type e key Return
row shift-left-selects alice type alxxice key Left key Left key Left key shift+Left key shift+Left key Delete \
  key Tab type secret key Return
row cut-and-paste alice type ice key ctrl+a key ctrl+x type al key ctrl+v key Tab type secret key Return
row copy-and-paste alalice type al key ctrl+a key ctrl+c key End key ctrl+v type ice key Tab type secret key Return
# Escape does not cancel the login dialog.
row escape-keeps-the-dialog alice type alice key Escape key Tab type secret key Return
# Tab from the password box goes round to the Login button; Return presses it.
row return-on-login alice type alice key Tab type secret key Tab key Tab key Return
# Typed ahead of a busy client: BackSpace deletes the letter before it, not
# the one typed after it.
ahead=1 row backspace-typed-ahead alice type alicxe key BackSpace key BackSpace type e key Tab type secret key Return
exit "$failed"
