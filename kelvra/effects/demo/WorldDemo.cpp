// The world scene: seen from a soldier's eye height over a patch of gravel
// with grass all about, it rains for a second and snows for the next, in
// turn; a pane of glass ahead and to the right cracks every four seconds and
// sheds its shards; a piece of debris (a plank or a block) is thrown up
// every second and comes to rest; a gun on the left throws a spent case
// every quarter second. The models and textures are the sample content's,
// found by bare name in a working folder of their own.
#include "effects/demo/WorldDemo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "effects/EffectManager.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/world/BrassProjectile.h"
#include "effects/world/CrackedGlass.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/HvWeatherEffect.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlFlatGround.h"
#include "foundation/HvFastSqrt.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "world/HvModelFileLoaders.h"

namespace {

// Scene time comes from the frame number divided by this rate, not from a clock, so a given frame
// shows the same moment however fast the frames are drawn.
constexpr int kWorldFps = 30;
// In ARGB order: opaque, with red 80, green 90 and blue A0, a pale blue-grey sky.
constexpr uint32_t kWorldClear = 0xFF8090A0u;

// The effects load their models and textures by bare name: a folder holding
// links to the data's textures and effects side by side becomes the working
// folder while the scene runs.
struct SideBySide {
    // The initializer records the working folder before the constructor body changes it, which is
    // what lets the destructor go back.
    std::filesystem::path folder, previous = std::filesystem::current_path();
    // File errors go into ec, which is not checked: a missing subfolder gives an empty loop and
    // its files are simply not found later. Should both subfolders hold the same name, the
    // textures link stands, because the second create_symlink fails on an existing path.
    explicit SideBySide(const std::string& data)
    {
        std::error_code ec;
        // The clock count in the name keeps separate runs from sharing a folder.
        folder = std::filesystem::temp_directory_path(ec) /
                 ("kelvra_effects_demo_world_" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        // Link targets are made absolute because a relative one would be resolved from the link's
        // own folder. Only regular files directly inside each subfolder are linked.
        for (const char* sub : {"textures", "effects"})
            for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(data) / sub, ec))
                if (e.is_regular_file())
                    std::filesystem::create_symlink(std::filesystem::absolute(e.path()),
                                                    folder / e.path().filename(), ec);
        std::filesystem::current_path(folder, ec);
    }
    // The working folder is moved back first, since some platforms refuse to delete the current
    // one. remove_all deletes the links themselves and does not follow them to the data.
    ~SideBySide()
    {
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(folder, ec);
    }
};

// The most each kind drew in one frame of the run.
struct Drawn {
    // Vertices written, each a peak over the frames, so the snow figure survives the later seconds
    // of rain.
    uint32_t rain = 0, snow = 0, grass = 0, glass = 0;
    // Objects active at once, not vertices.
    int32_t debris = 0, cases = 0;
};

// Counts the active entries of one pool: debris when the flag is true, spent cases when it is
// false.
int32_t Active(OrlEffectsMgr& mgr, bool debris)
{
    int32_t n = 0;
    const int32_t count = debris ? mgr.DebrisCount() : mgr.BrassCount();
    for (int32_t i = 0; i < count; ++i) n += (debris ? mgr.Debris(i)->IsActive() : mgr.Brass(i)->IsActive()) ? 1 : 0;
    return n;
}

} // namespace

// Adds one render state to each part of the node. If the surface or the state can't be had, the
// parts keep the states they have, and CaptureStates still runs. The acquired surface is released
// on both paths where it was obtained.
void DressWithTexture(HvRenderDevice& device, HvGeometryNode& node, const char* texture)
{
    if (HvSurface* s = device.GetSurfaceMgr()->AcquireSurface(HvFileName(texture), 2, 1)) {
        if (HvRenderState* look = device.GetState9(s, 4, 0, 1))
            for (HvMeshPart* part : node.parts) part->stateSet->AddState(look);
        device.GetSurfaceMgr()->ReleaseSurface(s);
    }
    node.CaptureStates();
}

int RunWorldScene(HvRenderDevice& device, IDirect3DDevice8* gl, const std::string& data, int frames, int32_t w,
                  int32_t h, bool headless, const std::function<bool(int)>& show)
{
    HvBuildSqrtTables();
    // Declared before the other locals, so it is destroyed last and the bare names resolve until
    // they are gone.
    SideBySide folder(data);
    HvModelCache models;
    models.SetLoaders(std::make_unique<HvQOBLoader>(), std::make_unique<HvQOBLoader>());
    // The cache, the ground and the scene are locals handed out by pointer. Each must be withdrawn
    // before this function returns, or the pointer would dangle.
    HvModelCache::Publish(&models);
    OrlFlatGround ground;
    OrlEffectWorld::Install(&ground);
    HvScene scene;
    HvScene* sceneBefore = HvScene::Current();
    HvScene::SetCurrent(&scene);
    HvRoom* room = scene.CreateRoom();
    Drawn drawn;
    int written = 0;
    {
        OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
        mgr->Reset(false, true);
        mgr->PrepareMission();
        HvCamera camera;
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.1f;
        camera.farZ = 100.0f;
        // From 1.7 up, a slope of 0.15 down per unit ahead meets the ground about 11.3 ahead, near
        // y = 5.3, well inside the patch.
        camera.localPosition = HvVector3(0.0f, -6.0f, 1.7f);
        camera.localDirection = HvVector3(0.0f, 1.0f, -0.15f);
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();

        HvGeometryNode patch; // the gravel, 28 x 28
        patch.BuildBox(14.0f, 14.0f, 0.025f);
        // Lowered by its half thickness, so the top face lies at z = 0.
        patch.localPosition = HvVector3(0, 0, -0.025f);
        DressWithTexture(device, patch, "sample_ground.hvb");
        patch.UpdateTransform();

        if (OrlDynamicFoliage* grass = mgr->CreateFoliage(1, HvColor::White)) {
            if (!grass->AddType("grass_tuft.qob", 1.0f)) std::fprintf(stderr, "kelvra_effects_demo: no grass tuft\n");
            grass->SetDetail(2);
        }
        std::unique_ptr<HvGeometryNode> pane(OrlMakePane(2.0f, 1.5f));
        pane->localPosition = HvVector3(1.6f, 1.0f, 1.2f);
        pane->UpdateTransform();
        pane->hostId = 900;
        // Registration passes a raw pointer while the unique_ptr keeps ownership, so the pane must
        // be unregistered before it is freed.
        EffectManager::RegisterHost(pane.get());
        std::unique_ptr<CrackedGlass> glass;
        float nextCrack = 0.5f;

        const float step = 1.0f / float(kWorldFps);
        int32_t weatherKind = 0;
        for (int f = 0; f < frames; ++f) {
            const float t = float(f) * step;
            // Rain in even seconds, snow in odd ones.
            const int32_t kind = (int32_t(t) % 2) == 0 ? 1 : 2;
            // Weather is set only when the kind changes. Starting from 0, which is neither kind,
            // makes the first frame set it too.
            if (kind != weatherKind) {
                mgr->SetWeather(kind);
                mgr->SetWeatherLevel(2);
                weatherKind = kind;
            }
            // The second number picks model and place: frame 90 is second 3, so a block is
            // launched at x = -1.0 + 0.4 * 3 = 0.2, and second 4 returns to x = -1.0 with a plank.
            // With no free slot the launch is skipped.
            if (f % kWorldFps == 0)
                if (DebrisProjectile* d = mgr->FindFreeDebris())
                    d->Launch(HvString((f / kWorldFps) % 2 ? "debris_block.qob" : "debris_plank.qob"), room,
                              HvVector3(-1.0f + 0.4f * float((f / kWorldFps) % 4), 0.5f, 1.2f),
                              HvVector3(0.5f, -0.6f, 2.5f), 6.0f, 4.0f, t);
            // Integer division makes this every 7 frames, about 0.23 seconds.
            if (f % (kWorldFps / 4) == 0)
                if (BrassProjectile* b = mgr->FindFreeBrass())
                    b->Launch(HvVector3(-2.0f, -2.5f, 1.3f), HvVector3(0.9f, 0.3f, 1.6f), t);
            // The first crack comes at 0.5 seconds, the next at 4.5. The new glass replaces the
            // old, and if Create fails there is none until the next turn, hence the null checks
            // below.
            if (t >= nextCrack) {
                glass = std::make_unique<CrackedGlass>(mgr->Library().Random());
                if (!glass->Create(3, pane.get(), room, 0.0f, 0.3f, HvVector3(0.3f, 0, 0.2f), HvVector3(0, 1, 0), 2, t))
                    glass.reset();
                nextCrack = t + 4.0f;
            }
            mgr->UpdateEffectsAt(t, step, &camera);
            if (glass) glass->Update(step, t);

            gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWorldClear, 1.0f, 0);
            gl->BeginScene();
            camera.Apply();
            patch.Render(&camera, 0);
            mgr->DrawEffects(&camera);
            if (glass) glass->Render(&camera, t);
            mgr->DrawLateEffects(&camera);
            mgr->DrawWeather(&camera);
            gl->EndScene();

            if (const HvWeatherEffect* weather = mgr->Weather()) {
                uint32_t& most = weather->Kind() == HvWeatherEffect::kRain ? drawn.rain : drawn.snow;
                most = std::max(most, weather->VerticesWritten());
            }
            if (const OrlDynamicFoliage* grass = mgr->Foliage()) drawn.grass = std::max(drawn.grass, grass->VerticesWritten());
            if (glass) drawn.glass = std::max(drawn.glass, glass->VerticesWritten());
            drawn.debris = std::max(drawn.debris, Active(*mgr, true));
            drawn.cases = std::max(drawn.cases, Active(*mgr, false));
            // A false return ends the run before this frame is counted, so a headless run stopped
            // early returns 1.
            if (!show(f)) break;
            written += headless ? 1 : 0;
        }
        // The glass was created on the pane, so it goes first. This block closes while the scene,
        // ground and models are still installed, so the pane, patch and camera are destroyed
        // before those are withdrawn.
        glass.reset();
        mgr->Reset(false, true);
        EffectManager::UnregisterHost(pane.get());
    }
    HvScene::SetCurrent(sceneBefore);
    OrlEffectWorld::Install(nullptr);
    HvModelCache::Publish(nullptr);
    models.ReleaseAll();
    if (!headless) return 0;
    std::printf("kelvra_effects_demo: rain %u, snow %u, grass %u, glass %u vertices; %d debris, %d cases\n",
                drawn.rain, drawn.snow, drawn.grass, drawn.glass, drawn.debris, drawn.cases);
    // Snow first falls at frame 30, so a headless run needs at least 31 frames to pass.
    const bool all = drawn.rain > 0 && drawn.snow > 0 && drawn.grass > 0 && drawn.glass > 0 && drawn.debris > 0 &&
                     drawn.cases > 0;
    if (!all) std::fprintf(stderr, "kelvra_effects_demo: a world effect was not drawn\n");
    return written == frames && all ? 0 : 1;
}
