# The people of a room-events test, sourced by its scripts: an X server and a
# real client for each (its own home, the lobby's game recorder as its game),
# and the steps that drive and read them. Expects build and source set; after
# `room_events_begin` the rest is set (work, fail and pids from
# testing/tools/client-x11-test.sh, the test service's router and chat ports,
# GAMES_DATA_URL, bound). ROOM_ARENA, when set, is the "SelectArena" each
# client is given; ROOM_TRACE=1 turns the client's debug trace on (the room
# window then names each network message it takes).
. "$source/Plugins/Mirrendel/tests/lobby_profile.sh"
keys="$source/DmCore/tests/x_keys.py"
client="$build/client"
X="$build/testing/corvane_x11_window"
# The game lobby's window, its start button and that button's colour when
# on and when off.
lobby="Game Lobby - Kelvra"
start="24 76" on=285AA0 off=969696

room_events_begin() { # NAME CATALOGUE [SERVICE ARGUMENT...]: the test's folder, its catalogue served, the service
  local name=$1 catalogue=$2
  shift 2
  . "$source/testing/tools/client-x11-test.sh"
  client_test_begin "$name" "$build"
  command -v Xvfb >/dev/null || { echo "$name: no Xvfb, skipped"; exit 77; }
  # SDL's x11 driver keeps a session bus connection for the life of the process.
  export SDL_VIDEODRIVER=x11 LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source/testing/tools/x11-lsan.supp"
  bound=60
  . "$source/script/games-data"
  games_data_serve "$catalogue" "$work/gamesdata" || fail "no games catalogue"
  pids+=("$GAMES_DATA_PID")
  rm -rf "$work/gamesdata/gamesdata/MOTD"
  client_test_service "$source" --sample-users "$@"
  router=$ROUTER_PORT chat=$CHAT_PORT
}

screen_of() { # NAME: starts Xvfb and sets its display in D_NAME
  local num="$work/$1.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$num" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$num" ] && break; sleep 0.1; done
  [ -s "$num" ] || fail "no X server for $1"
  eval "D_$1=:$(head -1 "$num")"
}

start_client() { # NAME
  local name=$1 home="$work/$1/home" display
  eval "display=\$D_$name"
  mkdir -p "$work/$name/game"
  cp "$build/Plugins/Mirrendel/lobby-game-recorder" "$work/$name/game/Kelvra"
  lobby_profile "$home" KELVRA "$work/$name/game/Kelvra"
  if [ -n "${ROOM_ARENA:-}" ]; then
    CORVANE_HOME="$home" "$build/testing/corvane_write_samples" --lobby-select-arena "$ROOM_ARENA" >/dev/null ||
      fail "cannot select the arena for $name"
  fi
  mkdir -m 700 "$work/$name/run"
  printf 'loopback\n' > "$work/$name/password"
  (cd "$client" && CORVANE_HOME="$home" XDG_RUNTIME_DIR="$work/$name/run" DISPLAY="$display" \
    exec env ${ROOM_TRACE:+CORVANE_DEBUG_TRACE=1} ./Vantor +user "$name" +pswdfile "$work/$name/password" -l +sg Kelvra +js KELVRA) > "$work/$name.log" 2>&1 &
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
joined() { heard "$2" "TqNetSessionJoinNew: GroupId $3, csMember $1" "${4:-1}"; } # WHO SEEN-BY GROUP [N]

# A double click on the room list's first row takes WHO into that room, the
# network library's group GROUP.
enter_room() { # WHO GROUP
  as "$1" dclick "$lobby" 40 131 || fail "$1 cannot click the room"
  until_ok joined "$1" "$1" "$2" || fail "$1 did not join the room"
}
# FIRST leaves the room that SECOND is in: SECOND's start button, off before,
# comes on, and a box tells him he is the master now (closed by its OK).
master_leaves() { # FIRST SECOND
  local box="Game Lobby@220x73"
  as "$2" colour "$lobby" $start $off 24 "$bound" || fail "$2's start button is on before he is the master"
  as "$1" click "$lobby" 63 76 || fail "$1 cannot click leave"
  as "$2" wait "$box" "$bound" || fail "$2 was not told he is the master now"
  as "$2" colour "$lobby" $start $on 24 "$bound" || fail "$2's start button did not come on"
  as "$2" click "$box" 108 49 || fail "$2 cannot close the box"
}
# MASTER opens the menu on the second row of his player list and sends that
# member away.
send_away() { # MASTER
  local menu="" mx my
  as "$1" rclick "$lobby" 515 99 || fail "$1 cannot open the member menu"
  for _ in $(seq 1 $((bound * 10))); do
    menu=$(list "$1" | awk '$2 == "mapped" && $3 ~ /^149x66\+/ {print $3}')
    [ -n "$menu" ] && break
    sleep 0.1
  done
  [ -n "$menu" ] || fail "no member menu on $1's screen"
  IFS='x+' read -r _ _ mx my <<< "$menu"
  input "$1" click $((mx + 58)) $((my + 33)) # "Send away", the second item
}
