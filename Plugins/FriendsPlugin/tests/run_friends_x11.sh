#!/usr/bin/env bash
# Two people at their friends windows on one X server (run by
# testing/tools/with-xvfb.sh), as `script/run-friends` starts them: alice and
# bob, each a Vantor of his own with the friends plug-in, logged in to the
# test service. Everything is done with the pointer and the keyboard through
# the X test extension (script/x-input):
# 0. alice hears bob come online (the event's sound, recorded through OpenAL
#    Soft's wave back end);
# 1. alice's friend menu on bob, "History": a history window is mapped;
# 2. alice's friend menu on bob, "Send a file", the path typed, Send; bob
#    double-clicks alice's blinking row, answers Yes and Save: the file
#    arrives in bob's Download folder byte for byte and both are told so; bob
#    heard the offer come.
# Both clients count their transfer ports from the same base, as two clients
# of one machine do.
#   run_friends_x11.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
client=$build/client
. "$src/testing/tools/client-x11-test.sh"
client_test_begin run_friends_x11 "$build"
X=$build/testing/corvane_x11_window
input() { "$src/script/x-input" "$@"; }
bound=60

# The mapped window with this title: "X Y W H", or nothing.
place() {
  "$X" list | awk -v t="\"$1\"" '$2 == "mapped" && substr($0, index($0, "\"")) == t {
      split($3, a, /[x+]/); print a[3], a[4], a[1], a[2]; exit }'
}
# Waits for such a window (at least W x H) and sets WX WY WW WH.
await() {
  local p
  for _ in $(seq $((bound * 10))); do
    p=$(place "$1")
    if [ -n "$p" ]; then
      set -- "$1" ${2:-1} ${3:-1} $p
      if [ "$6" -ge "$2" ] && [ "$7" -ge "$3" ]; then WX=$4 WY=$5 WW=$6 WH=$7; return 0; fi
    fi
    sleep 0.1
  done
  return 1
}

client_test_service "$src" --sample-users
. "$src/script/games-data"
games_data_serve "$src/DmCore/sample/Core/Games.ini" "$work/gamesdata" || fail "no games catalogue"
pids+=("$GAMES_DATA_PID")

for name in alice bob; do
  home=$work/$name/home
  mkdir -p "$home/data/Core" "$work/$name/run"
  chmod 700 "$work/$name/run"
  printf 'loopback\n' >"$work/$name/password"
  printf '[Preferences]\r\nUseExtIp=1\r\n' >"$home/data/Core/Tq.cfg"
  url=${GAMES_DATA_URL//\\/\\\\}
  sed "s|^\[Games\]\r\?\$|&\nVantorGamesDataURL=$url|" "$client/Core/Tq.ini" >"$home/data/Core/Tq.ini"
  test_service_ports "$home/data/Core/Tq.ini"
  export CORVANE_HOME=$home
  "$client/VantorRegisterServers" "$build/COM/Cenrick/libCenrick.so" "$build/COM/Hearthen/libHearthen.so" \
    "$client/Plugins/libMirrendel.so" "$client/libDmPlugin.so" "$build/COM/Echolt/libEcholt.so" \
    "$build/COM/Chattock/libChattock.so" "$build/COM/Revisk/libRevisk.so" "$client/Plugins/libCordeline.so" \
    "$build/COM/Carrisk/libCarrisk.so" >/dev/null || fail "cannot register the servers"
  # Alice's windows at the top left, bob's beside them, as script/run-friends places them.
  row=0 left=0
  if [ $name = bob ]; then row=2 left=640; fi
  "$build/Plugins/FriendsPlugin/friends-preview" place $left 0 >/dev/null || fail "cannot place $name's windows"
  printf '[general]\nchannels = mono\nsample-type = int16\nfrequency = 22050\n[wave]\nfile = %s\n' \
    "$work/$name.wav" >"$work/$name.alsoft.conf"
  (cd "$client" && CORVANE_TRAY_ROW=$row XDG_RUNTIME_DIR=$work/$name/run \
    ALSOFT_DRIVERS=wave ALSOFT_CONF=$work/$name.alsoft.conf \
    exec ./Vantor +user $name +pswdfile "$work/$name/password" -f) >"$work/$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq $((bound * 10))); do grep -q "logged in as $name" "$work/$name.log" && break; sleep 0.1; done
done
unset CORVANE_HOME

# Alice's window is the left one, bob's the right one.
friends() { "$X" list | awk '$2 == "mapped" && / "Friends"$/ {split($3, a, /[x+]/); print a[3], a[4]}' | sort -n; }
for _ in $(seq $((bound * 10))); do [ "$(friends | wc -l)" = 2 ] && break; sleep 0.1; done
[ "$(friends | wc -l)" = 2 ] || fail "the two friends windows did not open"
read -r ax ay < <(friends | head -1)
read -r bx by < <(friends | tail -1)
sleep 2 # the lists fill as the presence comes

# What a person heard: true when the recording holds a note of about FREQ Hz
# (within 3 %) lasting at least MS, waiting for it up to the bound.
heard() {
  for _ in $(seq $((bound * 5))); do
    [ -f "$1" ] && python3 "$src/testing/tools/wave_notes.py" "$1" 2>/dev/null |
      awk -v f="$2" -v ms="$3" '$1 >= f * 0.97 && $1 <= f * 1.03 && $2 >= ms {found = 1} END {exit !found}' && return 0
    sleep 0.2
  done
  return 1
}

# 0. Bob came online after alice: her friends window played its sound (784 Hz, 200 ms).
heard "$work/alice.wav" 784 150 || fail "alice did not hear bob come online: $(python3 "$src/testing/tools/wave_notes.py" "$work/alice.wav" 2>&1 | tr '\n' ' ')"

# Waits for a window mapped since the list in $1, at least W x H (and at
# most MAXH high, when given), and sets WX WY WW WH.
mapped() { "$X" list | awk '$2 == "mapped" {print $1}' | sort; }
await_new() {
  local before=$1 id
  for _ in $(seq $((bound * 10))); do
    for id in $(comm -13 <(printf '%s\n' "$before") <(mapped)); do
      read -r WW WH WX WY < <("$X" list | awk -v id="$id" '$1 == id {split($3, a, /[x+]/); print a[1], a[2], a[3], a[4]}')
      [ "${WW:-0}" -ge "$2" ] && [ "${WH:-0}" -ge "$3" ] && [ "$WH" -le "${4:-100000}" ] && return 0
    done
    sleep 0.1
  done
  return 1
}

# 1. History from the friend menu: a window with the history list.
input rclick $((ax + 53)) $((ay + 84)) sleep 1
before=$(mapped)
input click $((ax + 101)) $((ay + 273))
await_new "$before" 200 200 || fail "the friend menu's History opened no window"
hx=$WX hy=$WY
input click $((hx + 120)) $((hy + 209)) # its Close
for _ in $(seq $((bound * 10))); do
  "$X" list | awk -v x="+$hx+$hy" '$2 == "mapped" && index($3, x) && $3 ~ /^2[0-9][0-9]x/' | grep -q . || break
  sleep 0.1
done

# 2. A file from alice to bob.
head -c 300000 /dev/urandom >"$work/sendme.bin"
input rclick $((ax + 53)) $((ay + 84)) sleep 1 click $((ax + 111)) $((ay + 195))
await "Send a file" 100 100 || fail "no send-file window"
input click $((WX + 120)) $((WY + 51)) type "$work/sendme.bin" click $((WX + 98)) $((WY + 134))
sleep 1
before=$(mapped)
input dclick $((bx + 55)) $((by + 84))
# The question box (Yes is its left button), not the receive window under it.
await_new "$before" 200 50 90 || fail "bob was not asked to accept the file"
# The offer's sound: 523 Hz, then 784 Hz.
heard "$work/bob.wav" 523 90 && heard "$work/bob.wav" 784 150 ||
  fail "bob did not hear the offer: $(python3 "$src/testing/tools/wave_notes.py" "$work/bob.wav" 2>&1 | tr '\n' ' ')"
input click $((WX + WW / 2 - 40)) $((WY + WH - 23))
await "Save As" 100 100 || fail "no save dialog"
input click $((WX + 230)) $((WY + WH - 17))
received=$work/bob/home/data/Core/Profiles/bob/Download/sendme.bin
for _ in $(seq $((bound * 10))); do [ -f "$received" ] && break; sleep 0.1; done
[ -f "$received" ] || fail "the file did not arrive"
cmp -s "$work/sendme.bin" "$received" || fail "the received file differs from the sent one"
ls "$work/bob/home/data/Core/Profiles/bob/Download" | grep -q part && fail "a partial file was left"
echo "run_friends_x11: alice heard bob come online; the friend menu's History opens its window; a file sent by the menu arrived byte for byte, and bob heard it offered"
