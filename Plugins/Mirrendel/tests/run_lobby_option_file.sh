#!/usr/bin/env bash
# A damaged game option file met as a person meets it (run by
# testing/tools/with-xvfb.sh): alice is the client itself in the lobby of
# LinkPeer, a publisher-SDK game (the link's fake game linkpeer, installed
# as an installer does, its option file LINKPEER.gsc in its folder). The
# file is a damaged copy of the sample: KIND is cut (its first half), flip
# (its first byte changed), random (noise of its size), oversize (30 MB of
# blanks after it) or trailing (20 MB of noise after it). Through the X
# server (DmCore/tests/x_keys.py, XTest) a double click on the room list's
# lobby joins it and alice creates a session, whose entry reads the file.
# It holds when the client names a file it cannot use by its path in one
# line (a flipped first byte, in a comment, is read as it stands: no line),
# the lobby still answers (alice leaves the session by its button), the
# option file and every file of alice's profile folder that the client does
# not own are as they were, and a quit signal ends the client with code 0.
#   run_lobby_option_file.sh BUILD_DIR SOURCE_DIR KIND
set -u
build=$1 source=$2 kind=$3
keys="$source/DmCore/tests/x_keys.py"
client="$build/client"
. "$source/testing/tools/client-x11-test.sh"
client_test_begin run_lobby_option_file "$build"
bound=60
linkpeer="$build/Plugins/Mirrendel/clinkc/linkpeer"
[ -x "$linkpeer" ] || fail "no linkpeer at $linkpeer"

# The sample catalogue with LinkPeer added (as script/run-lobby sdk serves it).
mkdir -p "$work/catalogue"
{ sed 's/^\[Games\]\r\?$/[Games]\nGame50=LINKPEER/' "$source/DmCore/sample/Core/Games.ini"
  printf '\n[Game-LINKPEER]\nPrettyName=LinkPeer\nId=50\nGameType=Oberane\nLinkVersion=2.0\n'
  printf 'CommandLine=--link pipe --name LINKPEER --live 20000\nGameRoomTypes=5\nMinPlayers=2\nMaxPlayers=8\n'
} > "$work/catalogue/Games.ini"
. "$source/script/games-data"
games_data_serve "$work/catalogue/Games.ini" "$work/gamesdata" || fail "no games catalogue"
pids+=("$GAMES_DATA_PID")
client_test_service "$source" --sample-users
router=$ROUTER_PORT chat=$CHAT_PORT

export CORVANE_HOME="$work/alice"
mkdir -p "$CORVANE_HOME/data/Core"
cp "$work/catalogue/Games.ini" "$CORVANE_HOME/data/Core/Games.ini"
. "$source/Plugins/Mirrendel/tests/lobby_profile.sh"
lobby_profile "$CORVANE_HOME" LINKPEER "$linkpeer"
# The game's folder, with the damaged option file.
mkdir -p "$work/game"
"$linkpeer" --name LINKPEER --install "$work/game/" >/dev/null 2>&1 || fail "cannot install the game"
sample="$source/Plugins/Mirrendel/clinkc/tests/linkpeer/LINKPEER.gsc"
gsc="$work/game/LINKPEER.gsc"
python3 - "$sample" "$gsc" "$kind" <<'EOF' || fail "cannot damage the option file ($kind)"
import os, sys
whole = open(sys.argv[1], "rb").read()
kind = sys.argv[3]
damaged = {
    "cut": lambda: whole[: len(whole) // 2],
    "flip": lambda: bytes([whole[0] ^ 0xFF]) + whole[1:],
    "random": lambda: os.urandom(len(whole)),
    "oversize": lambda: whole + b" " * (30 << 20),
    "trailing": lambda: whole + os.urandom(20 << 20),
}[kind]()
open(sys.argv[2], "wb").write(damaged)
EOF
named=1
[ "$kind" = flip ] && named=0
# Every file of the profile folder as it was, but the client's own: its two
# settings files, its registry store, the profiles and the catalogue it
# downloads again (files it makes, such as the message of the day, may come).
snapshot() {
  (cd "$CORVANE_HOME" && find . -type f ! -path './data/Core/Profiles/*' ! -name Tq.cfg ! -name Games.ini \
    ! -name Games.cfg ! -name registry.store -print0 | sort -z | xargs -0 sha256sum)
}
before=$(snapshot)
gscBefore=$(sha256sum < "$gsc")

lobby_alice LinkPeer LINKPEER
vantor=$LOBBY_CLIENT_PID

lobby="Game Lobby - LinkPeer"
heard() { grep -q -F "$1" "$work/alice.log"; }
until_ok() {
  for _ in $(seq 1 $((bound * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The room list's lobby row, double clicked, joins the lobby.
python3 "$keys" wait "$lobby" "$bound" sleep 1 dclick "$lobby" 74 131 || fail "no lobby window"
until_ok heard "TqNetSessionJoinNew: GroupId 1000, csMember alice" || fail "alice did not join the lobby"
# The create button, the session's name, Create: alice enters her session.
python3 "$keys" click "$lobby" 25 76 sleep 1 type "Yard" click "$lobby" 102 175 || fail "alice cannot create a session"
until_ok heard "TqNetSessionJoinNew: GroupId 1001, csMember alice" || fail "alice did not get into her session"
line="Lobby: option file $gsc is "
if [ "$named" = 1 ]; then
  until_ok heard "$line" || fail "the damaged option file was not named"
  [ "$(grep -c -F "$line" "$work/alice.log")" = 1 ] || fail "the option file was named more than once"
fi
# The lobby answers: the leave button takes alice back to the lobby.
python3 "$keys" click "$lobby" 63 76 || fail "alice cannot click leave"
until_ok heard "MSGTYP_TQNET_IN_SESSIONJOINLEAVE" || fail "alice did not leave her session"
if [ "$named" = 0 ] && heard "$line"; then fail "a sheet that reads was named: $(grep -F "$line" "$work/alice.log")"; fi

kill -TERM "$vantor"
status=0
wait "$vantor" || status=$?
[ "$status" = 0 ] || fail "the client ended with $status"
[ "$(sha256sum < "$gsc")" = "$gscBefore" ] || fail "the option file changed"
after=$(snapshot)
changed=$(comm -23 <(echo "$before") <(echo "$after"))
[ -z "$changed" ] || fail "a file of the profile changed: $changed"
echo "run_lobby_option_file: $kind: $( [ "$named" = 1 ] && grep -F "$line" "$work/alice.log" || echo "read as it stands")"
