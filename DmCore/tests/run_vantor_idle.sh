#!/usr/bin/env bash
# What an idle client costs the machine: Vantor logged in to the test service
# sits untouched for 10 s, on an X server (run by testing/tools/with-xvfb.sh,
# the download's message box answered by a click) or headless (no display
# named); on the X server bare (x11) and under a window manager (openbox, with
# its own config folder). Read from /proc over those 10 s:
# - the window thread (the process's main thread) wakes at most 20 times: it
#   sleeps until the server, a message or a due timer has something for it,
#   and no timer of the idle client's window thread is due in that time;
# - the whole process wakes at most 300 times (30 a second): the network
#   library's listener threads pump every 250 ms or 120 ms and the image
#   broker's collector wakes every 750 ms, as they are meant to, about 13 a
#   second in all; the subject's dispatch thread sleeps while nothing is queued;
# - its CPU time (utime + stime) stays below 0.5 % of one core (50 ms): about
#   0.2 % is measured in the sanitizer build, the rest is room for a loaded
#   machine. A display pump every 15 ms, a signal poll every 50 ms and a
#   dispatch pass every 20 ms woke the process about 145 times a second and
#   took 1 to 3 % of a core.
# Then SIGTERM, which wakes the sleeping thread, logs off and ends it with 0.
#   run_vantor_idle.sh x11|openbox|headless VANTOR REGISTER CENRICK HEARTHEN SERVICE X11WINDOW
set -u
mode=$1 vantor=$2 register=$3 cenrick=$4 hearthen=$5 service=$6 x11=$7
. "$(dirname "$0")/../../testing/tools/client-x11-test.sh"
client_test_begin "run_vantor_idle ($mode)" "$(dirname "$x11")/.."
fail() { echo "$CLIENT_TEST_NAME: $*" >&2; [ -f "$work/vantor.log" ] && tail -20 "$work/vantor.log" >&2; exit 1; }
bound=60 idle=10

if [ "$mode" = openbox ]; then
  command -v openbox >/dev/null || { echo "$CLIENT_TEST_NAME: no openbox, skipped"; exit 77; }
  mkdir -p "$work/wm"
  XDG_CONFIG_HOME="$work/wm" XDG_CACHE_HOME="$work/wm" XDG_DATA_HOME="$work/wm" XDG_STATE_HOME="$work/wm" \
    openbox --sm-disable >"$work/wm.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 $((bound * 10))); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
fi

export CORVANE_HOME="$work/home"
mkdir -p "$CORVANE_HOME/data/Core"
client_test_router "$service" "$work/service.out" || fail "the test service did not start"
pids+=("$TEST_ROUTER_PID")
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$ROUTER_PORT" > "$CORVANE_HOME/data/Core/Tq.ini"
printf '[Preferences]\r\nUseExtIp=1\r\n' > "$CORVANE_HOME/data/Core/Tq.cfg"
"$register" "$cenrick" "$hearthen" >/dev/null || fail "cannot register the servers"
printf 'secret\n' > "$work/password"
cd "$(dirname "$vantor")"

if [ "$mode" = headless ]; then
  unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
fi
"$vantor" +user alice +pswdfile "$work/password" 2> "$work/vantor.log" &
vantor_pid=$!
pids+=("$vantor_pid")
logged() { grep -q "Vantor: logged in as alice" "$work/vantor.log"; }
if [ "$mode" != headless ]; then
  box="Vantor@316x73"
  "$x11" wait "$box" "$bound" >/dev/null || fail "no message box mapped"
  "$x11" click "$box" 157 48 || fail "cannot click OK"
fi
for _ in $(seq 1 $((bound * 10))); do logged && break; sleep 0.1; done
logged || fail "no login"
# Settled: the message box's window has gone, the log-in's answers are in and
# the splash (4 s at the screen's centre from the start) has gone, and the
# window thread then slept a whole second. Taking its end down costs the
# window thread a dozen server round trips, each counted as a switch: a splash
# going inside the 10 s counted 24 on a loaded machine. Bounded, not a wait:
# a client never quiet is measured all the same.
main_switches() { awk '/^voluntary_ctxt_switches/{print $2}' /proc/"$vantor_pid"/task/"$vantor_pid"/status 2>/dev/null; }
splash_shown() {
  [ "$mode" = headless ] && return 1
  "$x11" list 2>/dev/null | awk '$2 == "mapped" && split($3, g, /[x+]/) == 4 &&
    g[3] == int((1024 - g[1]) / 2) && g[4] == int((768 - g[2]) / 2) { found = 1 } END { exit !found }'
}
for _ in $(seq 1 $((bound * 10))); do splash_shown || break; sleep 0.1; done
splash_shown && fail "the splash never went"
before=$(main_switches)
for _ in $(seq 1 "$bound"); do
  sleep 1
  now=$(main_switches)
  [ "$now" = "$before" ] && break
  before=$now
done

# "voluntary switches of the main thread, of all threads, utime+stime ticks"
reading() {
  local v=0 t
  for t in /proc/"$vantor_pid"/task/*/status; do
    v=$((v + $(awk '/^voluntary_ctxt_switches/{print $2}' "$t" 2>/dev/null || echo 0)))
  done
  echo "$(awk '/^voluntary_ctxt_switches/{print $2}' /proc/"$vantor_pid"/task/"$vantor_pid"/status)" "$v" \
    "$(awk '{print $14 + $15}' /proc/"$vantor_pid"/stat)"
}
read -r main0 all0 cpu0 < <(reading) || fail "no reading of the client's /proc"
sleep "$idle"
kill -0 "$vantor_pid" 2>/dev/null || fail "the client ended while idle"
read -r main1 all1 cpu1 < <(reading)
hz=$(getconf CLK_TCK)
main=$((main1 - main0)) all=$((all1 - all0)) cpu_ms=$(((cpu1 - cpu0) * 1000 / hz))
echo "$CLIENT_TEST_NAME: ${idle} s idle: window thread woke $main times, the process $all times, CPU $cpu_ms ms"
[ "$main" -le 20 ] || fail "the window thread woke $main times in $idle s idle (at most 20)"
[ "$all" -le $((30 * idle)) ] || fail "the process woke $all times in $idle s idle (at most $((30 * idle)))"
[ "$cpu_ms" -lt $((5 * idle)) ] || fail "the process used $cpu_ms ms of CPU in $idle s idle (below $((5 * idle)))"

kill -TERM "$vantor_pid"
for _ in $(seq 1 $((bound * 10))); do kill -0 "$vantor_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vantor_pid" 2>/dev/null && fail "SIGTERM did not end the idle client"
wait "$vantor_pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
grep -q "Vantor: logged off" "$work/vantor.log" || fail "no log-off after SIGTERM"
echo "$CLIENT_TEST_NAME: the idle client slept and SIGTERM ended it"
