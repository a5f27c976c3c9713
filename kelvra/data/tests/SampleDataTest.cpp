// The sample data folder kept with the game loads whole, with no file refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataGameFolder.h"
#include "RecordTestSupport.h"
#include "data/ActorFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/KitRestriction.h"
#include "data/OutfitFile.h"
#include "data/MissionFile.h"
#include "data/MissionScriptBlock.h"
#include "data/OrlSoundEnvironment.h"
#include "foundation/HvFileData.h"
#include "data/ProjectileFile.h"
#include "CorvaneBuildPaths.h"

namespace {

TEST(SampleData, LoadsWholeWithNoRefusals)
{
    DataGameFolder g;
    std::filesystem::copy(KELVRA_SAMPLE_DATA, std::filesystem::path(g.Path()) / "data",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::filesystem::path(KELVRA_SAMPLE_DATA) / ".." / "mods",
                          std::filesystem::path(g.Path()) / "mods", std::filesystem::copy_options::recursive);
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    const std::string& log = DataGameFolder::LogText();
    EXPECT_FALSE(Contains(log, "Could not load")) << log;
    EXPECT_FALSE(Contains(log, "Invalid XML root node")) << log;
    EXPECT_FALSE(Contains(log, "has no selector settings")) << log;
    EXPECT_TRUE(Contains(log, "OrlDataMgr: loaded 3 hand held items, 2 projectiles, 4 guns, 6 actors, 1 vehicles"))
        << log;
    // The binoculars file after the others, so that their catalogue ids stay.
    EXPECT_EQ(d.FindHandHeldItemIndex("scout_binoculars.itm"), 2);
    EXPECT_EQ(d.GetGunCount(), 4);
    // Each platoon folder holds the lobby's soldier ("mp_pltN_male.atr"),
    // platoons 1 and 2 a rifleman too.
    EXPECT_EQ(d.GetPlatoonActorCount(1), 2);
    EXPECT_EQ(d.GetPlatoonActorCount(2), 2);
    EXPECT_EQ(d.GetPlatoonActorCount(3), 1);
    EXPECT_EQ(d.GetPlatoonActorCount(4), 1);
    for (const char* lobbyActor : {"mp_plt1_male.atr", "mp_plt4_male.atr"}) {
        const ActorFile* a = d.GetActor(HvString(lobbyActor));
        ASSERT_NE(a, nullptr) << lobbyActor;
        EXPECT_EQ(a->kitPath, "multi_01.kit") << lobbyActor;
    }
    EXPECT_GE(d.GetSoundVolumeCount(), 14) << "every one of the 14 sound sets has entries";
    EXPECT_TRUE(d.GetCombatModel()->loaded);
    // Team deathmatch and the server set-up's "Sweep" (mode 4, nothing of its own).
    EXPECT_EQ(d.GetGameTypeCount(), 2);
    ASSERT_NE(d.GetGameType(HvString("sweep.gtf")), nullptr);
    EXPECT_EQ(d.GetGameType(HvString("sweep.gtf"))->lobbyCfg, 4);
    EXPECT_EQ(d.GetKitRestrictionCount(), 2);
    EXPECT_EQ(d.GetOutfitCount(), 3);
    // The briefing's three-kit outfit.
    ASSERT_NE(d.GetOutfit(HvString("squad.off")), nullptr);
    EXPECT_EQ(d.GetOutfit(HvString("squad.off"))->kitFileNames.Count(), 3);

    // The launcher's round is the projectile the AT4 names.
    const GunFile* at4 = d.GetGun(HvString("at4.gun"));
    ASSERT_NE(at4, nullptr);
    EXPECT_NE(d.FindProjectileIndex(at4->projectileFileName), OrlDataMgr::kNoIndex);
    EXPECT_TRUE(d.GetKitRestriction(HvString("standard.kil"))->IsKitAllowed("mp_plt1_rifleman.atr", "medic.kit"));
    {
        // The restriction the default settings name: every class offers the
        // platoon's lobby soldier first with his own kit first, and every
        // soldier and kit it lists is one the folder holds.
        const KitRestriction* open = d.GetKitRestriction(HvString("no_restrictions.kil"));
        ASSERT_NE(open, nullptr) << DataGameFolder::LogText();
        const std::filesystem::path kits = std::filesystem::path(KELVRA_SAMPLE_DATA) / "kits";
        for (int32_t k = 1; k <= 4; ++k) {
            const KitRestrictionEntry* first = open->GetEntry(k, 0);
            ASSERT_NE(first, nullptr) << "class " << k;
            EXPECT_EQ(first->actorName, HvString(("mp_plt" + std::to_string(k) + "_male.atr").c_str()));
            ASSERT_GT(first->kits.Count(), 1) << "class " << k << " offers a choice of kits";
            EXPECT_EQ(first->kits[0], "multi_01.kit");
            for (int32_t i = 0; const KitRestrictionEntry* e = open->GetEntry(k, i); ++i) {
                EXPECT_NE(d.GetActor(e->actorName), nullptr) << e->actorName.CStr();
                EXPECT_EQ(KitRestriction::PlatoonOf(e->actorName), k) << e->actorName.CStr();
                for (const HvString& kit : e->kits)
                    EXPECT_TRUE(std::filesystem::exists(kits / kit.CStr())) << kit.CStr();
            }
        }
        EXPECT_EQ(open->GetEntry(1, 1)->actorName, "mp_plt1_rifleman.atr");
        EXPECT_EQ(open->GetEntry(3, 1), nullptr);
    }
    EXPECT_NE(d.GetActor(HvString("rifleman.atr")), nullptr);

    // The sample mission with its setup, and the campaign that plays it.
    // The missions: patrol, training, the yard mission of the simulation's
    // mission load, the building mission of the AI's team fight, the
    // reinforcement mission of the script's orders, the compound assault, the
    // training page's seven, "t01.mis" to "t07.mis", the briefed quick mission "drill.mis"
    // and the multiplayer "outpost.mis" (the yard for team and co-op play and game types);
    // the compound's hostage rescue and its team game "compound_team.mis" (team
    // play and game types, with bases); the rain of "storm.mis".
    EXPECT_EQ(d.GetMissionCount(), 18);
    const MissionFile* outpost = d.GetMission(HvFileName("outpost.mis"));
    ASSERT_NE(outpost, nullptr);
    EXPECT_TRUE(outpost->team && outpost->coop && outpost->gameTypes);
    const MissionFile* teams = d.GetMission(HvFileName("compound_team.mis"));
    ASSERT_NE(teams, nullptr);
    EXPECT_TRUE(teams->team && teams->gameTypes && teams->bases && !teams->coop);
    EXPECT_EQ(teams->missionName, "Compound Teams");
    const MissionFile* rescue = d.GetMission(HvFileName("compound_rescue.mis"));
    ASSERT_NE(rescue, nullptr);
    EXPECT_FALSE(rescue->team || rescue->gameTypes);
    const MissionFile* drill = d.GetMission(HvFileName("drill.mis"));
    ASSERT_NE(drill, nullptr);
    EXPECT_TRUE(drill->singlePlayer);
    EXPECT_EQ(drill->missionName, "Ambush Drill");
    {
        // Its two objectives stand in the section a mission's selection
        // reads, so the briefing lists them before the mission loads; their
        // texts are in the missions' table (40), open from the start.
        MissionFile selected;
        ASSERT_TRUE(selected.LoadEditorSection(HvFileData::Get()->Open(HvString("drill.mis"))));
        const HvArray<MissionObjective>& objectives = selected.GetScriptBlock().objectives;
        ASSERT_EQ(objectives.Count(), 2);
        EXPECT_EQ(objectives[0].scriptId, 50);
        EXPECT_EQ(objectives[1].scriptId, 51);
        EXPECT_EQ(objectives[0].stringId, (40 << 20) | 0);
        EXPECT_EQ(objectives[1].descriptionId, (40 << 20) | 3);
        EXPECT_TRUE(objectives[0].addPregame && objectives[1].addPregame);
    }
    EXPECT_NE(d.GetMission(HvFileName("reinforce.mis")), nullptr);
    EXPECT_NE(d.GetMission(HvFileName("compound_assault.mis")), nullptr);
    const MissionFile* t07 = d.GetMission(HvFileName("t07.mis"));
    ASSERT_NE(t07, nullptr);
    EXPECT_EQ(t07->missionName, "Training 7: Final Exercise");
    EXPECT_STREQ(t07->mapShotsFile.CStr(), "shell\\t07_shot.hvb");
    EXPECT_NE(d.GetMission(HvFileName("yard.mis")), nullptr);
    EXPECT_NE(d.GetMission(HvFileName("building.mis")), nullptr);
    MissionFile* patrol = d.GetMission(HvFileName("patrol.mis"));
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->missionName, "Patrol");
    MissionFile whole;
    ASSERT_TRUE(whole.LoadFromFile(HvFileData::Get()->Open(HvString("patrol.mis"))));
    EXPECT_EQ(whole.GetSetup().actors.Count(), 2);
    EXPECT_EQ(whole.GetSetup().plans[0].actions.Count(), 3);
    EXPECT_EQ(whole.GetSetup().waypoints[1].linkCount, 1);
    EXPECT_EQ(whole.GetSetup().notes.Count(), 1);
    CampaignFile campaign;
    ASSERT_TRUE(campaign.LoadFromFile(HvFileData::Get()->Open(HvString("sample.cmp"))));
    EXPECT_EQ(campaign.missions.Count(), 2);
    EXPECT_FALSE(Contains(DataGameFolder::LogText(), "MissionFile: ")) << DataGameFolder::LogText();

    // The campaign under way: its state is read at start-up and names the campaign.
    EXPECT_TRUE(Contains(log, " loading texts, 1 campaign states")) << log;
    ASSERT_EQ(d.GetCampaignStatesLoaded(), 1);
    const CampaignStateFile* state = d.GetCampaignState(HvString("sample.csf"));
    ASSERT_NE(state, nullptr);
    // The sample mod's campaign, under this game folder's "mods" whatever the
    // folder's own path; both its missions reached, the second one next.
    const std::string path = state->campaignPath.CStr();
    const std::string mod = "\\mods\\sample\\mission\\campaign.xml";
    ASSERT_GE(path.size(), mod.size()) << path;
    EXPECT_EQ(path.substr(path.size() - mod.size()), mod) << path;
    EXPECT_EQ(state->currentTeam.teamName, "Alpha");
    EXPECT_EQ(state->teams.Count(), 2);
    EXPECT_EQ(state->highestMission, 0);
    CampaignFile modCampaign;
    ASSERT_TRUE(modCampaign.LoadFromFile(HvFileData::Get()->OpenResolved(state->campaignPath)));
    EXPECT_EQ(modCampaign.missions.Count(), 2);

    // Every kit the missions, the outfits and the lobby name binds to catalogue records.
    struct KitCase {
        const char* name;
        int8_t slot;
        bool firearm;
    };
    for (const KitCase& k : {KitCase{"standard.kit", 0, true}, KitCase{"rifleman.kit", 1, true},
                             KitCase{"medic.kit", 3, false}, KitCase{"multi_01.kit", 0, true}}) {
        Inventory kit;
        ASSERT_TRUE(kit.Load(HvFileData::Get()->Open(HvString(k.name)))) << k.name << DataGameFolder::LogText();
        ASSERT_NE(kit.GetItem(k.slot), nullptr) << k.name;
        EXPECT_EQ(kit.IsFirearmAt(k.slot), k.firearm) << k.name;
        for (int8_t s = 0; s < kit.GetSlotCount(); ++s) {
            if (!kit.GetItem(s)) continue;
            EXPECT_NE(kit.GetItemId(s), InventoryItem::kNoId) << k.name << " slot " << int(s);
        }
        EXPECT_GT(kit.GetTotalWeight(), 0.0f) << k.name;
    }
    Inventory rifleman;
    rifleman.Load(HvFileData::Get()->Open(HvString("rifleman.kit")));
    EXPECT_EQ(static_cast<const FirearmItem*>(rifleman.GetItem(1))->projectileId,
              d.FindProjectileIndex(HvString("at4_rocket.prj")));
    EXPECT_EQ(rifleman.GetRoundsAt(0), 30);
}

// The yard mission sounds like its place: its sources, rooms and zones, and
// a volume entry for every wave of the ambience, the weather and the body.
TEST(SampleData, TheYardMissionsAmbienceAndItsWavesAreWhole)
{
    DataGameFolder g;
    std::filesystem::copy(KELVRA_SAMPLE_DATA, std::filesystem::path(g.Path()) / "data",
                          std::filesystem::copy_options::recursive);
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    MissionFile yard;
    ASSERT_TRUE(yard.LoadFromFile(HvFileData::Get()->Open(HvString("yard.mis"))));
    OrlSoundEnvironment e;
    e.Build(yard.GetSetup());
    const struct {
        const char* name;
        int32_t kind;
        int points;
        float volume;
        HvVector3 first;
    } sources[] = {
        {"amb_generator.wav", 0, 1, 0.8f, {12, 6, 0}},       {"amb_stream.wav", OrlAmbientRecord::kLine, 2, 0.6f, {2, 40, 0}},
        {"amb_crow.wav", OrlAmbientRecord::kMultiPoint, 2, 0.7f, {30, 30, 0}},
        {"ambient_fx_birds.wav", 0, 1, 0.5f, {40, 20, 0}}, {"e_thunder1.wav", 0, 1, 1.0f, {80, 80, 0}},
        {"rain_tag_metal", 0, 1, 1.0f, {25, 105, 3}},
    };
    ASSERT_EQ(e.ambients.size(), std::size(sources));
    for (size_t i = 0; i < std::size(sources); ++i) {
        const OrlAmbientRecord& r = e.ambients[i];
        EXPECT_STREQ(r.name.CStr(), sources[i].name);
        EXPECT_EQ(r.kind, sources[i].kind) << sources[i].name;
        EXPECT_EQ(r.points.Count(), sources[i].points) << sources[i].name;
        EXPECT_FLOAT_EQ(r.volume, sources[i].volume) << sources[i].name;
        HvList<HvVector3> points = r.points; // the list walks only mutable
        EXPECT_EQ(points.First()->value, sources[i].first) << sources[i].name;
    }
    ASSERT_EQ(e.rooms.size(), 3u);
    EXPECT_EQ(e.rooms[0].room, 0);
    EXPECT_EQ(e.rooms[0].environment, 2);
    EXPECT_EQ(e.rooms[2].room, 3);
    EXPECT_EQ(e.rooms[2].environment, 5);
    // Start and Exit make no sound; the hall's reverb and the gusts do.
    std::vector<std::pair<int32_t, HvVector3>> enabled;
    for (const OrlZoneSoundRecord& z : e.zones)
        if (z.enabled) enabled.push_back({z.environment, z.second});
    EXPECT_EQ(enabled, (std::vector<std::pair<int32_t, HvVector3>>{{9, {14, 32, 0}}, {26, {99, 99, 0}}}));

    const std::filesystem::path sound = std::filesystem::path(KELVRA_SAMPLE_DATA) / "sound";
    int waves = 0;
    for (const auto& f : std::filesystem::directory_iterator(sound)) {
        const std::string name = f.path().filename().string();
        const bool named = name.rfind("f_", 0) == 0 || name.rfind("ew_", 0) == 0 || name.rfind("e_rain_", 0) == 0 ||
                           name.rfind("amb", 0) == 0 || name.rfind("breath_run_", 0) == 0 || name == "Low_Amb1.wav" ||
                           name == "e_thunder1.wav";
        if (!named || f.path().extension() != ".wav") continue;
        ++waves;
        HvString key(name.c_str());
        key.ToLower(); // the table keeps its names in lower case
        EXPECT_EQ(d.GetSoundVolume(key).fileName.GetFileName(), key) << name;
    }
    EXPECT_EQ(waves, 6 + 9 + 11 + 13 * 3 + 6 + 2 + 5) << "bed and sources, wind, rain, steps, splashes, breath, rustles";
}

} // namespace
