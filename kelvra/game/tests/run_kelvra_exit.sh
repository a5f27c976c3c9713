#!/usr/bin/env bash
# The sample yard mission started the way a person types it on Linux
# ("-mission mission/yard.mis", no organisation named) with "-exit-at-end":
# the game picks the organisation beside the mission, plays the mission to
# its script's win, leaves with the result's code (1), logs the result and
# writes the run's replay journal; a second run reads back the options the
# first one wrote and leaves the first run's log alone while it runs.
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
fail() { echo "run_kelvra_exit: $*" >&2; echo "--- Game.log" >&2; cat "$log" >&2 2>/dev/null; exit 1; }

run() {
  timeout 240 ./Kelvra -mission mission/yard.mis -exit-at-end >stdout.txt 2>stderr.txt
}
run
code=$?
[ "$code" -eq 1 ] || { cat stderr.txt >&2; fail "exit code $code, not the win's 1"; }
grep -qF "OrlGameMgr: the mission mission\\yard.mis names no organisation file (\"-toe\"); it plays with training.toe" "$log" ||
  fail "no organisation chosen"
grep -qF 'Mission ended: result 1 detail ' "$log" || fail "the result is not logged"
grep -qF "exit code 1" "$log" || fail "the exit is not logged"
ls "$CORVANE_HOME"/data/save/replay/yard_*.rpf >/dev/null 2>&1 || fail "no replay journal in the replay folder"
[ -s "$(ls "$CORVANE_HOME"/data/save/replay/yard_*.rpf | head -1)" ] || fail "an empty replay journal"
# Each missing file once: no line repeats.
dups="$(grep 'FindFile could not find file' "$log" | sort | uniq -d | head -3)"
[ -z "$dups" ] || fail "missing files logged more than once: $dups"
[ -s "$CORVANE_HOME/config/options.xml" ] || fail "no options.xml written"
# The player's changed option survives the restart.
sed -i 's|<PlayerName>[^<]*</PlayerName>|<PlayerName>Rook</PlayerName>|' "$CORVANE_HOME/config/options.xml"
grep -q '<PlayerName>Rook</PlayerName>' "$CORVANE_HOME/config/options.xml" || fail "options.xml has no player name"
# A second game while this one runs writes its own log.
exec 9>"$log.lock"
flock -n 9 || fail "the lock of Game.log is held after the game ended"
run
code=$?
exec 9>&-
[ "$code" -eq 1 ] || fail "second run: exit code $code"
[ -s "$CORVANE_HOME/state/Game.2.log" ] || fail "the second game did not write its own log"
grep -q "Could not open options file" "$CORVANE_HOME/state/Game.2.log" && fail "the second run did not read options.xml"
grep -q '<PlayerName>Rook</PlayerName>' "$CORVANE_HOME/config/options.xml" || fail "the changed option was lost"
echo "run_kelvra_exit: ok"
