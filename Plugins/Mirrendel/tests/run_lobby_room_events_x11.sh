#!/usr/bin/env bash
# A game room's events as the people in it see them: alice, bob and carol,
# three real clients each on an X server of its own, in Kelvra's game lobby
# on the loopback test service, played by XTest clicks (DmCore/tests/x_keys.py,
# script/x-input). Their games are the lobby's game recorder (it writes what
# it was started with into the game folder).
#   A. alice creates the room "Yard", bob joins; alice leaves: bob is told he
#      is the master now (a box) and his start button comes on;
#   B. alice joins again; bob sends her away from his player list's menu:
#      alice is told so (a box);
#   C. carol joins; bob starts the match: carol's room shows the countdown and
#      then starts her game as a client of bob's (127.0.0.1 and his game port).
#   run_lobby_room_events_x11.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
# An X server and a client of its own for each person.
. "$source/Plugins/Mirrendel/tests/room_people.sh"
room_events_begin run_lobby_room_events "$source/DmCore/sample/Core/Games.ini"
screen_of alice
screen_of bob
screen_of carol

start_client alice
start_client bob
start_client carol
for name in alice bob carol; do
  as $name wait "$lobby" "$bound" || fail "no lobby window for $name"
  # The game's lobby: a double click on its row in the room list.
  as $name sleep 1 dclick "$lobby" 74 131 || fail "$name cannot click the lobby"
  until_ok joined $name $name 1000 || fail "$name did not join the lobby"
done

# A. alice creates "Yard" (the create button, the name, Create) and is its
# master: her start button is on. Bob joins it: his is off.
as alice click "$lobby" 25 76 sleep 1 type "Yard" click "$lobby" 102 175 || fail "alice cannot create the room"
until_ok joined alice alice 1001 || fail "alice did not get into her room"
as alice colour "$lobby" $start $on 24 "$bound" || fail "alice's start button is not on"
enter_room bob 1001
master_leaves alice bob

# B. alice joins again; bob opens the menu on her row (the second) of his
# player list and sends her away.
as alice dclick "$lobby" 40 131 || fail "alice cannot click the room again"
until_ok joined alice bob 1001 2 || fail "bob did not see alice join again"
send_away bob
box="Game Lobby@225x73"
as alice wait "$box" "$bound" || fail "alice was not told she was sent away"
as alice click "$box" 111 49 || fail "alice cannot close the box"

# C. carol joins; bob starts the match, his game held running.
enter_room carol 1001
# Her status line, before: "Waiting for the session's master ...", text
# reaching past x = 190.
status_long() { as carol count "$lobby" 190 104 300 118 | awk '{exit !($1 > 20)}'; }
until_ok status_long || fail "carol's room does not show the waiting line"
touch "$work/bob/game/hold"
as bob click "$lobby" $start || fail "bob cannot click start"
until_ok test -f "$work/bob/game/launch.txt" || fail "bob's game did not start"
grep -qx '\[-server\]' "$work/bob/game/launch.txt" || fail "bob's game is not the server: $(cat "$work/bob/game/launch.txt")"
# Carol's room shows the match started: the countdown line "The game
# starts in N seconds." (text left of x = 170, none beyond x = 190).
countdown() { as carol dark "$lobby" 190 104 300 118 0 2>/dev/null && ! as carol dark "$lobby" 4 104 170 118 20 2>/dev/null; }
until_ok countdown || fail "carol's room does not show the countdown"
until_ok test -f "$work/carol/game/launch.txt" || fail "carol's game did not start"
tr '\n' ' ' < "$work/carol/game/launch.txt" | grep -q '^\[-client\] \[127\.0\.0\.1:2346\] ' ||
  fail "carol's game was not started as bob's client: $(cat "$work/carol/game/launch.txt")"
rm -f "$work/bob/game/hold"
echo "run_lobby_room_events: bob became the master when alice left, alice was sent away by bob, and carol's room counted down and started her game as bob's client when bob started the match"
