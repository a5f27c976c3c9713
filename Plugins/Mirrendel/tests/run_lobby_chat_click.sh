#!/usr/bin/env bash
# A click on the lobby's chat view puts the keys in the input line (run by
# testing/tools/with-xvfb.sh): the loopback test service with its sample
# users and the sample games catalogue served on loopback; alice is the
# client itself in Kelvra's game lobby ("-l +sg Kelvra +js KELVRA"). Through
# the X server (DmCore/tests/x_keys.py, XTest) a double click on the room
# list's lobby joins it; once the chat is on, a click into the chat view,
# then a line typed and Return. It holds when the line came back from the
# chat server into the view (its text drawn there).
# With "openbox" third, under openbox (its own config folder), and the focus
# first goes to openbox's root menu (a right click on the desktop) before the
# click on the view: the Return still sends the line.
#   run_lobby_chat_click.sh BUILD_DIR SOURCE_DIR [openbox]
set -u
build=$1 source=$2 wm=${3:-}
keys="$source/DmCore/tests/x_keys.py"
client="$build/client"
. "$source/testing/tools/client-x11-test.sh"
client_test_begin run_lobby_chat_click "$build"
bound=60
menu=()
if [ "$wm" = openbox ]; then
  command -v openbox >/dev/null || { echo "run_lobby_chat_click: no openbox, skipped"; exit 77; }
  mkdir -p "$work/wm"
  XDG_CONFIG_HOME="$work/wm" XDG_CACHE_HOME="$work/wm" XDG_DATA_HOME="$work/wm" XDG_STATE_HOME="$work/wm" \
    openbox --sm-disable >"$work/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 $((bound * 10))); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
  # The root menu opens at a right click on the desktop, left of the lobby.
  menu=(rclick - 60 300 sleep 0.8)
fi

. "$source/script/games-data"
games_data_serve "$source/DmCore/sample/Core/Games.ini" "$work/gamesdata" || fail "no games catalogue"
pids+=("$GAMES_DATA_PID")
# No message of the day: the test knows the chat is on by its empty view.
rm -rf "$work/gamesdata/gamesdata/MOTD"
client_test_service "$source" --sample-users
router=$ROUTER_PORT chat=$CHAT_PORT

export CORVANE_HOME="$work/alice"
. "$source/Plugins/Mirrendel/tests/lobby_profile.sh"
lobby_profile "$CORVANE_HOME" KELVRA "$work/game/Kelvra"
lobby_alice Kelvra KELVRA

lobby="Game Lobby - Kelvra"
# The chat view's inside, in the lobby window.
view="12 252 424 438"
# The room list's lobby row, double clicked, joins the lobby.
python3 "$keys" wait "$lobby" "$bound" sleep 1 dclick "$lobby" 74 131 || fail "no lobby window"
# The chat is on once the view's "off" notice is gone.
on="" end=$((SECONDS + bound))
while [ "$SECONDS" -lt "$end" ]; do
  # shellcheck disable=SC2086
  python3 "$keys" dark "$lobby" $view 0 2>/dev/null && { on=1; break; }
  sleep 0.1
done
[ -n "$on" ] || fail "the lobby's chat did not come on"
python3 "$keys" "${menu[@]}" click "$lobby" 200 320 type "hello there" key Return || fail "the keys did not go"
drawn=0 end=$((SECONDS + bound))
while [ "$SECONDS" -lt "$end" ]; do
  # shellcheck disable=SC2086
  drawn=$(python3 "$keys" count "$lobby" $view)
  [ "$drawn" -gt 60 ] && break
  sleep 0.1
done
[ "$drawn" -gt 60 ] || fail "the typed line did not come back into the view ($drawn dark pixels there)"
echo "run_lobby_chat_click: the line typed after a click on the view came back into it"
