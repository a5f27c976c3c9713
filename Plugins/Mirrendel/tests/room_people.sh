# The people of a room-events test, sourced by its scripts: an X server and a
# real client for each (its own home, the lobby's game recorder as its game),
# and the steps that drive and read them. Expects build, source, client,
# keys, X, work, router, chat, bound and GAMES_DATA_URL set, and fail, pids
# from testing/tools/client-x11-test.sh. ROOM_ARENA, when set, is the
# "SelectArena" each client is given; ROOM_TRACE=1 turns the client's debug
# trace on (the room window then names each network message it takes).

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
  mkdir -p "$home/data/Core/Xml" "$work/$name/game"
  sed -e "s/^RouterPort0=[0-9]*/RouterPort0=$router/" -e "s/^IRCPort0=[0-9]*/IRCPort0=$chat/" \
    -e "s|^\[Games\]\r\?\$|&\nVantorGamesDataURL=$GAMES_DATA_URL|" "$client/Core/Tq.ini" > "$home/data/Core/Tq.ini"
  printf '[Preferences]\r\nUseExtIp=1\r\n' > "$home/data/Core/Tq.cfg"
  cp "$client/Core/Xml/"*.xml "$home/data/Core/Xml/"
  cp "$build/Plugins/Mirrendel/lobby-game-recorder" "$work/$name/game/Kelvra"
  CORVANE_HOME="$home" "$build/testing/corvane_write_samples" --lobby-register-game KELVRA "$work/$name/game/Kelvra" \
    >/dev/null || fail "cannot register $name's game"
  if [ -n "${ROOM_ARENA:-}" ]; then
    CORVANE_HOME="$home" "$build/testing/corvane_write_samples" --lobby-select-arena "$ROOM_ARENA" >/dev/null ||
      fail "cannot select the arena for $name"
  fi
  for set in "$build/COM/Cenrick/libCenrick.so $build/COM/Hearthen/libHearthen.so" \
    "$client/Plugins/libMirrendel.so $client/libDmPlugin.so $build/COM/Echolt/libEcholt.so $build/COM/Chattock/libChattock.so $build/COM/Revisk/libRevisk.so"; do
    # shellcheck disable=SC2086
    CORVANE_HOME="$home" "$client/VantorRegisterServers" $set >/dev/null || fail "cannot register $set for $name"
  done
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
