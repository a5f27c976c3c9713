#!/usr/bin/env bash
# Where Vantor's windows land on a 1024x768 screen (run by
# testing/tools/with-xvfb.sh), bare or under a window manager (openbox with
# its own config folder), a person logging in through the X test extension:
# 1. the login dialog is mapped wholly inside the screen;
# 2. typed user and password and a click on Login log in; the catalogue
#    download's message box (a window with a caption) opens inside the screen
#    at the same place bare and under openbox, which frames it;
# 3. after OK nothing is mapped but the tray stand-in: the hidden main window
#    and button bar show nothing.
#   run_vantor_screen.sh bare|openbox VANTOR REGISTER CENRICK HEARTHEN SERVICE X11WINDOW XINPUT
set -u
mode=$1 vantor=$2 register=$3 cenrick=$4 hearthen=$5 service=$6 x11=$7 xinput=$8
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-screen-XXXXXX")
service_pid="" vantor_pid="" wm_pid=""
cleanup() {
  [ -n "$vantor_pid" ] && kill -9 "$vantor_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "run_vantor_screen ($mode): $*" >&2; xwininfo -root -tree >&2; [ -f "$work/vantor.log" ] && cat "$work/vantor.log" >&2; exit 1; }
bound=60

if [ "$mode" = openbox ]; then
  command -v openbox >/dev/null || { echo "run_vantor_screen: no openbox, skipped"; exit 77; }
  mkdir -p "$work/wm"
  XDG_CONFIG_HOME="$work/wm" XDG_CACHE_HOME="$work/wm" XDG_DATA_HOME="$work/wm" XDG_STATE_HOME="$work/wm" \
    openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 $((bound * 10))); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"
fi

export CORVANE_HOME="$work/home"
unset APPDATA
mkdir -p "$CORVANE_HOME/data/Core"
. "$(dirname "$0")/../../testing/tools/client-x11-test.sh"
client_test_router "$service" "$work/service.out"
started=$?
service_pid=$TEST_ROUTER_PID port=$ROUTER_PORT
[ "$started" = 0 ] || fail "the test service did not start"
printf '[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=%s\r\n' "$port" > "$CORVANE_HOME/data/Core/Tq.ini"
printf '[Preferences]\r\nUseExtIp=1\r\n' > "$CORVANE_HOME/data/Core/Tq.cfg"
"$register" "$cenrick" "$hearthen" >/dev/null || fail "cannot register the servers"
cd "$(dirname "$vantor")"

# "X Y W H" of a client window on the screen.
place() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
# Every mapped client window (SDL2's windows, named) lies wholly on the screen.
all_inside() {
  local ids
  ids=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "[^"]*": ("Vantor".*/\1/p')
  for w in $ids; do
    xwininfo -id "$w" | grep -q IsViewable || continue
    read -r x y wd ht < <(place "$w")
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + wd)) -le 1024 ] && [ $((y + ht)) -le 768 ] ||
      fail "window $w ($(xwininfo -id "$w" | sed -n 's/.*Window id: //p')) at $x,$y ${wd}x$ht runs off the screen"
  done
}

"$vantor" 2> "$work/vantor.log" &
vantor_pid=$!
login=$("$x11" wait "Login" "$bound" | cut -d' ' -f1)
[ -n "$login" ] || fail "no login dialog mapped"
all_inside
read -r lx ly _ _ < <(place "$login")
# The user box, the password box, Login (the template's places at 96 dpi).
"$xinput" click $((lx + 60)) $((ly + 57)) type alice click $((lx + 60)) $((ly + 118)) type secret \
  click $((lx + 230)) $((ly + 58)) || fail "cannot type into the login dialog"
box=$("$x11" wait "Vantor@316x73" "$bound" | cut -d' ' -f1)
[ -n "$box" ] || fail "Login did not log in (no message box)"
all_inside
read -r bx by _ _ < <(place "$box")
# Centred on the screen, where the box places itself.
[ "$bx" = $(((1024 - 316) / 2)) ] && [ "$by" = $(((768 - 73) / 2)) ] || fail "the message box is at $bx,$by, not centred"
if [ "$mode" = openbox ]; then
  extents=$(xprop -id "$box" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
  top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
  [ -n "$top" ] && [ "$top" -gt 0 ] || fail "the message box has no frame (extents: $extents)"
fi
read -r ox oy < <(echo $((bx + 157)) $((by + 48)))
"$xinput" click "$ox" "$oy" || fail "cannot click OK"
for _ in $(seq 1 $((bound * 10))); do grep -q "Vantor: logged in as alice" "$work/vantor.log" && break; sleep 0.1; done
grep -q "Vantor: logged in as alice" "$work/vantor.log" || fail "no login"
"$x11" wait "Vantor@160x24" "$bound" >/dev/null || fail "no tray stand-in"
# The splash may still stand a moment: within the bound only the stand-in stays.
only_tray() {
  mapped=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("Vantor".*/\1/p' |
    while read -r w; do xwininfo -id "$w" | grep -q IsViewable && echo "$w $(place "$w") $(xprop -id "$w" WM_NAME | tr -d '\n')"; done)
  [ "$(echo "$mapped" | wc -l)" = 1 ] && echo "$mapped" | grep -q " 160 24 "
}
for _ in $(seq 1 $((bound * 10))); do only_tray && break; sleep 0.1; done
only_tray || fail "after the login more than the tray stand-in is mapped: [$mapped]"
kill -TERM "$vantor_pid"
wait "$vantor_pid"; code=$?
vantor_pid=""
[ "$code" = 0 ] || fail "exit code $code after SIGTERM"
echo "run_vantor_screen ($mode): the login dialog and the message box open inside the screen; after the login only the tray stand-in is seen"
