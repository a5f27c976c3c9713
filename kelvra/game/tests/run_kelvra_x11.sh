#!/usr/bin/env bash
# The sample mission in a real X11 window: a private Xvfb server, SDL's x11
# video driver and the OpenGL device presenting into the window. The mission
# run checks the game loads, plays and ends clean; while it plays, the
# window's picture is read back from the server and must show a drawn scene
# (many colours), not an empty window. Skipped (77) without Xvfb or xwd.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v Xvfb >/dev/null || ! command -v xwd >/dev/null; then
  if [ "${CI:-}" = true ]; then echo "run_kelvra_x11: no Xvfb or xwd on this CI machine (CI=true): failed" >&2; exit 1; fi
  echo "run_kelvra_x11: no Xvfb or xwd, skipped"; exit 77
fi
# Xvfb picks a free display number itself and writes it once it is ready:
# choosing one here from the lock files raced with other tests' servers
# starting at the same moment (the game then drew on another test's server).
numfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$numfile"' EXIT
display=""
for _ in $(seq 1 100); do
  if read -r n <"$numfile" && [ -n "$n" ]; then display=":$n"; break; fi
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || { echo "run_kelvra_x11: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display" SDL_VIDEODRIVER=x11 CORVANE_D3D8=gl
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11-lsan.supp"
export KELVRA_MISSION_PROBE="xwd -root -silent | python3 '$here/xwd_colours.py' 64"
"$here/run_kelvra_mission.sh" "$@"
