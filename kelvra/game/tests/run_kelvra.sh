#!/usr/bin/env bash
# Starts the real game in a fresh game folder with the memory log on, lets it
# run frames, ends it with SIGTERM and checks its exit code and its logs. A
# second argument is a data folder laid into the game folder first.
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
exe="$1"
data="${2:-}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
[ -z "$data" ] || cp -R "$data"/. "$dir/data/"
cd "$dir"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export CORVANE_HOME="$dir/home"
# The player's files go to the per-user folders; the game folder is not written.
log="$CORVANE_HOME/state/Game.log"
memlog="$CORVANE_HOME/state/memory.log"

fail() { echo "run_kelvra: $*" >&2; echo "--- Game.log" >&2; cat "$log" >&2 2>/dev/null; exit 1; }

# Ended in its first second (while it measures the processor), the game has
# already written the start of its log.
./Kelvra >/dev/null 2>&1 &
early=$!
for _ in $(seq 1 100); do [ -e "$log" ] && break; sleep 0.1; done
sleep 0.2
kill -KILL "$early" 2>/dev/null
wait "$early" 2>/dev/null
grep -qF "***** User's system configuration *****" "$log" || fail "a game killed at once left an empty Game.log"

./Kelvra MemDump >stdout.txt 2>stderr.txt &
pid=$!
# Bounded wait for the frame loop (the sanitizer build starts slowly).
for _ in $(seq 1 300); do
  grep -q "RunGame: Game started" "$log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "RunGame: Game started" "$log" 2>/dev/null || { kill -KILL "$pid" 2>/dev/null; cat stderr.txt >&2; fail "the game did not start"; }
sleep 1 # frames
kill -TERM "$pid"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "the game did not end after SIGTERM"; fi
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { cat stderr.txt >&2; fail "exit code $code"; }

for line in "***** User's system configuration *****" "Corvane" "RunGame: Game started" "RunGame: Game stopped" \
            "RunGame: Game shut down"; do
  grep -qF "$line" "$log" || fail "Game.log lacks: $line"
done
# The system figures, measured beside the start-up, still follow their heading.
sed -n "/User's system configuration/,\$p" "$log" | grep -Eq '^      CPU: .* [0-9]+ MHz' ||
  fail "Game.log lacks the processor's figures after the system heading"
grep -q "Could not initialize" "$log" && fail "a start-up step failed"
[ -f "$memlog" ] || fail "memdump made no memory.log"
expected=("Main: Memory at start" "Main: Initial Halvorn setup" "Main: Window class" "Main: Game initialized"
          "Main: Game setup" "Main: Game started" "Main: Game shutdown" "Main: Game released" "Main: Leaving main")
mapfile -t got < <(grep '^Main: ' "$memlog" | sed 's/ = [0-9][0-9]*$//')
[ "${#got[@]}" -eq "${#expected[@]}" ] || fail "memory.log has ${#got[@]} Main lines: ${got[*]}"
for i in "${!expected[@]}"; do
  [ "${got[$i]}" = "${expected[$i]}" ] || fail "memory.log line $i is '${got[$i]}', expected '${expected[$i]}'"
done
grep -Eq '^Main: Leaving main = [0-9]+$' "$memlog" || fail "memory lines lack their byte count"
grep -q "OrlGameMgr::Initialize: Network manager initialized" "$memlog" || fail "manager lines missing"
if [ -n "$data" ]; then
  grep -q "OrlDataMgr: loaded " "$log" || fail "Game.log lacks the data manager's counts"
  if ls "$data"/save/game/*.csf >/dev/null 2>&1; then
    grep -Eq "OrlDataMgr: loaded .*, [1-9][0-9]* campaign states" "$log" || fail "the sample campaign was not loaded"
  fi
  grep -q "OrlDataMgr: Could not load" "$log" && fail "a data file was refused"
  grep -q "OrlDataMgr::Initialize: Loading text files loaded" "$memlog" || fail "the data loads did not all run"
fi
for f in Game.log Game.log.1 memory.log options.xml unlocked_missions.xml unlocked_outfits.xml; do
  [ ! -e "$f" ] || fail "$f was written into the game folder"
done
[ -f "$CORVANE_HOME/state/Game.log.1" ] || fail "the previous run's log was not kept beside the log"
[ -f "$CORVANE_HOME/data/unlocked_missions.xml" ] || fail "the unlocked missions are not in the per-user data folder"
echo "run_kelvra: ok"
