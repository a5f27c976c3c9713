// kelvra_effects_demo: the effects manager on the OpenGL device, playing a
// scripted scene of four acts of one second each: a gun firing bursts
// (its muzzle flash fading per shot), the binocular view, the night view with
// its moving noise, and a white-out fading away. Behind the gun a row of
// posts leans with the first channels of the gust table all along. By default it plays in a
// window; with --png DIR it runs headless and writes every frame into DIR as
// the game's screenshots are written (the bitmap writer of the screenshots;
// the product has no PNG encoder, so the frames are "frame_NNN.bmp").
// With --grid it shows instead the 59 particle effects of the sample content
// in a grid of ten columns, each running endlessly where it was made, and
// below them a wall where the decals with mark images are laid again every
// 1.5 s, each growing from its centre over its cycle. Headless, the grid checks its last
// frame: particles lit the grid and the decals marked the wall.
// With --lit it shows the lit kinds in a row over a grey floor seen from
// above, left to right: a billboard, a tracer, a beam, a lamp's halo, a
// projected light, a spotlight, a soldier's blob shadow and a vehicle's
// shadow; headless it checks that each kind changed its own column of the
// last frame against the ground drawn alone.
// With --world it shows the world-bound effects (WorldDemo.cpp): rain and
// snow in turn over grass, a pane cracking, debris and spent cases;
// headless it checks that each kind drew.
//
//   kelvra_effects_demo [--data DIR] [--png DIR] [--frames N] [--grid | --lit | --world]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "d3d8/GLDevice.h"
#include "effects/OrlDeviceResources.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/demo/WorldDemo.h"
#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/HvBeamElement.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvMatrix3.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/images/HvBitmapImage.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "win/Win.h"
#include "win/WindowClass.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

namespace {

constexpr int kFps = 30;
constexpr float kStep = 1.0f / float(kFps);
constexpr uint32_t kClear = 0xFF405060u;

// A model file (one reference held), or null with a line on stderr.
HvGeometryNode* ReadModelFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    auto* g = new HvGeometryNode;
    HvQOBLoader loader;
    if (!in || !loader.ReadModel(in, *g, 0)) {
        std::fprintf(stderr, "kelvra_effects_demo: cannot read %s\n", path.c_str());
        delete g;
        return nullptr;
    }
    g->refCount = 1;
    return g;
}

// The flash model read from the game's data folder.
struct FileFlashParts : OrlFlashParts {
    std::string path;
    HvTransformNode* MakeModel() override { return ReadModelFile(path); }
    void ReleaseModel(HvTransformNode* m) override
    {
        if (--m->refCount <= 0) delete m;
    }
};

// The effects' device resources, with the particle files read from the data
// folder's effects folder (the textures by bare name from the working one).
struct GridResources : OrlDeviceResources {
    std::string effects;
    HvNode* LoadModel(const HvString& fileName) override
    {
        std::ifstream in((std::filesystem::path(effects) / fileName.CStr()).string(), std::ios::binary);
        if (!in) return nullptr;
        POBLoader loader;
        return loader.ReadFile(in, fileName.CStr(), 1 | 2);
    }
};

LRESULT DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

bool WriteFrame(IDirect3DDevice8* gl, const std::string& dir, int frame)
{
    UINT w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!D3D8GLAccess::ReadRenderTarget(gl, &w, &h, &rgba)) return false;
    std::vector<uint8_t> bgrx(rgba.size());
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        bgrx[i] = rgba[i + 2];
        bgrx[i + 1] = rgba[i + 1];
        bgrx[i + 2] = rgba[i];
        bgrx[i + 3] = 0xFF;
    }
    HvBitmapImage bitmap;
    bitmap.SetFromX8R8G8B8(bgrx.data(), w, h, w * 4);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.bmp", frame);
    std::ofstream out(dir + name, std::ios::binary);
    return out && bitmap.Write(out) == 0 && out.good();
}

// The frame into the folder (headless) or onto the window at the demo's
// pace; false when its file could not be written.
bool ShowFrame(IDirect3DDevice8* gl, const std::string& pngDir, int frame)
{
    if (!pngDir.empty()) return WriteFrame(gl, pngDir, frame);
    gl->Present(nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFps));
    return true;
}

// The wall below the grid: a plastered slab facing −x, the room the decals
// are cut from.
constexpr float kWallX = 2.0f, kWallZ = -6.0f;

HvGeometryNode* MakeWall(HvRenderDevice& device)
{
    auto* wall = new HvGeometryNode;
    wall->BuildBox(0.05f, 19.0f, 3.0f);
    // Map geometry is in world space (the decals are cut in the geometry's
    // own frame): the box is moved by its vertices and face planes.
    const HvVector3 at(kWallX + 0.05f, 0.0f, kWallZ);
    for (int32_t i = 0; i < wall->positions.Count(); ++i) wall->positions[i] += at;
    for (HvMeshPart* part : wall->parts)
        for (int32_t f = 0; f < part->faceCount; ++f) {
            HvPlane& plane = part->Faces()[f].plane;
            plane.d -= plane.a * at.x + plane.b * at.y + plane.c * at.z;
        }
    HvSurface* plaster = device.GetSurfaceMgr()->AcquireSurface(HvFileName("sample_plaster.hvb"), 2, 1);
    if (plaster) {
        // An opaque texture: the decals' projection takes the faces.
        if (HvRenderState* texture = device.GetState9(plaster, 4, 0, 1))
            for (HvMeshPart* part : wall->parts) part->stateSet->AddState(texture);
        device.GetSurfaceMgr()->ReleaseSurface(plaster);
    }
    wall->CaptureStates();
    wall->UpdateTransform();
    wall->UpdateBounds();
    return wall;
}

// The decals whose images are marks (the scorch's four frames, the blood
// splash, the blood pool, the wet patch) side by side on the wall, each made
// to grow (the demo's choice: of the definitions only index 7 grows). The
// plain white definitions are left out: a decal covers the faces it is cut
// from, and a white image would whiten all of them.
constexpr int32_t kMarkDecals[] = {2, 6, 8, 9};
constexpr int kMarkDecalCount = int(sizeof kMarkDecals / sizeof kMarkDecals[0]);

int LayDecals(HvRoom* room)
{
    HvDecalElement::Class::ReleaseAll(false);
    int laid = 0;
    for (int i = 0; i < kMarkDecalCount; ++i) {
        HvDecalRequest r;
        r.position = HvVector3(kWallX, float(i) * 9.0f - 13.5f, kWallZ);
        r.normal = HvVector3(-1.0f, 0.0f, 0.0f);
        r.room = room;
        r.roomId = 0;
        r.width = r.height = 5.0f;
        r.nearDepth = 0.1f;
        r.farDepth = 0.5f;
        if (HvDecalElement* e = HvDecalEffects::Create(kMarkDecals[i], r)) {
            e->grow = 1;
            laid += e->DecalNode() ? 1 : 0;
        }
    }
    return laid;
}

// The frame drawn, RGBA, and its size.
struct Picture {
    UINT w = 0, h = 0;
    std::vector<uint8_t> rgba;
    bool Read(IDirect3DDevice8* gl) { return D3D8GLAccess::ReadRenderTarget(gl, &w, &h, &rgba); }
    const uint8_t* At(UINT x, UINT y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

// Pixels of the box (fractions of the picture) where a differs from b, or
// from the colour when b is null, by more than 8 in a channel.
int CountDiffering(const Picture& a, const Picture* b, uint32_t rgb, float x0, float x1, float y0, float y1)
{
    const uint8_t colour[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    int n = 0;
    for (UINT y = UINT(y0 * float(a.h)); y < UINT(y1 * float(a.h)); ++y)
        for (UINT x = UINT(x0 * float(a.w)); x < UINT(x1 * float(a.w)); ++x) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b ? b->At(x, y) : colour;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(p[k]) - int(q[k])) > 8) {
                    ++n;
                    break;
                }
        }
    return n;
}

// The 59 effects in ten columns on the plane x = 0, seen from −x; each is
// made endless and its system loops its keyframe range.
int RunGrid(HvRenderDevice& device, IDirect3DDevice8* gl, const std::string& data, const std::string& pngDir,
            int frames, int32_t w, int32_t h)
{
    const bool headless = !pngDir.empty();
    GridResources resources;
    resources.effects = (std::filesystem::path(data) / "effects").string();
    EffectManager::SetResources(&resources);
    HvParticleEffects::Install();
    HvDecalEffects::Install();
    int written = 0;
    bool drew = true;
    {
        EffectManager library;
        library.Initialize();
        EffectManager::LoadSharedResources();
        EffectManager::Gravity().magnitude = 9.8f;
        EffectManager::Gravity().direction = HvVector3(0.0f, 0.0f, 1.0f);
        HvCamera camera;
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.5f;
        camera.farZ = 200.0f;
        camera.localPosition = HvVector3(-62.0f, 0.0f, 2.5f);
        camera.localDirection = HvVector3(1, 0, 0);
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();
        std::vector<HvParticleElement*> effects;
        for (int32_t i = 0; i < HvParticleEffects::kCount; ++i) {
            HvParticleEffectRequest r;
            r.position = HvVector3(0.0f, float(i % 10) * 4.0f - 18.0f, 12.0f - float(i / 10) * 2.6f);
            r.sustain = 1e9f;
            HvParticleElement* e = HvParticleEffects::Create(i, r);
            if (!e) {
                std::fprintf(stderr, "kelvra_effects_demo: %s is not shown\n", HvParticleEffects::FileName(i));
                continue;
            }
            e->endless = 1;
            effects.push_back(e);
        }
        HvScene scene;
        HvScene* sceneBefore = HvScene::Current();
        HvRoom* room = scene.CreateRoom();
        room->geometry = MakeWall(device);
        HvScene::SetCurrent(&scene);
        int laid = 0;
        bool looped = false;
        for (int f = 0; f < frames; ++f) {
            const float ms = float(f) * 1000.0f / float(kFps);
            if (f % (kFps * 3 / 2) == 0) laid = LayDecals(room);
            library.Update(ms, &camera);
            if (!looped && f >= 2) { // started: their systems exist
                for (HvParticleElement* e : effects)
                    if (HvParticleSystemNode* s = e->System()) s->loopMode = 1;
                looped = true;
            }
            gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            gl->BeginScene();
            camera.Apply();
            room->geometry->Render(&camera, 0);
            library.Render(&camera);
            gl->EndScene();
            if (!ShowFrame(gl, pngDir, f)) break;
            written += headless ? 1 : 0;
        }
        if (headless) {
            // The grid above the wall lit by particles; on the wall, the
            // marks where the wall drawn alone is plain plaster.
            Picture last, wall;
            last.Read(gl);
            gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            gl->BeginScene();
            camera.Apply();
            room->geometry->Render(&camera, 0);
            gl->EndScene();
            wall.Read(gl);
            const bool read = !last.rgba.empty() && last.rgba.size() == wall.rgba.size();
            const int lit = read ? CountDiffering(last, nullptr, kClear, 0.15f, 0.85f, 0.1f, 0.55f) : 0;
            const int marked = read ? CountDiffering(last, &wall, 0, 0.15f, 0.85f, 0.62f, 0.78f) : 0;
            std::printf("kelvra_effects_demo: %zu effects, %d decals laid; %d pixels lit, %d marked\n",
                        effects.size(), laid, lit, marked);
            drew = effects.size() == size_t(HvParticleEffects::kCount) && laid == kMarkDecalCount &&
                   lit > 2000 && marked > 2000;
        }
        HvParticleElement::ReleaseAll(false);
        HvDecalElement::Class::ReleaseAll(false);
        HvScene::SetCurrent(sceneBefore);
        delete room->geometry;
        room->geometry = nullptr;
        library.Shutdown();
    }
    EffectManager::SetFamilyTypes(0, nullptr, 0);
    EffectManager::SetFamilyTypes(1, nullptr, 0);
    EffectManager::ClearRegistries();
    EffectManager::SetResources(nullptr);
    if (headless) std::printf("kelvra_effects_demo: %d frames written to %s\n", written, pngDir.c_str());
    if (headless && !drew) std::fprintf(stderr, "kelvra_effects_demo: the grid did not draw its effects\n");
    return headless && (written != frames || !drew) ? 1 : 0;
}

// The billboard and halo models read from the data folder's effects folder.
struct LitResources : OrlDeviceResources {
    std::string effects;
    void* LoadBillboardModel(const HvString& name) override
    {
        return ReadModelFile((std::filesystem::path(effects) / name.CStr()).string());
    }
    void ReleaseBillboardModel(void* m) override { delete static_cast<HvGeometryNode*>(m); }
};

// The lit kinds, one a column, at x = -7, -5, ... 7 over a floor of 16 x 4.
constexpr int kLitKinds = 8;
const char* const kLitKindNames[kLitKinds] = {"billboard", "tracer",    "beam",        "halo",
                                              "projected light", "spotlight", "blob shadow", "vehicle shadow"};
float LitColumn(int k) { return float(2 * k - 7); }

// Made again whenever one has ended: the kinds that end by themselves.
void KeepLitEffects(HvRoom* room, const HvArray<void*>& beamFrames)
{
    if (HvBillboardElement::Class::Live().Count() == 0) {
        HvBillboardElement::Args a;
        a.position = HvVector3(LitColumn(0), 0, 0.8f);
        a.scale = 1.5f;
        EffectManager::CreateWith(2, 0, &a);
    }
    if (HvTracerElement::Class::Live().Count() == 0) {
        HvTracerElement::Args a;
        a.start = HvVector3(LitColumn(1), -1.8f, 0.5f);
        a.end = HvVector3(LitColumn(1), 1.8f, 0.5f);
        a.scale = 1.0f;
        a.speed = 6.0f;
        EffectManager::CreateWith(5, 0, &a);
    }
    if (HvBeamElement::Class::Live().Count() == 0) {
        HvBeamElement::Args a;
        a.start = HvVector3(LitColumn(2), -1.8f, 0.5f);
        a.end = HvVector3(LitColumn(2), 1.8f, 0.5f);
        a.frames = &beamFrames;
        a.travelTime = 2000.0f; // half way out after the CTest's second
        a.loop = true;
        if (HvBeamElement* beam = HvBeamElement::Create(a)) {
            beam->tailHalfWidth = 0.1f;
            beam->headHalfWidth = 0.25f;
        }
    }
    if (HvHaloElement::Class::Live().Count() == 0) {
        HvHaloElement::Args a;
        a.position = HvVector3(LitColumn(3), 0, 0.8f);
        a.size = 0.5f;
        a.maxSize = 4.0f;
        a.colour[2] = 0.6f;
        if (auto* halo = static_cast<HvHaloElement*>(EffectManager::CreateWith(10, 0, &a))) halo->endless = 1;
    }
    if (HvProjectedLightElement::Class::Live().Count() == 0) {
        HvProjectedLightElement::Args a;
        a.start = HvVector3(LitColumn(4), -1.0f, 0.5f);
        a.end = HvVector3(LitColumn(4), 1.0f, 0.5f);
        a.room = room;
        a.width = 1.0f;
        a.height = 1.5f;
        if (auto* light = static_cast<HvProjectedLightElement*>(EffectManager::CreateWith(6, 0, &a))) {
            light->endless = 1;
            light->duration = 2000.0f;
        }
    }
    if (HvSpotlightElement::Class::Live().Count() == 0) {
        HvProjectedLightElement::Args a;
        a.start = HvVector3(LitColumn(5), -0.5f, 1.5f);
        a.end = HvVector3(LitColumn(5), 0.3f, 0.0f);
        a.room = room;
        a.width = 1.2f;
        a.height = 1.2f;
        a.farDistance = 6.0f;
        EffectManager::CreateWith(7, 3, &a);
    }
}

// The ground as seen, then the depth cleared: the lit kinds lay the room's
// triangles (the same plane) again and must not fight it.
void DrawLitGround(IDirect3DDevice8* gl, HvCamera& camera, HvGeometryNode& ground)
{
    gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    gl->BeginScene();
    camera.Apply();
    ground.Render(&camera, 0);
    gl->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

int RunLit(HvRenderDevice& device, IDirect3DDevice8* gl, const std::string& data, const std::string& pngDir,
           int frames, int32_t w, int32_t h)
{
    const bool headless = !pngDir.empty();
    LitResources resources;
    resources.effects = (std::filesystem::path(data) / "effects").string();
    EffectManager::SetResources(&resources);
    int written = 0;
    bool drew = true;
    {
        EffectManager library;
        library.Initialize();
        EffectManager::LoadSharedResources();
        OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
        mgr->Reset(false, true);
        mgr->PrepareMission();
        HvCamera camera; // from above, +x to the right and +y up the picture
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.fieldOfView = 3.14159265f * 0.5f; // across: 9 units each side at the floor
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.5f;
        camera.farZ = 100.0f;
        camera.localPosition = HvVector3(0.0f, 0.0f, 9.0f);
        camera.localDirection = HvVector3(0, 0, -1);
        camera.localUp = HvVector3(0, 1, 0);
        camera.UpdateTransform();

        // The room's floor carries a texture (the lights lay their own over
        // its triangles) and is not drawn itself: a plastered ground of the
        // same size is, so that the added light and the shadows show.
        HvScene scene;
        HvScene* sceneBefore = HvScene::Current();
        HvRoom* room = scene.CreateRoom();
        auto* floor = new HvGeometryNode;
        floor->BuildBox(8.0f, 2.0f, 0.025f);
        floor->localPosition = HvVector3(0, 0, -0.025f);
        HvRenderState* texture = device.GetState9(new HvSurface("floor"), 0, 0, 0);
        for (HvMeshPart* part : floor->parts)
            if (part->stateSet) part->stateSet->AddState(texture);
        floor->UpdateTransform();
        floor->UpdateBounds();
        room->geometry = floor;
        HvGeometryNode ground;
        ground.BuildBox(8.0f, 2.0f, 0.025f);
        ground.localPosition = floor->localPosition;
        DressWithTexture(device, ground, "sample_plaster.hvb");
        ground.UpdateTransform();
        HvScene::SetCurrent(&scene);
        // The beam wears the tracer type's texture.
        HvArray<void*> beamFrames{1};
        const int32_t tracerType = EffectManager::GlobalIndex(5, 0);
        beamFrames.Append(device.GetState9(
            EffectManager::GetSharedSurface(EffectManager::TypeFrames(tracerType).first), 4, 1, 1));
        HvNode soldier;
        soldier.localPosition = HvVector3(LitColumn(6), 0, 0);
        soldier.UpdateTransform();
        HvQuaternion turned;
        turned.FromAxisAngle(HvVector3(0, 0, 1), 0.3f);

        for (int f = 0; f < frames; ++f) {
            const float ms = 1000.0f + float(f) * 1000.0f / float(kFps);
            KeepLitEffects(room, beamFrames);
            library.Update(ms, &camera);
            mgr->QueueHumanShadow(&soldier, HvVector3(0, 0, 0), HvVector3(0, 0, 1), HvVector3(0.15f, 0.6f, 0),
                                  HvVector3(-0.15f, -0.5f, 0));
            mgr->QueueVehicleShadow(HvVector3(LitColumn(7), 0, 1.5f), turned, 2.4f, 1.2f, 0, room);
            DrawLitGround(gl, camera, ground);
            mgr->DrawEffects(&camera);
            mgr->DrawLateEffects(&camera);
            mgr->DrawWeather(&camera);
            gl->EndScene();
            if (!ShowFrame(gl, pngDir, f)) break;
            written += headless ? 1 : 0;
        }
        if (headless) {
            // Each kind's column of the last frame against the ground alone.
            Picture last, bare;
            last.Read(gl);
            DrawLitGround(gl, camera, ground);
            gl->EndScene();
            bare.Read(gl);
            const bool read = !last.rgba.empty() && last.rgba.size() == bare.rgba.size();
            // The field of view is the picture's width.
            const float half = camera.localPosition.z * std::tan(camera.fieldOfView * 0.5f);
            for (int k = 0; k < kLitKinds; ++k) {
                const float x0 = (LitColumn(k) - 0.9f + half) / (2.0f * half);
                const float x1 = (LitColumn(k) + 0.9f + half) / (2.0f * half);
                const int changed = read ? CountDiffering(last, &bare, 0, x0, x1, 0.2f, 0.8f) : 0;
                std::printf("kelvra_effects_demo: %s: %d pixels\n", kLitKindNames[k], changed);
                if (changed < 40) drew = false;
            }
            drew = drew && mgr->VehicleShadowsDrawn() == 1 && mgr->HumanShadowsDrawn() == 1;
        }
        mgr->Reset(false, true);
        library.Reset(false); // every kind, before the room's floor goes
        HvScene::SetCurrent(sceneBefore);
        room->geometry = nullptr;
        delete floor;
        library.Shutdown();
    }
    EffectManager::ClearRegistries();
    EffectManager::SetResources(nullptr);
    if (headless) std::printf("kelvra_effects_demo: %d frames written to %s\n", written, pngDir.c_str());
    if (headless && !drew) std::fprintf(stderr, "kelvra_effects_demo: a lit kind was not drawn\n");
    return headless && (written != frames || !drew) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string data = CORVANE_EFFECTS_DEMO_DATA, pngDir;
    int frames = 4 * kFps;
    bool grid = false, lit = false, world = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) pngDir = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--grid")) grid = true;
        else if (!std::strcmp(argv[i], "--lit")) lit = true;
        else if (!std::strcmp(argv[i], "--world")) world = true;
        else {
            std::fprintf(stderr, "usage: kelvra_effects_demo [--data DIR] [--png DIR] [--frames N] "
                                 "[--grid | --lit | --world]\n");
            return 2;
        }
    }
    if (frames < 1) frames = 1;
    const bool headless = !pngDir.empty();
    std::error_code ec;
    if (headless && !std::filesystem::create_directories(pngDir, ec) && ec) {
        std::fprintf(stderr, "kelvra_effects_demo: cannot make %s\n", pngDir.c_str());
        return 1;
    }
    if (headless) pngDir = std::filesystem::absolute(pngDir).string();
    // The overlays open their textures by bare name: the textures folder is
    // the working folder.
    std::filesystem::current_path(std::filesystem::path(data) / "textures", ec);
    if (ec) {
        std::fprintf(stderr, "kelvra_effects_demo: no data folder %s\n", data.c_str());
        return 1;
    }

    HWND window = nullptr;
    if (!headless) {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DemoWindowProc;
        wc.lpszClassName = "KelvraEffectsDemo";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "KelvraEffectsDemo", "Kelvra effects demo", 0, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        if (window) ShowWindow(window, SW_SHOW);
    }
    HvD3D8RenderDevice device;
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    if (!device.Initialize(window, 0)) {
        std::fprintf(stderr, "kelvra_effects_demo: no OpenGL device\n");
        return 1;
    }
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    HvRendererStateSets::Install();
    HvInstallPolygonModelHooks();
    IDirect3DDevice8* gl = device.Device();
    gl->SetRenderState(D3DRS_ZENABLE, TRUE);
    gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    const int32_t w = device.GetWidth(), h = device.GetHeight();
    if (grid || lit || world) {
        const int result =
            grid  ? RunGrid(device, gl, data, pngDir, frames, w, h)
            : lit ? RunLit(device, gl, data, pngDir, frames, w, h)
                  : RunWorldScene(device, gl, data, frames, w, h, headless,
                                  [&](int f) { return ShowFrame(gl, pngDir, f); });
        HvMeshBatch::SetDevice(nullptr);
        HvRenderDevice::Publish(nullptr);
        device.Shutdown();
        return result;
    }

    HvCamera camera; // looking at the gun from its side
    camera.viewport = HvScreenRect(0, float(w), 0, float(h));
    camera.aspect = float(w) / float(h);
    camera.nearZ = 0.1f;
    camera.farZ = 50.0f;
    camera.localPosition = HvVector3(0.1f, -1.4f, 0.05f);
    camera.localDirection = HvVector3(0, 1, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();
    HvCamera overlay; // the display's overlay camera
    overlay.viewport = camera.viewport;
    overlay.aspect = camera.aspect;
    overlay.localUp = HvVector3(0, 0, 1);
    overlay.fieldOfView = 3.14159265f * 0.25f;
    overlay.nearZ = 1.0f;
    overlay.farZ = 1000.0f;
    overlay.Rebuild();

    FileFlashParts parts;
    parts.path = (std::filesystem::path(data) / "effects" / "muzzle_flash.qob").string();
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    mgr->MuzzleFlashes().SetParts(&parts);
    mgr->PrepareMission();
    int written = 0;
    {
        HvNode gun;
        auto* barrel = new HvGeometryNode;
        barrel->BuildBox(0.5f, 0.06f, 0.06f);
        barrel->localPosition = HvVector3(-0.25f, 0, 0);
        gun.AddChild(barrel);
        // The posts that the gusts lean, one per channel.
        constexpr int kPosts = 8;
        HvNode posts;
        HvGeometryNode* post[kPosts];
        for (int i = 0; i < kPosts; ++i) {
            post[i] = new HvGeometryNode;
            post[i]->BuildBox(0.03f, 0.03f, 0.7f);
            post[i]->localPosition = HvVector3(-0.7f + 0.2f * float(i), 1.5f, -0.1f);
            posts.AddChild(post[i]);
        }
        mgr->SetFixedWind(false);
        mgr->SetWindStrength(1.0f);
        mgr->SetWindDirection(1.0f, 0.0f, 0.0f);
        for (int f = 0; f < frames; ++f) {
            const float t = float(f) * kStep;
            const int act = int(t) % 4;
            const float inAct = t - float(int(t));
            // Act 0: a burst every 0.2 s, three flashes of 0.05 s each.
            if (act == 0 && f % (kFps / 5) == 0)
                mgr->CreateMuzzleFlash(&gun, 1.5f, 0.05f, 3, HvVector3(0.02f, 0, 0), HvQuaternion());
            mgr->SetBinocularView(act == 1);
            mgr->SetNightVision(act == 2);
            mgr->SetWhiteOut(act == 3 ? 1.0f - inAct : 0.0f);
            mgr->UpdateEffectsAt(t, kStep, &camera);
            const EffectGustTable& gusts = mgr->Library().Gusts();
            for (int i = 0; i < kPosts; ++i) {
                // Leaning about y by the channel's strength along x.
                const HvBendEntry& g = gusts.entries[i];
                const float a = 0.6f * g.strength * g.direction.x;
                HvMatrix3 lean;
                lean.FromQuaternion(HvQuaternion(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)));
                post[i]->localRotation = lean;
            }
            posts.UpdateTransform();
            gun.UpdateTransform();
            gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            gl->BeginScene();
            mgr->BeginNightVisionView();
            camera.Apply();
            posts.Render(&camera, 0);
            gun.Render(&camera, 0);
            mgr->EndNightVisionView();
            overlay.Apply();
            mgr->DrawScreenOverlays(&overlay);
            gl->EndScene();
            if (!ShowFrame(gl, pngDir, f)) {
                std::fprintf(stderr, "kelvra_effects_demo: cannot write frame %d\n", f);
                break;
            }
            written += headless ? 1 : 0;
        }
    }
    mgr->Reset(false, true);
    mgr->MuzzleFlashes().SetParts(nullptr);
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
    if (headless) std::printf("kelvra_effects_demo: %d frames written to %s\n", written, pngDir.c_str());
    return headless && written != frames ? 1 : 0;
}
