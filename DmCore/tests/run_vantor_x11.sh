#!/usr/bin/env bash
# What a person sees of Vantor on an X server (run by testing/tools/with-xvfb.sh):
# a first run logs in from its command line, and its button bar must be mapped
# and look as its golden image; a quit signal ends it with a log-off (exit 0).
# A second run, its auto-connection off, maps the login dialog with the
# remembered user, which must look as its golden image; a click on Login logs
# in again and maps the button bar. Each picture is read back from the server.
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
"$service" 0 > "$work/service.out" &
service_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^router 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/service.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the test service did not start"
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$port" > "$CORVANE_HOME/data/Core/Tq.ini"
"$register" "$cenrick" "$hearthen" >/dev/null || fail "cannot register the servers"
printf 'secret\n' > "$work/password"
cd "$(dirname "$vantor")"

# Ends the running client with a signal and checks it logged off and exited 0.
quit() {
  kill "-$1" "$vantor_pid"
  local code
  for _ in $(seq 1 200); do kill -0 "$vantor_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$vantor_pid"; code=$?
  vantor_pid=""
  [ "$code" = 0 ] || fail "exit code $code after SIG$1"
  grep -q "Vantor: logged off" "$work/vantor.log" || fail "no log-off after SIG$1"
}

bar="Vantor"
"$vantor" +user alice +pswdfile "$work/password" 2> "$work/vantor.log" &
vantor_pid=$!
"$x11" wait "$bar" 20 >/dev/null || { "$x11" list >&2; fail "no button bar mapped"; }
"$x11" compare "$bar" "$golden/x11_button_bar.png" 0 10 || fail "the button bar differs"
quit TERM

# The next start shows the login dialog: the remembered user, no auto-connection.
profile=$(find "$CORVANE_HOME" -iname 'alice.cfg' | head -1)
[ -n "$profile" ] || fail "no profile of alice"
sed -i 's/^AutoConnect=.*/AutoConnect=0/' "$profile"
login="Login"
"$vantor" 2> "$work/vantor.log" &
vantor_pid=$!
"$x11" wait "$login" 20 >/dev/null || { "$x11" list >&2; fail "no login dialog mapped"; }
"$x11" compare "$login" "$golden/x11_login.png" 0 10 || fail "the login dialog differs"
"$x11" click "$login" "${LOGIN_X:-0}" "${LOGIN_Y:-0}" || fail "cannot click Login"
"$x11" wait "$bar" 20 >/dev/null || { "$x11" list >&2; fail "Login did not reach the button bar"; }
quit INT
echo "run_vantor_x11: the login dialog and the button bar are shown as their golden images"
