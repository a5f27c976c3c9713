#!/usr/bin/env bash
# The real game headless on the offscreen OpenGL device, its options screen
# played by an input script (options.input): OPTIONS opened from the main
# menu, the gamma stepped up, the second display mode (800 x 600, 16 bits:
# the 16-bit modes come first) chosen and the master volume down, ACCEPT,
# Quit. The options file the game wrote holds the three changes, and the key
# map named in it was written to the (per-user) save folder. Exit 77 where OpenGL cannot start.
#   run_kelvra_options.sh KELVRA DATA
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
cd "$dir"
export TZ=UTC SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" CORVANE_D3D8=gl
export CORVANE_HOME="$dir/home" KELVRA_INPUT_SCRIPT="$here/options.input"
log="$CORVANE_HOME/state/Game.log"
fail() { echo "run_kelvra_options: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null; exit 1; }

timeout 240 ./Kelvra >stdout.txt 2>stderr.txt
code=$?
if grep -qs "the OpenGL back end cannot start" stderr.txt stdout.txt "$log"; then
  echo "run_kelvra_options: no OpenGL back end, skipped"; exit 77
fi
[ "$code" -ne 124 ] || fail "the game did not end within 240 s"
[ "$code" -eq 0 ] || { cat stderr.txt >&2; fail "exit code $code"; }
grep -q "OrlInputScript: .*cannot click" "$log" && fail "a click found nothing to click"
expect=("INTRO_MOVIE shown" "MAIN shown" "click MAIN/OPTIONS" "OPTIONS shown" "click OPTIONS/TAB_GRAPHICS"
        "click OPTIONS/GRAPHICS/BULLET_NEXT0" "click OPTIONS/GRAPHICS/GRAPHICS_BOX/GRAPHICS_LIST/MODE1"
        "click OPTIONS/TAB_SOUND" "click OPTIONS/SOUND/VOL_PREV0"
        "click OPTIONS/ACCEPT" "MAIN shown" "click MAIN/QUIT")
mapfile -t got < <(sed -n 's/^OrlInputScript: frame [0-9]*: //p' "$log" | sed 's/ at [0-9]*,[0-9]*$//' |
                   grep -v -e '^waiting for' -e '^type ' -e '^key ')
[ "${got[*]}" = "${expect[*]}" ] || fail "the steps went: ${got[*]}"
options="$(find "$dir" -name options.xml -not -path "*/data/*" | head -1)"
[ -n "$options" ] || fail "no options.xml was written"
grep -q "<Gamma>0.600000</Gamma>" "$options" || fail "the gamma step did not reach $options: $(cat "$options")"
grep -q "<MasterVolume>0.900000</MasterVolume>" "$options" || fail "the volume step did not reach $options"
grep -q '<VideoResolution Width = "800" Height = "600" BitDepth = "16"/>' "$options" ||
  fail "the chosen mode did not reach $options: $(grep VideoResolution "$options")"
# The save folder maps to the per-user one.
keys="$(find "$CORVANE_HOME" -path "*/save/game/*" -iname "defplayr.keys" | head -1)"
[ -n "$keys" ] || fail "the key map was not written to the save folder: $(find "$dir" -iname "*.keys")"
echo "run_kelvra_options: ok"
