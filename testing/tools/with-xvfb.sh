#!/usr/bin/env bash
# Runs a command against a private Xvfb server (1024x768, 24 bits), with
# DISPLAY naming it and SDL's x11 video driver, and ends with the command's
# exit code. Skipped (77) without Xvfb, but failed on a CI machine (CI=true),
# which has Xvfb: one without it must say so, not pass without the window
# tests. The server goes with the command.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v Xvfb >/dev/null; then
  if [ "${CI:-}" = true ]; then echo "with-xvfb: no Xvfb on this CI machine (CI=true): failed" >&2; exit 1; fi
  echo "with-xvfb: no Xvfb, skipped"; exit 77
fi
# Xvfb picks a free display number itself and writes it once it is ready:
# choosing one here raced with tests starting at the same moment.
numfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$numfile"' EXIT
display=""
for _ in $(seq 1 100); do
  # A whole line: the number is written with its line end once ready.
  if read -r n <"$numfile" && [ -n "$n" ]; then display=":$n"; break; fi
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display" SDL_VIDEODRIVER=x11
# SDL's x11 driver keeps a session bus connection for the life of the process.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11-lsan.supp"
"$@"
