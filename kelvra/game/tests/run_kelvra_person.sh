#!/usr/bin/env bash
# The roads a new player takes into a mission, in a real window on a private
# Xvfb server (its own display, folder and processes), checked on the screen
# and on disk. Every click and key is XTest's (person.py): a menu click lands
# in the middle of the component, at the place the game logs for it
# (KELVRA_LOG_LAYOUT). One road a run:
#   training   TRAINING, ACCEPT on the first mission as the page opens it,
#              right after the start-up videos: the mission plays (drawn).
#   campaign   the game folder as shipped (its "ModsSet.txt" switches the
#              sample mod on): NEW CAMPAIGN starts the sample campaign, whose
#              first mission plays to its win; the sample campaign under way
#              resumes on its second mission; the new one resumes and DELETE
#              removes its state from disk.
#   keymap     OPTIONS, Input: the actions are listed, Assign key opens the
#              key-capture dialog over the page (none of the page shows
#              through it), captures a key and ACCEPT writes it into the
#              player's key map file.
#   holes      a training mission from the command line: real clicks put
#              bullet holes on the walls, F11 saves (on disk); a new game
#              loads that save from SAVED GAMES and every hole is placed
#              again (the game's log; the mission is drawn).
#   replay     a recorded yard mission played by "Kelvra replay FILE": the
#              mission is drawn and its end leads to the REPLAYS page.
#   minimap    the compound assault and the training ground: the HUD's mini-map box
#              (bottom centre) shows the soldiers' markers and the walls; the
#              compound assault's also its default plan's route; the
#              compound rescue's, spread over the screen (Tab) and zoomed
#              out ("-"), its evacuation zone.
#   console    the yard: once the mission's first text shows in the HUD's
#              message log (top left), keypad Enter opens the console over
#              it, and nothing of the text shows through the console.
#   enter      the training ground: keypad Enter opens the console, and
#              keypad Enter after a typed line runs it as Return does (the
#              answer shows in the console).
#   textbox    the yard: keypad Enter opens the console, the script's timed
#              text box comes up over the mission, and "echo typed" with
#              Return runs in the console (its answer shows) while the box
#              shows; Escape then closes the console and opens the action
#              menu.
#   dialog     the yard: Escape's action menu hides the scene behind its
#              frame (nothing of the scene shows inside its left edge).
#   text       CUSTOM MISSION's briefing: the "Objectives" tab's text keeps
#              inside the tab; the kit page's text (every item's description)
#              keeps inside its box; the debriefing's objectives stand whole
#              inside their rows, broken where their text says; no screen
#              asked for a text the content lacks (the log).
# Exit 77 without Xvfb, xwd or OpenGL.
#   run_kelvra_person.sh KELVRA DATA ROAD
# No private loopback: Xvfb's display numbers are taken machine-wide, so the
# run stays in the machine's network (and takes the game ports' lock).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
road="$3"
command -v Xvfb >/dev/null && command -v xwd >/dev/null || { echo "run_kelvra_person: no Xvfb or xwd, skipped"; exit 77; }
dir="$(mktemp -d)"
xpid="" gpid=""
cleanup() {
  [ -n "$gpid" ] && kill "$gpid" 2>/dev/null && wait "$gpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$dir/Kelvra" 2>/dev/null || cp "$exe" "$dir/Kelvra"
mkdir -p "$dir/data/save/game" "$dir/data/save/replay" "$dir/mods"
cp -R "$data"/. "$dir/data/"
cp -R "$data/../mods"/. "$dir/mods/"
cp "$data/../ModsSet.txt" "$dir/ModsSet.txt"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "run_kelvra_person: Xvfb did not start" >&2; exit 1; }
cd "$dir"
export DISPLAY=":$(cat display)" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CORVANE_D3D8=gl TZ=UTC
export CORVANE_HOME="$dir/home" HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config" XDG_DATA_HOME="$dir/home/share"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/x11-lsan.supp"
log="$CORVANE_HOME/state/Game.log"
export KELVRA_LOG_LAYOUT=1 PERSON_LOG="$log"
unset KELVRA_INPUT_SCRIPT
person() { python3 "$here/person.py" "$@"; }
# KELVRA_PERSON_SHOTS, when set, names a folder that keeps the screen as it stood at a failure.
fail() {
  [ -n "${KELVRA_PERSON_SHOTS:-}" ] && "$here/../../../script/x-input" shot "$KELVRA_PERSON_SHOTS/$road-failed.png"
  echo "run_kelvra_person: $road: $*" >&2; echo "--- Game.log" >&2; grep -v "FindFile could not find" "$log" >&2 2>/dev/null; exit 1; }
# game ARGS...: the game in the background.
game() {
  ./Kelvra "$@" >>stdout.txt 2>>stderr.txt &
  gpid=$!
}
# until PATTERN SECONDS: waits for a log line (fixed text); fails when the game ends or time runs out.
until_log() {
  for _ in $(seq $(( $2 * 5 ))); do
    grep -qF -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$gpid" 2>/dev/null || fail "the game ended before \"$1\""
    sleep 0.2
  done
  fail "no \"$1\" within $2 s"
}
# finish SECONDS [CODE]: the game's end within that time, with that exit code (0).
finish() {
  for _ in $(seq $(( $1 * 5 ))); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$gpid" 2>/dev/null && fail "the game did not end within $1 s"
  wait "$gpid"
  local code=$?
  gpid=""
  [ "$code" -eq "${2:-0}" ] || { tail -20 stderr.txt >&2; fail "exit code $code"; }
}
drawn() { # the screen shows a scene: many colours
  local n
  n="$(person colours)"
  [ "$n" -ge 64 ] || fail "$1: the screen shows $n colours"
}
opengl() {
  grep -qs "the OpenGL back end cannot start" stderr.txt stdout.txt "$log" &&
    { echo "run_kelvra_person: no OpenGL back end, skipped"; exit 77; }
}
# The mission left through the action menu, the game through the menu's QUIT.
leave=$'key ESCAPE\nwait ACTION_MENU\nclick ACTION_MENU/QUIT\nwait MAIN\nclick MAIN/QUIT'
# play STEPS: a person's steps, one a line: "menu" (past the start-up
# videos), "wait SCREEN", "click SCREEN/PATH", "key NAME" (Escape tapped,
# any other held as a press), "gap N" (N frames of 60 a second), "wait phase
# 6" (the mission's play, from the log).
play() {
  local args=() line
  while IFS= read -r line; do
    case "$line" in
    "") ;;
    "wait phase 6")
      [ ${#args[@]} -eq 0 ] || person "${args[@]}" || fail "a person's step failed"
      args=()
      until_log "OrlLayout: in play" 180 ;;
    gap\ *) args+=(sleep "$(awk "BEGIN { print ${line#gap } / 60 }")") ;;
    "key ESCAPE") args+=(tap Escape) ;;
    key\ *) args+=(hold "$(tr A-Z a-z <<<"${line#key }")" 0.15) ;;
    *) read -ra words <<<"$line"; args+=("${words[@]}") ;;
    esac
  done <<<"$1"
  [ ${#args[@]} -eq 0 ] || person "${args[@]}" || fail "a person's step failed"
}
# started: the game shows its first screen (whose places it logs).
# The first screen within 180 s: a sanitized game starting its OpenGL device on a
# loaded machine took over a minute.
started() { until_log "OrlLayout: " 180; opengl; }

case "$road" in
training)
  game
  started
  play $'menu\nclick MAIN/TRAINING\nwait TRAINING\nclick TRAINING/ACCEPT\nwait phase 6'
  sleep 2
  drawn "the training mission"
  play "$leave"
  finish 120
  grep -qF "Not enough insertion zones" "$log" && fail "the mission found no insertion zone"
  ;;
campaign)
  game
  started
  play $'menu\nclick MAIN/CAMPAIGN\nwait SINGLE_SETUP\nclick SINGLE_SETUP/BOX/NEW_CAMPAIGN\nwait NEW_CAMPAIGN'
  sleep 1
  [ "$(person colours)" -ge 8 ] || fail "the new-campaign page is not drawn"
  play $'click NEW_CAMPAIGN/ACCEPT\nwait SINGLE_BRIEFING\nclick SINGLE_BRIEFING/CONTINUE\nwait phase 6'
  sleep 2
  drawn "the new campaign's first mission"
  play $'wait AFTER_ACTION\nclick AFTER_ACTION/PDA_CENTER\nwait SHELL_MENU3\nclick SHELL_MENU3/QUIT\nwait DIALOG_YESNO_LCD\nclick DIALOG_YESNO_LCD/YES\nwait MAIN\nclick MAIN/CAMPAIGN\nwait SINGLE_SETUP\nclick SINGLE_SETUP/BOX/PLAYER0\nclick SINGLE_SETUP/RESUME_CAMPAIGN\nwait CAMPAIGN_MISSION\nclick CAMPAIGN_MISSION/ACCEPT\nwait SINGLE_BRIEFING\nclick SINGLE_BRIEFING/BACK\nwait CAMPAIGN_MISSION\nclick CAMPAIGN_MISSION/BACK\nwait SINGLE_SETUP\nclick SINGLE_SETUP/BOX/PLAYER1\nclick SINGLE_SETUP/RESUME_CAMPAIGN\nwait CAMPAIGN_MISSION\nclick CAMPAIGN_MISSION/BACK\nwait SINGLE_SETUP\nclick SINGLE_SETUP/BOX/PLAYER1\nclick SINGLE_SETUP/DELETE_CAMPAIGN\nwait DIALOG_YESNO\nclick DIALOG_YESNO/YES\nclick SINGLE_SETUP/BACK\nwait MAIN\nclick MAIN/QUIT'
  finish 120
  grep -qF "Could not set save path" "$log" && fail "a campaign lies outside the mods"
  grep -qF "CampaignFile: Could not open" "$log" && fail "a campaign file did not open"
  grep -qF "Mission ended: result 1" "$log" || fail "the new campaign's first mission was not won"
  # The sample campaign under way resumes on its second mission.
  grep -qF "OrlRulesMgr: mission locked: drill.mis" "$log" || fail "the sample campaign did not resume on the drill"
  # The new campaign's state was written into the mod's save folder (it was
  # listed: the person clicked its row), and DELETE took it away.
  [ -z "$(find "$dir" -ipath '*mods/sample/save/game/campaign.csf')" ] ||
    fail "DELETE left the new campaign's state: $(find "$dir" -ipath '*mods/sample/save/game/*')"
  ;;
keymap)
  game
  started
  play $'menu\nclick MAIN/OPTIONS\nwait OPTIONS\nclick OPTIONS/TAB_INPUT\nclick OPTIONS/INPUT/INPUT_TAB_ACTION\nclick OPTIONS/INPUT/INPUT_ACTION_BOX/INPUT_ACTION_LIST/ACTION_KEY5\nclick OPTIONS/INPUT/MAP_KEY\nwait DIALOG_KEYMAP'
  sleep 1
  drawn "the options page with its key list"
  # The dialog (120,165 400x150) covers the page: right of its title, its
  # line and its CANCEL only its fill shows, none of the page's texts behind.
  read -r upper lower <<<"$(person ink 412 175 98 95 ink 376 270 134 36 | tr '\n' ' ')"
  [ "$upper" = 0 ] && [ "$lower" = 0 ] ||
    fail "the page's widgets show over the key-capture dialog ($upper, $lower pixels)"
  play $'key J\nwait OPTIONS\nclick OPTIONS/ACCEPT\nwait MAIN\nclick MAIN/QUIT'
  finish 120
  keys="$(find "$CORVANE_HOME" "$dir/data" -iname '*.keys' -newer Kelvra | head -1)"
  [ -n "$keys" ] || fail "ACCEPT wrote no key map"
  grep -qE 'action = "forward" key1 = "[^"]*" key2 = "J"' "$keys" ||
    fail "the key map does not bind forward to J: $(grep -i forward "$keys")"
  ;;
holes)
  game -mission mission/training.mis -toe mission/training.toe
  until_log "recording the mission's replay" 120; opengl
  sleep 2
  for _ in 1 2 3 4 5 6; do person press 1 0.15 sleep 0.35; done
  sleep 1
  person hold F11 0.15
  for _ in $(seq 50); do [ -n "$(find "$CORVANE_HOME" -name quick_save.sav)" ] && break; sleep 0.2; done
  [ -n "$(find "$CORVANE_HOME" -name quick_save.sav)" ] || fail "F11 wrote no quick save"
  sleep 1
  kill "$gpid"; wait "$gpid" 2>/dev/null; gpid=""
  : >"$log"
  game
  started
  play $'menu\nclick MAIN/CUSTOM_MISSION\nwait QUICK_MISSION\nclick QUICK_MISSION/SAVED_GAMES\nwait SAVED_GAMES\nclick SAVED_GAMES/ACCEPT'
  until_log "the game is loaded from" 120
  until_log "OrlLayout: in play" 60
  sleep 2
  drawn "the loaded mission"
  # Where the player stands the holes may be a pixel or two away, so the
  # game's word counts them: every saved hole is on its wall again.
  placed="$(sed -n "s/^Effects: \([0-9]*\) of the saved game's \([0-9]*\) bullet holes placed$/\1 \2/p" "$log" | tail -1)"
  [ -n "$placed" ] || fail "the save held no bullet hole (the shots made none)"
  read -r got saved <<<"$placed"
  [ "$saved" -ge 1 ] && [ "$got" = "$saved" ] || fail "the loaded save placed $got of its $saved bullet holes"
  ;;
replay)
  game -mission mission/yard.mis -exit-at-end
  until_log "recording the mission's replay into " 120; opengl
  finish 120 1 # the win, with -exit-at-end
  file="$(sed -n "s/.*recording the mission's replay into \(.*\.rpf\)$/\1/p" "$log" | tail -1)"
  [ -n "$(find "$CORVANE_HOME" -name "$file")" ] || fail "no replay $file was written"
  : >"$log"
  game replay "$file"
  started
  # While it plays, the mission is drawn (a white screen shows one colour).
  seen=0
  for _ in $(seq 60); do
    [ "$(person colours)" -ge 64 ] && { seen=1; break; }
    kill -0 "$gpid" 2>/dev/null || break
    sleep 0.5
  done
  [ "$seen" = 1 ] || fail "the replay drew no mission"
  # Its end leads to the REPLAYS page, left by BACK; QUIT ends the game.
  play $'wait REPLAY\nclick REPLAY/BACK\nwait MAIN\nclick MAIN/QUIT'
  finish 120
  ;;
minimap)
  # In one picture: the map's small rectangle (0.4 to 0.6 of the width, 0.79
  # to 0.99 of the height) framed by its border's sectors (orange, or red
  # where a threat lies), and inside the border the markers and lines stand
  # out from the box's dark background (the scene itself would also stand
  # out where the HUD is not drawn: hence the border in the same picture).
  # The compound assault, the training ground, then the compound rescue.
  for mission in "compound_assault.mis -toe mission/training.toe" "training.mis -toe mission/training.toe" \
    "compound_rescue.mis -toe mission/volunteers.toe"; do
    read -ra words <<<"$mission"
    [ -f "$log" ] && : >"$log"
    game -mission "mission/${words[0]}" "${words[@]:1}"
    until_log "OrlLayout: in play" 120; opengl
    seen=0 n=0 frame=0
    for _ in $(seq 20); do
      read -r orange red n <<<"$(person snap near 242 174 93 262 377 116 4 near 255 0 0 262 377 116 4 \
        ink 260 383 120 88 | tr '\n' ' ')"
      frame=$((orange + red))
      [ "$frame" -ge 100 ] && [ "$n" -ge 10 ] && { seen=1; break; }
      sleep 0.5
    done
    [ "$seen" = 1 ] || fail "${words[0]}: the mini-map's box shows nothing ($n pixels stand out, $frame of its top border)"
    # The compound assault's default plan: its route runs white (254, 254,
    # 254) from the player, who faces the compound, ahead across the box
    # towards the main building: in the box's upper half, the half ahead of
    # the player (his own diamond, a few pixels at the centre, shares the
    # colour).
    if [ "${words[0]}" = compound_assault.mis ]; then
      route=0
      for _ in $(seq 20); do
        route="$(person near 254 254 254 260 383 120 40)"
        [ "$route" -ge 40 ] && break
        sleep 0.5
      done
      [ "$route" -ge 40 ] || fail "${words[0]}: the mini-map shows no route ahead of the player ($route white pixels)"
    fi
    # The compound rescue's evacuation zone, some 55 m ahead and to the
    # right: Tab spreads the map over the screen and "-" zooms out once, and
    # its outline shows yellow (217, 215, 9) right of the centre, below the
    # message log's line (the log's text and the reticle at the centre are
    # of a like yellow; without the zone some 40 pixels there come near it,
    # the outline brings about 190).
    if [ "${words[0]}" = compound_rescue.mis ]; then
      person hold Tab 0.15 sleep 0.3 hold minus 0.15
      zone=0
      for _ in $(seq 20); do
        zone="$(person near 217 215 9 340 45 160 105)"
        [ "$zone" -ge 100 ] && break
        sleep 0.5
      done
      [ "$zone" -ge 100 ] || fail "${words[0]}: the full-screen mini-map shows no evacuation zone ($zone yellow pixels)"
    fi
    play "$leave"
    finish 120
  done
  ;;
console)
  game -mission mission/yard.mis
  until_log "OrlLayout: in play" 120; opengl
  # The message log's lines start at (10, 25).
  shown=0
  for _ in $(seq 40); do
    [ "$(person ink 10 25 290 16)" -ge 20 ] && { shown=1; break; }
    sleep 0.25
  done
  [ "$shown" = 1 ] || fail "the yard's first text never showed in the message log"
  person hold KP_Enter 0.15 sleep 1
  # The console's second line, right of its prompt, lies over the log's first line.
  seen="$(person faint 20 24 280 16)"
  [ "$seen" = 0 ] || fail "the message log shows through the console ($seen pixels)"
  kill "$gpid"; wait "$gpid" 2>/dev/null; gpid=""
  ;;
enter)
  # The training ground shows no text box that would take the keys.
  game -mission mission/training.mis -toe mission/training.toe
  until_log "OrlLayout: in play" 120; opengl
  sleep 1
  person hold KP_Enter 0.15
  until_log "OrlLayout: CONSOLE/EDIT" 20
  # Before the line the console's newest output line (8,76 624x18) shows only "> ".
  before="$(person sleep 0.5 ink 8 76 624 18)"
  person type "echo typed" hold KP_Enter 0.15
  until_log "OrlUIMgr: console line: echo typed" 20
  sleep 0.5
  after="$(person ink 8 76 624 18)"
  [ "$after" -gt "$before" ] || fail "the console's output line did not show the answer ($before, then $after pixels)"
  kill "$gpid"; wait "$gpid" 2>/dev/null; gpid=""
  ;;
textbox)
  game -mission mission/yard.mis
  until_log "OrlLayout: in play" 120; opengl
  # The console opened before the yard's script shows "Keep moving: ..." in its
  # box (160,185 320x110), 5 s into the mission, for 4 s.
  person hold KP_Enter 0.15
  until_log "OrlLayout: CONSOLE/EDIT" 10
  until_log "OrlLayout: ACTION_INFO " 30
  # The box's empty third line (176,249 288x20) shows only its dark fill.
  before="$(person ink 8 76 624 18)"
  person type "echo typed" hold Return 0.15
  until_log "OrlUIMgr: console line: echo typed" 10
  read -r after filled <<<"$(person snap ink 8 76 624 18 near 16 32 48 176 249 288 20 | tr '\n' ' ')"
  [ "$after" -gt "$before" ] || fail "the console's output line did not show the answer ($before, then $after pixels)"
  [ "$filled" -gt 1000 ] || fail "the box was gone before the line was typed ($filled pixels of its fill)"
  # Escape closes the console (its left part, 8,40 130x30, shows only its dark
  # fill while open); the keys are the mission's again, and the same press,
  # the menu control, opens the action menu: the box takes none of them.
  person tap Escape
  until_log "OrlLayout: ACTION_MENU " 10
  console="$(person sleep 0.3 near 26 31 38 8 40 130 30)"
  [ "$console" -lt 100 ] || fail "Escape did not close the console ($console pixels of its fill)"
  kill "$gpid"; wait "$gpid" 2>/dev/null; gpid=""
  ;;
dialog)
  game -mission mission/yard.mis
  until_log "OrlLayout: in play" 120; opengl
  sleep 1
  play $'key ESCAPE\nwait ACTION_MENU'
  sleep 0.5
  place="$(sed -n 's/^OrlLayout: ACTION_MENU \(-\?[0-9]*\),\(-\?[0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$log" | tail -1)"
  read -r x y w h <<<"$place"
  [ -n "${h:-}" ] || fail "the action menu's place was not logged"
  # A strip of the frame's fill just inside its rim, from near its top to near its bottom.
  seen="$(person faint $((x + 6)) $((y + 20)) 8 $((h - 40)))"
  [ "$seen" = 0 ] || fail "the scene shows through the action menu ($seen pixels)"
  play $'click ACTION_MENU/QUIT\nwait MAIN\nclick MAIN/QUIT'
  finish 120
  ;;
text)
  golden="$here/golden"
  game
  started
  play $'menu\nclick MAIN/CUSTOM_MISSION\nwait QUICK_MISSION\nclick QUICK_MISSION/BOX/MISSION_LIST/MISSION_0\nclick QUICK_MISSION/ACCEPT\nwait SINGLE_BRIEFING'
  sleep 1.5
  # Just inside the tab's left and right edges (406,388 72x24) only its face shows.
  read -r left right <<<"$(person ink 409 392 4 16 ink 471 392 4 16 | tr '\n' ' ')"
  [ "$left" = 0 ] && [ "$right" = 0 ] || fail "the Objectives tab's text runs into its edges ($left, $right pixels)"
  play 'click SINGLE_BRIEFING/DETAILTAB_EQUIPMENT'
  sleep 1
  # The text box lies at 330,200 256x150; below it, down to the tabs, nothing is drawn.
  below="$(person ink 330 351 256 29)"
  [ "$below" = 0 ] || fail "the kit page's text runs out of its box ($below pixels below it)"
  person golden 330 200 256 150 "$golden/briefing_kit_text.png" ||
    fail "the kit page's text is not the outfit's and its items' descriptions"
  play $'click SINGLE_BRIEFING/CONTINUE\nwait AFTER_ACTION'
  sleep 1.5
  # The objective rows start at x 20: left of them the page is bare.
  cut="$(person ink 0 70 20 176)"
  [ "$cut" = 0 ] || fail "the debriefing's objectives run past the page's left edge ($cut pixels)"
  person golden 20 98 300 70 "$golden/debriefing_objectives.png" ||
    fail "the debriefing's objectives are not shown whole, in two lines each"
  play $'click AFTER_ACTION/PDA_CENTER\nwait SHELL_MENU3\nclick SHELL_MENU3/QUIT\nwait MAIN\nclick MAIN/QUIT'
  finish 120
  ! grep -F "HvStrMgr: no text for key" "$log" || fail "a screen asked for a text the content lacks"
  ;;
*) echo "run_kelvra_person: unknown road $road" >&2; exit 2 ;;
esac
echo "run_kelvra_person: $road ok"
