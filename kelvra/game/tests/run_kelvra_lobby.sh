#!/usr/bin/env bash
# Two copies of the real game on loopback played through the multiplayer
# screens by input scripts (lobby_host.input, lobby_client.input): the host
# goes MULTI PLAYER -> CREATE GAME into the lobby, the client MULTI PLAYER ->
# the address list -> 127.0.0.1 -> JOIN into the same lobby; both take a
# place and declare themselves ready, the count-down launches the mission and
# both reach its state of play. Before the client joins, the host edits the
# server set-up (EDIT SERVER: a time limit and the second of the team game's
# two missions, the outpost) and accepts it: the server rebuilds its script
# from the mission list, in order from the chosen one (the outpost, then the
# compound's team game), and keeps it as "current.but". The outpost is
# played and its script wins it: both see the after-action page and write
# "MissionStats.htm", and the host's CONTINUE brings both back to the lobby
# with the rotation's second mission locked (the server's log names it).
# Then both end cleanly on SIGTERM.
#   run_kelvra_lobby.sh KELVRA DATA
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../multiplayer/tests/session_lib.sh"
private_loopback "$@"
exe="$1"
data="$2"
root="$(mktemp -d)"
trap cleanup EXIT

wait_count() { # side, text, times, tenths of a second
  for _ in $(seq 1 "$4"); do
    [ "$(grep -cF "$2" "$root/$1/home/state/Game.log" 2>/dev/null)" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}
steps() { sed -n 's/^OrlInputScript: frame [0-9]*: //p' "$root/$1/home/state/Game.log" | sed 's/ at [0-9]*,[0-9]*$//' |
          grep -v -e '^waiting for' -e '^type ' -e '^key '; }

KELVRA_INPUT_SCRIPT="$here/lobby_host.input" start server
wait_for server "MULTI_PREGAME shown" 600 || fail "the host did not reach the lobby: $(steps server | tr '\n' ';')"
wait_for server "OrlNetworkMgr: user 0 connected; local player 0" 300 || fail "the host did not start hosting"
wait_for server "MULTI_SERVER_SETUP shown" 300 || fail "EDIT SERVER did not open the set-up: $(steps server | tr '\n' ';')"
wait_count server "MULTI_PREGAME shown" 2 300 || fail "ACCEPT did not bring the lobby back: $(steps server | tr '\n' ';')"
KELVRA_INPUT_SCRIPT="$here/lobby_client.input" start client
wait_for client "OrlNetworkMgr: user -1 connected; local player 1" 600 ||
  fail "the client was not admitted: $(steps client | tr '\n' ';')"
wait_for client "MULTI_PREGAME shown" 300 || fail "the client did not reach the lobby: $(steps client | tr '\n' ';')"
grep -q "OrlInputScript: .*cannot click" "$root/server/home/state/Game.log" "$root/client/home/state/Game.log" &&
  fail "a click found nothing to click"
# The client's SOLDIER page showed his soldier in the 3-D view with the kit's first weapon.
wait_for client "MPPCPregame: the menu soldier " 300 || fail "the client's soldier page showed no soldier holding his weapon"
wait_for server "OrlStateMgr: state 0x06021A00" 900 || fail "the host did not reach the mission's play"
wait_for client "OrlStateMgr: state 0x06031A00" 600 || fail "the client did not reach the mission's play"
wait_for server "MPAFTER_ACTION shown" 900 || fail "the host did not see the after-action page"
wait_for client "MPAFTER_ACTION shown" 600 || fail "the client did not see the after-action page"
for side in server client; do
  [ -n "$(find "$root/$side" -iname missionstats.htm | head -1)" ] || fail "the $side wrote no MissionStats.htm"
done
wait_count server "MULTI_PREGAME shown" 3 600 || fail "CONTINUE did not bring the host back to the lobby"
wait_count client "MULTI_PREGAME shown" 2 600 || fail "CONTINUE did not bring the client back to the lobby"
# CONTINUE's closing of every screen (183) comes from the server: taken.
grep -F "Dropped game message 183 " "$root/client/home/state/Game.log" && fail "the client refused the server's 183"
script="$(find "$root/server" -iname current.but | head -1)"
[ -n "$script" ] || fail "the accepted set-up left no current.but"
grep -Eq 'TimeLimit *= *"1200"' "$script" ||
  fail "current.but does not hold the edited time limit: $(tr '\n' ' ' < "$script")"
grep -Eq 'NextMapType *= *"[12]"' "$script" && fail "current.but does not play its missions in order"
# The rotation in order from the chosen mission: the outpost, then the team game.
maps="$(sed -n 's/.*MapName *= *"\([^"]*\)".*/\1/p' "$script" | sed 's|.*[\\/]||')"
[ "$(echo $maps)" = "outpost.mis compound_team.mis" ] ||
  fail "current.but's rotation is not the outpost then the team game: $(tr '\n' ' ' < "$script")"
# The mission played is the rotation's first (the last lock before the
# after-action page); the one the server locks once CONTINUE has been given
# (the first lock after it) is its second.
log="$root/server/home/state/Game.log"
after="$(grep -nF "MPAFTER_ACTION shown" "$log" | tail -1 | cut -d: -f1)"
played="$(head -n "${after:-1}" "$log" | sed -n 's/^OrlRulesMgr: mission locked: \([^ ]*\).*/\1/p' | tail -1)"
[ "$played" = "outpost.mis" ] || fail "the mission played was $played, not the rotation's first (outpost.mis)"
locked="$(tail -n +"${after:-1}" "$log" | sed -n 's/^OrlRulesMgr: mission locked: \([^ ]*\).*/\1/p' | head -1)"
[ -n "$locked" ] || fail "CONTINUE locked no mission: $(grep -F 'mission locked' "$log" | tr '\n' ';')"
[ "$locked" = "compound_team.mis" ] ||
  fail "CONTINUE locked $locked, not the rotation's second mission ($(echo $maps))"
echo "run_kelvra_lobby: played $played, CONTINUE locked $locked (rotation: $(echo $maps))"
stop_all 1 0
echo "run_kelvra_lobby: ok"
