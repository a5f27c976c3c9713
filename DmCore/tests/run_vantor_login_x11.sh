#!/usr/bin/env bash
# Logging in as a person does, on an X server (run by testing/tools/with-xvfb.sh),
# against the test service with its sample users (alice's password "loopback"),
# every key and click through the X test extension (script/x-input):
# 1. zed logs in from the command line, so his profile is the last one and
#    logs in by itself at the next plain start;
# 2. "+user alice" without a password: the login dialog opens with alice in
#    it and the keys go to the password box; a wrong password and Return get
#    the service's refusal in a message box (its picture against its golden),
#    nobody is logged in, and Return on the box leaves the dialog for another
#    try; the password box corrected (Home, Delete) to alice's password and
#    a click on Login log in as alice.
#   run_vantor_login_x11.sh VANTOR REGISTER CENRICK HEARTHEN SERVICE X11WINDOW GOLDEN_DIR X_INPUT
set -u
vantor=$1 register=$2 cenrick=$3 hearthen=$4 service=$5 X=$6 golden=$7 xinput=$8
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-login-x11-XXXXXX")
service_pid=""
vantor_pid=""
cleanup() {
  [ -n "$vantor_pid" ] && kill -9 "$vantor_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "run_vantor_login_x11: $*" >&2
  "$X" list >&2
  [ -f "$work/vantor.log" ] && tail -30 "$work/vantor.log" >&2
  exit 1
}

export CORVANE_HOME="$work/home"
unset APPDATA
mkdir -p "$CORVANE_HOME/data/Core"
# The client runs once per runtime folder: one of its own.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
. "$(dirname "$0")/../../testing/tools/client-x11-test.sh"
client_test_router "$service" "$work/service.out" --sample-users
started=$?
service_pid=$TEST_ROUTER_PID port=$ROUTER_PORT
[ "$started" = 0 ] || fail "the test service did not start"
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$port" > "$CORVANE_HOME/data/Core/Tq.ini"
"$register" "$cenrick" "$hearthen" >/dev/null || fail "cannot register the servers"
printf 'anything\n' > "$work/zed.password"
cd "$(dirname "$vantor")"

bound=60
started() { # waits for a line of the client's standard error
  for _ in $(seq 1 $((bound * 10))); do grep -q "$1" "$work/vantor.log" && return 0; sleep 0.1; done
  return 1
}
quit() {
  kill -TERM "$vantor_pid"
  for _ in $(seq 1 600); do kill -0 "$vantor_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$vantor_pid" || fail "exit code $? after SIGTERM"
  vantor_pid=""
}
# The place of the mapped window with this title (and size, "TITLE@WxH"): "X Y".
place() {
  local title=${1%@*} size=""
  [ "$title" != "$1" ] && size=${1##*@}
  "$X" list | awk -v t="\"$title\"" -v s="$size" '$2 == "mapped" && substr($0, index($0, "\"")) == t {
      split($3, a, /[x+]/); if (s == "" || s == a[1] "x" a[2]) { print a[3], a[4]; exit } }'
}
input() { "$xinput" "$@" || fail "x-input $*"; }
# The catalogue download fails against the test service: its box comes after a login.
download="Vantor@316x73"

# 1. zed, last user, with his password kept and his automatic login on.
"$vantor" +user zed +pswdfile "$work/zed.password" 2> "$work/vantor.log" &
vantor_pid=$!
"$X" wait "$download" "$bound" >/dev/null || fail "zed: no message box after the login"
"$X" click "$download" 157 48 || fail "cannot click OK"
started "Vantor: logged in as zed" || fail "zed did not log in"
quit

# 2. alice named, no password: the dialog asks for hers.
"$vantor" +user alice 2> "$work/vantor.log" &
vantor_pid=$!
"$X" wait "Login" "$bound" >/dev/null || fail "no login dialog for alice"
read -r lx ly < <(place "Login")
# The pointer rests on the dialog's "Password" label: the keys go to the focused box.
input move $((lx + 30)) $((ly + 92)) sleep 0.3 type wrong key Return
# The refusal box: a "Vantor" window beside the tray stand-in (160 x 24).
box=""
for _ in $(seq 1 $((bound * 10))); do
  box=$("$X" list | awk '$2 == "mapped" && / "Vantor"$/ && $3 !~ /^160x24/ {split($3, a, /\+/); print a[1]; exit}')
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no refusal box mapped"
refusal="Vantor@$box"
grep -q "Vantor: logged in" "$work/vantor.log" && fail "a wrong password (or the last user) logged in"
"$X" compare "$refusal" "$golden/x11_login_refused.png" 0 10 || fail "the refusal box differs"
read -r bx by < <(place "$refusal")
input move $((bx + 20)) $((by + 20)) sleep 0.3 key Return
for _ in $(seq 1 $((bound * 10))); do [ -z "$(place "$refusal")" ] && break; sleep 0.1; done
[ -z "$(place "$refusal")" ] || fail "Return did not close the refusal box"
[ -n "$(place "Login")" ] || fail "the login dialog did not stay for another try"
read -r lx ly < <(place "Login")
input click $((lx + 85)) $((ly + 118)) key Home key Delete key Delete key Delete key Delete key Delete \
  type loopback click $((lx + 230)) $((ly + 60))
"$X" wait "$download" "$bound" >/dev/null || fail "alice: no message box after the login"
"$X" click "$download" 157 48 || fail "cannot click OK"
started "Vantor: logged in as alice" || fail "the right password did not log alice in"
quit
echo "run_vantor_login_x11: +user names the one logged in; a wrong password is refused on the screen, the right one logs in"
