#!/usr/bin/env bash
# Runs a command against a private Xvfb server (1024x768, 24 bits), with
# DISPLAY naming it and SDL's x11 video driver, and ends with the command's
# exit code. Skipped (77) without Xvfb. The server goes with the command.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
command -v Xvfb >/dev/null || { echo "with-xvfb: no Xvfb, skipped"; exit 77; }
display=""
for n in $(seq 101 160); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  display=":$n"
  break
done
[ -n "$display" ] || { echo "with-xvfb: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null' EXIT
ready=0
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && { ready=1; break; }
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
[ "$ready" = 1 ] || { echo "with-xvfb: Xvfb did not start on $display" >&2; exit 1; }
export DISPLAY="$display" SDL_VIDEODRIVER=x11
# SDL's x11 driver keeps a session bus connection for the life of the process.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11-lsan.supp"
"$@"
