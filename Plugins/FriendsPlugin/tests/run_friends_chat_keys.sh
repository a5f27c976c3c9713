#!/usr/bin/env bash
# A chat line typed by a person reaches the friend (run by testing/tools/with-xvfb.sh):
# the loopback test service with its sample users; bob is a friends-preview
# chat peer (no window on the screen) that takes the chat he is invited to
# and waits for alice's lines; alice is the client itself with its friends
# window ("-f"). Through the X server (DmCore/tests/x_keys.py, XTest) the
# download's message box is answered with Return, the friend menu on bob's
# row opens a new chat, a click goes into the chat's input line, a line is
# typed with a typing error that BackSpace puts right, and Return sends it;
# a second line goes with Ctrl+Return. It holds when bob saw both lines under
# alice's name and alice's input line was emptied.
#   run_friends_chat_keys.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 source=$2
keys="$source/DmCore/tests/x_keys.py"
client="$build/client"
. "$source/testing/tools/client-x11-test.sh"
client_test_begin run_friends_chat_keys "$build"
bound=60

client_test_service "$source" --sample-users
router=$ROUTER_PORT chat=$CHAT_PORT

# Bob: the chat peer, its own CORVANE_HOME; it ends (0) once both lines stood in its chat.
mkdir -p "$work/bob"
SDL_VIDEODRIVER=dummy CORVANE_HOME="$work/bob" "$build/Plugins/FriendsPlugin/friends-preview" chat-peer --user bob --router "$router" \
  --chat "$chat" --expect "[alice] hello bob" --expect "[alice] and again" --seconds 150 > "$work/bob.out" 2>&1 &
bob=$!
pids+=($bob)

# Alice: the client as it ships, its profile pointing at the service.
export CORVANE_HOME="$work/alice"
mkdir -p "$CORVANE_HOME/data/Core"
sed -e "s/^RouterPort0=[0-9]*/RouterPort0=$router/" -e "s/^IRCPort0=[0-9]*/IRCPort0=$chat/" \
  "$client/Core/Tq.ini" > "$CORVANE_HOME/data/Core/Tq.ini"
# The service's address is chosen ahead, so that no question waits at the start.
printf '[Preferences]\r\nUseExtIp=1\r\n' > "$CORVANE_HOME/data/Core/Tq.cfg"
# The components as script/run-client registers them, and the file-transfer
# component the friends window creates.
for set in "$build/COM/Cenrick/libCenrick.so $build/COM/Hearthen/libHearthen.so" \
  "$client/Plugins/libMirrendel.so $client/libDmPlugin.so $build/COM/Echolt/libEcholt.so $build/COM/Chattock/libChattock.so $build/COM/Revisk/libRevisk.so" \
  "$client/Plugins/libCordeline.so" "$build/COM/Carrisk/libCarrisk.so"; do
  # shellcheck disable=SC2086
  "$client/VantorRegisterServers" $set >/dev/null || fail "cannot register $set"
done
# Her windows open at the screen's top left, as script/run-friends places them.
"$build/Plugins/FriendsPlugin/friends-preview" place 0 0 >/dev/null || fail "cannot place alice's windows"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
printf 'loopback\n' > "$work/password"
(cd "$client" && exec ./Vantor +user alice +pswdfile "$work/password" -f) 2> "$work/alice.log" &
pids+=($!)

box="Vantor@316x73"
python3 "$keys" wait "$box" "$bound" move "$box" 60 20 key Return || fail "no download message box"
python3 "$keys" wait Friends "$bound" || fail "no friends window"
# Bob's row in the tree, once he is online (his status dot green).
python3 "$keys" colour Friends 32 84 22cc22 60 "$bound" || fail "bob is not shown online"
# The friend menu on bob's row: Chat, then New chat (the menu and its pop-up
# open where the click was: screen places).
python3 "$keys" sleep 1 rclick Friends 52 84 sleep 1 click - 92 174 sleep 1 click - 272 174 \
  wait "Chat 1" "$bound" || fail "the friend menu opened no chat"
# A line sent before bob is in the chat would find nobody: bob says when he is.
for _ in $(seq 1 $((bound * 10))); do
  grep -q "^chat: bob has come in" "$work/bob.out" && break
  sleep 0.1
done
sleep 1
# The input line: a click into it, a line with a typing error put right by
# BackSpace and Return; then a second line and Ctrl+Return.
python3 "$keys" click "Chat 1" 130 233 type "hello bobx" key BackSpace key Return sleep 1 \
  type "and again" key ctrl+Return || fail "the keys did not go"
code=1
for _ in $(seq 1 $((bound * 10))); do
  kill -0 "$bob" 2>/dev/null || { wait "$bob"; code=$?; break; }
  sleep 0.1
done
[ "$code" = 0 ] || fail "bob did not get both lines (exit $code)"
grep -q "^chat: \[alice\] hello bob$" "$work/bob.out" || fail "bob's log has not alice's first line"
# The input line is empty again: no dark pixels but the caret's.
python3 "$keys" dark "Chat 1" 10 224 255 243 20 || fail "the line stayed in the input"
echo "run_friends_chat_keys: bob got alice's typed lines; her input line is empty"
