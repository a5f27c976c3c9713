#!/usr/bin/env bash
# The real game headless on the offscreen OpenGL device, the yard mission
# started from the command line and its in-game panels played by an input
# script (panels.input): the menu key opens the action menu, SAVE GAME and a
# typed name write a new save, the save dialog opened again lists it, the
# console key opens the console and "echo hello" is run, RESTART ACTION
# confirmed reloads the checkpoint that the mission's start wrote and goes
# back to play, QUIT leaves for the
# main menu and its Quit ends the game. The save's header carries the typed
# name. (The frames are not compared: the yard's soldiers move between runs;
# the panels' goldens are the screens' own tests'.) Exit 77 where OpenGL
# cannot start.
# With "panels_end" the mission's end instead (panels_end.input): END
# MISSION from the action menu ends the mission without a result on its
# after-action page, which writes its statistics report; the pop-up menu's
# QUIT leads to the main menu.
#   run_kelvra_panels.sh KELVRA DATA [panels_end]
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
road="${3:-panels}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
cd "$dir"
export TZ=UTC SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" CORVANE_D3D8=gl
export CORVANE_HOME="$dir/home" KELVRA_INPUT_SCRIPT="$here/$road.input"
log="$CORVANE_HOME/state/Game.log"
fail() { echo "run_kelvra_panels: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null; exit 1; }

timeout 240 ./Kelvra -mission mission/yard.mis >stdout.txt 2>stderr.txt
code=$?
if grep -qs "the OpenGL back end cannot start" stderr.txt stdout.txt "$log"; then
  echo "run_kelvra_panels: no OpenGL back end, skipped"; exit 77
fi
[ "$code" -ne 124 ] || fail "the game did not end within 240 s"
[ "$code" -eq 0 ] || { cat stderr.txt >&2; fail "exit code $code"; }
grep -q "OrlInputScript: .*cannot click" "$log" && fail "a click found nothing to click"
if [ "$road" = panels_end ]; then
  expect=("phase 6" "ACTION_MENU shown" "click ACTION_MENU/END_MISSION" "phase 7" "AFTER_ACTION shown" "click AFTER_ACTION/PDA_CENTER"
          "SHELL_MENU3 shown" "click SHELL_MENU3/QUIT" "MAIN shown" "click MAIN/QUIT")
  mapfile -t got < <(sed -n 's/^OrlInputScript: frame [0-9]*: //p' "$log" | sed 's/ at [0-9]*,[0-9]*$//' |
                     grep -v -e '^waiting for' -e '^type ' -e '^key ')
  [ "${got[*]}" = "${expect[*]}" ] || fail "the steps went: ${got[*]}"
  # END MISSION: no result (212 with 0), the after-action page's report.
  grep -qF "Mission ended: result 0" "$log" || fail "END MISSION did not end the mission without a result"
  report="$(find "$CORVANE_HOME" -iname spmissionstats.htm | head -1)"
  [ -s "$report" ] || fail "the after-action page wrote no spmissionstats.htm"
  echo "run_kelvra_panels: end ok"
  exit 0
fi
expect=("phase 6" "ACTION_MENU shown" "click ACTION_MENU/SAVE_GAME" "SAVE_MENU shown" "click SAVE_MENU/NEW_SAVE_GAME"
        "ACTION_MENU shown" "click ACTION_MENU/SAVE_GAME" "SAVE_MENU shown" "click SAVE_MENU/BOX/SAVE_LIST/SAVE0"
        "click SAVE_MENU/CANCEL" "CONSOLE shown" "ACTION_MENU shown" "click ACTION_MENU/RESTART_ACTION"
        "DIALOG_YESNO_ACTION shown" "click DIALOG_YESNO_ACTION/YES" "phase 6" "ACTION_MENU shown"
        "click ACTION_MENU/QUIT" "MAIN shown" "click MAIN/QUIT")
mapfile -t got < <(sed -n 's/^OrlInputScript: frame [0-9]*: //p' "$log" | sed 's/ at [0-9]*,[0-9]*$//' |
                   grep -v -e '^waiting for' -e '^type ' -e '^key ')
[ "${got[*]}" = "${expect[*]}" ] || fail "the steps went: ${got[*]}"
save="$(find "$CORVANE_HOME" -path "*/save/game/save0000.sav" | head -1)"
[ -s "$save" ] || fail "no save0000.sav was written: $(find "$dir" -name "*.sav")"
# The header's title is the typed name, in 16-bit characters.
tr -d '\000' <"$save" | grep -qa "Yard run" || fail "the save's header does not carry the typed name"
grep -qF "OrlUIMgr: console line: echo hello" "$log" || fail "the console's line was not run"
# A mission started by "-mission" writes its checkpoint once its load is
# over, and RESTART ACTION reloads it from the save folder.
grep -q "Load request refused" "$log" && fail "the restart's load request was refused"
checkpoint="$(find "$CORVANE_HOME" -path "*/save/game/checkpoint.sav" | head -1)"
[ -s "$checkpoint" ] || fail "the mission's start wrote no checkpoint.sav"
grep -q "Could not open file .*checkpoint.sav" "$log" && fail "the restart found no checkpoint"
grep -q "HvGameStateMgr: the game is loaded from .*checkpoint.sav" "$log" || fail "the restart did not reload the checkpoint"
# The grenade's one model name serves the hand too.
grep -q "InventoryItem: Could not load model" "$log" && fail "an item in the hand has no model"
echo "run_kelvra_panels: ok"
