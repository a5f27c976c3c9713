/*
 * Checks the data manager from start-up to reload: a test writes small XML files into a game
 * folder, has that folder start a manager and calls Initialize, which gives 0 on success and -1 on
 * failure. Lookups, counts and the captured log then show what was filed and how far the loaders
 * got. Mod files are read after the data folder, so a mod's record replaces one of the same name.
 * Between BeginMissionUse and EndMissionUse the manager refuses to reload. Two tests stand apart
 * and check the process memory figure and the 16-bit record table by themselves.
 */
#include "data/OrlDataMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "DataGameFolder.h"
#include "RecordTestSupport.h"
#include "data/ActorFile.h"
#include "data/GameTypeFile.h"
#include "data/GunFile.h"
#include "data/HandHeldItemFile.h"
#include "data/KitRestriction.h"
#include "data/OutfitFile.h"
#include "data/ProjectileFile.h"
#include "data/VehicleFile.h"
#include "foundation/HvMemoryLog.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"

namespace {

// The token is the part that varies, so two files with the same name can be told apart by content:
// bravo.gun holds "bravo" in the data folder and "bravo from one" in the mod.
std::string Gun(const char* token)
{
    return std::string("<GunFile><NameToken>") + token +
           "</NameToken><Selective><SelectiveOption RateOfFire=\"1\"/></Selective></GunFile>";
}

// Start-up fails without this file, so WriteGame has to write it. The factor 3 is read back after
// loading and again after a reload.
const char* const kCombat = "<CombatModelFile><VersionNumber>1.1</VersionNumber>"
                            "<BallisticHeadFactor>3</BallisticHeadFactor></CombatModelFile>";

// A game folder with one file or more of every kind, and the mod "one" that
// overrides one gun, adds another and changes one sound.
void WriteGame(DataGameFolder& g)
{
    // The capital A matters: lookups by "Alpha.gun" must succeed and by "alpha.gun" must fail.
    g.Write("data/equip/Alpha.gun", Gun("alpha"));
    g.Write("data/equip/bravo.gun", Gun("bravo"));
    g.Write("mods/one/equip/bravo.gun", Gun("bravo from one"));
    g.Write("mods/one/equip/charlie.gun", Gun("charlie"));
    g.Write("data/equip/frag.prj", "<ProjectileFile><Type>1</Type></ProjectileFile>");
    g.Write("data/equip/flash.itm", "<HandHeldItemFile><Type>2</Type></HandHeldItemFile>");
    g.Write("data/actor/jeep.vcl", "<VehicleFile><Type>3</Type></VehicleFile>");
    g.Write("data/actor/Rifleman.atr", "<ActorFile><ActorName>Rifleman</ActorName></ActorFile>");
    // The folder "Platoon 2" puts the medic in platoon list 2 during start-up. Rifleman.atr lies
    // outside the multiplayer folder and is not read until it is asked for by name.
    g.Write("data/actor/MP Actor Files/Platoon 2/mp_plt2_medic.atr",
            "<ActorFile><ActorName>Medic</ActorName></ActorFile>");
    g.Write("data/mission/hunt.gtf", "<GameTypeFile><Name>Hunt</Name></GameTypeFile>");
    g.Write("data/mission/m01.mis", "<MissionFile><VersionNumber>2.0</VersionNumber><Engine/></MissionFile>");
    g.Write("data/kits/open.kil", "<KitRestriction Name=\"Open\"><Actor Name=\"mp_plt1_a\"/></KitRestriction>");
    g.Write("data/outfits/desert.off", "<OutfitFile><KitFileName>a.kit</KitFileName></OutfitFile>");
    g.Write("data/shell/loading1.txt", "text");
    g.Write("data/equip/CmbtModl.xml", kCombat);
    g.Write("data/sound/effects.xml",
            "<SoundVolFile><Entry Filename=\"shot.wav\" Volume=\"0.5\"/><Entry Filename=\"step.wav\"/></SoundVolFile>");
    // The name differs from the data folder's "shot.wav" in case, yet it must land on the same
    // entry: sound names ignore case, unlike gun names.
    g.Write("mods/one/sound/effects.xml", "<SoundVolFile><Entry Filename=\"Shot.wav\" Volume=\"0.9\"/></SoundVolFile>");
    g.Write("data/sound/music.xml", "<SoundVolFile><Entry Filename=\"theme.wav\"/></SoundVolFile>");
    // The mod is named in quotes and with backslashes, although its files are written under
    // mods/one.
    g.Write("ModsSet.txt", "\"\\mods\\one\"");
}

TEST(OrlDataMgr, StartUpFillsEveryTableWithModsOverridingTheDataFolder)
{
    DataGameFolder g;
    WriteGame(g);
    OrlDataMgr& d = g.Start();
    // An assertion that ends the test is used here because many lookups below are dereferenced
    // without a null check.
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    EXPECT_TRUE(d.IsInitialized());
    EXPECT_EQ(d.GetGunCount(), 3) << "bravo is filed once";
    EXPECT_TRUE(d.WereGunsLoaded());
    ASSERT_NE(d.GetGun(HvString("bravo.gun")), nullptr);
    EXPECT_EQ(d.GetGun(HvString("bravo.gun"))->nameToken, "bravo from one");
    EXPECT_EQ(d.GetGun(HvString("bravo.gun"))->name, "bravo.gun") << "the record is named by its file";
    EXPECT_EQ(d.GetGun(HvString("charlie.gun"))->nameToken, "charlie");
    EXPECT_NE(d.FindGunIndex("Alpha.gun"), OrlDataMgr::kNoIndex) << "keyed by the on-disk name";
    EXPECT_EQ(d.FindGunIndex("alpha.gun"), OrlDataMgr::kNoIndex) << "keys compare with case";
    EXPECT_EQ(d.GetGun(HvString("alpha.gun")), nullptr);
    // The cast picks the lookup by index rather than by name. kNoIndex is 65535, a positive number
    // once widened, so it tests the upper bound, while the -1 on the next line tests the lower
    // one.
    EXPECT_EQ(d.GetGun(int64_t{OrlDataMgr::kNoIndex}), nullptr) << "a missing id indexes nothing";
    EXPECT_EQ(d.GetGun(int64_t{-1}), nullptr);
    EXPECT_EQ(d.GetProjectile(HvString("frag.prj"))->type, 1);
    EXPECT_EQ(d.GetHandHeldItem(int64_t{0})->itemType, 2);
    EXPECT_EQ(d.GetVehicle(HvString("jeep.vcl"))->type, 3);
    EXPECT_EQ(d.GetGameType(HvString("hunt.gtf"))->nameText, "Hunt");
    EXPECT_EQ(d.GetCurrentGameType(), nullptr) << "none chosen";
    EXPECT_NE(d.GetMission(HvFileName("mission\\m01.mis")), nullptr);
    EXPECT_EQ(d.GetKitRestriction(HvString("open.kil"))->restrictionName, "Open");
    // Kit restrictions and outfits answer -1 for an unknown name, while guns, items and actors
    // answer kNoIndex. A caller must compare with the value that belongs to the table it asked.
    EXPECT_EQ(d.FindKitRestrictionIndex("none.kil"), -1);
    EXPECT_EQ(d.GetKitRestriction(int64_t{-1}), nullptr);
    EXPECT_EQ(d.GetOutfit(HvString("desert.off"))->kitFileNames.Count(), 1);
    EXPECT_FLOAT_EQ(d.GetCombatModel()->ballisticHeadFactor, 3.0f);
    EXPECT_EQ(d.GetCombatModel()->name, "CmbtModl.xml");
    EXPECT_EQ(d.GetLoadingTextCount(), 1);
    EXPECT_EQ(d.GetCharacterFileCount(), 1);

    // Multiplayer actors: platoon 2 holds the medic, read and filed.
    EXPECT_EQ(d.GetPlatoonActorCount(2), 1);
    EXPECT_EQ(d.GetPlatoonActorCount(0), 0);
    EXPECT_EQ(d.GetPlatoonActorCount(5), 0);
    // A platoon list holds indices into the actor table, not records, so going through GetActor
    // shows that the medic was filed as well as listed.
    const ActorFile* medic = d.GetActor(int64_t{(*d.GetPlatoonActors(2))[0]});
    ASSERT_NE(medic, nullptr);
    EXPECT_EQ(medic->actorName, "Medic");

    // Sounds: the mod's settings with the data folder's number, counted once.
    EXPECT_EQ(d.GetSoundVolumeCount(), 3);
    const SoundVolEntry& shot = d.GetSoundVolume(HvString("shot.wav"));
    EXPECT_FLOAT_EQ(shot.volume, 0.9f);
    EXPECT_EQ(shot.soundNumber, 0u);
    EXPECT_EQ(d.GetSoundVolume(HvString("theme.wav")).soundSet, 11u);
    // This lookup returns a reference, so an unknown sound cannot be answered with null; an empty
    // file name marks it instead.
    EXPECT_EQ(d.GetSoundVolume(HvString("none.wav")).fileName.Length(), 0u);

    // Actors on demand: a name some source has is read once; others give none.
    EXPECT_EQ(d.GetActorCount(), 1);
    ASSERT_NE(d.GetActor(HvString("Rifleman.atr")), nullptr);
    EXPECT_EQ(d.GetActor(HvString("Rifleman.atr"))->actorName, "Rifleman");
    EXPECT_EQ(d.GetActorCount(), 2);
    EXPECT_EQ(d.FindActorIndex("ghost.atr"), OrlDataMgr::kNoIndex);

    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "OrlDataMgr: loaded 1 hand held items, 1 projectiles, 3 guns"))
        << DataGameFolder::LogText();
    // The failed lookup of ghost.atr came earlier, so this also shows that asking for an unknown
    // actor logs no load failure.
    EXPECT_FALSE(Contains(DataGameFolder::LogText(), "Could not load"));

    // The records are registered for creation by type id.
    for (uint16_t id : {141, 142, 143, 144, 145, 150, 151, 165, 172}) {
        HvObject* o = HvClassUtils::Existing()->Create(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->GetTypeId(), id);
        o->Release();
    }
}

TEST(OrlDataMgr, AnUnreadableFileStopsStartUpInOrderAndLeavesNoHalfRecord)
{
    DataGameFolder g;
    WriteGame(g);
    // The bad gun sits in the data folder, so start-up stops before the mod is reached. That
    // leaves Alpha and bravo, and charlie, which exists in the mod alone, is missing.
    g.Write("data/equip/delta.gun", "<GunFile><Selective/></GunFile>");
    OrlDataMgr& d = g.Start();
    EXPECT_EQ(d.Initialize(), -1);
    EXPECT_TRUE(d.IsInitialized()) << "set whatever the result";
    const std::string& log = DataGameFolder::LogText();
    EXPECT_TRUE(Contains(log, "OrlDataMgr: Could not load gun file ")) << log;
    EXPECT_TRUE(Contains(log, "delta.gun"));
    EXPECT_EQ(d.GetGunCount(), 2) << "the data folder's good guns; the refused one is not kept";
    EXPECT_EQ(d.FindGunIndex("charlie.gun"), OrlDataMgr::kNoIndex) << "the mod's files come after the failure";
    EXPECT_EQ(d.FindGunIndex("delta.gun"), OrlDataMgr::kNoIndex);
    EXPECT_EQ(d.GetHandHeldItemCount(), 1) << "items and projectiles come before guns";
    EXPECT_EQ(d.GetProjectileCount(), 1);
    EXPECT_EQ(d.GetVehicleCount(), 0) << "nothing after the failing loader runs";
    EXPECT_EQ(d.GetSoundVolumeCount(), 0);
    // GetCombatModel gives an object even when nothing was read, so callers must look at its
    // loaded flag rather than test for null.
    EXPECT_FALSE(d.GetCombatModel()->loaded);
}

TEST(OrlDataMgr, AFolderWithoutCombatModelFailsAndEmptyKindsAnswerNone)
{
    DataGameFolder g;
    // This creates a data folder without a single record file.
    g.Write("data/readme.txt", "");
    OrlDataMgr& d = g.Start();
    EXPECT_EQ(d.Initialize(), -1);
    // Guns are loaded before the combat model, so reaching this message shows that finding no
    // guns, items or projectiles does not itself fail start-up.
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "OrlDataMgr: Could not load combat model file CmbtModl.xml"))
        << DataGameFolder::LogText();
    EXPECT_EQ(d.GetGunCount(), 0);
    EXPECT_EQ(d.FindHandHeldItemIndex("x.itm"), OrlDataMgr::kNoIndex);
    EXPECT_EQ(d.FindOutfitIndex("x.off"), -1);
    EXPECT_EQ(d.GetUnlockedOutfit(0), nullptr);
}

TEST(OrlDataMgr, ReloadStartsCleanAndIsRefusedWhileAMissionHoldsTheRecords)
{
    DataGameFolder g;
    WriteGame(g);
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    // This pointer is compared while reloading is refused. After the real reload the gun is looked
    // up afresh, since a reload empties the tables.
    const GunFile* held = d.GetGun(HvString("bravo.gun"));

    d.BeginMissionUse();
    // LogText hands out the log itself, so clearing it here ensures that the refusal found below
    // was written by the reload calls.
    DataGameFolder::LogText().clear();
    // The reload calls return true on success, the opposite sense to Initialize, where 0 is
    // success.
    EXPECT_FALSE(d.ReloadAll());
    EXPECT_FALSE(d.ReloadGuns());
    EXPECT_TRUE(Contains(DataGameFolder::LogText(), "OrlDataMgr::ReloadAll: refused while a mission holds the records"))
        << DataGameFolder::LogText();
    EXPECT_EQ(d.GetGun(HvString("bravo.gun")), held) << "the mission's records stay";
    d.EndMissionUse();

    EXPECT_TRUE(d.ReloadAll());
    EXPECT_EQ(d.GetGunCount(), 3) << "the tables were emptied first";
    EXPECT_EQ(d.GetSoundVolumeCount(), 3);
    // Platoon and character lists that were appended to instead of emptied would show 2 here and
    // below.
    EXPECT_EQ(d.GetPlatoonActorCount(2), 1);
    EXPECT_EQ(d.GetGun(HvString("bravo.gun"))->nameToken, "bravo from one");
    EXPECT_FLOAT_EQ(d.GetCombatModel()->ballisticHeadFactor, 3.0f);
    EXPECT_EQ(d.GetCharacterFileCount(), 1);
}

TEST(OrlDataMgr, MemoryFiguresAreTheProcesssOwn)
{
    // statm's first field is the process's mapped pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    // The field counts pages, so it is scaled by the page size: 10,000 pages of 4,096 bytes are
    // 40,960,000 bytes.
    const uint64_t bytes = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t used = HvMemoryLog::UsedVirtualMemory();
    EXPECT_GT(used, 0u);
    // The two readings are taken at different moments and mappings can change in between, hence a
    // tolerance of 64 MiB instead of equality.
    EXPECT_NEAR(static_cast<double>(used), static_cast<double>(bytes), 64.0 * 1024 * 1024);
}

} // namespace

namespace {

// Sends the manager a state change directly. The new state comes first and the old one second,
// each shifted into the upper 16 bits: 3 is sent as 196608, or 0x30000.
void StateChanged(OrlDataMgr& d, uint32_t newLevel2, uint32_t oldLevel2)
{
    HvGameMessage* m = HvGameMessage::Create(39);
    m->AddParam(HvULong::Create(newLevel2 << 16));
    m->AddParam(HvULong::Create(oldLevel2 << 16));
    d.OnStateChanged(m);
    m->Release();
}

TEST(OrlDataMgr, EnteringOrLeavingMultiplayerRereadsThePlatoonActorsOutsideAMission)
{
    DataGameFolder g;
    WriteGame(g);
    OrlDataMgr& d = g.Start();
    ASSERT_EQ(d.Initialize(), 0) << DataGameFolder::LogText();
    // Reading Rifleman on demand gives the table a second actor that start-up would not load. A
    // reread drops him, so the count tells whether one took place: 2 means untouched, 1 means
    // reread.
    ASSERT_NE(d.GetActor(HvString("Rifleman.atr")), nullptr);
    EXPECT_EQ(d.GetActorCount(), 2);

    StateChanged(d, 3, 2);
    EXPECT_EQ(d.GetActorCount(), 2) << "2 to 3 changes nothing";
    d.BeginMissionUse();
    StateChanged(d, 2, 1);
    EXPECT_EQ(d.GetActorCount(), 2) << "refused while a mission holds the records";
    d.EndMissionUse();
    // The same change is sent as during the mission, so the mission use is the one thing that
    // differs between refusal and reread.
    StateChanged(d, 2, 1);
    EXPECT_EQ(d.GetActorCount(), 1) << "the table starts again from the platoon actors";
    EXPECT_EQ(d.GetPlatoonActorCount(2), 1);
}

} // namespace

namespace {

// Files among the data files that are no record files: each stops start-up
// at once (no hang) with a line that names it and gives the real reason.
TEST(OrlDataMgr, ANonFileAmongTheDataFilesIsRefusedWithItsReason)
{
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"pipe.gun", "not a regular file"},
        {"folder.gun", "not a regular file"},
        {"empty.gun", "empty file"},
        {"huge.gun", "larger than the limit of "},
    };
    for (const auto& c : cases) {
        // Each case needs its own folder, because start-up stops at the first bad file and a
        // second one would never be reported.
        DataGameFolder g;
        WriteGame(g);
        const std::filesystem::path p = std::filesystem::path(g.Path()) / "data" / "equip" / c.name;
        // Opening a pipe that has no writer normally blocks, which is how a careless reader would
        // hang. In the last branch the comma operator writes the file before resize_file grows it
        // to one byte over the limit, the smallest size that must be refused.
        if (std::string(c.name) == "pipe.gun") ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        else if (std::string(c.name) == "folder.gun") std::filesystem::create_directory(p);
        else if (std::string(c.name) == "empty.gun") g.Write("data/equip/empty.gun", "");
        else std::filesystem::resize_file((g.Write("data/equip/huge.gun", "<"), p), HvFileData::kMaxTextFileSize + 1);
        OrlDataMgr& d = g.Start();
        EXPECT_EQ(d.Initialize(), -1) << c.name;
        const std::string& log = DataGameFolder::LogText();
        std::string reason = c.reason;
        // The size limit is a constant of the reader, so the expected text is completed from it
        // instead of repeating the number.
        if (reason.ends_with("of ")) reason += std::to_string(HvFileData::kMaxTextFileSize) + " bytes";
        EXPECT_TRUE(Contains(log, std::string(c.name) + ": " + reason)) << log;
        // This is the system's text for a non-blocking read that finds no data; it would hide the
        // fact that the file is a pipe.
        EXPECT_FALSE(Contains(log, "Resource temporarily unavailable")) << log;
        EXPECT_EQ(d.FindGunIndex(c.name), OrlDataMgr::kNoIndex);
    }
}

// The 16-bit tables hold 65,535 records (0xFFFF is the missing index): the
// record that does not fit is refused and deleted, the table stays whole, and
// a name already filed is still replaced. (The loader names the file with
// "the table is full (it holds at most 65535 records)".)
TEST(OrlDataMgr, ASixteenBitTableStopsBelowItsMissingIndex)
{
    DataRecordTable<HandHeldItemFile, uint16_t> t(100, 10, OrlDataMgr::kNoIndex);
    // File returns the index it used, so 65,535 new names take 0 to 65534. The next index would be
    // 65535, which equals kNoIndex and could not be told from a failure.
    for (int i = 0; i < 65535; ++i)
        ASSERT_EQ(t.File(HvString(std::string("i").append(std::to_string(i)).append(".itm").c_str()),
                         new HandHeldItemFile()),
                  i);
    EXPECT_EQ(t.File("one.too.many", new HandHeldItemFile()), OrlDataMgr::kNoIndex);
    EXPECT_EQ(t.Count(), 65535);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(t.Count(), (DataRecordTable<HandHeldItemFile, uint16_t>::kLimit));
    EXPECT_EQ(t.Find("one.too.many"), OrlDataMgr::kNoIndex);
    // Replacing needs no new index, so it works in a full table and the record keeps its place at
    // 7.
    EXPECT_EQ(t.File("i7.itm", new HandHeldItemFile()), 7) << "a re-read still replaces its record";
    EXPECT_EQ(t.Find("i65534.itm"), 65534);
}

} // namespace
