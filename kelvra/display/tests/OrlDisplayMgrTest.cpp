// The game's display manager on the recording device, headless: its console
// commands, its messages, the frame's steps (the effects passes and the sun
// sample among them) in the device's call log, the end of a frame with its
// screenshot, display mode changes and focus resets with the release and
// restore of the device's resources, the camera operations, item models, and
// the rooms' render data.
#include "display/OrlDisplayMgr.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "CorvaneBuildPaths.h"
#include <vector>

#include "LogCapture.h"
#include "core/UserFolders.h"
#include "d3d8/RecordingDevice.h"
#include "display/HvMapScene.h"
#include "display/IOrlEffectsMgr.h"
#include "display/SurfaceTable.h"
#include "display/sky/HvSky.h"
#include "display/tests/SkyTestModel.h"
#include "foundation/HvMatrix3.h"
#include "framework/HvClock.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvConsole.h"
#include "foundation/HvFileName.h"
#include "framework/HvTypedValue.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "framework/tests/GameStateTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvTextOutput.h"
#include "render/states/HvTextureCombiner.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "testsupport/TempFolder.h"
#include "world/MAPLoader.h"
#include "world/tests/WorldFakeSimulation.h"

namespace {

using displaytest::WindowClass;
const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// Reaches the log behind the Direct3D device. It needs a device made by the recording factory,
// because the log pointer is followed without a test.
D3D8CallLog& CallLog(HvD3D8RenderDevice& d) { return *D3D8RecordingAccess::Log(d.Device()); }

// The display manager with its resource steps noted in the device's call log.
class GameDisplay : public OrlDisplayMgr {
public:
    GameDisplay() : OrlDisplayMgr(0) {}
    // The mark is written before the base class releases anything, and "<restored>" after the base
    // class has restored everything. What the display does to its resources around a Reset
    // therefore lies between the two marks in the log.
    void ReleaseDeviceResources() override
    {
        CallLog(*GetDevice()).Add("<release>", {});
        // Posts a focus message with the value true, which outside a mode change starts a reset of
        // its own. Sent from within the release, it checks that the display ignores it while a
        // change is under way.
        if (focusDuringChange) {
            HvGameMessage* m = HvGameMessage::Create(kMsgFocusGained);
            m->AddParam(HvBool::Create(true));
            HvGameMessageMgr::Existing()->PostAndRelease(m);
        }
        OrlDisplayMgr::ReleaseDeviceResources();
    }
    void RestoreDeviceResources() override
    {
        OrlDisplayMgr::RestoreDeviceResources();
        CallLog(*GetDevice()).Add("<restored>", {});
    }
    bool focusDuringChange = false;
};

// Notes each text in the device's call log, so that it shows in the frame's order.
class TextMarker : public HvTextOutput {
public:
    TextMarker() { Install(this); }
    ~TextMarker() override { Install(nullptr); }
    void DrawTextAtPixel(float x, float y, const HvColor&, const std::u16string& text, float, float) override
    {
        // Each UTF-16 unit is cut to one char, which keeps the plain ASCII texts of these tests
        // intact. The position is noted in whole pixels. As long as log is null a text is dropped.
        if (log) log->Add("<text " + std::string(text.begin(), text.end()) + ">", {uint32_t(x), uint32_t(y)});
    }
    // Fixed measures make the layout independent of any font: "first line" has 10 characters and
    // is 60 pixels wide at scale 1, and a line is 8 pixels high.
    float TextWidth(const std::u16string& text, float scaleX) const override { return float(text.size()) * 6 * scaleX; }
    float FontHeight(float scaleY) const override { return 8 * scaleY; }
    // Borrowed from the recording device. A test that makes a new display must point it at the new
    // device's log.
    D3D8CallLog* log = nullptr;
};

class OrlDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switches belong to the process, so values left by an earlier test are cleared before
        // the display starts.
        OrlDisplayMgr::Switches() = {};
        display = std::make_unique<GameDisplay>();
        // Set before Initialize, which makes the device through it. The device pointer and the
        // text marker's log can be filled in after that call and no earlier.
        display->SetDirect3DFactory([] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
        ASSERT_EQ(display->Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        device = display->GetDevice();
        text.log = &CallLog(*device);
    }
    void TearDown() override
    {
        display.reset();
        OrlDisplayMgr::Switches() = {};
    }
    D3D8CallLog& Log() { return CallLog(*device); }
    // Sends a message with one parameter, or with none if param is null, through the router, so
    // the display gets it by the same path as in the game and not by a direct call.
    void Post(uint16_t id, HvObject* param = nullptr)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        if (param) m->AddParam(param);
        env.router->PostAndRelease(m);
    }
    size_t Count(const char* method) { return Log().Count(method); }

    // The order of these members matters: the environment and the text marker are made before the
    // display and outlive it. The device pointer belongs to the display and is valid no longer
    // than the display is.
    testsupport::TempHome home;
    LogCapture log;
    FrameworkTestEnv env;
    WindowClass wc;
    TextMarker text;
    std::unique_ptr<GameDisplay> display;
    HvD3D8RenderDevice* device = nullptr;
};

bool Console(const char* line)
{
    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    return console->ExecuteLine(false, line);
}

} // namespace

TEST(OrlDisplayConsole, CommandsChangeTheDisplaySwitches)
{
    OrlDisplayMgr::Switches() = {};
    // A reference to the live switches, not a copy, so that each check below sees what the last
    // command did.
    const OrlDisplayMgr::DisplaySwitches& s = OrlDisplayMgr::Switches();
    ASSERT_TRUE(Console("names 10"));
    EXPECT_TRUE(s.names);
    // The range is kept as a square: 10 becomes 100. The sign is lost that way, so "names -3"
    // below gives 9.
    EXPECT_FLOAT_EQ(s.namesRange, 100.0f);
    // Without an argument the command flips the switch, here from on to off. With an argument it
    // turns the names on, whatever they were before.
    Console("names");
    EXPECT_FALSE(s.names);
    EXPECT_FLOAT_EQ(s.namesRange, 100.0f); // the range stays
    Console("names -3");
    EXPECT_TRUE(s.names);
    EXPECT_FLOAT_EQ(s.namesRange, 9.0f);
    Console("names far");
    EXPECT_TRUE(s.names);
    EXPECT_FLOAT_EQ(s.namesRange, 0.0f); // not a number: an empty range
    // Each row holds a pointer into the live switches. The first command must turn the value over
    // and the second must turn it back, so the words after the second command have no effect. The
    // reticle starts on, the other three off.
    struct Toggle {
        const char* command;
        const bool* value;
        bool initial;
    } toggles[] = {{"hidecorpse", &s.corpseLabels, false},
                   {"range", &s.range, false},
                   {"showtextureprops", &s.materials, false},
                   {"togglereticule", &s.reticle, true}};
    for (const Toggle& t : toggles) {
        EXPECT_EQ(*t.value, t.initial) << t.command;
        Console(t.command);
        EXPECT_EQ(*t.value, !t.initial) << t.command;
        Console((std::string(t.command) + " ignored words").c_str());
        EXPECT_EQ(*t.value, t.initial) << t.command;
    }
    // Run twice on purpose: a command that flips the switch would leave it off after the second
    // run.
    Console("eviltwin");
    Console("eviltwin");
    EXPECT_TRUE(s.evilTwin); // sets, never clears
    OrlDisplayMgr::Switches() = {};
}

TEST_F(OrlDisplay, GameClearedSwitchesOffNamesAndRangeOnly)
{
    OrlDisplayMgr::DisplaySwitches& s = OrlDisplayMgr::Switches();
    // Every switch is set to the opposite of its start value, the reticle to off. A handler that
    // reset the whole structure would then show up in the four switches that must keep their
    // values.
    s.names = s.range = s.corpseLabels = s.materials = s.evilTwin = true;
    s.reticle = false;
    display->AddMessageLine(u"hello", HvColor::Yellow);
    Post(125);
    EXPECT_FALSE(s.names);
    EXPECT_FALSE(s.range);
    EXPECT_TRUE(s.corpseLabels);
    EXPECT_TRUE(s.materials);
    EXPECT_TRUE(s.evilTwin);
    EXPECT_FALSE(s.reticle);
    // The message also empties the list of lines, which held "hello".
    EXPECT_EQ(display->GetMessageLineCount(), 0);
}

TEST_F(OrlDisplay, FillModeAndHudMessages)
{
    // The message's value decides the lock: false leaves the device's fill mode free and true
    // locks it, after which the display answers fill mode 2.
    Post(OrlDisplayMgr::kMsgFillMode, HvBool::Create(false));
    EXPECT_FALSE(device->fillLocked);
    Post(OrlDisplayMgr::kMsgFillMode, HvBool::Create(true));
    EXPECT_TRUE(device->fillLocked);
    EXPECT_EQ(display->GetFillMode(), 2);
    // The value is not the new state of the HUD. False is ignored and each true flips it, so the
    // HUD goes on, off and on again over these three messages.
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(false));
    EXPECT_TRUE(display->IsHudEnabled());
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(true));
    EXPECT_FALSE(display->IsHudEnabled());
    Post(OrlDisplayMgr::kMsgHudToggle, HvBool::Create(true));
    EXPECT_TRUE(display->IsHudEnabled());
}

TEST_F(OrlDisplay, FocusMessagesResetTheDeviceBetweenReleaseAndRestore)
{
    Log().Clear();
    // Both focus messages act on the value true alone. With false there must be neither a release
    // nor a reset.
    Post(OrlDisplayMgr::kMsgFocusLost, HvBool::Create(false));
    EXPECT_EQ(Count("Reset"), 0u);
    EXPECT_EQ(Count("<release>"), 0u);
    for (uint16_t id : {OrlDisplayMgr::kMsgFocusLost, OrlDisplayMgr::kMsgFocusGained}) {
        Log().Clear();
        Post(id, HvBool::Create(true));
        const auto& calls = Log().Calls();
        // The log holds many more calls, such as those that bring textures back. Just the three
        // marks are kept, so the list compares their order and also shows that each comes once.
        std::vector<std::string> steps;
        for (const D3D8Call& c : calls)
            if (c.method == "<release>" || c.method == "Reset" || c.method == "<restored>") steps.push_back(c.method);
        EXPECT_EQ(steps, (std::vector<std::string>{"<release>", "Reset", "<restored>"})) << Log().ToString();
    }
}

TEST_F(OrlDisplay, ModeChangeReleasesResetsRestoresAndResizesTheCameras)
{
    // Surfaces of the four performance classes, resident before the change.
    std::vector<HvSurface*> surfaces;
    // Four textures of 16 x 16 that differ in performance class. PrepareSurface puts each on the
    // device before the change, since a surface that was not resident would have nothing to bring
    // back.
    for (uint32_t k = 0; k < 4; ++k) {
        auto* s = new HvSurface(("class" + std::to_string(k)).c_str());
        s->fileName = HvString(("class" + std::to_string(k) + ".hvb").c_str());
        s->images[0] = rendertest::Direct(8, 8, 8, 8, 16, 16);
        s->width = s->height = 16;
        s->format = 1;
        s->performanceType = k;
        device->GetSurfaceMgr()->AddSurface(s);
        ASSERT_TRUE(device->PrepareSurface(s));
        ASSERT_NE(s->videoTexture, nullptr);
        surfaces.push_back(s);
    }
    // Cleared here so that the CreateTexture calls of the preparation above are not mistaken for
    // the restore.
    Log().Clear();
    display->focusDuringChange = true; // a focus message inside the change starts no second reset
    display->ApplyDisplayOptions(800, 600);
    const auto& calls = Log().Calls();
    // The size of the log stands for "not found". The first release, the first Reset and the last
    // restore are taken, and the three comparisons after the loop together prove that all of them
    // were found.
    size_t release = calls.size(), reset = calls.size(), restored = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].method == "<release>" && release == calls.size()) release = i;
        if (calls[i].method == "Reset" && reset == calls.size()) reset = i;
        if (calls[i].method == "<restored>") restored = i;
    }
    ASSERT_LT(restored, calls.size()) << Log().ToString();
    EXPECT_LT(release, reset);
    EXPECT_LT(reset, restored);
    // A second reset started by the focus message would have written this mark twice.
    EXPECT_EQ(Count("<release>"), 1u);
    EXPECT_FALSE(display->IsModeChangeUnderWay());
    // The textures come back in the order of the classes 2, 1, 3, 0.
    std::vector<uint32_t> order;
    // The last argument of a CreateTexture call is compared with the id of each surface's present
    // texture. That tells which of the four a call made; textures of the device's own match none
    // and are passed over.
    for (size_t i = reset; i < restored; ++i)
        if (calls[i].method == "CreateTexture")
            for (uint32_t k = 0; k < 4; ++k)
                if (surfaces[k]->videoTexture && calls[i].args.back() == D3D8RecordingAccess::Id(surfaces[k]->videoTexture))
                    order.push_back(k);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 3, 0})) << Log().ToString();
    EXPECT_EQ(device->GetWidth(), 800);
    EXPECT_EQ(display->GetWidth(), 800);
    EXPECT_EQ(display->GetHeight(), 600);
    // The world camera and the interface camera must both follow the new size: a viewport of 800 x
    // 600 and an aspect of about 1.333.
    for (HvCamera* c : {display->GetMainCamera(), display->GetOverlayCamera()}) {
        EXPECT_FLOAT_EQ(c->viewport.maxX, 800.0f);
        EXPECT_FLOAT_EQ(c->viewport.maxY, 600.0f);
        EXPECT_FLOAT_EQ(c->aspect, 800.0f / 600.0f);
    }
    // The same options again change nothing.
    Log().Clear();
    // Off again, so that a release from here on posts no focus message.
    display->focusDuringChange = false;
    display->ApplyDisplayOptions(800, 600);
    EXPECT_EQ(Count("Reset"), 0u);
}

TEST_F(OrlDisplay, TextureQualityRecords)
{
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    // Each option picks a record of three values for the class. An option above 2 gets the record
    // of option 2, which the row with 7 checks.
    struct Case {
        int32_t option;
        int32_t record[3];
    } cases[] = {{0, {1, 1, 2}}, {1, {1, 0, 1}}, {2, {1, 0, 0}}, {7, {1, 0, 0}}};
    for (const Case& c : cases) {
        display->SetTextureQuality(2, c.option, false);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(surfaces->qualityTable[2][i], c.record[i]) << c.option;
    }
}

TEST_F(OrlDisplay, ScreenShotRequestedTwiceWritesOneFileAtTheEndOfTheFrame)
{
    HvCamera* camera = display->GetMainCamera();
    // The position is printed into the log line below, so it is given values that are easy to tell
    // apart. UpdateTransform brings the camera's world position into step with the local one.
    camera->localPosition = HvVector3(1.5f, -2, 3);
    camera->UpdateTransform();
    Post(OrlDisplayMgr::kMsgScreenShot);
    // The request is kept as pending, not counted, so the second message adds nothing and the
    // frame writes a single file.
    Post(OrlDisplayMgr::kMsgScreenShot);
    EXPECT_TRUE(display->IsScreenShotPending());
    const std::string folder = core::UserDataFolder();
    display->BeginFrame();
    display->Render(false);
    // Drawing the frame does not write the file yet; EndFrame does, and it clears the request.
    EXPECT_FALSE(std::filesystem::exists(folder + "/ScreenShot0.bmp"));
    display->EndFrame();
    EXPECT_FALSE(display->IsScreenShotPending());
    EXPECT_TRUE(std::filesystem::exists(folder + "/ScreenShot0.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/ScreenShot1.bmp"));
    EXPECT_NE(LogCapture::Text().find(" <<<<<<<<<<<<<< taking screenshot from location: <1.5, -2, 3>\n"),
              std::string::npos)
        << LogCapture::Text();
    // A frame without a request must leave the folder as it was.
    display->BeginFrame();
    display->EndFrame();
    EXPECT_FALSE(std::filesystem::exists(folder + "/ScreenShot1.bmp"));
}

namespace {

// The sample map in the current render scene, the world camera in room "0"
// looking east.
struct SampleMap {
    SampleMap()
    {
        // The cache is published before the map is loaded, so the loader finds it for the map's
        // models. A failed load returns early with loaded still false, and the tests assert on
        // that flag before they use the rooms.
        HvModelCache::Publish(&cache);
        MAPLoader loader;
        root.reset(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        if (!root || !HvMapScene::Build(*root, *scene)) return;
        // The loading is finished before the scene becomes the current one, so nobody gets to see
        // a scene that is half set up.
        scene->FinishLoading();
        HvScene::SetCurrent(scene.get());
        loaded = true;
    }
    ~SampleMap()
    {
        // The steps undo the constructor from the outside in. The batches go while the scene still
        // exists, the scene goes before the root because its rooms use the root's geometry, and
        // the cache is emptied last. A test must therefore keep the batches' device set until this
        // has run.
        if (HvScene::Current() == scene.get()) HvScene::SetCurrent(nullptr);
        scene->ReleaseBatches();
        scene.reset();
        root.reset();
        cache.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
    HvRoom* Named(const char* name)
    {
        // The name is looked up among the map's rooms and the scene room of the same index is
        // returned, since HvMapScene makes both lists in one order. An unknown name gives null.
        for (size_t i = 0; i < root->rooms.size(); ++i)
            if (root->rooms[i]->Name() == name) return scene->rooms[int32_t(i)];
        return nullptr;
    }
    HvModelCache cache;
    std::unique_ptr<HvMapRoot> root;
    std::unique_ptr<HvScene> scene = std::make_unique<HvScene>();
    bool loaded = false;
};

} // namespace

TEST_F(OrlDisplay, FrameDrawsTheWorldCameraSceneThenTheInterfaceCameraThenTheMessageLines)
{
    // The map's geometry is drawn through the batches, so they need the recording device too. It
    // is taken back after the inner block, when the map has released its batches.
    HvMeshBatch::SetDevice(device->Device());
    {
        SampleMap map;
        ASSERT_TRUE(map.loaded);
        // Hands the current scene to the world camera. SampleMap has to exist by then, as its
        // constructor makes the scene current.
        display->AttachCameraToScene();
        HvSceneCamera* world = display->GetWorldCamera();
        ASSERT_EQ(world->scene, map.scene.get());
        world->room = map.Named("0");
        world->localPosition = HvVector3(2, 105, 1.6f);
        world->localDirection = HvVector3(1, 0, 0);
        world->UpdateTransform();
        display->SetFog(true, 10, 20, 30, 5.0f, 80.0f);
        display->AddMessageLine(u"first line", HvColor::Yellow);

        display->BeginFrame();
        // Cleared after BeginFrame, so the log holds the calls of Render and nothing else.
        Log().Clear();
        display->Render(false);
        const auto& calls = Log().Calls();
        // Each camera's projection goes to the device when it is applied.
        std::vector<std::string> steps;
        // Shortens the log to the steps that matter. A run of draws and a run of fog switches
        // count once, while each projection is kept, because their number shows how many times a
        // camera was applied.
        for (const D3D8Call& c : calls) {
            if (c.method == "SetTransform" && c.args.at(0) == D3DTS_PROJECTION) steps.push_back("projection");
            else if (c.method == "DrawIndexedPrimitive" || c.method == "DrawPrimitive") {
                if (steps.empty() || steps.back() != "draw") steps.push_back("draw");
            } else if (c.method.rfind("<text", 0) == 0) steps.push_back(c.method);
            else if (c.method == "SetRenderState" && c.args.at(0) == D3DRS_FOGENABLE && c.args.at(1) == TRUE &&
                     (steps.empty() || steps.back() != "fog"))
                steps.push_back("fog");
        }
        ASSERT_GE(steps.size(), 5u) << Log().ToString();
        EXPECT_EQ(steps.front(), "projection");
        const auto draw = std::find(steps.begin(), steps.end(), "draw");
        ASSERT_NE(draw, steps.end()) << "the scene drew nothing";
        EXPECT_LT(std::find(steps.begin(), steps.end(), "fog"), draw) << "fog on before the scene";
        EXPECT_EQ(steps.back(), "<text first line>");
        // After the scene: the world camera again, the fog forced for the
        // weather, then the interface camera.
        std::vector<std::string> tail(std::find(steps.rbegin(), steps.rend(), "draw").base(), steps.end());
        // The search runs from the back, and base() of the hit is the step after the last draw.
        // The tail is thus everything that follows the scene.
        EXPECT_EQ(tail, (std::vector<std::string>{"projection", "fog", "projection", "<text first line>"}))
            << ::testing::PrintToString(steps);
        EXPECT_FALSE(device->fogLocked) << "fog released after the scene";

        // Without the HUD the same frame draws no text.
        Log().Clear();
        display->Render(true);
        // Makes sure that the second frame did reach the device; the loop below would also pass on
        // an empty log.
        EXPECT_GT(Log().Size(), 0u);
        for (const D3D8Call& c : Log().Calls()) EXPECT_NE(c.method.rfind("<text", 0), 0u);
        display->EndFrame();
        // The world camera belongs to the display and outlives the map, so its pointers are
        // cleared before the scene and the rooms are destroyed.
        world->scene = nullptr;
        world->room = nullptr;
    }
    HvMeshBatch::SetDevice(nullptr);
}

TEST_F(OrlDisplay, NoFrameInStateSevenAndOnlyTheFirstCameraPassWithFlag0x20)
{
    TestStateMgr state;
    HvGameStateMgr::Publish(&state);
    display->AddMessageLine(u"line", HvColor::Yellow);
    // With this flag the frame stops after the first camera: one projection is sent and the
    // message line is not drawn, although it is in the list.
    state.SetFlags(OrlDisplayMgr::kStateFlagNoHud, true);
    Log().Clear();
    display->Render(false);
    EXPECT_EQ(Log().Count("<text line>"), 0u);
    // Applying a camera sends its projection once, so this counts the camera passes of the frame.
    size_t projections = 0;
    for (const D3D8Call& c : Log().Calls())
        if (c.method == "SetTransform" && c.args.at(0) == D3DTS_PROJECTION) ++projections;
    EXPECT_EQ(projections, 1u) << Log().ToString();
    state.SetFlags(OrlDisplayMgr::kStateFlagNoHud, false);
    Log().Clear();
    // The same line appears as soon as the flag is off, which shows that the flag held it back and
    // that it was not lost.
    display->Render(false);
    EXPECT_EQ(Log().Count("<text line>"), 1u);
    // The state manager is a local of this test and must not stay published after it.
    HvGameStateMgr::Publish(nullptr);
}

// A cached model of two red parts of one triangle each, lit in mode 2.
HvGeometryNode* RedTwoPartModel(HvModelCache& cache, const char* name)
{
    HvGeometryNode* node = cache.CreateGeometryNode();
    node->name = HvString(name);
    // Six points in a row on the x axis. The triangles have no area, which does not matter here:
    // the tests look at the parts' colours and modes and draw nothing.
    for (uint32_t k = 0; k < 6; ++k) node->positions.Append(HvVector3(float(k), 0, 0));
    // The first part takes the positions 0 to 2, the second 3 to 5. The faces count the corners
    // within their own part, so both use 0, 1 and 2.
    for (uint32_t base : {0u, 3u}) {
        auto* p = new HvMeshPart;
        p->SetVertexCount(3);
        p->SetFaceCount(1);
        for (uint32_t k = 0; k < 3; ++k) {
            p->SetPositionIndex(int32_t(k), base + k);
            p->Faces()[0].corner[k] = k;
        }
        EXPECT_TRUE(node->AddPart(p));
    }
    node->SetPartsColor(HvVertexColour{1, 0, 0, 1}, true);
    node->SetLightingMode(2, 1);
    // Registered under its name, the model is found by LoadItemModel without a file on disk. The
    // returned pointer is for looking at; the node stays the cache's.
    cache.Register(node);
    return node;
}

TEST_F(OrlDisplay, HoldsTheSurfaceTableWhileItLives)
{
    SurfaceTable* table = SurfaceTable::Existing();
    ASSERT_NE(table, nullptr) << "made with the display";
    EXPECT_EQ(OrlDisplayMgr::GetMaterialLookup(), &SurfaceTable::GroupHook);
    const uint8_t* material = nullptr;
    uint32_t mask = 0;
    // One worked lookup through the hook: the second argument 8 leads to the material of record 9
    // and to the mask 16.
    EXPECT_TRUE(OrlDisplayMgr::GetMaterialLookup()(0, 8, 0, &material, &mask));
    EXPECT_EQ(material, table->GetRecord(9)->AsMaterial());
    EXPECT_EQ(mask, 16u);
    // The table is checked after the display is gone. TearDown then resets a pointer that is
    // already null, which does nothing.
    display.reset();
    EXPECT_EQ(SurfaceTable::Existing(), nullptr) << "destroyed with the display";
}

TEST_F(OrlDisplay, ItemModelsComeFromTheModelCache)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    HvGeometryNode* made = RedTwoPartModel(cache, "rifle.mdl");
    HvGeometryNode* model = display->LoadItemModel(HvFileName("rifle.mdl"), true, 0);
    EXPECT_EQ(model, made);
    // Has to come before the load of the missing file, because that one writes this very text into
    // the same log.
    EXPECT_EQ(LogCapture::Text().find("Could not load model"), std::string::npos);
    display->ReleaseItemModel(model);
    // A model that cannot be loaded gives null and one log line with its name, not a substitute.
    EXPECT_EQ(display->LoadItemModel(HvFileName("missing.mdl"), false, 0), nullptr);
    EXPECT_NE(LogCapture::Text().find("InventoryItem: Could not load model missing.mdl"), std::string::npos)
        << LogCapture::Text();
    display->ReleaseItemModel(nullptr);
    // The cache is a local: it is emptied while it is still published and then taken out before it
    // is destroyed.
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}

TEST_F(OrlDisplay, ItemModelsTakeTheLookTheyAreLoadedWith)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    // Returns the colour as a vector of floats, which the test framework can compare in one step
    // and print when it differs.
    auto partColour = [](const HvGeometryNode* n, int32_t part, int32_t corner) {
        const HvVertexColour c = n->parts[part]->GetColour(corner);
        return std::vector<float>{c.r, c.g, c.b, c.a};
    };
    const std::vector<float> red{1, 0, 0, 1}, white{1, 1, 1, 1};

    // Highlighted (a firearm): marked, every part white, lighting mode 3
    // handed down to every part; the second flag follows the value.
    HvGeometryNode* rifle = RedTwoPartModel(cache, "rifle.mdl");
    // The model starts out red and in lighting mode 2, so the white corners and mode 3 below must
    // come from this load.
    ASSERT_EQ(display->LoadItemModel(HvFileName("rifle.mdl"), true, 1), rifle);
    EXPECT_EQ(rifle->highlight, 1);
    EXPECT_EQ(rifle->secondFlag, 1);
    EXPECT_EQ(rifle->lightingMode, 3);
    for (int32_t part = 0; part < 2; ++part) {
        EXPECT_EQ(rifle->parts[part]->lightingMode, 3) << "part " << part;
        for (int32_t corner = 0; corner < 3; ++corner)
            EXPECT_EQ(partColour(rifle, part, corner), white) << "part " << part << " corner " << corner;
        EXPECT_EQ(rifle->parts[part]->coloursDirty, 1) << "the new colours go to the device";
    }

    // Not highlighted: the colours stay, lighting mode 0 everywhere, no mark.
    HvGeometryNode* kit = RedTwoPartModel(cache, "medkit.mdl");
    ASSERT_EQ(display->LoadItemModel(HvFileName("medkit.mdl"), false, 0), kit);
    EXPECT_EQ(kit->highlight, 0);
    EXPECT_EQ(kit->secondFlag, 0);
    EXPECT_EQ(kit->lightingMode, 0);
    for (int32_t part = 0; part < 2; ++part) {
        EXPECT_EQ(kit->parts[part]->lightingMode, 0) << "part " << part;
        EXPECT_EQ(partColour(kit, part, 0), red) << "part " << part;
    }

    // A second item of the same file shares the node (one look for all),
    // and a value other than 0 or 1 still sets the byte to 1.
    const int32_t uses = kit->refCount;
    // The file name is matched without regard to letter case. The call returns the node already
    // loaded, adds one use to it and rewrites the look, so the 7 changes what the first holder
    // sees too.
    EXPECT_EQ(display->LoadItemModel(HvFileName("MEDKIT.mdl"), false, 7), kit);
    EXPECT_EQ(kit->refCount, uses + 1);
    EXPECT_EQ(kit->secondFlag, 1);
    // One release for each load: two for the kit, which was loaded twice, and one for the rifle.
    display->ReleaseItemModel(kit);
    display->ReleaseItemModel(kit);
    display->ReleaseItemModel(rifle);
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}

TEST_F(OrlDisplay, ScreenRectangleOfAPoint)
{
    HvCamera* c = display->GetMainCamera();
    // The camera sits at the origin and looks along +x, so a point's x value is its distance in
    // front of the camera.
    c->localPosition = HvVector3(0, 0, 0);
    c->localDirection = HvVector3(1, 0, 0);
    c->UpdateTransform();
    int32_t rect[4] = {-1, -1, -1, -1};
    // The point at 0.9 is in front of the camera but too near, the one at -5 is behind it; both
    // are refused. The one at 10 gives a rectangle.
    const float close[3] = {0.9f, 0, 0}, behind[3] = {-5, 0, 0}, ahead[3] = {10, 0, 0};
    EXPECT_FALSE(display->ProjectToScreenRect(640, 480, close, rect));
    EXPECT_FALSE(display->ProjectToScreenRect(640, 480, behind, rect));
    ASSERT_TRUE(display->ProjectToScreenRect(640, 480, ahead, rect));
    // The rectangle is ordered: the first pair of values is not greater than the second pair.
    EXPECT_LE(rect[0], rect[2]);
    EXPECT_LE(rect[1], rect[3]);
    int32_t half[4];
    ASSERT_TRUE(display->ProjectToScreenRect(320, 240, ahead, half));
    // Half the target size gives half the coordinates. One pixel of difference is allowed for
    // rounding to whole numbers.
    EXPECT_NEAR(half[2], rect[2] / 2, 1); // scaled by the target size over 640 x 480
    EXPECT_NEAR(half[3], rect[3] / 2, 1);
}

TEST_F(OrlDisplay, TextMessagesBecomeYellowLinesAndStateSevenHidesTheHud)
{
    HvGameMessage* m = HvGameMessage::Create(OrlDisplayMgr::kMsgText);
    // The id -1 says that the message carries its own text as the second parameter. Here it is
    // signed with a wide text; the message below has the same bits unsigned and an 8-bit text. The
    // display has to accept both.
    m->AddParam(HvInt::Create(-1));
    m->AddParam(HvUIStr::Create(u"said verbatim"));
    env.router->PostAndRelease(m);
    ASSERT_EQ(display->GetMessageLineCount(), 1);
    EXPECT_EQ(std::u16string(display->GetMessageLine(0)->text.GetBuffer()), u"said verbatim");
    EXPECT_EQ(display->GetMessageLine(0)->color, HvColor::Yellow);
    // As the script posts it: the id 0xFFFFFFFF and an 8-bit text.
    m = HvGameMessage::Create(OrlDisplayMgr::kMsgText);
    m->AddParam(HvUInt::Create(0xFFFFFFFFu));
    m->AddParam(HvStr::Create(HvString("Cross the yard to the exit.")));
    env.router->PostAndRelease(m);
    ASSERT_EQ(display->GetMessageLineCount(), 2);
    EXPECT_EQ(std::u16string(display->GetMessageLine(1)->text.GetBuffer()), u"Cross the yard to the exit.");

    // Message 38 reports a change of state, the new one first and the old one second, with the
    // state's number in the top byte: 7u << 24 is state 7.
    auto change = [&](uint32_t now, uint32_t before) {
        HvGameMessage* s = HvGameMessage::Create(38);
        s->AddParam(HvULong::Create(now));
        s->AddParam(HvULong::Create(before));
        env.router->PostAndRelease(s);
    };
    change(7u << 24, 6u << 24);
    EXPECT_FALSE(display->IsHudEnabled());
    // Going from state 7 back to state 6 turns the HUD on again, with no toggle message in
    // between.
    change(6u << 24, 7u << 24);
    EXPECT_TRUE(display->IsHudEnabled());
}

namespace {

HvGameMessage* TimedMessage(uint32_t id, const char* text, float seconds)
{
    // The parameters stand in a fixed order: id, text, seconds and two flags, which these tests
    // leave false. The caller posts the message with PostAndRelease, which also gives it up.
    HvGameMessage* m = HvGameMessage::Create(OrlDisplayMgr::kMsgTimedMessage);
    m->AddParam(HvUInt::Create(id));
    m->AddParam(HvStr::Create(HvString(text)));
    m->AddParam(HvFloat::Create(seconds));
    m->AddParam(HvBool::Create(false));
    m->AddParam(HvBool::Create(false));
    return m;
}

std::u16string Timed(const OrlDisplayMgr& display)
{
    const OrlDisplayMgr::TimedMessage* t = display.GetTimedMessage();
    // No message and a message without a text both give an empty string, so the tests compare one
    // value and need no check for null.
    return t && t->text.GetBuffer() ? std::u16string(t->text.GetBuffer()) : u"";
}

} // namespace

// The yard's three texts on the game clock: the start's line stays, the timed
// message of timer 1 (at 5 s, for 4 s) shows until 9 s, the win's (at 14 s,
// for the 3 s of the countdown) replaces nothing and ends with it.
TEST_F(OrlDisplay, TimedMessagesShowForTheirSecondsOnTheGameClock)
{
    HvClock* clock = HvClock::GetInstance();
    // The clock is shared by the whole process, so its time is kept here and put back at the end.
    const uint32_t saved = clock->gameTimeMs;
    auto at = [&](uint32_t ms) { clock->gameTimeMs = ms; };
    at(0);
    HvGameMessage* first = HvGameMessage::Create(OrlDisplayMgr::kMsgText);
    first->AddParam(HvUInt::Create(0xFFFFFFFFu));
    first->AddParam(HvStr::Create(HvString("Cross the yard to the exit.")));
    env.router->PostAndRelease(first);
    // A plain text message goes into the list of lines and does not count as a timed one.
    EXPECT_EQ(display->GetTimedMessage(), nullptr);
    at(5000);
    // Shown from 5000 ms for 4 s, so the end is 9000 ms. At 8999 it is still there and at 9000 it
    // is gone: the end itself no longer belongs to it. No frame is drawn in between, so asking for
    // the message is enough to notice the end.
    env.router->PostAndRelease(TimedMessage(0xFFFFFFFFu, "Keep moving: the exit is in the far corner.", 4.0f));
    EXPECT_EQ(Timed(*display), u"Keep moving: the exit is in the far corner.");
    at(8999);
    EXPECT_EQ(Timed(*display), u"Keep moving: the exit is in the far corner.");
    at(9000);
    EXPECT_EQ(display->GetTimedMessage(), nullptr);
    at(14000);
    // The same sum once more: 14000 ms plus 3 s ends at 17000 ms, which is the time checked after
    // the frame.
    env.router->PostAndRelease(TimedMessage(0xFFFFFFFFu, "Training complete.", 3.0f));
    EXPECT_EQ(Timed(*display), u"Training complete.");
    // Drawn in a frame, centred, beside the start's line.
    Log().Clear();
    display->Render(false);
    EXPECT_EQ(Count("<text Training complete.>"), 1u);
    EXPECT_EQ(Count("<text Cross the yard to the exit.>"), 1u);
    at(17000);
    EXPECT_EQ(display->GetTimedMessage(), nullptr);
    Log().Clear();
    display->Render(false);
    EXPECT_EQ(Count("<text Training complete.>"), 0u);
    // No seconds: nothing to show; leaving the game clears a shown one.
    env.router->PostAndRelease(TimedMessage(0xFFFFFFFFu, "Waiting for other players.", 0.0f));
    EXPECT_EQ(display->GetTimedMessage(), nullptr);
    // Given a full minute at 17000 ms, so it could not run out by itself here. That it is gone
    // after the next message is the work of the state change from 6 to 3.
    env.router->PostAndRelease(TimedMessage(0xFFFFFFFFu, "Hold the door.", 60.0f));
    EXPECT_EQ(Timed(*display), u"Hold the door.");
    HvGameMessage* leave = HvGameMessage::Create(38);
    leave->AddParam(HvULong::Create(3u << 24));
    leave->AddParam(HvULong::Create(6u << 24));
    env.router->PostAndRelease(leave);
    EXPECT_EQ(display->GetTimedMessage(), nullptr);
    clock->gameTimeMs = saved;
}

// A text id the string tables do not hold draws nothing (no "NULL table="
// line), however it comes: by id, formatted into a text, or sent as a text by
// a peer. The log names it once.
TEST_F(OrlDisplay, TextsTheTablesDoNotHoldAreNotShown)
{
    // The count is taken first because the checks below are about what is added, whatever the list
    // held before.
    const int32_t lines = display->GetMessageLineCount();
    for (int i = 0; i < 2; ++i) {
        HvGameMessage* m = HvGameMessage::Create(OrlDisplayMgr::kMsgText);
        // The message has an id and no text, so the display must look the id up itself and finds
        // nothing for it.
        m->AddParam(HvUInt::Create(0x2600157u));
        env.router->PostAndRelease(m);
    }
    // Sent twice with the same words, to check that the log names the text once. The mark of a
    // missing text stands in the middle of the line here and at the start of the timed message
    // below; both must be caught.
    for (int i = 0; i < 2; ++i) display->AddMessageLine(HvWString(u"Respawn: NULL table=String, idx=315"), HvColor::Red);
    env.router->PostAndRelease(TimedMessage(0xFFFFFFFFu, "NULL table=String, idx=387", 3.0f));
    EXPECT_EQ(display->GetMessageLineCount(), lines);
    EXPECT_EQ(display->GetTimedMessage(), nullptr);
    const std::string text = LogCapture::Text();
    const std::string line =
        "OrlDisplayMgr: a text the string tables do not hold is not shown: Respawn: NULL table=String, idx=315";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // Searches again from one character past the first hit; a second entry would be found there.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "logged once";
    // An ordinary text still gets into the list, so it is the missing texts that are held back and
    // not every line.
    display->AddMessageLine(HvWString(u"said"), HvColor::Red);
    EXPECT_EQ(display->GetMessageLineCount(), lines + 1);
}

TEST_F(OrlDisplay, RoomRenderDataGivesEveryObjectOfASubsectionItsVariation)
{
    // The calls go through the interface, which is how the rest of the game sees the display.
    // RoomRenderData belongs to the class itself and is used to fill in the record.
    IOrlDisplayMgr* api = display.get();
    EXPECT_EQ(api->FindRoomRenderRecord(0), nullptr) << "nothing fills the render data yet";
    HvRoomRenderRecord& record = display->RoomRenderData().Make(3);
    // Asking again for room 3 returns the record already made, and the neighbours 2 and 4 still
    // have none: a room is found by its exact number.
    EXPECT_EQ(&display->RoomRenderData().Make(3), &record) << "one record a room";
    EXPECT_EQ(api->FindRoomRenderRecord(2), nullptr);
    EXPECT_EQ(api->FindRoomRenderRecord(4), nullptr);
    ASSERT_EQ(api->FindRoomRenderRecord(3), &record);
    // Two sections: three subsections of 2, 0 and 1 objects; one of 3 objects.
    HvRenderSection first, second;
    // The middle subsection is left empty on purpose, so that the numbering 0, 1, 2 is tested with
    // a gap in the objects.
    for (int32_t objects : {2, 0, 1}) {
        HvRenderSubsection sub;
        for (int32_t k = 0; k < objects; ++k) sub.objects.Append(HvRenderObject{});
        first.subsections.Append(sub);
    }
    HvRenderSubsection three;
    for (int32_t k = 0; k < 3; ++k) three.objects.Append(HvRenderObject{});
    second.subsections.Append(three);
    record.sections.Append(first);
    record.sections.Append(second);

    EXPECT_EQ(api->GetSectionCount(&record), 2);
    EXPECT_EQ(api->GetSubsectionCount(&record, 0), 3);
    EXPECT_EQ(api->GetSubsectionCount(&record, 1), 1);
    // Section 2 is one past the end and -1 is before the start. Both count as having no
    // subsections, and so does a null record as having no sections.
    EXPECT_EQ(api->GetSubsectionCount(&record, 2), 0);
    EXPECT_EQ(api->GetSubsectionCount(&record, -1), 0);
    EXPECT_EQ(api->GetSectionCount(nullptr), 0);
    // Three different values, one for each subsection that has objects. The calls further down use
    // 55, which must not turn up anywhere.
    api->SetSubsectionVariation(&record, 0, 0, 17);
    api->SetSubsectionVariation(&record, 0, 2, 99);
    api->SetSubsectionVariation(&record, 1, 0, 42);
    // Indices outside the counts, or no record, change nothing.
    api->SetSubsectionVariation(&record, 0, 3, 55);
    api->SetSubsectionVariation(&record, 2, 0, 55);
    api->SetSubsectionVariation(&record, -1, 0, 55);
    api->SetSubsectionVariation(nullptr, 0, 0, 55);
    const HvArray<HvRenderSubsection>& subs = record.sections[0].subsections;
    for (const HvRenderObject& o : subs[0].objects) EXPECT_EQ(o.variation, 17);
    for (const HvRenderObject& o : subs[2].objects) EXPECT_EQ(o.variation, 99);
    for (const HvRenderObject& o : record.sections[1].subsections[0].objects) EXPECT_EQ(o.variation, 42);

    // After Clear the reference record no longer names a valid entry, so from here on the test
    // asks by room number.
    display->RoomRenderData().Clear();
    EXPECT_EQ(api->FindRoomRenderRecord(3), nullptr);
}

namespace {

// An effects manager that notes each call in the device's call log, with the
// camera it was handed: 1 the world camera, 2 the interface camera, 0 none.
class EffectsMarker : public IOrlEffectsMgr {
public:
    EffectsMarker(OrlDisplayMgr& display, D3D8CallLog& log) : display_(display), log_(log) { Publish(this); }
    ~EffectsMarker()
    {
        // Takes itself out only if it is still the published one, so that it does not remove a
        // manager published after it.
        if (Existing() == this) Publish(nullptr);
    }
    bool IsSceneSetUp() const override
    {
        // Noted without arguments, unlike the calls that go through Note. FrameSteps therefore has
        // to test for an empty argument list.
        log_.Add("<fx IsSceneSetUp>", {});
        return setUp;
    }
    void SetUpSceneEffects() override
    {
        Note("SetUpSceneEffects", nullptr);
        // From now on IsSceneSetUp answers true, which is how the display knows in the next frame
        // that this step is done.
        setUp = true;
    }
    void UpdateEffects(HvCamera* c) override { Note("UpdateEffects", c); }
    void BeginNightVisionView() override { Note("BeginNightVisionView", nullptr); }
    void DrawEffects(HvCamera* c) override { Note("DrawEffects", c); }
    void DrawLateEffects(HvCamera* c) override { Note("DrawLateEffects", c); }
    void DrawWeather(HvCamera* c) override { Note("DrawWeather", c); }
    void EndNightVisionView() override { Note("EndNightVisionView", nullptr); }
    void DrawScreenOverlays(HvCamera* c) override { Note("DrawScreenOverlays", c); }
    void SetViewCamera(HvCamera* c) override { Note("SetViewCamera", c); }
    void ReleaseRenderObjects() override { Note("ReleaseRenderObjects", nullptr); }
    void ReleaseDeviceResources() override { Note("ReleaseDeviceResources", nullptr); }
    void RestoreDeviceResources() override { Note("RestoreDeviceResources", nullptr); }

    bool setUp = false;
    // Whether the device's fog was forced on at each pass, by pass name.
    std::vector<std::pair<std::string, bool>> fogLocked;

private:
    void Note(const char* what, HvCamera* c)
    {
        // Any camera that is neither of the display's two is written as 9, so a wrong camera shows
        // in the compared steps and does not pass as "none".
        const uint32_t which = !c ? 0 : c == display_.GetMainCamera() ? 1 : c == display_.GetOverlayCamera() ? 2 : 9;
        log_.Add(std::string("<fx ") + what + ">", {which});
        // The fog lock is read at the moment of the call, because the display turns it on and off
        // several times within one frame.
        fogLocked.emplace_back(what, display_.GetDevice()->fogLocked);
    }
    OrlDisplayMgr& display_;
    D3D8CallLog& log_;
};

// The frame's effects calls with their cameras, the scene's draws (a run of
// draws counts once) and the texts, in order.
std::vector<std::string> FrameSteps(const D3D8CallLog& log)
{
    std::vector<std::string> steps;
    for (const D3D8Call& c : log.Calls()) {
        if (c.method == "DrawIndexedPrimitive" || c.method == "DrawPrimitive") {
            if (steps.empty() || steps.back() != "draw") steps.push_back("draw");
        } else if (c.method.rfind("<fx", 0) == 0) {
            // A call without a camera keeps its bare name; otherwise the camera's number is added,
            // as in "<fx DrawEffects> 1".
            steps.push_back(c.args.empty() || c.args[0] == 0 ? c.method : c.method + " " + std::to_string(c.args[0]));
        } else if (c.method.rfind("<text", 0) == 0) {
            steps.push_back(c.method);
        }
    }
    return steps;
}

} // namespace

TEST_F(OrlDisplay, EffectsPassesRunInTheirPlacesInTheFrame)
{
    HvMeshBatch::SetDevice(device->Device());
    {
        SampleMap map;
        ASSERT_TRUE(map.loaded);
        // Declared after the map, so it is withdrawn before the map's scene is taken down.
        EffectsMarker effects(*display, Log());
        display->AttachCameraToScene();
        HvSceneCamera* world = display->GetWorldCamera();
        world->room = map.Named("0");
        world->localPosition = HvVector3(2, 105, 1.6f);
        world->UpdateTransform();
        display->SetFog(true, 10, 20, 30, 5.0f, 80.0f);
        display->AddMessageLine(u"line", HvColor::Yellow);

        Log().Clear();
        display->Render(false);
        const std::vector<std::string> first = {"<fx IsSceneSetUp>",
                                                "<fx SetUpSceneEffects>",
                                                "<fx UpdateEffects> 1",
                                                "<fx BeginNightVisionView>",
                                                "draw",
                                                "<fx DrawEffects> 1",
                                                "<fx DrawLateEffects> 1",
                                                "<fx DrawWeather> 1",
                                                "<fx EndNightVisionView>",
                                                "<fx DrawScreenOverlays> 2",
                                                "<text line>"};
        EXPECT_EQ(FrameSteps(Log()), first) << Log().ToString();
        // The engine fog is forced for the world passes and the weather only.
        const std::vector<std::pair<std::string, bool>> fog = {
            {"SetUpSceneEffects", true}, {"UpdateEffects", true},      {"BeginNightVisionView", true},
            {"DrawEffects", true},       {"DrawLateEffects", false},   {"DrawWeather", true},
            {"EndNightVisionView", false}, {"DrawScreenOverlays", false}};
        // The lock is not held in one piece: it is on up to DrawEffects, off for DrawLateEffects,
        // on again for DrawWeather and then off for the rest of the frame.
        EXPECT_EQ(effects.fogLocked, fog);
        // The overlays come after the interface camera's projection.
        const auto& calls = Log().Calls();
        // Keeps the index of the last projection in the frame, which is the interface camera's,
        // and that of the overlay pass, which has to come later.
        size_t lastProjection = 0, overlays = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].method == "SetTransform" && calls[i].args.at(0) == D3DTS_PROJECTION) lastProjection = i;
            if (calls[i].method == "<fx DrawScreenOverlays>") overlays = i;
        }
        EXPECT_LT(lastProjection, overlays);

        // Once set up, the scene effects are not set up again; without the HUD
        // the frame ends after the overlays.
        Log().Clear();
        display->Render(true);
        // Made from the first frame's list: the last entry, the text, is dropped because the HUD
        // is off, and entry 1, SetUpSceneEffects, because it is already done.
        std::vector<std::string> again(first.begin(), first.end() - 1);
        again.erase(again.begin() + 1);
        EXPECT_EQ(FrameSteps(Log()), again);

        // Flag 0x20: the effects are updated, nothing is drawn.
        TestStateMgr state;
        HvGameStateMgr::Publish(&state);
        // Here the frame ends after the update: the night vision view is not begun, and no pass or
        // text follows.
        state.SetFlags(OrlDisplayMgr::kStateFlagNoHud, true);
        Log().Clear();
        display->Render(false);
        EXPECT_EQ(FrameSteps(Log()), (std::vector<std::string>{"<fx IsSceneSetUp>", "<fx UpdateEffects> 1"}));
        HvGameStateMgr::Publish(nullptr);

        // PrepareCamera applies the world camera and hands it over.
        Log().Clear();
        display->PrepareCamera();
        EXPECT_EQ(Log().Count("<fx SetViewCamera>"), 1u);
        EXPECT_EQ(FrameSteps(Log()), (std::vector<std::string>{"<fx SetViewCamera> 1"}));
        world->scene = nullptr;
        world->room = nullptr;
    }
    HvMeshBatch::SetDevice(nullptr);
}

TEST_F(OrlDisplay, EffectsReleaseAfterTheBatchesAndRestoreFirst)
{
    EffectsMarker effects(*display, Log());
    Log().Clear();
    // The size has to differ from the one the display started with, since the options already in
    // force would cause no reset and leave the list empty.
    display->ApplyDisplayOptions(800, 600);
    std::vector<std::string> steps;
    for (const D3D8Call& c : Log().Calls())
        if (c.method.rfind("<", 0) == 0 || c.method == "Reset") steps.push_back(c.method);
    // The display's own mark comes first because GameDisplay writes it before it calls the base
    // class. The effects give up their render objects before their device resources and have
    // theirs back before the display reports that it is restored.
    EXPECT_EQ(steps, (std::vector<std::string>{"<release>", "<fx ReleaseRenderObjects>", "<fx ReleaseDeviceResources>",
                                               "Reset", "<fx RestoreDeviceResources>", "<restored>"}));
}

namespace {

// A simulation whose occlusion sample answers what the test sets and notes
// what it was asked.
struct SunSimulation : WorldFakeSimulation {
    float GetOcclusionAlong(const HvVector3& direction, const HvVector3& from, HvSimRoom* room,
                            uint32_t flags) override
    {
        // The call is counted and its arguments are kept, so a test can check how often the
        // display asked as well as what it asked for.
        ++samples;
        lastDirection = direction;
        lastFrom = from;
        lastRoom = room;
        lastFlags = flags;
        return answer;
    }
    float answer = 0.0f;
    int32_t samples = 0;
    HvVector3 lastDirection, lastFrom;
    // Starts as a pointer that is not null and is not followed anywhere. If null is found later,
    // the display must really have passed null.
    HvSimRoom* lastRoom = reinterpret_cast<HvSimRoom*>(1);
    uint32_t lastFlags = 0;
};

// A render scene holding a sky made of the given points, current and in the
// world camera; the clock's time is the test's.
struct SkyScene {
    explicit SkyScene(OrlDisplayMgr& display, const std::vector<skytest::Point>& points) : display(display)
    {
        // Published before the sky is built, as its model is made of geometry. The destructor
        // takes the sky out of the scene while the cache is still there.
        HvModelCache::Publish(&cache);
        auto* sky = new HvSky;
        loaded = sky->LoadFromModel(skytest::Model(points), false, 0, 0, 0, 1, 1);
        scene.SetSky(sky);
        // The scene is given the sky; this member is just a way for the tests to read it. The
        // local of the same name hides the member, hence the this.
        this->sky = sky;
        display.GetWorldCamera()->scene = &scene;
        clock = HvClock::GetInstance();
        // The two times are the shared clock's, so the destructor puts them back.
        saved[0] = clock->gameTime, saved[1] = clock->frameTime;
    }
    ~SkyScene()
    {
        display.GetWorldCamera()->scene = nullptr;
        clock->gameTime = saved[0], clock->frameTime = saved[1];
        scene.SetSky(nullptr);
        cache.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }
    // Sets the clock to an absolute time and draws one frame. The frame time defaults to 0, which
    // stops everything that moves with elapsed time.
    void Frame(float gameTime, float frameTime = 0.0f)
    {
        clock->gameTime = gameTime;
        clock->frameTime = frameTime;
        display.Render(false);
    }
    OrlDisplayMgr& display;
    HvModelCache cache;
    HvScene scene;
    HvSky* sky = nullptr;
    HvClock* clock = nullptr;
    float saved[2] = {0, 0};
    bool loaded = false;
};

} // namespace

TEST_F(OrlDisplay, SunIsSampledEveryFifthOfASecondAndTheFirstSampleAfterAResetSnaps)
{
    SunSimulation sim;
    SkyScene sky(*display, {{"sun", {30, 0, 40}}});
    ASSERT_TRUE(sky.loaded);
    ASSERT_EQ(sky.sky->celestialKind, 0);
    ASSERT_NE(sky.sky->lensFlare, nullptr);
    EXPECT_TRUE(display->HasSun());
    HvCamera* world = display->GetMainCamera();
    world->localPosition = HvVector3(1, 2, 3);
    world->UpdateTransform();

    // With no frame time the flare moves only when a sample snaps it.
    struct Step {
        float gameTime;
        float answer;
        int32_t samples;
        float occlusion;
        float flare;
    } steps[] = {
        {0.0f, 0.4f, 1, 0.4f, 0.6f},  // the first sample snaps
        {0.1f, 1.0f, 1, 0.4f, 0.6f},  // too soon
        {0.2f, 1.0f, 2, 1.0f, 0.6f},  // sampled, fading (no time passes)
        {0.39f, 0.0f, 2, 1.0f, 0.6f}, // too soon again
    };
    for (const Step& s : steps) {
        // The intensity the flare heads for is one minus the occlusion: 0.4 gives 0.6 at the first
        // sample. The second sample answers 1.0, but the flare stays at 0.6, because fading there
        // takes frame time and none passes.
        sim.answer = s.answer;
        sky.Frame(s.gameTime);
        EXPECT_EQ(sim.samples, s.samples) << s.gameTime;
        EXPECT_FLOAT_EQ(sky.sky->occlusion, s.occlusion) << s.gameTime;
        EXPECT_FLOAT_EQ(sky.sky->flareIntensity, s.flare) << s.gameTime;
    }
    EXPECT_EQ(sim.lastDirection, sky.sky->sunDirection);
    // The sample starts at the camera's position, so the values set before the first frame come
    // back here.
    EXPECT_EQ(sim.lastFrom, HvVector3(1, 2, 3));
    EXPECT_EQ(sim.lastRoom, nullptr) << "the camera's room";
    EXPECT_EQ(sim.lastFlags, 16u);

    // A sky reset message: the next frame samples at once and snaps.
    Post(25);
    sim.answer = 0.0f;
    sky.Frame(0.4f);
    EXPECT_EQ(sim.samples, 3);
    // The answer 0 means a free view of the sun, so the flare belongs at 1. It gets there with no
    // frame time, which a fade could not do; that is the proof of the snap.
    EXPECT_FLOAT_EQ(sky.sky->flareIntensity, 1.0f);
}

TEST_F(OrlDisplay, AMoonOrNoSkyIsNeverSampled)
{
    SunSimulation sim;
    {
        SkyScene moon(*display, {{"moon", {1, 0, 1}}});
        ASSERT_EQ(moon.sky->celestialKind, 1);
        EXPECT_FALSE(display->HasSun());
        const float before = moon.sky->lightningClock;
        // Five seconds is far beyond the interval of a fifth of a second, so a sun would have been
        // sampled in this frame.
        moon.Frame(5.0f, 0.5f);
        EXPECT_EQ(sim.samples, 0);
        EXPECT_FLOAT_EQ(moon.sky->lightningClock, before + 0.5f) << "the sky is still updated";
    }
    // A scene without any sky must get through a frame as well, with nothing to sample.
    HvScene bare;
    display->GetWorldCamera()->scene = &bare;
    display->Render(false);
    EXPECT_FALSE(display->HasSun());
    EXPECT_EQ(sim.samples, 0);
    display->GetWorldCamera()->scene = nullptr;
}

TEST_F(OrlDisplay, CameraOperationsSetTheWorldCamera)
{
    HvSceneCamera* c = display->GetWorldCamera();
    // The field of view: a new angle sets the zoom against pi / 2.
    display->SetFieldOfView(0.5f);
    EXPECT_FLOAT_EQ(display->GetFieldOfView(), 0.5f);
    // The zoom is tan(pi / 4) divided by the tangent of half the angle. For 0.5 that is 1 /
    // tan(0.25), about 3.92, and for pi / 2 it is 1.
    EXPECT_FLOAT_EQ(display->GetZoom(), std::tan(1.5707964f / 2) / std::tan(0.25f));
    // A value that no angle used here gives. It would be overwritten if the display worked the
    // zoom out again for an unchanged angle.
    c->zoom = 7.0f;
    display->SetFieldOfView(0.5f);
    EXPECT_FLOAT_EQ(display->GetZoom(), 7.0f) << "the same angle changes nothing";
    display->SetFieldOfView(1.5707964f);
    EXPECT_FLOAT_EQ(display->GetZoom(), 1.0f);

    // Not the full viewport: only the projection follows.
    c->viewport = HvScreenRect(10, 110, 20, 120);
    const float before = c->projectionMatrix[0];
    display->SetFieldOfView(0.8f);
    // The viewport keeps its own rectangle with false, and the new angle shows in the projection
    // matrix. With true the viewport and the aspect return to the full size of the display.
    display->SetFullViewport(false);
    EXPECT_EQ(c->viewport.minX, 10.0f);
    EXPECT_EQ(c->viewport.maxY, 120.0f);
    EXPECT_NE(c->projectionMatrix[0], before);
    display->SetFullViewport(true);
    EXPECT_EQ(c->viewport.minX, 0.0f);
    EXPECT_EQ(c->viewport.maxX, float(display->GetWidth()));
    EXPECT_EQ(c->viewport.maxY, float(display->GetHeight()));
    EXPECT_FLOAT_EQ(c->aspect, float(display->GetWidth()) / float(display->GetHeight()));

    // The rotation is stored transposed: times the quaternion's matrix, the
    // identity.
    const HvQuaternion q(0.0f, 0.0f, 0.38268343f, 0.9238795f); // 45 degrees about z
    display->SetCameraView(HvVector3(4, 5, 6), q);
    HvMatrix3 m, product;
    m.FromQuaternion(q);
    // A rotation matrix times its transpose is the identity, so this product shows the transposed
    // storage without writing out the nine values. The small tolerance covers rounding.
    Matrix3Multiply(product, c->localRotation, m);
    const HvMatrix3 identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product.m[i], identity.m[i], 1e-6) << i;
    EXPECT_EQ(c->localPosition, HvVector3(4, 5, 6));
    EXPECT_EQ(c->worldPosition, HvVector3(4, 5, 6)) << "the transform is updated";

    display->SetCameraDirection(HvVector3(0, 1, 0));
    display->SetCameraUp(HvVector3(0, 0, 1));
    display->SetAspect(2.0f);
    // The room and the scene below are locals while the camera belongs to the display. ResetCamera
    // further down clears both pointers before they go out of scope.
    HvRoom room;
    display->SetCameraRoom(&room);
    EXPECT_EQ(c->localDirection, HvVector3(0, 1, 0));
    EXPECT_EQ(c->localUp, HvVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(c->aspect, 2.0f);
    EXPECT_EQ(c->room, &room);

    HvScene scene;
    c->scene = &scene;
    // Moved away from the default, so that the 1000 after ResetCamera is a value put back and not
    // one that had simply stayed.
    c->farZ = 50.0f;
    display->ResetCamera();
    EXPECT_EQ(c->scene, nullptr);
    EXPECT_EQ(c->room, nullptr);
    EXPECT_EQ(c->worldPosition, HvVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(c->farZ, 1000.0f);
    EXPECT_EQ(c->localDirection, HvVector3(1, 0, 0));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c->localRotation.m[i], identity.m[i]) << i;
}

TEST_F(OrlDisplay, SceneOnlyFrameDrawsEveryRoomBetweenTheFrameStartAndEnd)
{
    HvMeshBatch::SetDevice(device->Device());
    {
        SampleMap map;
        ASSERT_TRUE(map.loaded);
        display->AttachCameraToScene();
        HvSceneCamera* world = display->GetWorldCamera();
        world->room = map.Named("0");
        world->localPosition = HvVector3(2, 105, 1.6f);
        world->UpdateTransform();
        // The line and the effects manager are there to be left out: if this frame drew the HUD or
        // ran an effects pass, an entry beginning with "<" would appear among the steps.
        display->AddMessageLine(u"line", HvColor::Yellow);
        EffectsMarker effects(*display, Log());
        const uint8_t flags = map.scene->flags;
        // The frame rate would be drawn as a text and spoil the exact list of steps.
        device->showFrameRate = false;
        Log().Clear();
        display->RenderSceneOnly();
        std::vector<std::string> steps;
        for (const D3D8Call& c : Log().Calls()) {
            const std::string& m = c.method;
            if (m == "DrawIndexedPrimitive" || m == "DrawPrimitive") {
                // The rooms are drawn with many calls; a run of them counts as one step, so the
                // list does not depend on how much geometry the map has.
                if (steps.empty() || steps.back() != "draw") steps.push_back("draw");
            } else if (m == "BeginScene" || m == "Clear" || m == "EndScene" || m == "Present" ||
                       m.rfind("<", 0) == 0) {
                steps.push_back(m);
            }
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"BeginScene", "Clear", "draw", "EndScene", "Present"}))
            << Log().ToString();
        EXPECT_EQ(map.scene->flags, flags) << "later frames walk the portals again";
        world->scene = nullptr;
        world->room = nullptr;
    }
    HvMeshBatch::SetDevice(nullptr);
}

TEST_F(OrlDisplay, OutOfGameMessageShowsItsLineThenPostsMessage191)
{
    // Listens for the two messages. Both are expected from the single one posted below, in this
    // order.
    Recorder seen({OrlDisplayMgr::kMsgText, 191});
    const size_t lines = size_t(display->GetMessageLineCount());
    Post(OrlDisplayMgr::kMsgOutOfGame);
    ASSERT_EQ(seen.Ids(), (std::vector<uint16_t>{OrlDisplayMgr::kMsgText, 191}));
    // The text is sent as an id and not as words, so it is looked up where it is shown.
    EXPECT_EQ(seen.seen[0].ints, (std::vector<uint32_t>{39846315u}));
    EXPECT_TRUE(seen.seen[1].ints.empty());
    // No string table holds the text here: the line is not shown.
    EXPECT_EQ(size_t(display->GetMessageLineCount()), lines);
    EXPECT_TRUE(env.net->sent.empty()) << "to the local player only";
}

namespace {

OrlDisplayMgr::GameOptions g_readOptions;
// A plain function handed to SetOptionsReader, so the options come from the global above. Each
// test that uses it resets the global first.
bool ReadTestOptions(OrlDisplayMgr::GameOptions& out)
{
    out = g_readOptions;
    return true;
}

uint32_t FloatBits(float f)
{
    uint32_t u;
    // Direct3D 8 takes a float state as a 32-bit integer with the same bits, and the log keeps
    // that integer. Copying the bytes gives the value to compare with.
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

TEST_F(OrlDisplay, StartAppliesTheGameOptionsTheGameReads)
{
    // The options are read while the display starts, so the one made by SetUp has to go and the
    // reader must be set before a new one is initialized. Until device and text.log are set again
    // below, both still point at the old device.
    display.reset();
    g_readOptions = {};
    g_readOptions.mipMapping = true;
    g_readOptions.mipMapLodBias = -25.0f; // below the range: -10
    g_readOptions.textureDetail[0] = 0;
    g_readOptions.textureDetail[1] = 1;
    g_readOptions.textureDetail[2] = 2;
    g_readOptions.textureDetail[3] = 0;
    g_readOptions.compressTextures = false;
    g_readOptions.gamma = 0.7f;
    // A static of HvSurface that outlives the display, so it is put back at the end of the test.
    const bool mipMapBefore = HvSurface::mipMapSetting;
    OrlDisplayMgr::SetOptionsReader(&ReadTestOptions);
    display = std::make_unique<GameDisplay>();
    display->SetDirect3DFactory([] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
    ASSERT_EQ(display->Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
    OrlDisplayMgr::SetOptionsReader(nullptr);
    device = display->GetDevice();
    text.log = &CallLog(*device);

    EXPECT_TRUE(HvSurface::mipMapSetting);
    HvSurfaceMgr* surfaces = device->GetSurfaceMgr();
    const int32_t records[4][3] = {{1, 1, 2}, {1, 0, 1}, {1, 0, 0}, {1, 1, 2}};
    // The rows follow the detail values 0, 1, 2 and 0 set above, one for each class, so the first
    // and the last are alike.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(surfaces->qualityTable[k][i], records[k][i]) << k << " " << i;
    EXPECT_FALSE(device->compressTextures);
    EXPECT_NEAR(device->GetGamma(), 0.7f, 1e-6);
    // The bias reached every texture stage, clamped, after the device's own.
    std::vector<uint32_t> lastBias(device->Combiner()->blendStages, 0);
    // The device sets a bias of its own first, so a later call replaces an earlier one and the
    // last value of each stage counts. A stage that was not reached keeps 0 and fails the
    // comparison with -10.
    for (const D3D8Call& c : Log().Calls())
        if (c.method == "SetTextureStageState" && c.args.at(1) == D3DTSS_MIPMAPLODBIAS && c.args.at(0) < lastBias.size())
            lastBias[c.args.at(0)] = c.args.at(2);
    ASSERT_FALSE(lastBias.empty());
    for (uint32_t bits : lastBias) EXPECT_EQ(bits, FloatBits(-10.0f));

    // A bias inside the range is taken as it is.
    Log().Clear();
    OrlDisplayMgr::GameOptions options;
    options.mipMapLodBias = -0.25f;
    display->ApplyGameOptions(options);
    for (const D3D8Call& c : Log().Calls()) {
        if (c.method == "SetTextureStageState" && c.args.at(1) == D3DTSS_MIPMAPLODBIAS) {
            EXPECT_EQ(c.args.at(2), FloatBits(-0.25f));
        }
    }
    // The options applied just now did not ask for mipmaps, so the setting made at the start is
    // turned off again.
    EXPECT_FALSE(HvSurface::mipMapSetting);
    HvSurface::mipMapSetting = mipMapBefore;
}

TEST(OrlDisplayModels, NamedPointsAreFoundByAPieceOfTheirName)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        auto geometry = [](const char* name, std::vector<std::string> points) {
            auto* g = new HvGeometryNode;
            g->refCount = 1;
            g->name = HvString(name);
            for (const std::string& p : points) {
                HvNamedLocator l;
                l.name = HvString(p.c_str());
                // The x value is the length of the name, 6 for "muzzle" and 13 for
                // "LeftHandPoint". The position found therefore tells which point it was taken
                // from.
                l.position = HvVector3(float(p.size()), 0, 0);
                l.rotation = HvQuaternion(0, 0, 1, 0);
                l.owner = g;
                g->locators.Append(l);
            }
            return g;
        };
        // root: a group holding the hand geometry, then a geometry of its own.
        HvNode root;
        // A plain node between the root and the hand, so the hand is reached by a search that goes
        // down into the groups and not by one over the root's own children.
        auto* arm = new HvNode;
        HvGeometryNode* hand = geometry("hand", {"LeftHandPoint"});
        arm->AddChild(hand);
        root.AddChild(arm);
        HvGeometryNode* gun = geometry("gun", {"grip", "muzzle"});
        root.AddChild(gun);
        EXPECT_EQ(OrlDisplayMgr::GetParentModel(*arm), &root);
        EXPECT_EQ(OrlDisplayMgr::GetParentModel(root), nullptr);

        struct Case {
            const char* search;
            bool recurse;
            bool found;
            const char* name;
            HvGeometryNode* holder;
        } cases[] = {
            {"Hand", false, false, "", nullptr}, // only direct geometry children
            {"Hand", true, true, "LeftHandPoint", hand},
            {"hand", true, false, "", nullptr}, // letter case counts
            {"", false, true, "grip", gun},      // empty matches the first point
            {"zzl", false, true, "muzzle", gun},
        };
        for (const Case& c : cases) {
            // The name goes both ways: the piece to look for goes in and the full name of the
            // point comes out, "zzl" becoming "muzzle". If nothing is found it stays as it was.
            HvString name(c.search);
            HvVector3 position(-1, -1, -1);
            HvQuaternion rotation;
            HvTransformNode* holder = nullptr;
            EXPECT_EQ(OrlDisplayMgr::FindNamedPoint(root, name, position, rotation, holder, c.recurse), c.found)
                << c.search;
            if (!c.found) {
                EXPECT_STREQ(name.CStr(), c.search) << "untouched";
                EXPECT_EQ(holder, nullptr);
                continue;
            }
            EXPECT_STREQ(name.CStr(), c.name);
            EXPECT_EQ(position, HvVector3(float(std::string(c.name).size()), 0, 0));
            EXPECT_EQ(rotation.z, 1.0f);
            EXPECT_EQ(holder, c.holder);
        }
    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}

TEST(OrlDisplayModels, ModelsLoadFromTheirFilesAndAMissingOneIsNull)
{
    LogCapture log;
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        // The caller owns the loaded model, so it is held by a unique_ptr. The inner block
        // destroys it before the cache is emptied.
        std::unique_ptr<HvNode> model(OrlDisplayMgr::LoadModel(HvString((kData + "/equip/frag.pob").c_str())));
        ASSERT_NE(model, nullptr) << LogCapture::Text();
        EXPECT_GT(model->GetChildCount(), 0);
        // A file that does not exist gives null instead of an empty node. CreateNode below is the
        // way to get a node without children.
        EXPECT_EQ(OrlDisplayMgr::LoadModel(HvString((kData + "/equip/no-such.pob").c_str())), nullptr);
        std::unique_ptr<HvNode> empty(OrlDisplayMgr::CreateNode());
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->GetChildCount(), 0);
        OrlDisplayMgr::ReleaseModel(nullptr);
    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}

namespace {

// Notes the human detail level the display hands the simulation.
struct DetailSimulation : WorldFakeSimulation {
    int32_t SetHumanDetailLevel(int32_t level) override
    {
        // A list and not a single value, so that "not called" is an empty list and cannot be
        // confused with a level handed over earlier.
        levels.push_back(level);
        return level;
    }
    std::vector<int32_t> levels;
};

} // namespace

TEST_F(OrlDisplay, DisplayOptionsSetTheModelDetailsAndTheDepthBitsDecideTheReset)
{
    DetailSimulation sim;
    const int32_t lodBefore = HvInstanceGroupLodMode;
    // The options also set the batch switch, which is the process's as in
    // the game: given back with the detail level at the end.
    const bool batchBefore = display->GetBatchSwitch();
    OrlDisplayMgr::SetOptionsReader(&ReadTestOptions);
    // Tree detail low, medium, high: coarse, by distance, detailed; the
    // character detail goes to the simulation as it is. Values outside 0 to 2
    // are not applied. The options already in force reset nothing.
    const int32_t width = device->GetWidth(), height = device->GetHeight();
    g_readOptions = {};
    // Brings the device to the default options' depth first. Without this the first case could
    // cause a Reset that has nothing to do with the detail levels.
    display->ApplyDisplayOptions(width, height); // the options' colour depth in force
    struct Case {
        int32_t tree, character, lod;
        std::vector<int32_t> levels;
    } cases[] = {{0, 2, 2, {2}}, {1, 0, 1, {0}}, {2, 1, 0, {1}}, {3, -1, 0, {}}};
    // The order of the cases counts. The tree values 0, 1, 2 give the modes 2, 1, 0; the last
    // case, 3, is refused and must find the 0 left by the case before it. Its character value of
    // -1 must not reach the simulation at all.
    for (const Case& c : cases) {
        sim.levels.clear();
        g_readOptions = {};
        g_readOptions.modelDetail[0] = c.tree;
        g_readOptions.modelDetail[1] = c.character;
        Log().Clear();
        display->ApplyDisplayOptions(width, height);
        EXPECT_EQ(HvInstanceGroupLodMode, c.lod) << c.tree;
        EXPECT_EQ(sim.levels, c.levels) << c.character;
        EXPECT_EQ(Count("Reset"), 0u);
    }
    // Other depth bits than the device's: the device is reset to them. The
    // device counts a 24-bit buffer as 32 bits, and the same options again
    // reset nothing.
    const bool shallow = device->GetDepthBits() == 16;
    g_readOptions = {};
    // Picks whichever depth the device does not have now, so the test works from either start. 24
    // bits are reported as 32 afterwards, and 16 as 16.
    g_readOptions.depthBits = shallow ? 24 : 16;
    Log().Clear();
    display->ApplyDisplayOptions(width, height);
    EXPECT_EQ(Count("Reset"), 1u);
    EXPECT_EQ(device->GetDepthBits(), shallow ? 32 : 16);
    Log().Clear();
    // The comparison must allow for that counting: a request for 24 on a device that reports 32 is
    // the same depth and not a change.
    display->ApplyDisplayOptions(width, height);
    EXPECT_EQ(Count("Reset"), 0u);
    OrlDisplayMgr::SetOptionsReader(nullptr);
    HvInstanceGroupLodMode = lodBefore;
    display->SetBatchSwitch(batchBefore);
}

namespace {

// Notes what the display asks of a motion manager's bones.
class BoneTarget : public OrlMotionMgr {
public:
    BoneTarget() : OrlMotionMgr(2, HvVector3(1, 1, 1)) {}
    bool GetBoneWorldTransform(const HvString& bone, HvVector3& position, HvQuaternion& rotation) override
    {
        asked = bone.CStr();
        // A fixed place and a quarter turn, so the anchor can be worked out by hand.
        position = HvVector3(10, 20, 30);
        rotation = HvQuaternion(HvVector3(0, 0, 1), 1.5707964f); // a quarter turn about z
        return true;
    }
    bool SetLimbAnchor(const HvString& bone, const HvVector3& point, float duration) override
    {
        anchored = bone.CStr();
        anchor = point;
        anchorDuration = duration;
        return true;
    }
    std::string asked, anchored;
    HvVector3 anchor;
    // Starts at -1, so the 0 expected later shows that a duration of 0 was really passed.
    float anchorDuration = -1.0f;
};

} // namespace

TEST(OrlDisplayModels, TheLeftHandIsAnchoredAtTheFirstGeometrysLeftHandPoint)
{
    HvModelCache cache;
    HvModelCache::Publish(&cache);
    {
        auto geometry = [](const char* point, HvVector3 at) {
            auto* g = new HvGeometryNode;
            g->refCount = 1;
            HvNamedLocator l;
            l.name = HvString(point);
            l.position = at;
            l.owner = g;
            g->locators.Append(l);
            return g;
        };
        HvNode weapon;
        // This name contains the one looked for, so a search for a piece of the name, as
        // FindNamedPoint does, would stop here and anchor the hand with (9, 9, 9).
        weapon.AddChild(geometry("LeftHandPointer", HvVector3(9, 9, 9))); // the name must be the whole name
        weapon.AddChild(geometry("LeftHandPoint", HvVector3(1, 0, 0)));
        // A second point with the right name. The first one found is used, so these coordinates
        // must not appear in the result.
        weapon.AddChild(geometry("LeftHandPoint", HvVector3(5, 5, 5)));
        BoneTarget target;
        // The first bone is the one whose place and turn are asked for, the second is the limb
        // that gets anchored.
        ASSERT_TRUE(OrlDisplayMgr::PlaceAtLeftHandPoint(weapon, target, HvString("RightHand"), HvString("LeftHand")));
        EXPECT_EQ(target.asked, "RightHand");
        EXPECT_EQ(target.anchored, "LeftHand");
        // (1, 0, 0) turned a quarter about z is (0, 1, 0); then moved to the bone.
        EXPECT_NEAR(target.anchor.x, 10.0f, 1e-5);
        // 20 from the bone and 1 from the turned point; a point that was not turned would have
        // given x = 11 and y = 20.
        EXPECT_NEAR(target.anchor.y, 21.0f, 1e-5);
        EXPECT_NEAR(target.anchor.z, 30.0f, 1e-5);
        EXPECT_EQ(target.anchorDuration, 0.0f);

        HvNode bare;
        bare.AddChild(geometry("grip", HvVector3(1, 1, 1)));
        BoneTarget untouched;
        // Without the point the call answers false and the limb is left alone, as the empty name
        // shows.
        EXPECT_FALSE(OrlDisplayMgr::PlaceAtLeftHandPoint(bare, untouched, HvString("a"), HvString("b")));
        EXPECT_TRUE(untouched.anchored.empty());
    }
    cache.ReleaseAll();
    HvModelCache::Publish(nullptr);
}

TEST_F(OrlDisplay, MotionManagersShareTheMotionTableTheDisplayWasGiven)
{
    // Made before a table is set, which must work too: the manager then has no motions.
    std::unique_ptr<OrlMotionMgr> before(display->CreateMotionManager());
    EXPECT_EQ(before->motions, nullptr) << "none handed over yet";
    HvMotionTable table(HvString(""), nullptr, 7);
    OrlDisplayMgr::SetMotionTable(&table);
    std::unique_ptr<OrlMotionMgr> mgr(display->CreateMotionManager());
    EXPECT_EQ(mgr->motions, &table);
    EXPECT_EQ(mgr->GetBoneCount(), 0);
    // The table is a local of the test and the pointer is static, so it is cleared before the
    // table is destroyed.
    OrlDisplayMgr::SetMotionTable(nullptr);
}
