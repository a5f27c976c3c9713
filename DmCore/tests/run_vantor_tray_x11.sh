#!/usr/bin/env bash
# The client's tray icon on a desktop tray (run by testing/tools/with-xvfb.sh):
# a session bus of the test's own (dbus-daemon) with a StatusNotifierWatcher
# on it (corvane_tray_watcher). The logged-in client registers its icon as an
# item, with its tip and picture; the desktop's right click (ContextMenu)
# maps the tray menu on the screen, and no stand-in window is made. Without
# a watcher on the bus the stand-in is mapped again.
#   run_vantor_tray_x11.sh VANTOR REGISTER CENRICK HEARTHEN SERVICE X11WINDOW WATCHER XINPUT
set -u
vantor=$1 register=$2 cenrick=$3 hearthen=$4 service=$5 x11=$6 watcher=$7 xinput=$8
. "$(dirname "$0")/../../testing/tools/client-x11-test.sh"
client_test_begin vantor-tray "$(dirname "$(dirname "$x11")")"
command -v dbus-daemon >/dev/null || { echo "run_vantor_tray_x11: no dbus-daemon, skipped"; exit 77; }
export CORVANE_HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$CORVANE_HOME/data/Core" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
client_test_router "$service" "$work/service.out" || fail "the test service did not start"
pids+=("$TEST_ROUTER_PID")
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$ROUTER_PORT" > "$CORVANE_HOME/data/Core/Tq.ini"
"$register" "$cenrick" "$hearthen" >/dev/null || fail "cannot register the servers"
printf 'secret\n' > "$work/password"

# The test's own session bus.
dbus-daemon --session --nofork --print-address=1 > "$work/bus.address" 2> "$work/bus.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/bus.address" ] && break; sleep 0.05; done
bus=$(head -1 "$work/bus.address")
[ -n "$bus" ] || fail "dbus-daemon gave no address"
export DBUS_SESSION_BUS_ADDRESS="$bus"

bound=60
waitfor() { # FILE PATTERN: waits for a line of a log
  for _ in $(seq 1 $((bound * 10))); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
T="$x11"
box="Vantor@316x73"
vantor_pid=""
login() { # starts the client logged in as alice, past the download's message box
  cd "$(dirname "$vantor")"
  "$vantor" +user alice +pswdfile "$work/password" 2> "$work/vantor.log" &
  vantor_pid=$!
  pids+=("$vantor_pid")
  cd - >/dev/null
  "$T" wait "$box" "$bound" >/dev/null || fail "no message box mapped"
  "$T" click "$box" 157 48 || fail "cannot click OK"
  waitfor "$work/vantor.log" "Vantor: logged in as alice" || fail "no login"
}
quit() {
  kill -TERM "$vantor_pid"
  local code
  for _ in $(seq 1 600); do kill -0 "$vantor_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$vantor_pid"; code=$?
  [ "$code" = 0 ] || fail "exit code $code after SIGTERM"
}

# 1. A watcher on the bus: the icon is its item.
mkfifo "$work/watcher.in"
"$watcher" watch "$bus" < "$work/watcher.in" > "$work/watcher.out" 2>&1 &
watcher_pid=$!
pids+=("$watcher_pid")
exec 9> "$work/watcher.in"
waitfor "$work/watcher.out" "^watching" || fail "the watcher did not start"
login
waitfor "$work/watcher.out" "^registered org.kde.StatusNotifierItem-$vantor_pid-" || fail "the client registered no item"
item=$(sed -n 's/^registered //p' "$work/watcher.out" | head -1)
# The session's icon comes once the button bar is up (after the login's
# animation): the item shows the idle tip and that picture.
for _ in $(seq 1 $((bound * 10))); do
  "$watcher" ask "$bus" "$item" > "$work/ask.out" || fail "the item does not answer"
  grep -q "^icon " "$work/ask.out" && break
  sleep 0.1
done
cat "$work/ask.out"
grep -qx "tooltip Vantor" "$work/ask.out" || fail "the item's tooltip is not the client's tip"
grep -qx "icon 16x16" "$work/ask.out" || fail "the item's picture is not the 16 by 16 session icon"
"$T" list | grep -q '"Vantor@160x24".* mapped' && fail "a stand-in is mapped although the desktop shows the icon"
# The desktop's right click, where the pointer is on its panel: the tray menu.
newly_mapped() { # the size of the first window mapped since $work/before.list
  local w=""
  for _ in $(seq 1 $((bound * 10))); do
    w=$("$T" list | grep ' mapped' | grep -v -F -f <(grep ' mapped' "$work/before.list") | head -1)
    [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w" | sed -n 's/.* mapped \([0-9]*x[0-9]*\)+.*/\1/p'
}
"$xinput" move 900 700
"$T" list > "$work/before.list"
"$watcher" call "$bus" "$item" ContextMenu 900 700 || fail "ContextMenu failed"
menu=$(newly_mapped)
[ -n "$menu" ] || fail "ContextMenu mapped no menu"
echo "ContextMenu mapped a window of $menu"
"$xinput" key Escape
quit
exec 9>&-
wait "$watcher_pid" 2>/dev/null

# 2. The same bus without a watcher: the stand-in again.
login
"$T" wait "Vantor@160x24" "$bound" >/dev/null || fail "no stand-in mapped without a watcher"
# A person's right click on the stand-in (its place: the screen's bottom
# right corner) maps the same menu as the desktop's ContextMenu did.
"$T" list > "$work/before.list"
"$xinput" rclick 900 752
standin_menu=$(newly_mapped)
[ "$standin_menu" = "$menu" ] || fail "the stand-in's right click mapped '$standin_menu', not the tray menu ($menu)"
"$xinput" key Escape
quit
echo "run_vantor_tray_x11: the icon is the watcher's item (tip, picture, menu); the stand-in only without a watcher"
