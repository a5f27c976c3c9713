#!/usr/bin/env bash
# A game killed (SIGKILL) in the middle of a recorded mission keeps its
# replay: the real game plays the custom-mission road (custom.input) into the
# sample mission, is killed some seconds into it, and a second start plays the
# journal it left from the replay list (replay.input) up to where the killed
# game last flushed it: more than no messages, and never past the kill.
# Exit 77 where OpenGL cannot start.
#   run_kelvra_killed_replay.sh KELVRA DATA
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
dir="$(mktemp -d)"
pid=
cleanup() { [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
cd "$dir"
export TZ=UTC SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" CORVANE_D3D8=gl
export CORVANE_HOME="$dir/home"
log="$CORVANE_HOME/state/Game.log"
fail() { echo "run_kelvra_killed_replay: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null; exit 1; }

KELVRA_INPUT_SCRIPT="$here/custom.input" ./Kelvra >stdout1.txt 2>stderr1.txt &
pid=$!
# Until the mission's recording has begun (at most 180 s), then 5 s of play.
for _ in $(seq 1800); do
  grep -qs "recording the mission's replay into" "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if grep -qs "the OpenGL back end cannot start" stderr1.txt stdout1.txt "$log"; then
  echo "run_kelvra_killed_replay: no OpenGL back end, skipped"; exit 77
fi
kill -0 "$pid" 2>/dev/null || fail "the game ended before its mission was recorded"
grep -qs "recording the mission's replay into" "$log" || fail "the mission's recording did not begin within 180 s"
sleep 5
grep -q "AFTER_ACTION shown" "$log" && fail "the mission ended before the kill"
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=
journal="$(find "$CORVANE_HOME" "$dir/data" -ipath "*replay*" -type f -newer stdout1.txt | head -1)"
[ -n "$journal" ] || fail "the killed game left no journal"
size="$(stat -c %s "$journal")"
cp "$log" killed.log

KELVRA_INPUT_SCRIPT="$here/replay.input" timeout 240 ./Kelvra >stdout2.txt 2>stderr2.txt
code=$?
[ "$code" -ne 124 ] || fail "the replaying game did not end within 240 s"
[ "$code" -eq 0 ] || { cat stderr2.txt >&2; fail "exit code $code"; }
grep -q "OrlInputScript: .*cannot click" "$log" && fail "a click found nothing to click"
played="$(sed -n 's/^HvNetMessagePlayer: the journal ended after \([0-9]*\) messages at replay time \([0-9.]*\).*/\1 \2/p' "$log" | tail -1)"
[ -n "$played" ] || fail "the replay list played no journal"
read -r messages seconds <<<"$played"
[ "$messages" -gt 0 ] || fail "the killed game's journal ($size bytes) played no message"
# Played to the kill at most: the 5 s of play, with the start's slack.
awk -v s="$seconds" 'BEGIN { exit !(s > 0 && s < 9) }' || fail "the replay ran $seconds s of a mission killed after 5 s"
echo "run_kelvra_killed_replay: $messages messages over $seconds s of a $size-byte journal"
