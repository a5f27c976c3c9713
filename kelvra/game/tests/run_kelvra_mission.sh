#!/usr/bin/env bash
# Starts the game on the sample mission from the command line, headless, and
# checks that the mission loads to its end, its start synch brings it to the
# replicating state, and the game then shuts down clean. With CORVANE_D3D8=gl
# its frames draw on the offscreen OpenGL device (exit 77 where that cannot
# start). KELVRA_MISSION_PROBE, when set, is a command run while the mission
# plays; its failure fails the run.
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
exe="$1"
data="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
cd "$dir"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export CORVANE_HOME="$dir/home"
log="$CORVANE_HOME/state/Game.log"
memlog="$CORVANE_HOME/state/memory.log"

fail() { echo "run_kelvra_mission: $*" >&2; echo "--- Game.log" >&2; cat "$log" >&2 2>/dev/null; exit 1; }

./Kelvra MemDump -mission 'mission\yard.mis' -toe 'mission\training.toe' >stdout.txt 2>stderr.txt &
pid=$!
for _ in $(seq 1 600); do
  grep -q "HandleLoadMission: Done loading mission" "$memlog" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "HandleLoadMission: Done loading mission" "$memlog" 2>/dev/null; then
  kill -KILL "$pid" 2>/dev/null
  # Asked to draw with OpenGL (CORVANE_D3D8=gl) where it cannot start: skipped.
  if [ "${CORVANE_D3D8:-}" = gl ] && grep -qs "the OpenGL back end cannot start" stderr.txt stdout.txt "$log"; then
    echo "run_kelvra_mission: no OpenGL back end, skipped"; exit 77
  fi
  cat stderr.txt >&2; fail "the mission did not load"
fi
sleep 1 # mission frames
# A caller's check of the running game (the window's picture, say), tried for
# up to 15 s: the replay journal's snapshot at the start (RecordGame) can hold
# the first frames back on a loaded machine.
if [ -n "${KELVRA_MISSION_PROBE:-}" ]; then
  probed=0
  for _ in $(seq 1 30); do
    if sh -c "$KELVRA_MISSION_PROBE"; then probed=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if [ "$probed" != 1 ]; then kill -KILL "$pid" 2>/dev/null; fail "the probe failed: $KELVRA_MISSION_PROBE"; fi
fi
kill -TERM "$pid"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "the game did not end after SIGTERM"; fi
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { cat stderr.txt >&2; fail "exit code $code"; }
for line in "HandleLoadMission: Mission file loaded" "HandleLoadTOE: TOE file loaded" \
            "HandleNetworkStateChange: Objects replicate" "Main: Game shutdown"; do
  grep -qF "$line" "$memlog" || fail "memory.log lacks: $line"
done
grep -q "Could not load mission file" "$log" && fail "the mission file was refused"
# The sample models use nothing the model loader reads and skips.
grep -q "which nothing defines; skipped" "$log" && fail "a sample model uses a state the loader skips"
echo "run_kelvra_mission: ok"
