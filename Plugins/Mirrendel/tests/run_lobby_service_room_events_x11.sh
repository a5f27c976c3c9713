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
keys="$source/DmCore/tests/x_keys.py"
client="$build/client"
X="$build/testing/corvane_x11_window"
. "$source/testing/tools/client-x11-test.sh"
client_test_begin run_lobby_service_room_events "$build"
command -v Xvfb >/dev/null || { echo "run_lobby_service_room_events: no Xvfb, skipped"; exit 77; }
# SDL's x11 driver keeps a session bus connection for the life of the process.
export SDL_VIDEODRIVER=x11 LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source/testing/tools/x11-lsan.supp"
bound=60

. "$source/script/games-data"
games_data_serve "$source/Plugins/Mirrendel/tests/fixtures/lobby-service/Games.ini" "$work/gamesdata" || fail "no games catalogue"
pids+=("$GAMES_DATA_PID")
rm -rf "$work/gamesdata/gamesdata/MOTD"
# One room in the lobby: the lobby service has no request that creates one.
client_test_service "$source" --sample-users --rooms 1
router=$ROUTER_PORT chat=$CHAT_PORT

# An X server of its own for each person.
screen_of() { # NAME: starts Xvfb and sets its display in D_NAME
  local num="$work/$1.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$num" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$num" ] && break; sleep 0.1; done
  [ -s "$num" ] || fail "no X server for $1"
  eval "D_$1=:$(head -1 "$num")"
}
screen_of alice
screen_of bob

start_client() { # NAME
  local name=$1 home="$work/$1/home" display
  eval "display=\$D_$name"
  mkdir -p "$home/data/Core/Xml" "$work/$name/game"
  sed -e "s/^RouterPort0=[0-9]*/RouterPort0=$router/" -e "s/^IRCPort0=[0-9]*/IRCPort0=$chat/" \
    -e "s|^\[Games\]\r\?\$|&\nVantorGamesDataURL=$GAMES_DATA_URL|" "$client/Core/Tq.ini" > "$home/data/Core/Tq.ini"
  printf '[Preferences]\r\nUseExtIp=1\r\n' > "$home/data/Core/Tq.cfg"
  cp "$client/Core/Xml/"*.xml "$home/data/Core/Xml/"
  cp "$build/Plugins/Mirrendel/lobby-game-recorder" "$work/$name/game/Kelvra"
  CORVANE_HOME="$home" "$build/testing/corvane_write_samples" --lobby-register-game KELVRA "$work/$name/game/Kelvra" \
    >/dev/null || fail "cannot register $name's game"
  CORVANE_HOME="$home" "$build/testing/corvane_write_samples" --lobby-select-arena 1 >/dev/null ||
    fail "cannot select the lobby service for $name"
  for set in "$build/COM/Cenrick/libCenrick.so $build/COM/Hearthen/libHearthen.so" \
    "$client/Plugins/libMirrendel.so $client/libDmPlugin.so $build/COM/Echolt/libEcholt.so $build/COM/Chattock/libChattock.so $build/COM/Revisk/libRevisk.so"; do
    # shellcheck disable=SC2086
    CORVANE_HOME="$home" "$client/VantorRegisterServers" $set >/dev/null || fail "cannot register $set for $name"
  done
  mkdir -m 700 "$work/$name/run"
  printf 'loopback\n' > "$work/$name/password"
  # The room window's trace names each network message it takes.
  (cd "$client" && CORVANE_HOME="$home" XDG_RUNTIME_DIR="$work/$name/run" DISPLAY="$display" CORVANE_DEBUG_TRACE=1 \
    exec ./Vantor +user "$name" +pswdfile "$work/$name/password" -l +sg Kelvra +js KELVRA) > "$work/$name.log" 2>&1 &
  pids+=($!)
}
as() { # NAME STEP...: x_keys steps on that person's screen
  local name=$1 display
  shift
  eval "display=\$D_$name"
  DISPLAY="$display" python3 "$keys" "$@"
}
list() { local display; eval "display=\$D_$1"; DISPLAY="$display" "$X" list; }
input() { local display; eval "display=\$D_$1"; shift; DISPLAY="$display" "$source/script/x-input" "$@"; }
# Waits (up to the bound) until the command succeeds.
until_ok() {
  for _ in $(seq 1 $((bound * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
# A line of a person's client log (the player list logs each member it hears of), N times.
heard() { [ "$(grep -c -F "$2" "$work/$1.log")" -ge "${3:-1}" ]; }
# The room window took the lobby's information and then listed the top-level groups.
listed() {
  awk '/OnObserverUpdate : MSGTYP_TQNET_IN_LOBBYINFO/ { info = 1 } info && /HandleNoGroupAvailable\(\) END/ { found = 1 }
    END { exit !found }' "$work/$1.log"
}
joined() { heard "$2" "TqNetSessionJoinNew: GroupId $3, csMember $1" "${4:-1}"; } # WHO SEEN-BY GROUP [N]

lobby="Game Lobby - Kelvra"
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
start="24 76" on=285AA0 off=969696
as alice dclick "$lobby" 40 131 || fail "alice cannot click the room"
until_ok joined alice alice 1000 || fail "alice did not get into the room"
as bob dclick "$lobby" 40 131 || fail "bob cannot click the room"
until_ok joined bob bob 1000 || fail "bob did not join the room"
as bob colour "$lobby" $start $off 24 "$bound" || fail "bob's start button is on before he is the master"
as alice click "$lobby" 63 76 || fail "alice cannot click leave"
box="Game Lobby@220x73"
as bob wait "$box" "$bound" || fail "bob was not told he is the master now"
as bob colour "$lobby" $start $on 24 "$bound" || fail "bob's start button did not come on"
as bob click "$box" 108 49 || fail "bob cannot close the box"

# B. alice joins again; bob opens the menu on her row (the second) of his
# player list and sends her away.
as alice dclick "$lobby" 40 131 || fail "alice cannot click the room again"
until_ok joined alice alice 1000 2 || fail "alice did not join again"
as bob rclick "$lobby" 515 99 || fail "bob cannot open the member menu"
menu=""
for _ in $(seq 1 $((bound * 10))); do
  menu=$(list bob | awk '$2 == "mapped" && $3 ~ /^149x66\+/ {print $3}')
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] || fail "no member menu on bob's screen"
IFS='x+' read -r _ _ mx my <<< "$menu"
input bob click $((mx + 58)) $((my + 33)) # "Send away", the second item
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
