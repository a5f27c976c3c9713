#!/usr/bin/env bash
# A client's own sends, in the lobby and in play, and its shots marking the
# yard's walls: the server and two real clients on loopback play the yard
# mission. The first client's player joins through the screens and, in the
# lobby, asks for a vote to kick a player and votes to keep him; in play he
# fires (a key map in his own game folder puts the rifle's trigger on F, as a
# player may), reloads, changes weapons and items, orders his fire team from
# the command keys, uses the quick chat lines and says a line through the
# chat bar. Passes when the server takes every one of them (no "Dropped game
# message" from a client; the vote opened and his vote counted), the client
# keeps none back (no "Not sent"), a surface hit of the first client's
# soldier reaches the server and is drawn there, and the server's impact at
# that place is drawn on the other client too.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session_lib.sh"
private_loopback "$@"
exe="$1"
data="$2"
root="$(mktemp -d)"
trap cleanup EXIT

# The shooter's key map: the actions he uses, each on a key of its own.
mkdir -p "$root/client/home/config" "$root/client/data/save/game"
printf '<OptionsFile><DefaultKeyMappingFilename>shooter.xml</DefaultKeyMappingFilename><PlayerName>Shooter</PlayerName></OptionsFile>\n' \
  >"$root/client/home/config/options.xml"
# Each player by a name of his own: a kick names its player.
mkdir -p "$root/other/home/config"
printf '<OptionsFile><PlayerName>Rook</PlayerName></OptionsFile>\n' >"$root/other/home/config/options.xml"
keys='use_item F
forward W
change_magazine R
select_0 1
select_1 2
select_2 3
select_3 4
select_next_item N
next_selective B
toggle_stance C
perform_action E
all_teams_hold H
all_teams_advance J
all_teams_engage K
all_teams_suppress L
all_teams_recon V
follow_team_alpha G
toggle_movement_ROE M
toggle_combat_ROE O
toggle_formation P
chat APOSTROPHE
team_chat RETURN
chat_msg_00 Z
chat_msg_01 X'
{
  printf '<KeyMapping><ActionKeys>'
  while read -r action key; do printf '<bind action="%s" key1="%s" key2=""/>' "$action" "$key"; done <<<"$keys"
  printf '</ActionKeys></KeyMapping>\n'
} >"$root/client/data/save/game/shooter.xml"
# In play (ticks): two bursts, a reload, weapon and item changes, a shot with
# each, the fire mode, stance, operate, the fire-team orders and rules, the
# quick chat lines; a key held some 130 ms (4 ticks at 30 a second) as a
# person holds it. Then (frames) a line through the chat bar and one through
# the team-chat bar.
{
  t=30
  for k in F F R 2 F 1 F N B F C C E H J K L V G M O P Z X 3 4 F; do
    echo "$t $k down"
    echo "$((t + 4)) $k up"
    t=$((t + 12))
  done
  # Before play (frames): he joins through the screens (MULTI PLAYER, the
  # address, JOIN) and in the lobby asks for a vote to kick the first player
  # of the security dialog's list (REQUEST KICK, the row, KICK); the vote
  # opens and holds the count-down. REQUEST KICK again is now the vote's
  # question: NO, a vote to keep him. Then READY; the game starts once the
  # vote has run out its minute undecided.
  printf '0 wait INTRO_MOVIE\n5 type x\n10 type x\n15 type x\n16 wait MAIN\n20 click MAIN/MULTI_PLAYER\n'
  printf '21 wait MULTI_SETUP\n25 click MULTI_SETUP/INDICATOR1\n27 click MULTI_SETUP/SERVERBOX/IP\n29 type 127.0.0.1\n'
  printf '32 click MULTI_SETUP/JOINGAME\n33 wait MULTI_PREGAME\n40 click MULTI_PREGAME/ROSTERBOX/ROSTER_VIEW/PLAYERS1\n'
  printf '50 click MULTI_PREGAME/REQUEST_KICK\n51 wait DIALOG_SECURITY\n55 click DIALOG_SECURITY/KICK_LIST/KICK_0\n'
  printf '60 click DIALOG_SECURITY/KICK\n'
  # The vote's opening comes back from the server well within these 5 s.
  printf '210 click MULTI_PREGAME/REQUEST_KICK\n211 wait DIALOG_YESNO_LCD\n215 click DIALOG_YESNO_LCD/NO\n'
  printf '220 click MULTI_PREGAME/INFOBOX/MAP_INFO_VIEW/READY\n'
  printf '230 wait phase 6\n350 key APOSTROPHE\n351 wait CHATBAR\n353 type taking the left wall\n355 key RETURN\n'
  printf '359 key RETURN\n360 wait CHATBAR\n362 type cover me\n364 key RETURN\n'
} >"$root/shooter.txt"

KELVRA_INPUT_SCRIPT= start server -server -mission 'mission\yard.mis'
wait_for server "OrlNetworkMgr: user 0 connected; local player 0" 300 || fail "the server did not start hosting"
# The shooter is in the lobby, not ready, before the other joins (who is
# ready at once): no count-down starts until the shooter's READY.
KELVRA_INPUT_SCRIPT="$root/shooter.txt" start client
wait_for client "OrlNetworkMgr: user -1 connected; local player " 600 || fail "the shooter was not admitted"
wait_for client "OrlInputScript: frame 33: MULTI_PREGAME shown" 300 || fail "the shooter did not reach the lobby"
KELVRA_INPUT_SCRIPT= start other -client 127.0.0.1
wait_for other "OrlNetworkMgr: user -1 connected; local player " 300 || fail "the other client was not admitted"
# The two join in either order: the shooter is player 1 or 2.
player() { sed -n 's/.*OrlNetworkMgr: user -1 connected; local player \([0-9]*\).*/\1/p' "$root/$1/home/state/Game.log" | head -1; }
shooter="$(player client)"
# The vote runs its minute first.
wait_for client "OrlStateMgr: state 0x06031A00" 1500 || fail "the shooter did not reach the mission's play"
wait_for other "OrlStateMgr: state 0x06031A00" 300 || fail "the other client did not reach the mission's play"
wait_for client "OrlInputScript: replaying " 10 || fail "the shooter replays no input"
wait_for server "OrlStateMgr: session result " 900 || fail "the server's mission did not end"
wait_for client "OrlStateMgr: session result " 300 || fail "the shooter's mission did not end"
wait_for other "OrlStateMgr: session result " 300 || fail "the other client's mission did not end"
log() { echo "$root/$1/home/state/Game.log"; }

# The shooter's surface hits, as the server took them from him.
hits="$(sed -n "s/.*OrlSimulationMgr: player $shooter's soldier -*[0-9]* struck a surface at \(-*[0-9]*,-*[0-9]*,-*[0-9]*\)$/\1/p" "$(log server)")"
[ -n "$hits" ] || fail "no surface hit of the shooter's reached the server"
marked=""
for at in $hits; do
  grep -qF "OrlSimulationMgr: impact drawn at $at in room " "$(log server)" || continue
  grep -qF "OrlSimulationMgr: impact drawn at $at in room" "$(log other)" || continue
  grep -F "OrlSimulationMgr: impact drawn at $at in room" "$(log other)" | grep -qF ", sent by the server" || continue
  marked="$at"
  break
done
[ -n "$marked" ] || fail "no surface hit of the shooter's was drawn on the server and on the other client (hits at: $hits)"

# In the lobby: the shooter's KICK opened a vote, and his NO was counted.
wait_for server "OrlRulesMgr: player $shooter opened a vote to kick player " 600 ||
  fail "the shooter's kick request opened no vote: $(grep -F "OrlInputScript: " "$(log client)" | tail -4 | tr '\n' ';')"
wait_for server "OrlRulesMgr: vote 1 of player $shooter counted" 600 ||
  fail "the shooter's vote was not counted: $(grep -F "OrlInputScript: " "$(log client)" | tail -4 | tr '\n' ';')"

for side in client other; do
  if grep -qF "Not sent: game message" "$(log $side)"; then
    fail "the $side kept back what its own play sends: $(grep -F "Not sent: game message" "$(log $side)" | sort -u | tr '\n' ' ')"
  fi
done
if grep -qE "Dropped game message [0-9]+ from player [12]:" "$(log server)"; then
  fail "the server refused a client's own play: $(grep -E "Dropped game message [0-9]+ from player [12]:" "$(log server)" | sort -u | tr '\n' ' ')"
fi
grep -qF "HvNetworkMgr: chat from player $shooter: taking the left wall" "$(log server)" ||
  fail "the shooter's chat bar line did not reach the server"
stop_all 1 2 0
echo "run_shot: ok; the shooter's hit at $marked (1/64 units) marked the wall on the server and on the other client"
