#!/usr/bin/env bash
# The sample mission in a real X11 window: a private Xvfb server, SDL's x11
# video driver and the OpenGL device presenting into the window. The mission
# run checks the game loads, plays and ends clean; while it plays, the
# window's picture is read back from the server and must show a drawn scene
# (many colours), not an empty window. Skipped (77) without Xvfb or xwd.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
command -v Xvfb >/dev/null && command -v xwd >/dev/null || { echo "run_kelvra_x11: no Xvfb or xwd, skipped"; exit 77; }
display=""
for n in $(seq 71 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  display=":$n"
  break
done
[ -n "$display" ] || { echo "run_kelvra_x11: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null' EXIT
ready=0
for _ in $(seq 1 100); do
  DISPLAY="$display" xwd -root -silent >/dev/null 2>&1 && { ready=1; break; }
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
[ "$ready" = 1 ] || { echo "run_kelvra_x11: Xvfb did not start on $display" >&2; exit 1; }
export DISPLAY="$display" SDL_VIDEODRIVER=x11 CORVANE_D3D8=gl
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11-lsan.supp"
export KELVRA_MISSION_PROBE="xwd -root -silent | python3 '$here/xwd_colours.py' 64"
"$here/run_kelvra_mission.sh" "$@"
