/*
 * Builds the single-player samples: screen texts, keyed texts, a drill mission with its pictures,
 * an outfit, team members, a saved campaign and a small mod. DrillMission edits YardMission's text
 * and swaps in the assembled DrillScript; SampleModFiles renames the result for the campaign's
 * first mission. The pieces refer to each other by ids, tokens and paths written as text, so a
 * rename has to be made on both sides. The mod's campaign names pictures and a mission that
 * SinglePlayerFiles supplies, so it needs both lists.
 */
#include "testing/SampleSinglePlayer.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>

#include "data/CampaignStateFile.h"
#include "testing/SampleUi.h"
#include "testsupport/ScriptAssembler.h"

namespace sample {

// Fills two tables by different rules: in the shared table 38 a text is written only where the
// entry is blank, while the missions' table has its first four entries overwritten on every call.
void SinglePlayerStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 39) strings.tables.push_back({});
    stringsres::Table& t = strings.tables[38];
    const struct {
        uint32_t index;
        const char* text;
    } kTexts[] = {
        {0x4E, "Mission %d"},          {0x59, "Delete the campaign"}, {0x5A, "%s ?"},
        {0x5C, "Delete this replay?"}, {0x5D, "It cannot be undone."}, {0x60, "Fit"},
        {0x98, "No saves"},            {0x99, "No casualties"},        {0x9A, "No support teams"},
        {0x178, "That name is taken"}, {0x1A6, "ALL MISSIONS"},        {0x243, "Other version: "},
        {0x255, "Campaign"},
    };
    for (const auto& e : kTexts) {
        // An entry at index n needs n + 1 entries, hence the <=. The last id, 0x255 (597), brings
        // a shorter table to 598; one that is already longer keeps its size.
        if (t.entries.size() <= e.index) t.entries.resize(e.index + 1, {"", 0});
        if (t.entries[e.index].first.empty()) t.entries[e.index] = {e.text, 0};
    }
    // The sample missions' own texts (their objectives) stand in a table of
    // their own, so the screens' table keeps its indices.
    while (strings.tables.size() <= kMissionTextTable) strings.tables.push_back({});
    // Taken only after the list has grown, because growing it can move the tables. For the same
    // reason t must not be used from here on.
    stringsres::Table& mission = strings.tables[kMissionTextTable];
    const char* const kMissionTexts[] = {
        "Cross yard",
        "Lead the squad from the start across the open yard.",
        "Reach exit",
        "Bring the squad to the exit in the far corner{br}before the time runs out.",
    };
    // Titles and descriptions alternate: 0 and 1 belong to objective 50, 2 and 3 to objective 51.
    // DrillMission passes the title's index and Objective adds one for the description, so a text
    // put in the middle would shift the pairs.
    if (mission.entries.size() < std::size(kMissionTexts)) mission.entries.resize(std::size(kMissionTexts), {"", 0});
    for (size_t i = 0; i < std::size(kMissionTexts); ++i) mission.entries[i] = {kMissionTexts[i], 0};
}

} // namespace sample

namespace sample {
namespace {

// The drill's script: the yard's, with its two objectives (50 and 51, open
// from the start) completed on the way: the first by a third timer at 8 s,
// the second with the win at 14 s, so the action menu shows them change.
std::string DrillScript()
{
    std::string s = YardScript();
    // Inserts behind the first match of a line in the yard's script. The match includes the
    // script's own comment words and line end, so rewording them in YardScript makes the insertion
    // silently drop out.
    const auto after = [&s](const std::string& at, const std::string& what) {
        const size_t p = s.find(at);
        if (p != std::string::npos) s.insert(p + at.size(), what);
    };
    // Starts timer 3 next to timer 2, so both count from the same moment: 8 s falls before the win
    // at 14 s, and the objectives complete one after the other.
    after("# timer 2 in 14 s\n", "  push 3\n  pushf 8.0\n  cmd 0                   # timer 3 in 8 s\n");
    after("# timer 2: the mission is won; it ends 3 s later\n", "  push 51\n  cmd 56                  # CompleteObjective 51\n");
    // Appended after the whole script so that it forms a block of its own; its 3 has to match the
    // timer number pushed above.
    s += "\nblock 2 3                 # timer 3: the yard is crossed\n  push 50\n  cmd 56                  # CompleteObjective 50\nend\n";
    return s;
}

// An objective of the drill: its title and text in the missions' table.
std::string Objective(int scriptId, uint32_t title)
{
    // Packs table and index into one number, the index in the low 20 bits. Table 2, index 3 would
    // give 2 * 1048576 + 3 = 2097155. An index of 1048576 or more would spill into the table's
    // bits.
    const auto id = [](uint32_t index) { return std::to_string((kMissionTextTable << 20) | index); };
    return "\t\t\t<Objective ScriptId=\"" + std::to_string(scriptId) + "\" StringId=\"" + id(title) +
           "\" DescriptionId=\"" + id(title + 1) + "\" AddPregame=\"1\"/>\n";
}

// The yard mission's text with the briefing's fields, the drill's script and
// its objectives put in.
std::string DrillMission()
{
    std::string m = YardMission();
    const std::string compiled = "<ScriptCompiled>", compiledEnd = "</ScriptCompiled>";
    // Points just past the opening tag, so both tags stay and only the text between them is
    // exchanged. The yard's text must hold the pair.
    const size_t from = m.find(compiled) + compiled.size();
    m.replace(from, m.find(compiledEnd) - from, scriptasm::Assemble(DrillScript()));
    // In the editor section, which the mission's selection reads: the
    // briefing lists them before the mission loads.
    const std::string editor = "<Editor>";
    // 50 and 51 have to be the numbers DrillScript pushes before its CompleteObjective commands; 0
    // and 2 are the titles' indices in the missions' table.
    m.insert(m.find(editor) + editor.size(),
             "\n\t\t<Objectives>\n" + Objective(50, 0) + Objective(51, 2) + "\t\t</Objectives>");
    // Searches afresh on each call, so text inserted earlier cannot leave a stale offset. A
    // missing anchor leaves the mission as it is.
    const auto insertAfter = [&m](const std::string& at, const std::string& what) {
        const size_t p = m.find(at);
        if (p != std::string::npos) m.insert(p + at.size(), what);
    };
    // SampleModFiles looks for this exact Name element to rename the mission, so the two spellings
    // must stay equal.
    insertAfter("<MapName>Training Yard</MapName>",
                "\n\t\t<Name>Ambush Drill</Name>\n\t\t<MapShots>shell\\drill_shot.hvb</MapShots>\n"
                "\t\t<SinglePlayer>1</SinglePlayer>");
    insertAfter("<Engine>",
                "\n\t\t<BriefingText>Cross the yard with the squad and reach the exit.</BriefingText>\n"
                "\t\t<AvailableOutfits>\n\t\t\t<OutfitFile>squad.off</OutfitFile>\n\t\t</AvailableOutfits>");
    return m;
}

// The name is pasted in unescaped, so it must not contain characters that XML reserves, such as <
// or &.
std::string TeamMember(const std::string& name)
{
    return "<ActorFile>\n"
           "\t<VersionNumber>1.000000</VersionNumber>\n"
           "\t<ArmorLevel>2</ArmorLevel>\n"
           "\t<ActorName>" + name + "</ActorName>\n"
           "\t<ModelFace>rifleman_face.tga</ModelFace>\n"
           "\t<BlinkFaceName>rifleman_blink.tga</BlinkFaceName>\n"
           "\t<KitPath>rifleman.kit</KitPath>\n"
           "\t<ModelName>soldier.chr</ModelName>\n"
           "\t<LOD2>soldier.chr</LOD2>\n"
           "\t<Weapon>3</Weapon>\n"
           "\t<Stamina>3</Stamina>\n"
           "\t<Stealth>2</Stealth>\n"
           "\t<Leadership>2</Leadership>\n"
           "</ActorFile>\n";
}

// A 64 x 64 picture: a frame of one colour round a field of another, with a
// diagonal band telling the pictures apart.
std::string Picture(uint16_t rim, uint16_t field, int band)
{
    return Image4444(64, 64, [=](int x, int y) -> uint16_t {
        // Distance to the nearest side, 0 on the outermost texels, so the test below makes a frame
        // two texels wide.
        const int edge = std::min(std::min(x, y), std::min(63 - x, 63 - y));
        if (edge < 2) return rim;
        // Diagonals 8 wide in x + y, repeating every 32. At (20, 20) the sum 40 gives 5, and 5 % 4
        // is 1, so band 1 paints it in the rim colour. The remainder runs from 0 to 3, so band -1
        // leaves the field plain.
        if (((x + y) / 8) % 4 == band) return rim;
        return field;
    });
}

} // namespace

// The keys are what other samples name as tokens: squad.off uses OUTFIT_SQUAD, and the campaign
// uses INTEL_0 to INTEL_3 with their _DESC partners. Renaming a key here means renaming it there.
std::string SinglePlayerKeyedTexts()
{
    return "// The single-player samples' keyed texts: the outfit's and the campaign's intelligence.\r\n"
           "OUTFIT_SQUAD \"Yard squad\"\r\n"
           "OUTFIT_SQUAD_DESC \"Two riflemen and a medic, light kit for the yard.\"\r\n"
           "OUTFIT_WOODLAND \"Woodland squad\"\r\n"
           "OUTFIT_WOODLAND_DESC \"Three riflemen in woodland camouflage.\"\r\n"
           "OUTFIT_DESERT \"Desert squad\"\r\n"
           "INTEL_PATROL \"Night patrol\"\r\n"
           "INTEL_PATROL_DESC \"A patrol walks the fence after dark.\"\r\n"
           "INTEL_0 \"Gate guard\"\r\n"
           "INTEL_0_DESC \"Two sentries watch the gate{br}from dawn on.\"\r\n"
           "INTEL_1 \"Patrol route\"\r\n"
           "INTEL_1_DESC \"A patrol crosses the yard every ten minutes.\"\r\n"
           "INTEL_2 \"Supply shed\"\r\n"
           "INTEL_2_DESC \"The shed by the fence holds ammunition.\"\r\n"
           "INTEL_3 \"Exit\"\r\n"
           "INTEL_3_DESC \"The exit in the far corner is unguarded.\"\r\n";
}

// Fills a state in memory and returns what WriteBin writes for it. The campaign path matches the
// campaign.xml that SampleModFiles places under mods/sample.
std::string SampleCampaignState()
{
    CampaignStateFile state;
    state.title = HvWString("Sample Campaign");
    // Read back under the reading game's own folder (the path is rebased there).
    state.campaignPath = HvFileName("\\mods\\sample\\mission\\campaign.xml");
    state.difficulty = 1;
    state.highestMission = 0;
    state.missionIndex = 1;
    // Both listed teams keep their default contents; only currentTeam is given a name.
    state.teams.Append(CampaignTeam());
    state.teams.Append(CampaignTeam());
    state.currentTeam.teamName = "Alpha";
    std::ostringstream out;
    state.WriteBin(out, true);
    return out.str();
}

std::vector<ContentFile> SinglePlayerFiles()
{
    std::vector<ContentFile> files{
        {"mission/drill.mis", DrillMission()},
        {"outfits/squad.off", "<OutfitFile>\n"
                              "\t<VersionNumber>1.000000</VersionNumber>\n"
                              "\t<NameToken>OUTFIT_SQUAD</NameToken>\n"
                              "\t<DescriptionToken>OUTFIT_SQUAD_DESC</DescriptionToken>\n"
                              "\t<KitFileName>rifleman.kit</KitFileName>\n"
                              "\t<KitFileName>rifleman.kit</KitFileName>\n"
                              "\t<KitFileName>medic.kit</KitFileName>\n"
                              "</OutfitFile>\n"},
        {"shell/drill_shot.hvb", Picture(0xFCCD, 0xF353, 1)},
        {"shell/drill_briefing.hvb", Picture(0xFDB4, 0xF234, 0)},
        {"shell/drill_obj_0.hvb", Picture(0xFDB4, 0xF432, 2)},
        {"shell/drill_obj_1.hvb", Picture(0xFDB4, 0xF324, 3)},
        // The briefing's picture for an objective or entry whose own is missing.
        {"shell/no_briefing.hvb", Picture(0xFDB4, 0xF888, -1)},
        {"save/game/sample.csf", SampleCampaignState()},
    };
    // The bare name makes the file name and the ranked one the text inside: Hale.atr holds "Pvt.
    // Hale".
    for (const char* name : {"Hale", "Voss", "Marek"})
        files.push_back({std::string("actor/team members/") + name + ".atr", TeamMember(std::string("Pvt. ") + name)});
    return files;
}

std::vector<ContentFile> SampleModFiles()
{
    std::string first = DrillMission();
    const std::string from = "<Name>Ambush Drill</Name>";
    // The replacement needs the name DrillMission inserted; with no match, replace would throw
    // std::out_of_range.
    first.replace(first.find(from), from.size(), "<Name>First Light</Name>");
    std::string campaign = "<Campaign>\n\t<Mission>\n\t\t<Filename>sample_m01.mis</Filename>\n";
    // Three entries share two pictures: e % 2 gives drill_obj_0, drill_obj_1, then drill_obj_0
    // again, while the tokens run from INTEL_0 to INTEL_2.
    for (int e = 0; e < 3; ++e)
        campaign += "\t\t<IntelEntry Bitmap=\"drill_obj_" + std::to_string(e % 2) + ".hvb\" NameToken=\"INTEL_" +
                    std::to_string(e) + "\" DescriptionToken=\"INTEL_" + std::to_string(e) + "_DESC\"/>\n";
    // The second mission is the drill under its own name. Its file comes from SinglePlayerFiles,
    // in the plain mission folder and not in the mod's.
    campaign += "\t</Mission>\n\t<Mission>\n\t\t<Filename>drill.mis</Filename>\n"
                "\t\t<IntelEntry Bitmap=\"drill_briefing.hvb\" NameToken=\"INTEL_3\" DescriptionToken=\"INTEL_3_DESC\"/>\n"
                "\t</Mission>\n</Campaign>\n";
    // ModsSet.txt lists the folder that holds the other three files, so moving the mod means
    // changing that entry, the three paths and the saved state's campaign path together.
    return {{"ModsSet.txt", "// MODS SETTINGS - LIST OF MODS ACTIVE ON THIS SYSTEM\n\"\\mods\\sample\"\n"},
            {"mods/sample/ModsCont.txt", "NAME \"Sample Campaign\"\r\nAUTHOR Corvane\r\nVERSION 1.0\r\n"},
            {"mods/sample/mission/campaign.xml", campaign},
            {"mods/sample/mission/sample_m01.mis", first}};
}

} // namespace sample
