#!/usr/bin/env bash
# What a person sees of Vantor on an X server (run by testing/tools/with-xvfb.sh),
# each picture read back from the server and compared with its golden image:
# 1. a first start maps the login dialog (no user yet); SIGINT ends it, exit 0;
# 2. a start with "+user alice +pswdfile FILE" logs in; the catalogue download
#    fails against the test service, and its message box must be mapped; a
#    click on its OK goes on; SIGTERM then logs off and ends it with exit 0;
# 3. a start with the remembered user (its auto-connection off) maps the
#    login dialog with the user and password filled in; a click on Login logs
#    in (the download's message box again, OK); the tray stand-in (the main
#    window's face) must show the session's icon; SIGTERM logs off (exit 0).
#   run_vantor_x11.sh VANTOR REGISTER CENRICK HEARTHEN SERVICE X11WINDOW GOLDEN_DIR
set -u
vantor=$1 register=$2 cenrick=$3 hearthen=$4 service=$5 x11=$6 golden=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-x11-XXXXXX")
service_pid=""
vantor_pid=""
cleanup() {
  [ -n "$vantor_pid" ] && kill -9 "$vantor_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "run_vantor_x11: $*" >&2; [ -f "$work/vantor.log" ] && cat "$work/vantor.log" >&2; exit 1; }

export CORVANE_HOME="$work/home"
unset APPDATA
mkdir -p "$CORVANE_HOME/data/Core"
. "$(dirname "$0")/../../testing/tools/client-x11-test.sh"
client_test_router "$service" "$work/service.out"
started=$?
service_pid=$TEST_ROUTER_PID port=$ROUTER_PORT
[ "$started" = 0 ] || fail "the test service did not start"
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$port" > "$CORVANE_HOME/data/Core/Tq.ini"
"$register" "$cenrick" "$hearthen" >/dev/null || fail "cannot register the servers"
printf 'secret\n' > "$work/password"
cd "$(dirname "$vantor")"

# Ends the running client with a signal and checks it logged off and exited 0.
quit() {
  kill "-$1" "$vantor_pid"
  local code
  for _ in $(seq 1 600); do kill -0 "$vantor_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$vantor_pid"; code=$?
  vantor_pid=""
  [ "$code" = 0 ] || fail "exit code $code after SIG$1"
  if grep -q "Vantor: logged in" "$work/vantor.log"; then
    grep -q "Vantor: logged off" "$work/vantor.log" || fail "no log-off after SIG$1"
  fi
}

T="$x11"
# Bounds, not waits: a busy two-core machine needs far more than the usual second.
bound=60
started() { # waits for a line of the client's standard error
  for _ in $(seq 1 $((bound * 10))); do grep -q "$1" "$work/vantor.log" && return 0; sleep 0.1; done
  return 1
}

# 1. The login dialog of a first start.
"$vantor" 2> "$work/vantor.log" &
vantor_pid=$!
"$T" wait "Login" "$bound" >/dev/null || { "$T" list >&2; fail "no login dialog mapped"; }
"$T" compare "Login" "$golden/x11_login_first.png" 0 10 || fail "the first login dialog differs"
quit INT

# 2. Logged in from the command line; the download's message box.
box="Vantor@316x73"
"$vantor" +user alice +pswdfile "$work/password" 2> "$work/vantor.log" &
vantor_pid=$!
"$T" wait "$box" "$bound" >/dev/null || { "$T" list >&2; fail "no message box mapped"; }
"$T" compare "$box" "$golden/x11_download_failed.png" 0 10 || fail "the message box differs"
"$T" click "$box" 157 48 || fail "cannot click OK"
started "Vantor: logged in as alice" || fail "no login from the command line"
quit TERM

# 3. The remembered user, logged in by a click on Login.
profile=$(find "$CORVANE_HOME" -iname 'alice.cfg' | head -1)
[ -n "$profile" ] || fail "no profile of alice"
sed -i 's/^AutoConnect=.*/AutoConnect=0/' "$profile"
"$vantor" 2> "$work/vantor.log" &
vantor_pid=$!
"$T" wait "Login" "$bound" >/dev/null || { "$T" list >&2; fail "no login dialog mapped"; }
"$T" compare "Login" "$golden/x11_login_remembered.png" 0 10 || fail "the login dialog differs"
"$T" click "Login" 230 60 || fail "cannot click Login"
"$T" wait "$box" "$bound" >/dev/null || { "$T" list >&2; fail "Login did not log in (no message box)"; }
"$T" click "$box" 157 48 || fail "cannot click OK"
started "Vantor: logged in as alice" || fail "Login did not log in"
# The main window lives in the tray: its stand-in shows the session's icon.
"$T" compare "Vantor@160x24" "$golden/x11_tray_logged_in.png" 0 10 || fail "the tray stand-in differs"
quit TERM
echo "run_vantor_x11: the login dialog, the message box and the tray stand-in match their golden images; Login logs in"
