#!/usr/bin/env bash
# The real game headless on the offscreen OpenGL device, played through its
# front end by an input script (frontend.input): the start-up videos are
# skipped, the main menu shows, the credits roll and return to it, Training
# leads through the loading screen into a training mission that plays to its
# script's win and its after-action page (whose report "spmissionstats.htm"
# lands in the per-user state folder; SAVE keeps the mission's replay under a
# typed name in the replay folder, VIEW plays it and comes back to the
# page), the page's pop-up menu leads back to
# the menu, and Quit ends the game with exit code 0.
# The main menu's and the loading screen's frames (the game's own
# screenshots) are compared with their goldens; two frames of the credits
# must differ (the text rose). Exit 77 where OpenGL cannot start.
#   run_kelvra_frontend.sh KELVRA DATA GOLDEN_CHECK GOLDEN_DIR
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
check="$3"
golden="$4"
out="$PWD"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
# The version label shows the program file's date: a fixed one, read in UTC.
touch -d "2003-03-05 09:07" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
cd "$dir"
export TZ=UTC SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" CORVANE_D3D8=gl
export CORVANE_HOME="$dir/home" KELVRA_INPUT_SCRIPT="$here/frontend.input"
log="$CORVANE_HOME/state/Game.log"
shots="$CORVANE_HOME/data"
fail() { echo "run_kelvra_frontend: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null; exit 1; }

timeout 240 ./Kelvra >stdout.txt 2>stderr.txt
code=$?
if grep -qs "the OpenGL back end cannot start" stderr.txt stdout.txt "$log"; then
  echo "run_kelvra_frontend: no OpenGL back end, skipped"; exit 77
fi
[ "$code" -ne 124 ] || fail "the game did not end within 240 s"
[ "$code" -eq 0 ] || { cat stderr.txt >&2; fail "exit code $code"; }
grep -q "OrlInputScript: replaying " "$log" || fail "the input script was not read"
grep -q "OrlInputScript: .*cannot click" "$log" && fail "a click found nothing to click"
# Each screen in turn, in the order the script went through them.
expect=("INTRO_MOVIE shown" "MAIN shown" "click MAIN/CREDITS" "CREDITS shown" "click CREDITS" "MAIN shown"
        "click MAIN/TRAINING" "TRAINING shown" "click TRAINING/ACCEPT" "shot" "phase 6" "AFTER_ACTION shown" "shot"
        "click AFTER_ACTION/SAVE" "DIALOG_EDIT_LCD_SHORT shown" "click DIALOG_EDIT_LCD_SHORT/YES" "AFTER_ACTION shown"
        "click AFTER_ACTION/VIEW" "phase 6" "AFTER_ACTION shown"
        "click AFTER_ACTION/PDA_CENTER" "SHELL_MENU3 shown" "click SHELL_MENU3/QUIT" "MAIN shown" "click MAIN/QUIT")
mapfile -t got < <(sed -n 's/^OrlInputScript: frame [0-9]*: //p' "$log" | sed 's/ at [0-9]*,[0-9]*$//' |
                   grep -v -e '^waiting for' -e '^type ' -e '^key ' -e '^click TRAINING/BOX/')
[ "${got[*]}" = "${expect[*]}" ] || fail "the steps went: ${got[*]}"
grep -qF 'Mission ended: result 1' "$log" || fail "the training mission did not end in its win"
grep -qF "RunGame: Game shut down" "$log" || fail "the game did not shut down"
report="$CORVANE_HOME/state/spmissionstats.htm"
[ -f "$report" ] || fail "the after-action page wrote no report"
grep -q "^<CAPTION ALIGN=top>Mission Stats (" "$report" || fail "the report has no caption"
grep -q "^<TD>Name</TD><TD>Team</TD>" "$report" || fail "the report has no header"
[ "$(grep -c "^<TR>" "$report")" -gt 1 ] || fail "the report has no soldier"
[ -s "$CORVANE_HOME/data/save/replay/night run.rpf" ] || fail "the replay was not kept as night run.rpf: $(ls "$CORVANE_HOME/data/save/replay")"
# VIEW played the kept journal, not a new mission: the network manager played
# it back, and no second journal was recorded.
grep -qF "HvNetworkMgr: playing back the replay journal night run.rpf" "$log" || fail "VIEW did not play the kept replay"
[ "$(grep -c "OrlGameMgr: recording the mission's replay" "$log")" -eq 1 ] || fail "the replay recorded a journal of its own"
ls "$shots"/ScreenShot0.bmp "$shots"/ScreenShot1.bmp "$shots"/ScreenShot2.bmp "$shots"/ScreenShot3.bmp >/dev/null 2>&1 ||
  fail "four screenshots were not taken: $(ls "$shots")"
cd "$out"
"$check" "$shots/ScreenShot0.bmp" "$golden/frontend_main_menu.png" 3 || fail "the main menu differs from its golden"
"$check" --differ "$shots/ScreenShot1.bmp" "$shots/ScreenShot2.bmp" || fail "the credits did not roll"
"$check" "$shots/ScreenShot3.bmp" "$golden/frontend_loading.png" 3 || fail "the loading screen differs from its golden"
echo "run_kelvra_frontend: ok"
