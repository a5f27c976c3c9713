/*
 * Supplies sample texts for server setup, lobby and result screens, and two content files built in
 * memory: a mission and a game type. The texts go into string table 38, which other sample fillers
 * also write, so blank entries alone are filled. The mission is YardMission's text with a few
 * fields spliced in. The two functions keep no state and do not depend on each other.
 */
#include "testing/SampleServerSetup.h"

#include "testing/SampleContent.h"

namespace sample {

// Grows the list to 39 tables so that index 38 exists, then writes only where an entry's text is
// empty, so a second run changes nothing. Ids 0x0C8 to 0x0CA are 200 to 202, which ScreenStrings
// writes without a check: whichever of the two runs first, "Recruit", "Veteran" and "Elite" end up
// there, not "Easy", "Normal" and "Hard".
void ServerSetupStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 39) strings.tables.push_back({});
    stringsres::Table& t = strings.tables[38];
    // 0x230 is 560 entries, ids 0 to 559. The highest id listed is 0x21B (539), so the loop's
    // unchecked index stays in range; an id of 0x230 or more needs a larger size here. A longer
    // table is not cut.
    if (t.entries.size() < 0x230) t.entries.resize(0x230, {"", 0});
    // Equal texts are not duplicates to fold together: "0:45" stands at 0x117 and again at 0x120,
    // and dropping either would leave its id blank.
    const struct {
        uint32_t index;
        const char* text;
    } texts[] = {{0x001, "-"},
                 {0x0C8, "Easy"},
                 {0x0C9, "Normal"},
                 {0x0CA, "Hard"},
                 {0x0E8, "Server password"},
                 {0x0EA, "SERVER SETUP"},
                 {0x0EB, "SERVER SETTINGS"},
                 {0x107, "In order"},
                 {0x108, "At random"},
                 {0x109, "Same mission"},
                 {0x116, "0:30"},
                 {0x117, "0:45"},
                 {0x118, "1:00"},
                 {0x119, "1:30"},
                 {0x11A, "2:00"},
                 {0x11B, "3:00"},
                 {0x11C, "5:00"},
                 {0x11D, "No auto start"},
                 {0x11E, "0:15"},
                 {0x11F, "0:30"},
                 {0x120, "0:45"},
                 {0x121, "1:00"},
                 {0x122, "1:30"},
                 {0x123, "2:00"},
                 {0x12D, "Co-op"},
                 {0x12E, "Solo"},
                 {0x13B, "None"},
                 {0x13C, "Respawns"},
                 {0x13D, "Waves"},
                 {0x13E, "Unlimited"},
                 // Between the two names of the multiplayer line for a downed
                 // player: "<downed> was downed by <responsible>", our own
                 // plain English words.
                 {0x158, " was downed by "},
                 {0x183, "Time is up"},
                 {0x184, "Every soldier is down"},
                 {0x185, "Too many soldiers are down"},
                 {0x1A0, "Kills: "},
                 {0x1A1, "Shots: "},
                 {0x1A2, "Hits: "},
                 {0x1A3, "Hit %: "},
                 {0x1A4, "Score: "},
                 {0x1A5, "All game types"},
                 {0x1AD, "Name the script"},
                 {0x1B0, "No result"},
                 {0x1B3, "The winner: "},
                 {0x1B4, "Your team won"},
                 {0x1B6, "Mission accomplished"},
                 {0x1B7, "Mission failed"},
                 {0x1B8, "Victory"},
                 {0x1B9, "Defeat: eliminated"},
                 {0x1BA, "Defeat: bases lost"},
                 {0x1BB, "Defeat: area lost"},
                 {0x1BC, "Defeat: out of time"},
                 {0x1BD, "Defeat"},
                 {0x1C2, "MAX"},
                 {0x1E7, "Take the server from "},
                 {0x1E8, "?"},
                 {0x1EE, ": you were kicked"},
                 {0x1EF, "The server took the settings back"},
                 {0x204, "Replace the script of that name?"},
                 {0x215, "HIT BY"},
                 {0x216, "STATUS"},
                 {0x217, "Script: "},
                 {0x218, "Change a setting to edit the missions"},
                 {0x219, "IFF off"},
                 {0x21A, "IFF on"},
                 {0x21B, "IFF team"}};
    // Another screen's text at one of these ids is left as it is.
    for (const auto& e : texts)
        if (t.entries[e.index].first.empty()) t.entries[e.index] = {e.text, 0};
}

std::vector<ContentFile> ServerSetupFiles()
{
    // The yard again as a team and co-op mission playable with game types.
    std::string outpost = YardMission();
    const std::string at = "<MapName>Training Yard</MapName>";
    // The new fields go in directly behind the map name and so share its parent element. If the
    // yard's text lacks exactly this name, nothing is inserted and outpost.mis equals the yard
    // mission.
    if (const size_t p = outpost.find(at); p != std::string::npos)
        outpost.insert(p + at.size(), "\n\t\t<Name>Outpost</Name>\n\t\t<GameTypes>1</GameTypes>\n\t\t<Coop>1</Coop>"
                                      "\n\t\t<Team>1</Team>");
    const std::string sweep = "<GameTypeFile>\n"
                              "\t<VersionNumber>1.000000</VersionNumber>\n"
                              "\t<Name>Sweep</Name>\n"
                              "\t<Comment>Every team crosses the map; the last standing wins.</Comment>\n"
                              "\t<LobbyCfg>4</LobbyCfg>\n"
                              "\t<MaxNumberSinglePlayerMembers>3</MaxNumberSinglePlayerMembers>\n"
                              "\t<Insertion>0</Insertion>\n"
                              "</GameTypeFile>\n";
    return {{"mission/outpost.mis", outpost}, {"mission/sweep.gtf", sweep}};
}

} // namespace sample
