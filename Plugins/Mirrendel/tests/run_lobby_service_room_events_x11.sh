#!/usr/bin/env bash
# A room's events on the lobby service alone, as the people in the room see
# them: alice and bob, two real clients each on an X server of its own, with
# "SelectArena" 1 (the lobby service only) and a games catalogue of the
# test's own (fixtures/lobby-service: Kelvra alone, no room types), on the
# loopback test service's lobby server, played by XTest clicks
# (DmCore/tests/x_keys.py, script/x-input). Their games are the lobby's game
# recorder (a room's game must be installed to join it).
#   0. each room window lists the service's lobby before any join; a double
#      click enters it;
#   A. alice joins the lobby's one room, then bob; alice leaves: the lobby
#      server's master change (59) tells bob he is the master now (a box) and
#      his start button comes on;
#   B. alice joins again; bob sends her away from his player list's menu: the
#      kick-out (61) tells alice so (a box, empty: the list gives no reason).
# Each client's log names the messages as its room window took them. (The
# match start is not here: a room's start button sends the begin-match
# request, which the network library takes and sends nothing for.)
#   run_lobby_service_room_events_x11.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
# An X server and a client of its own for each person, on the lobby service
# alone, the room window tracing the messages it takes.
ROOM_ARENA=1 ROOM_TRACE=1
. "$source/Plugins/Mirrendel/tests/room_people.sh"
# One room in the lobby: the lobby service has no request that creates one.
room_events_begin run_lobby_service_room_events "$source/Plugins/Mirrendel/tests/fixtures/lobby-service/Games.ini" --rooms 1
screen_of alice
screen_of bob
# The room window took the lobby's information and then listed the top-level groups.
listed() {
  awk '/OnObserverUpdate : MSGTYP_TQNET_IN_LOBBYINFO/ { info = 1 } info && /HandleNoGroupAvailable\(\) END/ { found = 1 }
    END { exit !found }' "$work/$1.log"
}

start_client alice
start_client bob
for name in alice bob; do
  as $name wait "$lobby" "$bound" || fail "no lobby window for $name"
  # The service's lobby, known from its group information before any join
  # (a room window takes a new group only once it is in one), is listed when
  # the window's connect timer runs out; then a double click on its row.
  until_ok listed $name || fail "$name's room window did not list the lobby"
  as $name dclick "$lobby" 74 131 || fail "$name cannot click the lobby"
  until_ok joined $name $name 100 || fail "$name did not join the lobby"
done

# A. alice joins the lobby's room (its row, the first): the server's master
# is the first in it, which her room's record (listed before she joined)
# does not name. Bob joins it: his start button is off.
enter_room alice 1000
enter_room bob 1000
master_leaves alice bob

# B. alice joins again; bob opens the menu on her row (the second) of his
# player list and sends her away.
as alice dclick "$lobby" 40 131 || fail "alice cannot click the room again"
until_ok joined alice alice 1000 2 || fail "alice did not join again"
send_away bob
# The kick-out's box shows the kick's reason, which the player list leaves
# empty: a box of the lobby's caption on alice's screen, closed by its OK.
kick_box() { list alice | awk '$2 == "mapped" && /"Game Lobby"$/ {print $3; exit}'; }
box_shown() { [ -n "$(kick_box)" ]; }
until_ok box_shown || fail "alice was not told she was sent away"
IFS='x+' read -r bw bh bx by <<< "$(kick_box)"
input alice click $((bx + bw / 2)) $((by + bh - 24)) # OK
box_gone() { ! box_shown; }
until_ok box_gone || fail "alice cannot close the box"
# Each room window took the message as the lobby server sent it.
heard bob "CDialogRoom::OnObserverUpdate : MSGTYP_TQNET_IN_MASTERCHANGED" || fail "bob's room took no master change"
heard alice "CDialogRoom::OnObserverUpdate : MSGTYP_TQNET_IN_KICKOUT" || fail "alice's room took no kick-out"
echo "run_lobby_service_room_events: on the lobby service alone bob was told he is the master when alice left the room, and alice was told she was sent away when bob kicked her"
