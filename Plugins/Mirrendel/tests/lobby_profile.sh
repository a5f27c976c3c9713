# A person's profile for the real client in the lobby tests, sourced by their
# scripts (and by room_people.sh). Expects build, client, work, router, chat
# and GAMES_DATA_URL set, and fail from testing/tools/client-x11-test.sh.

# lobby_profile HOME KEY GAME: lays out the profile folder HOME (the client's
# settings pointing at the loopback test service's router and chat ports and
# at the served games catalogue, the service's address chosen ahead so that no
# question waits at the start, its XML layouts), registers GAME as the
# installed game KEY and registers the client's servers, all in HOME.
lobby_profile() {
  local home=$1 key=$2 game=$3 set
  mkdir -p "$home/data/Core/Xml"
  sed -e "s/^RouterPort0=[0-9]*/RouterPort0=$router/" -e "s/^IRCPort0=[0-9]*/IRCPort0=$chat/" \
    -e "s|^\[Games\]\r\?\$|&\nVantorGamesDataURL=$GAMES_DATA_URL|" "$client/Core/Tq.ini" > "$home/data/Core/Tq.ini"
  printf '[Preferences]\r\nUseExtIp=1\r\n' > "$home/data/Core/Tq.cfg"
  cp "$client/Core/Xml/"*.xml "$home/data/Core/Xml/"
  CORVANE_HOME="$home" "$build/testing/corvane_write_samples" --lobby-register-game "$key" "$game" >/dev/null ||
    fail "cannot register the game $key in $home"
  for set in "$build/COM/Cenrick/libCenrick.so $build/COM/Hearthen/libHearthen.so" \
    "$client/Plugins/libMirrendel.so $client/libDmPlugin.so $build/COM/Echolt/libEcholt.so $build/COM/Chattock/libChattock.so $build/COM/Revisk/libRevisk.so"; do
    # shellcheck disable=SC2086
    CORVANE_HOME="$home" "$client/VantorRegisterServers" $set >/dev/null || fail "cannot register $set in $home"
  done
}

# lobby_alice GAME KEY: starts the client as alice (the profile in
# CORVANE_HOME, a runtime folder of the test's own) in the lobby of GAME, the
# installed game KEY; its standard error goes to $work/alice.log, its process
# id to LOBBY_CLIENT_PID and pids.
lobby_alice() {
  mkdir -m 700 "$work/run"
  export XDG_RUNTIME_DIR="$work/run"
  printf 'loopback\n' > "$work/password"
  (cd "$client" && exec ./Vantor +user alice +pswdfile "$work/password" -l +sg "$1" +js "$2") 2> "$work/alice.log" &
  LOBBY_CLIENT_PID=$!
  pids+=($LOBBY_CLIENT_PID)
}
