#!/usr/bin/env bash
# A client started with a display named that cannot be opened (no X server
# at that number) says so on its standard error at once, instead of running
# on with no window for the person to see.
#   run_vantor_no_display.sh VANTOR
set -u
vantor=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-nodisplay-XXXXXX")
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A display number with no server: neither its socket nor its lock exists.
n=900
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
mkdir -m 700 "$work/run"
export CORVANE_HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY=":$n" SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY APPDATA
# SDL2 keeps a session bus connection for the life of the process.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")/../../testing/tools" && pwd)/x11-lsan.supp"
mkdir -p "$CORVANE_HOME"
cd "$(dirname "$vantor")"
"$vantor" 2> "$work/vantor.log" &
pid=$!
for _ in $(seq 1 600); do
  grep -q "^Vantor: the display could not be opened (.*): no window is shown$" "$work/vantor.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "^Vantor: the display could not be opened (.*): no window is shown$" "$work/vantor.log"; then
  echo "run_vantor_no_display: the client did not say that display :$n could not be opened; its log:" >&2
  tail -20 "$work/vantor.log" >&2
  exit 1
fi
echo "run_vantor_no_display: $(grep '^Vantor: the display' "$work/vantor.log")"
