// The game display's frame on the sample map, from its first room looking east: BeginFrame, Render and
// EndFrame of the game display manager, as the simulation camera calls them.
//
// Two devices: the recording Direct3D 8 device (CPU time per frame; its log
// is emptied each frame), the same with every label step of the frame
// running over eight soldiers, and the OpenGL device (frames per second; each frame
// is read back before it ends, so that it is finished). Each run checks that
// the frame drew, else it reports an error.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "CorvaneBuildPaths.h"

#include "d3d8/GLDevice.h"
#include "d3d8/RecordingDevice.h"
#include "display/HvMapScene.h"
#include "display/IOrlDisplayQueries.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvTextOutput.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "testsupport/TempFolder.h"
#include "world/MAPLoader.h"

namespace {

// Times whole frames of the game display by building a Rig around a Direct3D 8 factory and driving
// the display in the benchmark loop. The Rig publishes static pointers (model cache, mesh-batch
// device, current scene) that its destructor takes back in a fixed order, so a second Rig alive at
// the same time would replace the first one's. The label run adds Soldiers, which answers the
// display's queries, and CountedTexts, which counts the texts it asks for. Results come from the
// last frame of a run, not from a sum.
const std::string kData = CORVANE_SAMPLE_DATA_DIR;

class GameDisplay : public OrlDisplayMgr {
public:
    GameDisplay() : OrlDisplayMgr(0) {}
};

struct Rig {
    // Leaves ready false when a step fails. Callers must test ready before they use device or the
    // scene, and the destructor has to cope with a start that stopped half way.
    explicit Rig(std::function<IDirect3D8*()> factory)
    {
        // Published before the display starts and the map loads, and withdrawn only after both are
        // gone.
        HvModelCache::Publish(&cache);
        display = std::make_unique<GameDisplay>();
        display->SetDirect3DFactory(std::move(factory));
        // Any result but 0 counts as a failure, and device is then still null.
        if (display->Initialize(nullptr, nullptr, SW_SHOW, true) != 0) return;
        device = display->GetDevice();
        device->showFrameRate = false;
        HvMeshBatch::SetDevice(device->Device());
        MAPLoader loader;
        root.reset(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        if (!root || !HvMapScene::Build(*root, *ownScene)) return;
        ownScene->FinishLoading();
        // Made current before AttachCameraToScene, which is passed no scene.
        HvScene::SetCurrent(ownScene.get());
        HvScene* scene = ownScene.get();
        display->AttachCameraToScene();
        HvSceneCamera* camera = display->GetWorldCamera();
        // Looks the start room up by the name of its geometry, skipping rooms without one. The
        // loop does not stop at a match, so the last room named "0" would win.
        for (int32_t i = 0; i < scene->rooms.Count(); ++i)
            if (scene->rooms[i]->geometry && scene->rooms[i]->geometry->name == "0") camera->room = scene->rooms[i];
        camera->localPosition = HvVector3(2, 105, 1.6f);
        camera->localDirection = HvVector3(1, 0, 0);
        camera->UpdateTransform();
        // A camera without a room has nowhere to start the frame from, so that counts as a failed
        // start too.
        ready = camera->room != nullptr;
    }
    // The order matters: pointers into the scene are cleared first, then the scene goes while the
    // mesh-batch device is still set, then the map, the display and at last the cache.
    ~Rig()
    {
        if (display) {
            // The camera is reached through the display, which outlives the scene here, so it must
            // not keep pointers into it. The comma puts both assignments under the one test.
            if (HvSceneCamera* camera = display->GetWorldCamera()) camera->scene = nullptr, camera->room = nullptr;
        }
        // After an early return this scene was never made current, and another one must not be
        // withdrawn in its place.
        if (HvScene::Current() == ownScene.get()) HvScene::SetCurrent(nullptr);
        ownScene->ReleaseBatches();
        ownScene.reset();
        root.reset();
        HvMeshBatch::SetDevice(nullptr);
        display.reset();
        cache.ReleaseAll();
        HvModelCache::Publish(nullptr);
    }

    testsupport::TempHome home;
    FrameworkTestEnv env;
    displaytest::WindowClass wc;
    HvModelCache cache;
    std::unique_ptr<GameDisplay> display;
    std::unique_ptr<HvMapRoot> root;
    // Made together with the Rig, so the destructor can use it without a null test even when the
    // display did not start.
    std::unique_ptr<HvScene> ownScene = std::make_unique<HvScene>();
    // Borrowed from display, never deleted here.
    HvD3D8RenderDevice* device = nullptr;
    bool ready = false;
};

void BM_GameFrameRecording(benchmark::State& state)
{
    Rig rig([] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
    if (!rig.ready) {
        state.SkipWithError("the display or the map did not start");
        return;
    }
    D3D8CallLog& log = *D3D8RecordingAccess::Log(rig.device->Device());
    size_t draws = 0;
    for (auto _ : state) {
        log.Clear();
        rig.display->BeginFrame();
        rig.display->Render(false);
        rig.display->EndFrame();
        // Overwritten in each iteration: 40 draws a frame over 1,000 frames are reported as 40,
        // not 40,000.
        draws = log.Count("DrawIndexedPrimitive") + log.Count("DrawPrimitive");
        benchmark::DoNotOptimize(draws);
    }
    if (draws == 0) state.SkipWithError("the frame drew nothing");
    else state.counters["draws"] = double(draws);
}

void BM_GameFrameGL(benchmark::State& state)
{
    std::string error;
    // Tried on its own first because it can return the reason for a failure, which the Rig's
    // factory does not ask for. The probe is released at once and the Rig makes its own.
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) {
        state.SkipWithError(("no OpenGL device: " + error).c_str());
        return;
    }
    probe->Release();
    Rig rig([] { return CreateGLDirect3D8(); });
    if (!rig.ready) {
        state.SkipWithError("the display or the map did not start");
        return;
    }
    bool painted = false;
    for (auto _ : state) {
        rig.display->BeginFrame();
        rig.display->Render(false);
        UINT width = 0, height = 0;
        std::vector<uint8_t> pixels;
        D3D8GLAccess::ReadRenderTarget(rig.device->Device(), &width, &height, &pixels);
        // The sample room's walls show white at the centre.
        const size_t centre = (size_t(height / 2) * width + width / 2) * 4;
        // The size test comes first, so an empty read-back gives false instead of an access
        // outside the buffer. A pixel takes four bytes: at 640 x 480 the centre starts at byte
        // (240 * 640 + 320) * 4 = 615,680.
        painted = pixels.size() > centre + 2 && pixels[centre] == 255 && pixels[centre + 1] == 255;
        rig.display->EndFrame();
    }
    if (!painted) state.SkipWithError("the frame shows nothing");
    else state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Eight soldiers in the room ahead, the names display on, name level 2, a
// target under the reticle and the material display on: every label step of
// the frame runs. The texts are counted, not drawn (the fonts are the user
// interface's, above the display).
class Soldiers : public IOrlDisplayQueries {
public:
    Soldiers()
    {
        for (int i = 0; i < 8; ++i) {
            Human h;
            h.name = HvString(("soldier" + std::to_string(i)).c_str());
            h.fileName = HvString("");
            // The soldiers stand ahead of the Rig's camera at (2, 105): x runs from 6 to 13 and y
            // cycles through 104, 105 and 106, so soldier 4 is at (10, 105).
            h.position = HvVector3(6.0f + float(i), 105.0f + float(i % 3) - 1.0f, 0.0f);
            h.headPoint = HvVector3(h.position.x, h.position.y, 1.7f);
            // Even numbers get team 0, the local team given below, so four soldiers are on it and
            // four are not.
            h.team = i % 2;
            h.characterType = HvString("Rifleman");
            h.playerName = u"player";
            humans.push_back(h);
        }
        target.human = true;
        target.localTeam = true;
        target.playerName = u"player";
        target.distance = 6.0f;
        // Last, once the answers are filled in. The destructor must uninstall, or the display
        // would be left with a pointer to a dead object.
        Install(this);
    }
    ~Soldiers() { Install(nullptr); }
    void CollectHumans(HvArray<Human>& out) override
    {
        for (const Human& h : humans) out.Append(h);
    }
    bool HasLocalPlayerController() override { return true; }
    int32_t GetLocalTeamIndex() override { return 0; }
    bool GetReticleTarget(Target& out) override
    {
        out = target;
        return true;
    }
    bool GetSightHit(SightHit& out) override
    {
        out.flags = 5;
        out.material = 2;
        out.distance = 6.0f;
        out.textureName = HvString("wall01");
        return true;
    }
    bool ReticleCondition() override { return true; }
    int32_t GetOptionsNameLevel() override { return 2; }
    void GetPlayerNameColour(uint8_t rgb[3]) override { rgb[0] = rgb[1] = rgb[2] = 255; }
    bool IsMultiplayer() override { return false; }
    int32_t GetServerNameLevelLimit() override { return 2; }
    bool LocalPlayerQualifies() override { return true; }
    void GetLocalFireTeamRecords(FireTeamRecord out[3]) override { out[0] = out[1] = out[2] = FireTeamRecord{}; }
    uint64_t GetPlayerMask(uint32_t, uint8_t) override { return 0; }
    int32_t GetViewTargetId(float) override { return -1; }
    std::vector<Human> humans;
    Target target;
};

class CountedTexts : public HvTextOutput {
public:
    CountedTexts() { Install(this); }
    ~CountedTexts() override { Install(nullptr); }
    void DrawTextAtPixel(float, float, const HvColor&, const std::u16string&, float, float) override { ++count; }
    // A fixed width of 6 per UTF-16 unit stands in for a font: "player" at scale 1 is 36 wide.
    float TextWidth(const std::u16string& text, float scaleX) const override { return float(text.size()) * 6 * scaleX; }
    float FontHeight(float scaleY) const override { return 8 * scaleY; }
    size_t count = 0;
};

void BM_GameFrameRecordingWithLabels(benchmark::State& state)
{
    Rig rig([] { return CreateRecordingDirect3D8(D3D8RecordingConfig::Default()); });
    if (!rig.ready) {
        state.SkipWithError("the display or the map did not start");
        return;
    }
    // Both are declared after the rig, so they are destroyed and uninstalled before the display
    // is.
    Soldiers soldiers;
    CountedTexts texts;
    // The switches are static and outlast this function, so they are reset before the run and
    // again after it, to keep the material display out of the other benchmarks.
    OrlDisplayMgr::Switches() = {};
    OrlDisplayMgr::Switches().materials = true;
    D3D8CallLog& log = *D3D8RecordingAccess::Log(rig.device->Device());
    size_t perFrame = 0;
    for (auto _ : state) {
        log.Clear();
        // The count runs on over the life of texts, so a frame's share is a difference: from 48 to
        // 64 makes 16.
        const size_t before = texts.count;
        rig.display->BeginFrame();
        rig.display->Render(false);
        rig.display->EndFrame();
        perFrame = texts.count - before;
    }
    OrlDisplayMgr::Switches() = {};
    if (perFrame == 0) state.SkipWithError("the frame drew no labels");
    else state.counters["texts"] = double(perFrame);
}

} // namespace

BENCHMARK(BM_GameFrameRecordingWithLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameGL)->Unit(benchmark::kMillisecond);
