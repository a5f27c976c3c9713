// The committed sample content of kelvra/game/data: it matches what the
// generator writes, and it loads through the real loaders: the environment
// file names the map, the map gives its rooms, portals, levels, lights and
// placed models, and the character its skeleton, skinned mesh and motions.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "core/PathMapper.h"
#include "data/EnvironmentFile.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvFileData.h"
#include "foundation/HvRay.h"
#include "render/images/HvImage.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/animation/HvBone.h"
#include "scene/animation/CharacterLoader.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "testing/SampleCharacter.h"
#include "testing/SampleCompound.h"
#include "testing/SampleItems.h"
#include "testing/SampleVehicle.h"
#include "testing/SampleContent.h"
#include "testing/SampleEffectLights.h"
#include "testing/SampleTextures.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvRoomGroup.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "world/MAPLoader.h"
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(SampleContentTest, CommittedFilesMatchTheGenerator)
{
    std::vector<sample::ContentFile> files = sample::SoldierFiles();
    files.push_back({"maps/training.map", mapwriter::WriteMap(sample::TrainingMap())});
    files.push_back({"maps/training.env", sample::TrainingEnvironment()});
    files.push_back({"maps/training_night.env", sample::TrainingNightEnvironment()});
    files.push_back({"maps/training_sky.pob", sample::TrainingSky()});
    files.push_back({"maps/training_night.map", mapwriter::WriteMap(sample::TrainingNightMap())});
    files.push_back({"maps/training_night_sky.pob", sample::TrainingNightSky()});
    files.push_back({"actor/rifleman.atr", sample::RiflemanActor()});
    files.push_back({"actor/rifleman_blue.atr", sample::BlueRiflemanActor()});
    for (sample::ContentFile& f : sample::TextureFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::VehicleFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::PropFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::MultiplayerFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::SoundFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::ItemModelFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::CompoundFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::EffectLightFiles()) files.push_back(std::move(f));
    for (sample::ContentFile& f : sample::WeatherFiles()) files.push_back(std::move(f));
    for (const sample::ContentFile& f : files)
        EXPECT_TRUE(ReadFile(kData + "/" + f.path) == f.bytes)
            << f.path << " differs from the generator's: run script/make-sample-content";
}

// A sound the effects table names but the data folder lacks is only a log
// line when a soldier first makes it; catch it here instead.
TEST(SampleContentTest, EverySoundTheEffectsTableNamesIsInTheDataFolder)
{
    const std::string table = ReadFile(kData + "/sound/effects.xml");
    ASSERT_FALSE(table.empty());
    const std::string key = "Filename = \"";
    int named = 0;
    for (size_t at = table.find(key); at != std::string::npos; at = table.find(key, at)) {
        at += key.size();
        const size_t end = table.find('"', at);
        ASSERT_NE(end, std::string::npos);
        const std::string name = table.substr(at, end - at);
        ++named;
        EXPECT_TRUE(std::filesystem::is_regular_file(kData + "/sound/" + name)) << name;
    }
    EXPECT_GE(named, 3);
}

// The day's and the night's environment each name their map, which loads
// with the same rooms, lights and objects.
class SampleEnvironment : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(SampleContentTest, SampleEnvironment, ::testing::Values("training", "training_night"));

TEST_P(SampleEnvironment, EnvironmentNamesTheMapAndTheMapLoads)
{
    const std::string map = GetParam();
    const std::string env = "maps\\" + map + ".env";
    core::SetGameFolder(kData);
    HvFileData::CreateGlobal();
    EnvironmentFile environment;
    const bool read = environment.LoadFromFile(HvFileData::Get()->Open(HvString(env.c_str())));
    HvFileData::DestroyGlobal();
    core::SetGameFolder("");
    ASSERT_TRUE(read);
    ASSERT_EQ(std::string(environment.mapFileName.CStr()), "maps\\" + map + ".map");

    LoaderRig rig;
    LogCapture log;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load((kData + "/maps/" + map + ".map").c_str()));
    ASSERT_TRUE(loader.LoadRoomData());
    EXPECT_EQ(LogCapture::Text().find("ERROR"), std::string::npos) << LogCapture::Text();

    HvSimScene* scene = HvSimScene::Get();
    ASSERT_EQ(scene->rooms.Count(), 4);
    EXPECT_EQ(scene->portals.Count(), 4); // three doorways and room "3"'s window
    EXPECT_EQ(scene->transitionLines.Count(), 1);
    const HvSimRoom* yard = scene->FindRoomByName(HvString("1"));
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(yard->IsOutdoor());
    EXPECT_EQ(yard->levels.Count(), 2);
    // Standing in room "3" and on the yard's platform.
    EXPECT_EQ(scene->FindRoomAtPoint(HvVector3(25, 105, 0.5f)), scene->FindRoomByName(HvString("3")));
    EXPECT_EQ(scene->FindLevelAtPoint(HvVector3(90, 10, 3.5f)), yard->levels[1]);

    const HvMapRoot* root = HvMapRoot::Get();
    EXPECT_EQ(root->lights.size(), 3u);
    ASSERT_EQ(root->objects.size(), 9u); // with the door and the pane
    // The missions' zones are where their ZoneList puts them.
    bool start = false, exit = false;
    for (const auto& o : root->objects) {
        if (o->name == "1_Start") start = o->node->GetLocalPosition() == HvVector3(7.5f, 5, 0);
        if (o->name == "1_Exit") exit = o->node->GetLocalPosition() == HvVector3(95, 95, 0);
    }
    EXPECT_TRUE(start);
    EXPECT_TRUE(exit);
    // Every prop carries its collision model.
    for (const char* prop : {"crate", "table", "barrel"}) {
        const HvGeometryNode* g = rig.cache.Find(HvString(prop));
        ASSERT_NE(g, nullptr) << prop;
        EXPECT_NE(g->userObject, nullptr) << prop;
    }
}

TEST(SampleContentTest, TheCompoundMapLoadsWithItsBuildingsStairsAndCover)
{
    core::SetGameFolder(kData);
    HvFileData::CreateGlobal();
    EnvironmentFile environment;
    const bool read = environment.LoadFromFile(HvFileData::Get()->Open(HvString("maps\\compound.env")));
    HvFileData::DestroyGlobal();
    core::SetGameFolder("");
    ASSERT_TRUE(read);
    ASSERT_STREQ(environment.mapFileName.CStr(), "maps\\compound.map");

    LoaderRig rig;
    LogCapture log;
    // The surfaces' polygon groups take their polygons from the render parts,
    // which only the display gives: this layer loads the map without them
    // (the game test checks them on the running game).
    mapwriter::Map map = sample::CompoundMap();
    for (auto* list : {&map.rooms, &map.props})
        for (mapwriter::Room& r : *list) r.floorSurface = r.wallSurface = mapwriter::Room::kNoSurface;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load(rig.Write("compound.map", mapwriter::WriteMap(map)).c_str()));
    ASSERT_TRUE(loader.LoadRoomData());
    EXPECT_EQ(LogCapture::Text().find("ERROR"), std::string::npos) << LogCapture::Text();
    HvSimScene* scene = HvSimScene::Get();
    ASSERT_EQ(scene->rooms.Count(), 4);
    EXPECT_EQ(scene->portals.Count(), 7); // four doorways, two windows and the hatch
    EXPECT_EQ(scene->transitionLines.Count(), 3); // the stairs and two doorways
    const HvSimRoom* yard = scene->FindRoomByName(HvString("1"));
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(yard->IsOutdoor());
    ASSERT_EQ(yard->levels.Count(), 2); // the ground, the stairs
    // The two storeys at one place, the small building, the stairs' landing.
    EXPECT_EQ(scene->FindRoomAtPoint(HvVector3(35, 46, 0.5f)), scene->FindRoomByName(HvString("0")));
    EXPECT_EQ(scene->FindRoomAtPoint(HvVector3(35, 46, 3.5f)), scene->FindRoomByName(HvString("2")));
    EXPECT_EQ(scene->FindRoomAtPoint(HvVector3(64, 19, 0.5f)), scene->FindRoomByName(HvString("3")));
    EXPECT_EQ(scene->FindLevelAtPoint(HvVector3(46, 49, 3.5f)), yard->levels[1]);
    EXPECT_EQ(scene->FindRoomAtPoint(HvVector3(10, 10, 0.5f)), yard);
    // The buildings as the team behaviours see them: the two storeys, joined
    // by the hatch, one group with a lower and an upper room and its exits on
    // both floors; the small building a group of its own.
    HvSimRoom* ground = scene->FindRoomByName(HvString("0"));
    HvSimRoom* upper = scene->FindRoomByName(HvString("2"));
    HvSimRoom* small = scene->FindRoomByName(HvString("3"));
    ASSERT_TRUE(ground && upper && small);
    // Every room is closed overhead: a ray up from inside meets its ceiling
    // on its walls' top (the test takes only faces turned to it); the ground
    // floor's is open at the hatch alone.
    const struct {
        HvSimRoom* room;
        HvVector3 from;
        bool closed;
        float height;
    } overhead[] = {{small, {62, 17, 1.5f}, true, 2.8f},   {ground, {30, 45, 1.5f}, true, 3.0f},
                    {ground, {44, 41, 1.5f}, true, 3.0f},  {ground, {42, 49.5f, 1.5f}, false, 0.0f},
                    {upper, {30, 45, 4.5f}, true, 6.0f},   {upper, {42, 50, 4.5f}, true, 6.0f}};
    for (const auto& o : overhead) {
        SCOPED_TRACE(o.room->GetName().CStr());
        HvVector3 ceiling;
        float along = 0.0f;
        const bool met = o.room->RayCastGeometry(HvRay(o.from, HvVector3(0, 0, 1)), ceiling, along);
        ASSERT_EQ(met, o.closed) << o.from.x << ", " << o.from.y;
        if (met) {
            EXPECT_FLOAT_EQ(ceiling.z, o.height);
        }
    }
    scene->BuildLevelMapValues(); // as the scene's build does after the load
    scene->BuildRoomGroups();
    ASSERT_EQ(scene->levelMapValues.Count(), 2);
    EXPECT_EQ(scene->levelMapValues[0], 0.0f);
    EXPECT_EQ(scene->levelMapValues[1], 3.0f);
    ASSERT_EQ(scene->roomGroups.Count(), 2);
    const HvRoomGroup* house = scene->FindRoomGroupOfRoom(ground->id);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(scene->FindRoomGroupOfRoom(upper->id), house);
    EXPECT_NE(scene->FindRoomGroupOfRoom(small->id), house);
    EXPECT_EQ(scene->FindRoomGroupOfRoom(yard->id), nullptr);
    EXPECT_EQ(house->members.Count(), 2);
    ASSERT_EQ(house->lowerRooms.Count(), 1);
    EXPECT_EQ(house->lowerRooms[0], ground);
    ASSERT_EQ(house->upperRooms.Count(), 1);
    EXPECT_EQ(house->upperRooms[0], upper);
    EXPECT_EQ(house->GetExitCount(0) + house->GetExitCount(1), 3) << "the two doors and the window below";
    EXPECT_EQ(house->GetExitCount(2), 2) << "the upper door and window";
    // Every doorway has one transition line between its room's level and the
    // yard's (the only way out of a building): the map's own, or the one the
    // scene draws through the portal; the hatch, a ceiling opening, gets none.
    for (HvSimPortal* p : scene->portals) scene->AddPortalTransitionLines(p);
    const struct {
        float x, y;
        const char* room;
    } doorways[] = {{30, 40, "0"}, {25, 46, "0"}, {45, 49, "2"}, {64, 23, "3"}};
    for (const auto& d : doorways) {
        SCOPED_TRACE(d.room);
        int32_t lines = 0;
        for (const HvTransitionLine* line : scene->transitionLines) {
            if (line->window || !line->IsNear(HvVector3(d.x, d.y, 0), 0.1f)) continue;
            ASSERT_TRUE(line->levelA && line->levelB);
            ++lines;
            const HvSimRoom* inside = line->levelA->room == yard ? line->levelB->room : line->levelA->room;
            EXPECT_EQ(inside, scene->FindRoomByName(HvString(d.room)));
            EXPECT_TRUE(line->levelA->room == yard || line->levelB->room == yard);
        }
        EXPECT_EQ(lines, 1);
    }
    const HvMapRoot* root = HvMapRoot::Get();
    EXPECT_EQ(root->lights.size(), 4u);
    EXPECT_EQ(root->objects.size(), 14u); // the thirteen placed and the breakable crate
    for (const char* prop : {"crate", "wall_low", "wreck"}) {
        const HvGeometryNode* g = rig.cache.Find(HvString(prop));
        ASSERT_NE(g, nullptr) << prop;
        EXPECT_NE(g->userObject, nullptr) << prop << " carries its collision model";
    }
}

// Every model a data file of the sample names (the guns', items' and
// projectiles' models, the actors' characters and gear) is in the data folder
// in a form whose loader reads it: ".qob" and ".rob" the model cache's, ".pob"
// the world's, ".chr" the motion manager's (a character folder of its name).
TEST(SampleContentTest, EveryModelADataFileNamesIsThereInAFormItsLoaderReads)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> byName; // lower-case file name -> path
    std::vector<std::pair<std::string, std::string>> named; // (data file, model name)
    const std::regex tag("<(ModelFileName|SimModelFileName|ModelName|LOD[234]|[A-Za-z]*Attachment)>([^<]+)</");
    for (const auto& e : fs::recursive_directory_iterator(kData)) {
        if (!e.is_regular_file()) continue;
        std::string lower = e.path().filename().string();
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        byName[lower] = e.path().string();
        const std::string ext = e.path().extension().string();
        if (ext != ".gun" && ext != ".itm" && ext != ".prj" && ext != ".atr") continue;
        const std::string text = ReadFile(e.path().string());
        for (std::sregex_iterator m(text.begin(), text.end(), tag), end; m != end; ++m)
            named.emplace_back(e.path().filename().string(), (*m)[2].str());
    }
    ASSERT_GE(named.size(), 30u);
    rendertest::CountingDevice device;
    HvRendererStateSets::Install();
    LoaderRig rig;
    for (const auto& [file, model] : named) {
        std::string lower = model;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string ext = lower.substr(lower.rfind('.') + 1);
        if (ext == "chr") {
            const std::string base = lower.substr(0, lower.size() - 4);
            const std::string folder = kData + "/characters/" + base;
            OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
            ASSERT_TRUE(mgr.SetCharacterCount(1));
            EXPECT_TRUE(mgr.LoadCharacter(HvString(folder.c_str()), HvString(base.c_str()), 0, 0)) << file << ": " << model;
            continue;
        }
        const auto found = byName.find(lower);
        ASSERT_NE(found, byName.end()) << file << " names " << model << ", which is not in the data folder";
        const HvString path(found->second.c_str());
        if (ext == "qob" || ext == "rob") {
            HvGeometryNode node;
            std::unique_ptr<HvQOBLoader> reader = ext == "qob" ? std::make_unique<HvQOBLoader>() : std::make_unique<ROBLoader>();
            EXPECT_TRUE(reader->Load(path, node, 0, false)) << file << ": " << model;
            EXPECT_GT(node.positions.Count(), 0) << file << ": " << model;
        } else if (ext == "pob") {
            POBLoader pob;
            std::unique_ptr<HvNode> tree(pob.Load(path, 0, 0));
            EXPECT_NE(tree, nullptr) << file << ": " << model;
        } else {
            ADD_FAILURE() << file << " names " << model << ", a form no loader reads";
        }
    }
}

TEST(SampleContentTest, TheJeepsHeadlightsCarryTheirSpotLightAndHaloHelpers)
{
    // Each headlight node holds its own lamp, whose "[hl]" helpers face
    // forward and 12 degrees down (the direction the effects take from them).
    rendertest::CountingDevice device;
    HvRendererStateSets::Install();
    LoaderRig rig;
    POBLoader pob;
    std::unique_ptr<HvNode> jeep(pob.Load(HvString((kData + "/actor/jeep.pob").c_str()), 0, 0));
    ASSERT_NE(jeep, nullptr);
    HvArray<const HvNamedLocator*> all{4};
    jeep->CollectPartsByPrefix(HvString("[hl]"), all, true);
    EXPECT_EQ(all.Count(), 4);
    const float down = 12.0f * 3.14159265f / 180.0f;
    for (const char* name : {"headlight0", "headlight1"}) {
        HvNode* light = jeep->FindGroupContaining(HvString(name));
        ASSERT_NE(light, nullptr) << name;
        for (const char* helper : {"[hl]spotlight_type1(", "[hl]lighthalo_type1("}) {
            HvArray<const HvNamedLocator*> found{1};
            light->CollectPartsByPrefix(HvString(helper), found, true);
            ASSERT_EQ(found.Count(), 1) << name << " " << helper;
            const HvNamedLocator& h = *found[0];
            ASSERT_NE(h.owner, nullptr);
            bool child = false;
            for (const HvTransformNode* c : light->children) child = child || c == h.owner;
            EXPECT_TRUE(child) << "the lamp hangs right under its headlight node, which the effects follow";
            HvMatrix3 rot;
            rot.FromQuaternion(h.rotation);
            rot.Transpose();
            HvVector3 facing;
            HvMatrix3::Transform(facing, rot, HvVector3(0, 0, 1));
            EXPECT_NEAR(facing.x, std::cos(down), 1e-4f) << name;
            EXPECT_NEAR(facing.y, 0.0f, 1e-4f) << name;
            EXPECT_NEAR(facing.z, -std::sin(down), 1e-4f) << name;
            EXPECT_NEAR(h.position.x, 0.3f, 1e-6f);
        }
    }
}

TEST(SampleContentTest, CharacterSkeletonMeshAndMotionsLoad)
{
    // The mesh's parts carry render states: they are read through a device.
    rendertest::CountingDevice device;
    const std::string folder = kData + "/characters/soldier";
    auto table = HvBone::MakeTable();
    uint32_t boneCount = 0;
    std::istringstream skl(ReadFile(folder + "/soldier.SKL"), std::ios::binary);
    std::unique_ptr<HvBone> root(HvBone::ReadSkeletonFile(skl, *table, boneCount));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(boneCount, 21u);
    for (const std::string& name : sample::SoldierBones()) EXPECT_NE(table->Get(HvString(name.c_str())), nullptr) << name;

    for (const std::string& name : sample::SoldierBones()) table->Get(HvString(name.c_str()))->AllocateSkins(1);
    std::istringstream crp(ReadFile(folder + "/soldier.CRP"), std::ios::binary);
    ASSERT_TRUE(HvBone::ReadCharacterGeometryFile(crp, *root, 0));
    HvRendererStateSets::Install();
    HvGeometryNode mesh;
    ASSERT_TRUE(mesh.Read(crp));
    EXPECT_EQ(mesh.positions.Count(), 21 * 8);
    EXPECT_EQ(table->Get(HvString("Head"))->skins[0].vertexIndices.Count(), 8);

    LoaderRig rig;
    POBLoader pob;
    std::unique_ptr<HvNode> model(pob.Load(HvString((folder + "/soldier.pob").c_str()), 0, 0));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->children.Count(), 1);

    HvMotionTable motions(HvString(""), nullptr, 64);
    HvMotionLoadOptions options;
    options.axisMode = 2;
    for (const std::string& name : sample::SoldierMotions()) {
        EXPECT_TRUE(options.LoadMotion(HvString(folder.c_str()), HvString(name.c_str()), &motions, table.get(), 0,
                                       HvString(""), 0, 0, 1, 0, nullptr, 0))
            << name;
        const HvMotion* m = motions.Get(HvString(name.c_str()));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->GetFrameCount(), 30) << name;
    }
    for (int32_t i = 0; i < motions.SlotCount(); ++i) delete motions.ValueAt(i);
}

TEST(SampleContentTest, MotionManagerLoadsAndPlaysTheSampleCharacter)
{
    const std::string folder = kData + "/characters/soldier";
    HvRendererStateSets::Install();
    LoaderRig rig;
    HvMotionTable motions(HvString(""), nullptr, 64);
    {
        OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
        mgr.SetMotionTable(&motions);
        EXPECT_FALSE(mgr.LoadCharacter(HvString(folder.c_str()), HvString("soldier"), 0, 0)); // no slots yet
        ASSERT_TRUE(mgr.SetCharacterCount(1));
        EXPECT_FALSE(mgr.SetCharacterCount(2));
        EXPECT_EQ(mgr.GetCharacterCount(), 1);
        EXPECT_FALSE(mgr.LoadCharacter(HvString(folder.c_str()), HvString("soldier"), -1, 0));
        EXPECT_FALSE(mgr.LoadCharacter(HvString(folder.c_str()), HvString("soldier"), 1, 0));
        ASSERT_TRUE(mgr.LoadCharacter(HvString(folder.c_str()), HvString("soldier"), 0, 0));
        EXPECT_EQ(mgr.GetBoneCount(), 21);
        ASSERT_NE(mgr.GetBoneName(6), nullptr);
        EXPECT_STREQ(mgr.GetBoneName(6)->CStr(), "Head");
        EXPECT_EQ(mgr.GetCurrentNode(), nullptr); // current is -1
        EXPECT_EQ(mgr.SetCurrentCharacter(0), 0);
        EXPECT_EQ(mgr.currentChanged, 1);
        HvGeometryNode* node = mgr.GetCurrentNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->positions.Count(), 21 * 8);
        EXPECT_EQ(mgr.FindBone(HvString("LThigh"))->skins[0].mesh, node);

        mgr.SetMotionFolder(HvString(folder.c_str()));
        for (const std::string& name : sample::SoldierMotions())
            ASSERT_TRUE(mgr.LoadMotion(HvString(name.c_str()), 0, 1, HvString(""), 0, 1, 0, 513, 0)) << name;
        HvMotion* walk = motions.Get(HvString("walk"));
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(mgr.GetMotionFlags(walk), 513u);

        const HvVector3 headBefore = node->positions[6 * 8];
        mgr.PlayMotion(HvString("walk"), 1, 0, HvString(""), 0, 0);
        for (int i = 0; i < 10; ++i) mgr.Advance(1.0f / 60.0f);
        mgr.ComputePose();
        mgr.SkinCurrent();
        EXPECT_EQ(mgr.GetActiveMotion(HvString("")), walk);
        EXPECT_EQ(mgr.GetLastMotion(HvString("Head")), walk); // the root plays for the head
        EXPECT_GT(mgr.GetActiveFrame(HvString("")), 0.0f);
        // Walking moves the root forward along y, and the mesh with it.
        HvVector3 position;
        HvQuaternion rotation;
        ASSERT_TRUE(mgr.GetBoneWorldTransform(HvString("SpineRoot01"), position, rotation));
        EXPECT_GT(position.y, 0.0f);
        EXPECT_GT(node->positions[6 * 8].y, headBefore.y);
        EXPECT_GT(node->localSphere.radius, 0.5f);

        mgr.SetFrameTime(0.005f, HvString(""));
        EXPECT_EQ(mgr.GetFrameTime(HvString("")), 0.01f);
        mgr.SetFrameTime(250.0f, HvString(""));
        EXPECT_EQ(mgr.GetFrameTime(HvString("")), 100.0f);
        mgr.SetFrameTime(0.0f, HvString(""));
        EXPECT_EQ(mgr.GetFrameTime(HvString("")), 0.0f);
        HvVector3 normal;
        mgr.GetVolumeNormal(normal, HvString(""), HvVector3());
        EXPECT_EQ(normal, HvVector3(0, 1, 0)); // an empty name names no bone here
        EXPECT_FALSE(mgr.SetRotationOverride(HvString("tail"), HvQuaternion(), 1));
        mgr.ComputeBounds();
        EXPECT_TRUE(mgr.GetBoundingBox()->Contains(position));
    }
    for (int32_t i = 0; i < motions.SlotCount(); ++i) delete motions.ValueAt(i);
}

TEST(SampleContentTest, MotionManagerRefusesOldAndStaleCaches)
{
    HvRendererStateSets::Install();
    LoaderRig rig;
    LogCapture log;
    const std::string skl = ReadFile(kData + "/characters/soldier/soldier.SKL");
    std::string old = skl;
    const float one = 1.0f;
    std::memcpy(old.data(), &one, 4);
    rig.Write("old.SKL", old);
    OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
    mgr.SetCharacterCount(1);
    EXPECT_FALSE(mgr.LoadCharacter(HvString(rig.dir.path.c_str()), HvString("old"), 0, 0));
    EXPECT_NE(LogCapture::Text().find("MOTIONMANAGER: Skeleton file "), std::string::npos);
    EXPECT_NE(LogCapture::Text().find(" is an old version; regenerate with an up-to-date .exe"), std::string::npos);

    // A cache older than its text source is not used, and says nothing.
    LogCapture::Text().clear();
    const std::string cache = rig.Write("stale.SKL", skl);
    const std::string source = rig.Write("stale.POZ", "text source");
    std::filesystem::last_write_time(cache, std::filesystem::last_write_time(source) - std::chrono::hours(1));
    OrlMotionMgr stale(2, HvVector3(0.01f, 0.01f, 0.01f));
    stale.SetCharacterCount(1);
    EXPECT_FALSE(stale.LoadSkeletonBinary(HvString(rig.dir.path.c_str()), HvString("stale")));
    EXPECT_EQ(LogCapture::Text(), "");
    // Newer than its source, it is used.
    std::filesystem::last_write_time(cache, std::filesystem::last_write_time(source) + std::chrono::hours(1));
    EXPECT_TRUE(stale.LoadSkeletonBinary(HvString(rig.dir.path.c_str()), HvString("stale")));
    EXPECT_EQ(stale.GetBoneCount(), 21);
}

TEST(SampleContentTest, SecondCharacterKeepsTheSkeletonAndTakesAnInstanceOfTheMesh)
{
    rendertest::CountingDevice device;
    const std::string folder = kData + "/characters/soldier";
    HvRendererStateSets::Install();
    LoaderRig rig;
    OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
    ASSERT_TRUE(mgr.SetCharacterCount(2));
    ASSERT_TRUE(mgr.LoadCharacter(HvString(folder.c_str()), HvString("soldier"), 0, 0));
    const HvBone* skeleton = mgr.skeleton.get();
    ASSERT_TRUE(mgr.LoadCharacter(HvString(folder.c_str()), HvString("soldier"), 1, 0));
    EXPECT_EQ(mgr.skeleton.get(), skeleton);
    ASSERT_NE(mgr.nodes[1], nullptr);
    const HvBone* head = mgr.FindBone(HvString("Head"));
    EXPECT_EQ(head->skins[0].mesh, mgr.nodes[0]);
    EXPECT_EQ(head->skins[1].mesh, mgr.nodes[1]); // the model cache's instance of the first load's model
    EXPECT_EQ(head->skins[1].vertexIndices.Count(), 8);
}

// What the display draws the sample with: the map's rooms and props name
// their textures and carry coordinates for them, the sky model has its
// skybox and its texture, the soldier wears "head.hvb" over his whole mesh (the part an
// actor's face replaces), and every texture named is there as a 64 x 64
// image.
TEST(SampleContentTest, MapSkyAndSoldierNameTexturesThatAreThere)
{
    const auto readsAsImage = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        HvImage image;
        return in && image.Read(in) && image.width == 64 && image.height == 64;
    };
    // The map's shader list, after its header and stamp.
    {
        std::istringstream in(ReadFile(kData + "/maps/training.map"), std::ios::binary);
        HvString header;
        uint32_t stamp = 0;
        ASSERT_TRUE(HvString::Read(in, header));
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(&stamp), 4));
        HvQOBLoader shaders;
        ASSERT_TRUE(shaders.ReadShaderList(in, 0));
        ASSERT_EQ(shaders.textures.size(), 5u);
        for (const HvLoaderTexture& t : shaders.textures)
            EXPECT_TRUE(readsAsImage(kData + "/textures/" + t.name.CStr())) << t.name.CStr();
    }
    LoaderRig rig;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load((kData + "/maps/training.map").c_str()));
    const HvMapRoot* root = HvMapRoot::Get();
    ASSERT_EQ(root->rooms.size(), 4u);
    for (const auto& room : root->rooms) {
        ASSERT_NE(room->model, nullptr);
        // Floors and walls take different textures: two parts.
        ASSERT_EQ(room->model->parts.Count(), 2) << room->Name().CStr();
        for (const HvMeshPart* part : room->model->parts) EXPECT_EQ(part->texSetCount, 1) << room->Name().CStr();
    }
    const HvGeometryNode* crate = rig.cache.Find(HvString("crate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(crate->parts.Count(), 1);
    EXPECT_EQ(crate->parts[0]->texSetCount, 1);

    POBLoader pob;
    std::unique_ptr<HvNode> sky(pob.Load(HvString((kData + "/maps/training_sky.pob").c_str()), 0, 0));
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(pob.geometryLoader.textures.size(), 1u);
    EXPECT_STREQ(pob.geometryLoader.textures[0].name.CStr(), "sample_sky.hvb");
    EXPECT_TRUE(readsAsImage(kData + "/textures/sample_sky.hvb"));
    HvNode* skybox = sky->FindGroupContaining(HvString("<skybox>"));
    ASSERT_NE(skybox, nullptr);
    EXPECT_EQ(skybox->children.Count(), 1);

    const std::string folder = kData + "/characters/soldier";
    EXPECT_TRUE(readsAsImage(folder + "/head.hvb"));
    for (const char* face : {"rifleman_face", "rifleman_blink", "blue_face", "blue_blink"})
        EXPECT_TRUE(readsAsImage(kData + "/textures/" + face + ".hvb")) << face;
    // The text source's one material names the skin (the caches, written
    // without a render device, carry no texture state).
    CharacterLoader character(2);
    auto table = HvBone::MakeTable();
    std::istringstream source(ReadFile(folder + "/soldier.POZ"), std::ios::binary);
    ASSERT_TRUE(character.ReadCharacterText(source, HvString("characters\\soldier"), HvString("soldier.POZ"),
                                            table.get(), 0, 1, 1));
    std::unique_ptr<HvBone> skeleton(character.TakeSkeleton());
    HvGeometryNode* node = character.TakeNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parts.Count(), 1);
    rig.cache.Release(node); // the model cache's node
    ASSERT_EQ(character.materials.size(), 1u);
    EXPECT_STREQ(character.materials[0].name.CStr(), "head.hvb");
    EXPECT_EQ(character.materials[0].hasTexture, 1);
}

namespace {

// The sample map's portal lines after the load's checks: the three doorways
// are walked (each side gets its path point), room "3"'s window onto the yard
// (0.9 m up) keeps its line for the door and window tests but gets no path
// point, so no route is planned through it.
TEST(SampleContentTest, TheYardWindowIsNotWalked)
{
    LoaderRig rig;
    LogCapture log;
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load((kData + "/maps/training.map").c_str()));
    ASSERT_TRUE(loader.LoadRoomData());
    HvSimScene* scene = HvSimScene::Get();
    ASSERT_NE(scene, nullptr);
    scene->PostLoadChecks();
    int32_t windows = 0, walked = 0;
    for (int32_t i = 0; i < scene->transitionLines.Count(); ++i) {
        const HvTransitionLine* l = scene->transitionLines[i];
        if (l->window) {
            ++windows;
            // In room "3"'s south wall, x 24 to 26 at y = 100.
            EXPECT_NEAR((l->endA.x + l->endB.x) / 2, 25.0f, 0.01f);
            EXPECT_NEAR((l->endA.y + l->endB.y) / 2, 100.0f, 0.01f);
            EXPECT_LT(l->sideIndexA, 0);
            EXPECT_LT(l->sideIndexB, 0);
        } else if (l->sideIndexA >= 0 && l->sideIndexB >= 0) {
            ++walked;
        }
    }
    EXPECT_EQ(windows, 1);
    EXPECT_GE(walked, 3) << "the doorways";
}

} // namespace
