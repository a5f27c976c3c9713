// The game display's frame on the sample map, from its first room looking east: BeginFrame, Render and
// EndFrame of the game display manager, as the simulation camera calls them.
//
// Two devices: the recording Direct3D 8 device (CPU time per frame; its log
// is emptied each frame) and the OpenGL device (frames per second; each frame
// is read back before it ends, so that it is finished). Each run checks that
// the frame drew, else it reports an error.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include "CorvaneBuildPaths.h"

#include "d3d8/GLDevice.h"
#include "d3d8/RecordingDevice.h"
#include "display/HvMapScene.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "testsupport/TempFolder.h"
#include "world/MAPLoader.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;

class GameDisplay : public OrlDisplayMgr {
public:
    GameDisplay() : OrlDisplayMgr(0) {}
};

struct Rig {
    explicit Rig(std::function<IDirect3D8*()> factory)
    {
        HvModelCache::Publish(&cache);
        display = std::make_unique<GameDisplay>();
        display->SetDirect3DFactory(std::move(factory));
        if (display->Initialize(nullptr, nullptr, SW_SHOW, true) != 0) return;
        device = display->GetDevice();
        device->showFrameRate = false;
        HvMeshBatch::SetDevice(device->Device());
        MAPLoader loader;
        root.reset(loader.LoadStandalone((kData + "/maps/training.map").c_str(), 0, false));
        if (!root || !HvMapScene::Build(*root, *ownScene)) return;
        ownScene->FinishLoading();
        HvScene::SetCurrent(ownScene.get());
        HvScene* scene = ownScene.get();
        display->AttachCameraToScene();
        HvSceneCamera* camera = display->GetWorldCamera();
        for (int32_t i = 0; i < scene->rooms.Count(); ++i)
            if (scene->rooms[i]->geometry && scene->rooms[i]->geometry->name == "0") camera->room = scene->rooms[i];
        camera->localPosition = HvVector3(2, 105, 1.6f);
        camera->localDirection = HvVector3(1, 0, 0);
        camera->UpdateTransform();
        ready = camera->room != nullptr;
    }
    ~Rig()
    {
        if (display) {
            if (HvSceneCamera* camera = display->GetWorldCamera()) camera->scene = nullptr, camera->room = nullptr;
        }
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
    std::unique_ptr<HvScene> ownScene = std::make_unique<HvScene>();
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
        draws = log.Count("DrawIndexedPrimitive") + log.Count("DrawPrimitive");
        benchmark::DoNotOptimize(draws);
    }
    if (draws == 0) state.SkipWithError("the frame drew nothing");
    else state.counters["draws"] = double(draws);
}

void BM_GameFrameGL(benchmark::State& state)
{
    std::string error;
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
        painted = pixels.size() > centre + 2 && pixels[centre] == 255 && pixels[centre + 1] == 255;
        rig.display->EndFrame();
    }
    if (!painted) state.SkipWithError("the frame shows nothing");
    else state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_GameFrameRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameGL)->Unit(benchmark::kMillisecond);
