// The single-player pages as a person sees them, drawn on the OpenGL device:
// the quick mission with its lists, the campaign page on a chosen campaign
// and the briefing's equipment grid.
#include <gtest/gtest.h>

#include "SPServicesFake.h"
#include "ScreenGolden.h"
#include "ScreenServicesFake.h"

using namespace screentest;

namespace {

// Sets both flags the quick mission filter asks for: singlePlayer for the unfiltered entry,
// gameTypes for an entry that names a type. With only one of them, the mission would drop out of
// one of the two lists.
SPMission Listed(const char* file, const char* name, const char* map)
{
    SPMission m;
    m.file = file;
    m.missionName = SPLists::Widen(name);
    m.mapName = SPLists::Widen(map);
    m.mapShot = "shell\\t03_shot.hvb";
    m.singlePlayer = true;
    m.gameTypes = true;
    return m;
}

TEST(SPGolden, QuickMission)
{
    FakeServices services;
    FakeSP sp;
    // Given out of order on purpose of the list: FilterMissions sorts by mission name to a, b, c
    // when unfiltered, and by map name to b, c, a under a type.
    sp.missions = {Listed("b.mis", "Night Crossing", "River"), Listed("a.mis", "Ambush Drill", "Yard"),
                   Listed("c.mis", "Patrol", "Training Ground")};
    SPGameType type;
    type.name = HvWString("Team Deathmatch");
    // GameTypeEntries leaves out a type whose lobbyCfg is 0. With 1 and no script, this single
    // type gives the entries 1 (unfiltered) and 0.
    type.lobbyCfg = 1;
    sp.types = {type};
    sp.difficulty = 1;
    GoldenShot shot;
    shot.screen = u"QUICK_MISSION";
    shot.opener = u"MAIN";
    shot.golden = "quick_mission.png";
    DrawGolden(shot);
}

TEST(SPGolden, CampaignSelect)
{
    FakeServices services;
    FakeSP sp;
    for (const char* title : {"First Company", "Second Company"}) {
        auto s = std::make_unique<CampaignStateFile>();
        s->title = SPLists::Widen(title);
        s->difficulty = 1;
        s->noSaves = 1;
        s->highestMission = 0;
        sp.states.push_back(std::move(s));
    }
    // Matches the two states pushed above; change both together.
    sp.saved = 2;
    for (const char* file : {"m0.mis", "m1.mis"}) {
        CampaignMission m;
        m.file = HvFileName(file);
        sp.campaign.missions.Append(m);
    }
    // The campaign's missions carry only a file here, so these entries repeat m0.mis and m1.mis to
    // supply the names and maps.
    sp.missions = {Listed("m0.mis", "First Light", "Yard"), Listed("m1.mis", "Second Wind", "Yard")};
    GoldenShot shot;
    shot.screen = u"SINGLE_SETUP";
    shot.opener = u"MAIN";
    shot.golden = "campaign_select.png";
    DrawGolden(shot);
}

TEST(SPGolden, BriefingEquipmentGrid)
{
    FakeServices services;
    FakeSP sp;
    sp.current = Listed("drill.mis", "Ambush Drill", "Yard");
    sp.current.briefing = HvWString("Cross the yard with the squad and reach the exit.");
    sp.current.outfits = {"squad.off"};
    sp.objectives = {"Reach the exit", "Keep the squad together"};
    sp.teamMembers = {"a.atr", "b.atr", "c.atr"};
    SPOutfit squad;
    squad.file = "squad.off";
    squad.name = HvWString("Squad");
    squad.description = HvWString("Two riflemen and a medic.");
    // Three kits but two distinct files, so sp.kits below needs only two keys, spelled exactly as
    // here.
    squad.kits = {"r.kit", "r.kit", "m.kit"};
    sp.outfits = {squad};
    // Filled by position, so reordering SPKitItem's fields would change what these values mean.
    SPKitItem rifle{0, "m16.gun", HvWString("M16"), HvWString("A rifle."), "m16.mdl", 4, 30};
    SPKitItem grenade{2, "frag.prj", HvWString("Frag"), HvWString("A grenade."), "frag.pob", 2, 0};
    SPKitItem kit{1, "medkit.hhi", HvWString("Medkit"), HvWString("Heals."), "medkit.pob", 3, 0};
    sp.kits["r.kit"] = {rifle, grenade};
    sp.kits["m.kit"] = {kit, rifle};
    GoldenShot shot;
    shot.screen = u"SINGLE_BRIEFING";
    shot.opener = u"QUICK_MISSION";
    shot.golden = "briefing_equipment.png";
    shot.fill = [](HvRootContainer&, HvContainer& top) {
        // If the tab is not found, the click is skipped and the shot is drawn without it.
        if (HvComponent* tab = top.FindComponent("DETAILTAB_EQUIPMENT")) top.SendClick(tab);
    };
    DrawGolden(shot);
}

} // namespace
