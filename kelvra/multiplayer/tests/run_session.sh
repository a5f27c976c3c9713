#!/usr/bin/env bash
# Two copies of the real game on loopback: one started with -server, one with
# -client 127.0.0.1, each in its own game folder and per-user folder. Both must
# log that the handshake admitted the client (the client as player 1, the
# server seeing user 1), and hold the same game information (the digest the
# server logs when it sends its record to player 1 is the one the client logs
# when it takes it), the client take the server's data tables (the same counts
# as the server loaded). The server names the sample mission ("-mission"): it
# chooses it as the server setup would, both declare themselves ready, the
# client says so in a chat line the server relays and shows, the
# countdown launches the game, both load the mission and reach its state of
# play (the server's state messages going to the client over UDP), and
# after the same number of mission ticks both hold the same
# soldiers at the same places (within one 1/64 step), each driving a soldier
# of its own. The client's player walks (a scripted input file its input
# manager replays): his soldier moves on the server too, the server's own
# stands. As play begins the server's chat key opens its chat bar, and the
# line typed there shows on the client; its team-chat key (Enter) opens the
# bar too, and the team line it says there reaches the client only when he
# is on the server's team. No peer drops a chat line of the wrong form. The yard mission's script then wins the mission, and both log the
# same result.
# Then both end cleanly on SIGTERM.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session_lib.sh"
private_loopback "$@"
exe="$1"
data="$2"
root="$(mktemp -d)"
trap cleanup EXIT

# As play begins the server's player says a line through the chat bar (the
# chat key is the apostrophe; the line goes on Enter's release), then opens
# the bar again with the team-chat key, Enter itself, whose release must not
# close the bar it opens, and says a line to his side. Two seconds or more
# into play (120 frames): a client still loading the mission when a line goes
# out never sees it, and on a loaded machine the client's load ends after the
# server's.
printf '0 wait phase 6\n120 key APOSTROPHE\n121 wait CHATBAR\n123 type all clear on the yard\n125 key RETURN\n129 key RETURN\n130 wait CHATBAR\n132 type hold the gate\n134 key RETURN\n' >"$root/chat.txt"
start_yard_session "$root/chat.txt"
wait_for client "OrlStateMgr: host game information " 100 || fail "the client got no game information"
sent="$(sed -n 's/.*OrlNetworkMgr: game information \([0-9a-f]*\) sent to player 1.*/\1/p' "$root/server/home/state/Game.log" | tail -1)"
taken="$(sed -n 's/.*OrlStateMgr: host game information \([0-9a-f]*\) taken.*/\1/p' "$root/client/home/state/Game.log" | tail -1)"
[ -n "$sent" ] || fail "the server logged no game information sent to player 1"
[ "$sent" = "$taken" ] || fail "the game information differs: server $sent, client ${taken:-none}"
# The server's data reached the client whole: what it counts of the tables the
# transfer carries is what the server loaded.
wait_for client "OrlDataMgr::EndSynch: the server's data taken" 100 || fail "the client took no data from the server"
carried() { # log, which line: first or last
  sed -n 's/.*OrlDataMgr: loaded \([0-9]* hand held items, [0-9]* projectiles, [0-9]* guns, [0-9]* actors, [0-9]* vehicles\).*, \([0-9]* combat model, [0-9]* game types, [0-9]* missions\).*/\1, \2/p' "$1" | sed -n "$2"
}
hosted="$(carried "$root/server/home/state/Game.log" 1p)"
joined="$(carried "$root/client/home/state/Game.log" '$p')"
[ -n "$hosted" ] || fail "the server logged no loaded tables"
[ "$hosted" = "$joined" ] || fail "the client's tables differ from the server's: server $hosted, client ${joined:-none}"

# The lobby's part: the mission chosen on the server, the client ready for it.
wait_for server "OrlStateMgr: command-line session: mission mission\\yard.mis requested" 100 ||
  fail "the server did not choose the mission"
wait_for client "OrlStateMgr: command-line session: ready for mission " 100 || fail "the client did not get ready"
wait_for server "OrlStateMgr: command-line session: server ready for mission " 100 || fail "the server did not get ready"
# The client's chat line, relayed and shown on the server.
wait_for server "HvNetworkMgr: chat from player 1: ready for the mission" 100 || fail "the server showed no chat line of the client"
# The countdown (five seconds) launches the game; both load the mission and
# reach the state of play (kind 6): the server hosting (mode 2), the client
# joined (mode 3).
wait_for server "OrlStateMgr: state 0x04021A00" 200 || fail "the server did not launch"
wait_for client "OrlStateMgr: state 0x04031A01" 200 || fail "the client did not follow the launch"
wait_for server "OrlStateMgr: state 0x06021A00" 300 || fail "the server did not reach the mission's play"
wait_for client "OrlStateMgr: state 0x06031A00" 300 || fail "the client did not reach the mission's play"
# The server's state messages reach the client over the unreliable channel:
# the server learnt the client's UDP address from its hello, the client took
# datagrams from it.
wait_for server "HvGameServer: user 1 takes unreliable data over UDP" 100 ||
  fail "the server never heard the client's UDP hello"
wait_for client "HvGameClient: the server's unreliable data arrives over UDP" 300 ||
  fail "the client took no datagram from the server"
# 600 mission ticks: ten seconds at full speed, far longer on a loaded machine.
wait_for server "OrlStateMgr: session digest " 900 || fail "the server logged no session digest"
wait_for client "OrlStateMgr: session digest " 600 || fail "the client logged no session digest"
digest() { sed -n 's/.*OrlStateMgr: session digest \([0-9a-f]* of [0-9]* soldiers\).*/\1/p' "$root/$1/home/state/Game.log" | tail -1; }
hd="$(digest server)"
cd_="$(digest client)"
case "$hd" in *" of 0 soldiers") fail "the server holds no soldier" ;; esac
[ "${hd#* of }" = "${cd_#* of }" ] || fail "the peers hold different soldiers: server $hd, client ${cd_:-none}"
# Both hold every soldier at the same place. A copy is updated only when its
# owner's position moves past the replication threshold, so a soldier settling
# by less than that can stand one 1/64 step apart on the two peers (and the
# digests then differ); more than one step is a real disagreement.
placed() { # side: "id x y z" per soldier at the digest, in join's order
  sed -n "s/.*OrlStateMgr: session soldier \(-*[0-9]*\) after the digest's ticks at \(-*[0-9]*\),\(-*[0-9]*\),\(-*[0-9]*\).*/\1 \2 \3 \4/p" \
    "$root/$1/home/state/Game.log" | sort -k1,1
}
placed server >"$root/placed.server"
placed client >"$root/placed.client"
[ -s "$root/placed.server" ] || fail "the server logged no soldier positions at the digest"
apart="$(join "$root/placed.server" "$root/placed.client" | awk '
  function abs(v) { return v < 0 ? -v : v }
  { n++; if (abs($2 - $5) > 1 || abs($3 - $6) > 1 || abs($4 - $7) > 1) print "soldier " $1 ": server " $2 "," $3 "," $4 " client " $5 "," $6 "," $7 }
  END { if (n == 0) print "no soldier on both peers" }')"
[ "$(wc -l <"$root/placed.server")" = "$(wc -l <"$root/placed.client")" ] ||
  fail "the peers log different soldiers at the digest"
[ -z "$apart" ] || fail "the peers place soldiers apart (server digest $hd, client ${cd_:-none}): $apart"
# Each peer drives its own soldier: the one the lobby's organisation gave its
# player (the server's player 0, the client's player 1).
subject() { sed -n 's/.*OrlStateMgr: session digest .*; subject \(-*[0-9]*\).*/\1/p' "$root/$1/home/state/Game.log" | tail -1; }
hs="$(subject server)"
cs="$(subject client)"
[ -n "$hs" ] && [ "$hs" != -1 ] || fail "the server drives no soldier"
[ -n "$cs" ] && [ "$cs" != -1 ] || fail "the client drives no soldier"
[ "$hs" != "$cs" ] || fail "the server and the client drive the same soldier $hs"
# The client holds the server's mission record (its 370), not only its map.
grep -q "OrlDataMgr::ReceiveCurrentMission: mission .*yard\.mis taken" "$root/client/home/state/Game.log" ||
  fail "the client did not take the server's current mission"
grep -qF "OrlInputScript: replaying 2 steps" "$root/client/home/state/Game.log" || fail "the client replays no input"
# The server's chat bar line in play, relayed to the client and shown there
# (up to 30 s: a loaded machine runs the scripted frames slowly).
grep -q "OrlInputScript: frame [0-9]*: CHATBAR shown" "$root/server/home/state/Game.log" ||
  fail "the chat key opened no chat bar on the server"
wait_for client "HvNetworkMgr: chat from player 0: all clear on the yard" 300 || fail "the client showed no chat bar line of the server"
wait_for server "OrlInputScript: frame 132: type hold the gate" 300 ||
  fail "the team-chat key (Enter) opened no chat bar on the server that stayed open"
# Where a soldier stood at the first mission tick and at the digest, as a peer
# holds it (1/64 units).
at() { # side, soldier, when
  sed -n "s/.*OrlStateMgr: session soldier $2 $3 at \(-*[0-9]*,-*[0-9]*,-*[0-9]*\).*/\1/p" \
    "$root/$1/home/state/Game.log" | tail -1
}
from="$(at server "$cs" start)"
to="$(at server "$cs" "after the digest's ticks")"
[ -n "$from" ] && [ -n "$to" ] || fail "the server logged no positions of the client's soldier $cs"
# How far, in 1/64 units, from one position to another (x and y).
moved() { echo "$1 $2" | tr ',' ' ' | awk '{ dx = $4 - $1; dy = $5 - $2; printf "%d", sqrt(dx * dx + dy * dy) }'; }
# The walk is well over a metre where the way is free; from one of the yard's
# start places with one of its facings a wall stops it after some 0.6 m, so
# half a metre (32) is asked. The server's soldier, without input, at most
# shifts when the two stand too close at the start.
[ "$(moved "$from" "$to")" -ge 32 ] || fail "the client's soldier $cs did not walk on the server ($from -> $to)"
[ "$(moved "$(at server "$hs" start)" "$(at server "$hs" "after the digest's ticks")")" -lt 32 ] ||
  fail "the server's own soldier $hs walked without input"
# The mission's end: the script's win reaches both, and both hold the same
# soldiers when they leave the mission.
wait_for server "OrlStateMgr: session result " 900 || fail "the server's mission did not end"
wait_for client "OrlStateMgr: session result " 200 || fail "the client's mission did not end"
result() { sed -n 's/.*OrlStateMgr: session result \(.*\)/\1/p' "$root/$1/home/state/Game.log" | tail -1; }
hr="$(result server)"
cr="$(result client)"
case "$hr" in "1 detail "*) ;; *) fail "the server's mission did not end in the script's win: $hr" ;; esac
# The result itself, before the digest of the soldiers (compared above).
[ "${hr%%; digest*}" = "${cr%%; digest*}" ] || fail "the peers disagree on the result: server $hr, client $cr"
grep -qF "Could not load mission file" "$root/server/home/state/Game.log" && fail "the server refused the mission file"
# The team-chat line goes to the speaker's team alone (the company channel):
# the client hears it exactly when the lobby's deal put him on the server's
# team, which the team organisation files the server wrote show (the one that
# names each player as an actor's owner).
side_of() { grep -lE "Owner *= *\"$1\"" $(find "$root/server" -iname '*_avatar.toe') 2>/dev/null | head -1; }
[ -n "$(side_of 0)" ] && [ -n "$(side_of 1)" ] || fail "the server wrote no team organisation file naming each player"
teamline="kept from the client on the other side"
if [ "$(side_of 0)" = "$(side_of 1)" ]; then
  teamline="heard by the client on the server's team"
  wait_for client "HvNetworkMgr: chat from player 0: hold the gate" 100 || fail "the server's team line did not reach his team-mate"
else
  grep -qF "HvNetworkMgr: chat from player 0: hold the gate" "$root/client/home/state/Game.log" &&
    fail "the server's team line reached the client on the other side"
fi
# Every chat line a peer posts has the form the network manager takes.
for side in server client; do
  grep -qF "of the wrong form, dropped" "$root/$side/home/state/Game.log" &&
    fail "the $side dropped a chat line of the wrong form: $(grep -F "of the wrong form" "$root/$side/home/state/Game.log" | head -1)"
done

stop_all 1 0
echo "run_session: ok, both hold game information $sent and soldiers $hd; the client's soldier walked $from -> $to; result $hr; the team line $teamline"
