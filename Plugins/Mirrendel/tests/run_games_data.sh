#!/usr/bin/env bash
# script/games-data as the run scripts use it: the sample catalogue and, for
# every game it lists, the message of the day each lobby fetches at its start
# ("MOTD/1.0/<GAME>.en" below the address), fetched over HTTP as the client
# does and checked by their bytes.
#   run_games_data.sh GAMES-INI
set -u
here="$(cd "$(dirname "$0")/../../.." && pwd)"
root="$(mktemp -d)"
cleanup() { [ -n "${GAMES_DATA_PID:-}" ] && kill "$GAMES_DATA_PID" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
fail() { echo "${0##*/}: $*" >&2; cat "$root/data.log" >&2 2>/dev/null; exit 1; }
. "$here/script/games-data"
games_data_serve "$1" "$root/data" || fail "the catalogue was not served"
get() { python3 -c "import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())" "$1"; }
get "${GAMES_DATA_URL}config/1.0/Games.ini" >"$root/Games.ini" || fail "no catalogue at $GAMES_DATA_URL"
cmp -s "$1" "$root/Games.ini" || fail "the served catalogue differs from the sample"
games=$(sed -n 's/^Game[0-9]*=\([A-Za-z0-9_]*\)\r\?$/\1/p' "$1")
[ -n "$games" ] || fail "the sample lists no game"
for game in $games; do
  text=$(get "${GAMES_DATA_URL}MOTD/1.0/$game.en") || fail "no message of the day for $game (the lobby logs a 404)"
  [ "$text" = "$(printf 'Welcome to the %s lobby of the loopback test service.\r' "$game")" ] ||
    fail "the message of the day for $game reads \"$text\""
done
echo "run_games_data: the catalogue and a message of the day for each of its games are served"
