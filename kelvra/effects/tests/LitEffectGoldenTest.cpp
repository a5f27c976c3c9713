// Golden images on the OpenGL device, one per effect kind, each over a grey
// floor seen from above and behind: a billboard flash (the flip-book's second
// frame), a tracer half way along its line, a beam whose tail follows its
// head, a soldier's blob shadow, a vehicle's shadow thrown down onto white
// floors, a lamp's halo, a projected light lighting two rooms through the
// portal between them, a spotlight thrown down across that opening. The
// sample textures come from the content generator. A change in placement,
// size, texture frame, blend or depth states changes the picture; each case
// also checks a few pixels as numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "effects/OrlDeviceResources.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvBeamElement.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/HvTracerElement.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "testing/SampleEffectLights.h"
#include "testing/SampleEffects.h"
#include "testsupport/TempFolder.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

namespace {

const std::string kLitGolden = CORVANE_EFFECTS_GOLDEN_DIR;
constexpr int kLitTolerance = 3;
constexpr uint32_t kLitClear = 0xFF203040u;

// The sample content in the working folder, by bare name.
struct LitGameFolder {
    testsupport::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    LitGameFolder()
    {
        auto put = [this](const sample::ContentFile& f) {
            const std::filesystem::path p =
                std::filesystem::path(folder.path) / std::filesystem::path(f.path).filename();
            std::ofstream(p, std::ios::binary) << f.bytes;
        };
        for (const sample::ContentFile& f : sample::EffectFiles()) put(f);
        for (const sample::ContentFile& f : sample::EffectLightFiles()) put(f);
        std::filesystem::current_path(folder.path);
        core::DropListingCache();
    }
    ~LitGameFolder()
    {
        std::filesystem::current_path(previous);
        core::DropListingCache();
    }
};

// The device's resources, with the billboard model read from the sample bytes.
struct SampleResources : OrlDeviceResources {
    void* LoadBillboardModel(const HvString& name) override
    {
        std::vector<sample::ContentFile> files = sample::EffectFiles();
        for (const sample::ContentFile& f : sample::EffectLightFiles()) files.push_back(f);
        for (const sample::ContentFile& f : files) {
            if (std::filesystem::path(f.path).filename() != name.CStr()) continue;
            auto* g = new HvGeometryNode;
            std::istringstream in(f.bytes, std::ios::binary);
            HvQOBLoader loader;
            if (!loader.ReadModel(in, *g, 0)) {
                delete g;
                return nullptr;
            }
            g->refCount = 1;
            return g;
        }
        return nullptr;
    }
    void ReleaseBillboardModel(void* m) override { delete static_cast<HvGeometryNode*>(m); }
};

enum class Kind { Billboard, Tracer, Beam, BlobShadow, VehicleShadow, Halo, ProjectedLight, Spotlight };

struct Case {
    const char* golden;
    Kind kind;
};

class LitEffectGolden : public ::testing::TestWithParam<Case> {};

TEST_P(LitEffectGolden, OverTheFloor)
{
    const Case c = GetParam();
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    LitGameFolder data;
    HvD3D8RenderDevice device;
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    ASSERT_TRUE(device.Initialize(nullptr, 0));
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    HvInstallPolygonModelHooks();
    IDirect3DDevice8* gl = device.Device();
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    SampleResources resources;
    EffectManager::SetResources(&resources);
    {
        EffectManager library;
        library.Initialize();
        EffectManager::LoadSharedResources();
        OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
        mgr->Reset(false, true);
        mgr->PrepareMission();

        const int32_t w = device.GetWidth(), h = device.GetHeight();
        HvCamera camera;
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.1f;
        camera.farZ = 100.0f;
        camera.localPosition = HvVector3(0, -4, 3);
        camera.localDirection = HvVector3(0, 4, -3) * 0.2f;
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();

        HvGeometryNode floor;
        floor.BuildBox(3.0f, 3.0f, 0.05f);
        floor.localPosition = HvVector3(0, 0, -0.05f);
        for (HvMeshPart* part : floor.parts) part->SetPackedColourAll(0xFF808080u);
        floor.UpdateTransform();

        HvNode soldier;
        const float t0 = 1000.0f;
        // Two rooms side by side, joined at x = 0 by an opening from the
        // floor up; each floor is given a texture below so that projections
        // lay on it.
        HvScene scene;
        HvGeometryNode* floors[2] = {nullptr, nullptr};
        if (c.kind == Kind::ProjectedLight || c.kind == Kind::Spotlight || c.kind == Kind::VehicleShadow) {
            for (int k = 0; k < 2; ++k) {
                floors[k] = new HvGeometryNode;
                floors[k]->BuildBox(1.0f, 1.5f, 0.025f); // half extents: 2 x 3
                floors[k]->localPosition = HvVector3(k == 0 ? -1.0f : 1.0f, 0, -0.025f);
                floors[k]->UpdateTransform();
                floors[k]->UpdateBounds();
                scene.CreateRoom()->geometry = floors[k];
            }
            HvPortal* p = scene.CreatePortal();
            p->roomA = scene.rooms[0];
            p->roomB = scene.rooms[1];
            p->plane = HvPlane(1, 0, 0, 0);
            p->corners[0] = HvVector3(0, -1.5f, 0);
            p->corners[1] = HvVector3(0, 1.5f, 0);
            p->corners[2] = HvVector3(0, 1.5f, 2);
            p->corners[3] = HvVector3(0, -1.5f, 2);
            p->ComputeBounds();
            p->ComputeEdgePlanes();
            scene.rooms[0]->AddPortal(p);
            scene.rooms[1]->AddPortal(p);
        }
        switch (c.kind) {
        case Kind::Billboard: {
            HvBillboardElement::Args a;
            a.position = HvVector3(0, 0, 0.8f);
            a.scale = 1.5f;
            // The flip-book type (billboard_effect3: four frames of 50 ms).
            ASSERT_NE(EffectManager::CreateWith(2, 2, &a), nullptr);
            HvBillboardElement::UpdateAll(t0, &camera);
            HvBillboardElement::UpdateAll(t0 + 60.0f, &camera); // frame 1
            ASSERT_EQ(HvBillboardElement::Class::Live().Count(), 1);
            auto* b = static_cast<HvBillboardElement*>(HvBillboardElement::Class::Live().Head());
            ASSERT_TRUE(b->started);
            EXPECT_EQ(b->shownFrame, 1);
            ASSERT_EQ(b->node->children.Count(), 1);
            auto* g = dynamic_cast<HvGeometryNode*>(b->node->children[0]);
            ASSERT_NE(g, nullptr);
            break;
        }
        case Kind::Tracer: {
            HvTracerElement::Args a;
            a.start = HvVector3(-2.5f, 0.5f, 0.5f);
            a.end = HvVector3(2.5f, -0.5f, 0.5f);
            a.scale = 1.0f;
            a.speed = 10.0f; // 5.1 units: about 510 ms
            ASSERT_NE(EffectManager::CreateWith(5, 0, &a), nullptr);
            HvTracerElement::UpdateAll(t0, &camera);
            HvTracerElement::UpdateAll(t0 + 255.0f, &camera);
            break;
        }
        case Kind::Beam: {
            // The tracer's texture tiled along a beam (wrapped along it,
            // clamped across) whose tail has come a quarter of the way (a
            // pass of 1000 ms, 62.5% through).
            const int32_t global = EffectManager::GlobalIndex(5, 0);
            HvArray<void*> frames{1};
            frames.Append(device.GetState9(EffectManager::GetSharedSurface(EffectManager::TypeFrames(global).first),
                                           4, 1, 1));
            HvBeamElement::Args a;
            a.start = HvVector3(-2.5f, 0.5f, 0.5f);
            a.end = HvVector3(2.5f, -0.5f, 0.5f);
            a.frames = &frames;
            HvBeamElement* beam = HvBeamElement::Create(a);
            ASSERT_NE(beam, nullptr);
            beam->tailHalfWidth = 0.1f;
            beam->headHalfWidth = 0.25f;
            HvBeamElement::UpdateAll(t0, &camera);
            HvBeamElement::UpdateAll(t0 + 625.0f, &camera);
            ASSERT_TRUE(beam->node->parts[0]->IsBatched());
            break;
        }
        case Kind::Halo: {
            HvHaloElement::Args a;
            a.position = HvVector3(0, 0, 0.8f);
            a.size = 0.5f;
            a.maxSize = 4.0f;
            a.colour[2] = 0.6f; // a warm lamp
            auto* halo = static_cast<HvHaloElement*>(EffectManager::CreateWith(10, 0, &a));
            ASSERT_NE(halo, nullptr);
            halo->endless = 1;
            HvHaloElement::UpdateAll(t0);
            HvHaloElement::UpdateAll(t0 + 16.0f);
            ASSERT_TRUE(halo->nodeBuilt);
            break;
        }
        case Kind::ProjectedLight: {
            HvProjectedLightElement::Args a;
            a.start = a.end = HvVector3(-0.4f, 0, 0.5f);
            a.room = scene.rooms[0];
            a.width = 1.0f;
            a.height = 2.0f;
            auto* light = static_cast<HvProjectedLightElement*>(EffectManager::CreateWith(6, 0, &a));
            ASSERT_NE(light, nullptr);
            light->portals = 1;
            light->endless = 1;
            // An opaque floor texture (the state's last release deletes it).
            HvRenderState* floorTexture = device.GetState9(new HvSurface("floor"), 0, 0, 0);
            for (HvGeometryNode* f : floors)
                for (HvMeshPart* part : f->parts)
                    if (part->stateSet) part->stateSet->AddState(floorTexture);
            HvProjectedLightElement::UpdateAll(t0);
            HvProjectedLightElement::UpdateAll(t0 + 16.0f);
            ASSERT_EQ(light->geometryReady, 1);
            break;
        }
        case Kind::Spotlight: {
            // A torch above the first room aimed down past the opening.
            HvProjectedLightElement::Args a;
            a.start = HvVector3(-1.0f, -0.5f, 1.5f);
            a.end = HvVector3(0.3f, 0.2f, 0.0f);
            a.room = scene.rooms[0];
            a.width = 1.5f;
            a.height = 1.5f;
            a.farDistance = 6.0f;
            auto* spot = static_cast<HvSpotlightElement*>(EffectManager::CreateWith(7, 3, &a));
            ASSERT_NE(spot, nullptr);
            spot->portals = 1;
            HvRenderState* floorTexture = device.GetState9(new HvSurface("floor"), 0, 0, 0);
            for (HvGeometryNode* f : floors)
                for (HvMeshPart* part : f->parts)
                    if (part->stateSet) part->stateSet->AddState(floorTexture);
            HvSpotlightElement::UpdateAll(t0);
            HvSpotlightElement::UpdateAll(t0 + 16.0f);
            ASSERT_EQ(spot->geometryReady, 1);
            break;
        }
        case Kind::VehicleShadow: {
            // A vehicle 1.5 m over the opening, turned a little, its shadow
            // thrown down onto both floors (the second through the portal's
            // room is not reached: the template lights its own room).
            HvRenderState* floorTexture = device.GetState9(new HvSurface("floor"), 0, 0, 0);
            for (HvGeometryNode* f : floors)
                for (HvMeshPart* part : f->parts) {
                    if (part->stateSet) part->stateSet->AddState(floorTexture);
                    part->SetPackedColourAll(0xFFFFFFFFu);
                }
            HvQuaternion q;
            q.FromAxisAngle(HvVector3(0, 0, 1), 0.3f);
            mgr->QueueVehicleShadow(HvVector3(-0.3f, 0, 1.5f), q, 2.4f, 1.2f, 0, scene.rooms[0]);
            break;
        }
        case Kind::BlobShadow:
            soldier.localPosition = HvVector3(0, 0, 0);
            soldier.UpdateTransform();
            mgr->QueueHumanShadow(&soldier, HvVector3(0, 0, 0), HvVector3(0, 0, 1), HvVector3(0.15f, 0.6f, 0),
                                  HvVector3(-0.15f, -0.5f, 0));
            break;
        }

        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kLitClear, 1.0f, 0), D3D_OK);
        gl->SetRenderState(D3DRS_LIGHTING, FALSE);
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
        camera.Apply();
        // The white floor under the shadow; the added light shows on the dark.
        if (c.kind == Kind::BlobShadow) floor.Render(&camera, 0);
        if (c.kind == Kind::VehicleShadow) {
            for (HvGeometryNode* f : floors) f->Render(&camera, 0);
            // The stamp's triangles are the floors' own, placed in world
            // space: without the depth the floors wrote they cannot fight it.
            ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        }
        mgr->DrawEffects(&camera);
        mgr->DrawLateEffects(&camera); // the projected lights' pass
        mgr->DrawWeather(&camera);     // the halos' pass
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        testsupport::Image image;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kLitGolden + "/" + c.golden, kLitTolerance));
        // The brightest and darkest red in the middle of the picture against
        // the background far from the effect.
        const auto red = [&](uint32_t x, uint32_t y) { return int(image.Rgba(x, y) >> 24); };
        int brightest = 0, darkest = 255;
        for (uint32_t y = image.height / 2 - 80; y < image.height / 2 + 80; ++y)
            for (uint32_t x = image.width / 2 - 80; x < image.width / 2 + 80; ++x) {
                brightest = std::max(brightest, red(x, y));
                darkest = std::min(darkest, red(x, y));
            }
        const int background = red(image.width / 8, image.height * 7 / 8);
        if (c.kind == Kind::BlobShadow || c.kind == Kind::VehicleShadow) {
            EXPECT_EQ(c.kind == Kind::BlobShadow ? mgr->HumanShadowsDrawn() : mgr->VehicleShadowsDrawn(), 1);
            EXPECT_EQ(background, 255) << "the white floor";
            EXPECT_LT(darkest, 255 - 60) << "the shadow darkens the floor";
        } else if (c.kind == Kind::Spotlight) {
            // The spot's texture lights what it falls on (the surface times
            // one and the spot): about twice the colour below it, not white.
            EXPECT_EQ(background, int(kLitClear >> 16 & 0xFF)) << "the clear colour";
            EXPECT_GE(brightest, background * 2 - 3) << "the spot lights the floor";
            EXPECT_LE(brightest, background * 2 + 3) << "the spot does not paint it";
        } else {
            EXPECT_EQ(background, int(kLitClear >> 16 & 0xFF)) << "the clear colour";
            EXPECT_GT(brightest, background + 120) << "the effect adds its light";
        }
        // The screen's centre is the opening at x = 0: just right of it lies
        // the second room, lit only through the portal.
        if (c.kind == Kind::ProjectedLight) {
            EXPECT_GT(red(image.width / 2 + 20, image.height / 2), background + 20) << "lit through the portal";
        }
        mgr->Reset(false, true);
        HvBillboardElement::Class::ReleaseAll(false);
        HvTracerElement::Class::ReleaseAll(false);
        HvBeamElement::ReleaseAll(false);
        HvHaloElement::Class::ReleaseAll(false);
        HvProjectedLightElement::ReleaseAll(false);
        HvSpotlightElement::ReleaseAll(false);
        for (HvRoom* r : scene.rooms) r->geometry = nullptr;
        for (HvGeometryNode* f : floors) delete f;
        library.Shutdown();
    }
    EffectManager::SetResources(nullptr);
    HvGraphNode::InstallStateSetBinding(before);
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LitEffectGolden,
                         ::testing::Values(Case{"billboard.png", Kind::Billboard}, Case{"tracer.png", Kind::Tracer},
                                           Case{"beam.png", Kind::Beam},
                                           Case{"blob_shadow.png", Kind::BlobShadow},
                                           Case{"vehicle_shadow.png", Kind::VehicleShadow},
                                           Case{"halo.png", Kind::Halo},
                                           Case{"projected_light.png", Kind::ProjectedLight},
                                           Case{"spotlight.png", Kind::Spotlight}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n = i.param.golden;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
