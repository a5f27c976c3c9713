#!/usr/bin/env bash
# The real game headless on the offscreen OpenGL device, played through the
# custom-mission road by an input script (custom.input): CUSTOM MISSION, the
# briefed sample mission "Ambush Drill" accepted, its briefing with its
# three soldiers in the 3-D view, CONTINUE; the
# squad's organisation file (data\temp\avatar.toe) holds the briefing's
# three team members in the outfit's kits; in play the orders key's panel
# spreads the squad's formation; the mission plays to its script's win, the debriefing's menu QUIT leads back to the menu (in a
# campaign after its question); on the custom road REPLAYS then plays the
# mission's journal to its end, back to the list, whose BACK leads to the
# menu; Quit ends the game with exit code 0.
# With "campaign" the campaign road instead (campaign.input), on the sample
# mod laid beside the data and switched on in the game folder's
# "ModsSet.txt": CAMPAIGN, NEW CAMPAIGN on the mod's campaign, the briefing
# with its intelligence, its pop-up menu's OPTIONS turning the campaign's
# automatic reload off (into the campaign's state, not the options file),
# CONTINUE; the new campaign's state is written into
# the mod's save folder. Exit 77 where OpenGL cannot start.
#   run_kelvra_custom.sh KELVRA DATA [campaign]
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
road="${3:-custom}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
if [ "$road" = campaign ]; then
  cp -R "$data/../mods"/. "$dir/mods/"
  echo "sample" >"$dir/ModsSet.txt"
fi
cd "$dir"
export TZ=UTC SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" CORVANE_D3D8=gl
export CORVANE_HOME="$dir/home" KELVRA_INPUT_SCRIPT="$here/$road.input"
log="$CORVANE_HOME/state/Game.log"
fail() { echo "run_kelvra_custom: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null; exit 1; }

timeout 240 ./Kelvra >stdout.txt 2>stderr.txt
code=$?
if grep -qs "the OpenGL back end cannot start" stderr.txt stdout.txt "$log"; then
  echo "run_kelvra_custom: no OpenGL back end, skipped"; exit 77
fi
[ "$code" -ne 124 ] || fail "the game did not end within 240 s"
[ "$code" -eq 0 ] || { cat stderr.txt >&2; fail "exit code $code"; }
grep -q "OrlInputScript: .*cannot click" "$log" && fail "a click found nothing to click"
if [ "$road" = campaign ]; then
  expect=("INTRO_MOVIE shown" "MAIN shown" "click MAIN/CAMPAIGN" "SINGLE_SETUP shown" "click SINGLE_SETUP/BOX/NEW_CAMPAIGN"
          "NEW_CAMPAIGN shown" "click NEW_CAMPAIGN/ACCEPT" "SINGLE_BRIEFING shown" "click SINGLE_BRIEFING/DETAILTAB_INTEL"
          "SHELL_MENU shown" "click SHELL_MENU/OPTIONS" "OPTIONS shown" "click OPTIONS/TAB_GAMEPLAY"
          "click OPTIONS/GAMEPLAY/AUTORELOAD" "click OPTIONS/ACCEPT" "SINGLE_BRIEFING shown"
          "click SINGLE_BRIEFING/CONTINUE" "phase 6" "AFTER_ACTION shown" "click AFTER_ACTION/PDA_CENTER"
          "SHELL_MENU3 shown" "click SHELL_MENU3/QUIT" "DIALOG_YESNO_LCD shown" "click DIALOG_YESNO_LCD/YES"
          "MAIN shown" "click MAIN/QUIT")
else
  expect=("INTRO_MOVIE shown" "MAIN shown" "click MAIN/CUSTOM_MISSION" "QUICK_MISSION shown"
          "click QUICK_MISSION/BOX/MISSION_LIST/MISSION_0" "click QUICK_MISSION/ACCEPT" "SINGLE_BRIEFING shown"
          "click SINGLE_BRIEFING/DETAILTAB_OBJECTIVES" "click SINGLE_BRIEFING/TEAM_SWITCH" "click SINGLE_BRIEFING/CONTINUE" "phase 6"
          "COMMAND_MODE shown" "click COMMAND_MODE/FORMATION_S" "AFTER_ACTION shown" "click AFTER_ACTION/PDA_CENTER" "SHELL_MENU3 shown" "click SHELL_MENU3/QUIT"
          "MAIN shown" "click MAIN/REPLAYS" "REPLAY shown" "click REPLAY/BOX/REPLAY0" "click REPLAY/ACCEPT"
          "phase 6" "phase 7" "REPLAY shown" "click REPLAY/BACK" "MAIN shown" "click MAIN/QUIT")
fi
mapfile -t got < <(sed -n 's/^OrlInputScript: frame [0-9]*: //p' "$log" | sed 's/ at [0-9]*,[0-9]*$//' |
                   grep -v -e '^waiting for' -e '^type ' -e '^key ')
[ "${got[*]}" = "${expect[*]}" ] || fail "the steps went: ${got[*]}"
toe="$(find "$CORVANE_HOME" "$dir/data" -iname avatar.toe -path "*temp*" | head -1)"
[ -n "$toe" ] || fail "no avatar.toe was written"
grep -q 'Name = "_Alpha"' "$toe" || fail "the squad's team is not in $toe: $(cat "$toe")"
[ "$(grep -c '<Actor ' "$toe")" -eq 3 ] || fail "the squad is not three soldiers: $(cat "$toe")"
grep -q 'Name = "_Pvt\. [A-Za-z]*" File = "[a-z]*\.atr" Kit = "medic\.kit"' "$toe" || fail "the outfit's third kit is not in $toe: $(cat "$toe")"
grep -qF 'Mission ended: result 1' "$log" || fail "the mission did not end in its win"
# The briefing's squad stood in the menus' 3-D view (the sample menu room).
grep -qF 'SPBriefing: 3 soldiers stand in the 3-D view' "$log" || fail "the briefing's three soldiers were not built"
if [ "$road" = custom ]; then
  # The orders panel's SPREAD reached the squad's fire team.
  grep -q "OrlAIMgr: fire team [0-9]*/[0-9]*/[0-9]* takes formation 1" "$log" || fail "the orders panel's SPREAD reached no fire team"
  # The replay list's Play ran the recorded traffic, not only the snapshot.
  played="$(sed -n 's/^HvNetMessagePlayer: the journal ended after \([0-9]*\) messages at replay time \([0-9]*\).*/\1 \2/p' "$log" | tail -1)"
  [ -n "$played" ] || fail "the replay list played no journal"
  read -r messages seconds <<<"$played"
  [ "$messages" -gt 10 ] && [ "$seconds" -ge 10 ] || fail "the replay stopped early: $messages messages, $seconds s"
fi
if [ "$road" = campaign ]; then
  # The mod's save folder (writes go to the per-user copy of the game folder).
  state="$(find "$dir/mods" "$CORVANE_HOME" -ipath "*mods/sample/save/game/campaign.csf" | head -1)"
  [ -n "$state" ] || fail "the new campaign's state is not in the mod's save folder: $(find "$dir" -iname "*.csf")"
  # OPTIONS in the campaign switched its automatic reload off: the campaign
  # state's first byte; the options file keeps the player's own value (on).
  [ "$(od -An -tu1 -N1 "$state" | tr -d ' ')" = 0 ] || fail "the campaign state keeps its automatic reload on"
  options="$(find "$CORVANE_HOME" -name options.xml | head -1)"
  [ -n "$options" ] || fail "ACCEPT wrote no options.xml"
  grep -q '<AutoReloadOn>TRUE<' "$options" || fail "the campaign's value went into options.xml: $(grep AutoReloadOn "$options")"
fi
echo "run_kelvra_custom: $road ok"
