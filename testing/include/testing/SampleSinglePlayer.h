// The single-player pages' sample content: the texts they name by id in
// "strings.res" (table 38), the sample mod "sample" with its "campaign.xml",
// team members, three-kit outfit and briefed mission with its pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/SampleContent.h"
#include "testsupport/StringsResWriter.h"

namespace sample {
// The string table of the sample missions' own texts: ids (table << 20) | index.
constexpr uint32_t kMissionTextTable = 40;
// Table 38's entries for the single-player pages (entries already used
// stay), and the drill's objective titles and texts in the missions' table.
void SinglePlayerStrings(stringsres::File& strings);
// The briefed quick mission "mission/drill.mis": the yard mission (its map
// and zones; a script of its own that completes its two objectives, "Cross
// yard" at 8 s and "Reach exit" with the win 14 s after the start)
// named "Ambush Drill", single
// player, offering the outfit "squad.off", with a briefing text and the map
// shot "shell/drill_shot.hvb"; its pictures "drill_briefing.hvb",
// "drill_obj_0.hvb" and "drill_obj_1.hvb" (64 x 64); the three-kit outfit
// "outfits/squad.off"; three team members in "actor/team members" (the
// sample soldier under three names); the sample mod's campaign under way,
// "save/game/sample.csf" (its first mission won, both reached).
std::vector<ContentFile> SinglePlayerFiles();
// That campaign state's bytes: "Sample Campaign" on the sample mod's campaign,
// difficulty 1, the first mission won, two history teams, team "Alpha".
std::string SampleCampaignState();
// The keyed texts the outfit and the campaign's intelligence name, as lines
// of the shell's "strings.txt" (the game reads keyed texts only from there).
std::string SinglePlayerKeyedTexts();
// The sample mod "mods/sample" (paths below the game folder): its container
// information "ModsCont.txt" (title "Sample Campaign"), its campaign
// "mission/campaign.xml" of two missions ("sample_m01.mis", the drill under
// the name "First Light", and the drill itself) with three intelligence
// entries for the first and one for the second; and the game folder's
// "ModsSet.txt" that switches it on for a player who has chosen no mods.
std::vector<ContentFile> SampleModFiles();
} // namespace sample
