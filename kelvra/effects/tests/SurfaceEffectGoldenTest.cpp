// Golden images on the OpenGL device of the effects that change a surface's
// texture: a growing decal (the blood pool on a grey floor at a quarter and
// at three quarters of its cycle) and the texture and material animations
// (a flip-book on the right, moving coordinates on the left: a scroll for the
// texture form, a turn for the material form). The sample textures are the
// committed ones of the game's data folder. Growth, scroll and turn change
// only texture coordinates, so each case also checks the coordinates as
// numbers, and the pictures against each other. On the same rig, a model
// part's texture-layers state released between two draws.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "effects/OrlDeviceResources.h"
#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/TextureAnimationElement.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/states/HvTextureCombiner.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "testsupport/TempFolder.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

namespace {

const std::string kSeGolden = CORVANE_EFFECTS_GOLDEN_DIR;
constexpr int kSeTolerance = 3;
constexpr uint32_t kSeClear = 0xFF203040u;

// The committed sample textures the cases use, copied into a folder of their
// own that is the working folder meanwhile (surfaces open by bare name).
struct SeTextures {
    testsupport::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    SeTextures()
    {
        const std::filesystem::path from = std::filesystem::path(CORVANE_SAMPLE_DATA_DIR) / "textures";
        for (const char* name : {"white.hvb", "decal_effect9.hvb", "decal_effect3.hvb", "decal_effect3_1.hvb",
                                 "decal_effect3_2.hvb", "decal_effect3_3.hvb", "decal_effect3_4.hvb",
                                 "sample_tiles.hvb", "decal_effect7.hvb", "decal_effect10.hvb"})
            std::filesystem::copy_file(from / name, std::filesystem::path(folder.path) / name);
        std::filesystem::current_path(folder.path);
        core::DropListingCache();
    }
    ~SeTextures() { Leave(); }
    // Back in the test's folder, where a failed comparison writes its picture.
    void Leave()
    {
        if (previous.empty()) return;
        std::filesystem::current_path(previous);
        previous.clear();
        core::DropListingCache();
    }
};

// The renderer on the OpenGL device with its state sets, and a camera.
struct SeRig {
    HvD3D8RenderDevice device;
    HvStateSetBinding* before = nullptr;
    IDirect3DDevice8* gl = nullptr;
    HvCamera camera;

    bool Open()
    {
        device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        if (!device.Initialize(nullptr, 0)) return false;
        HvRenderDevice::Publish(&device);
        HvMeshBatch::SetDevice(device.Device());
        HvInstallPolygonModelHooks();
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        gl = device.Device();
        const int32_t w = device.GetWidth(), h = device.GetHeight();
        camera.viewport = HvScreenRect(0, float(w), 0, float(h));
        camera.aspect = float(w) / float(h);
        camera.nearZ = 0.1f;
        camera.farZ = 100.0f;
        return true;
    }
    ~SeRig()
    {
        if (!gl) return;
        HvGraphNode::InstallStateSetBinding(before);
        HvMeshBatch::SetDevice(nullptr);
        HvRenderDevice::Publish(nullptr);
        device.Shutdown();
    }
    // Open, the camera 8 above the origin looking down, y up the picture.
    bool OpenLookingDown()
    {
        if (!Open()) return false;
        Look(HvVector3(0, 0, 8), HvVector3(0, 0, -1), HvVector3(0, 1, 0));
        return true;
    }
    void Look(const HvVector3& from, const HvVector3& direction, const HvVector3& up)
    {
        camera.localPosition = from;
        camera.localDirection = direction;
        camera.localUp = up;
        camera.UpdateTransform();
    }
    bool Begin()
    {
        if (gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSeClear, 1.0f, 0) != D3D_OK) return false;
        gl->SetRenderState(D3DRS_LIGHTING, FALSE);
        gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        if (gl->BeginScene() != D3D_OK) return false;
        camera.Apply();
        return true;
    }
    bool End(testsupport::Image& image)
    {
        return gl->EndScene() == D3D_OK &&
               D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba);
    }
    // A sample texture's base-texture state: addressing word 0 wraps, 3
    // clamps; linear filter.
    HvRenderState* Texture(const char* name, uint32_t addressing, HvSurface** surface = nullptr)
    {
        HvSurface* s = device.GetSurfaceMgr()->AcquireSurface(HvFileName(name), 2, 1);
        if (surface) *surface = s;
        HvRenderState* state = s ? device.GetState9(s, 4, addressing, 1) : nullptr;
        if (s) device.GetSurfaceMgr()->ReleaseSurface(s); // the state holds its own reference
        return state;
    }
};

// A square of the side about a centre, in the plane spanned by the unit axes
// a (texture u) and b (texture v), in one part of two faces; white vertices.
HvGeometryNode* SeSquare(const HvVector3& centre, const HvVector3& a, const HvVector3& b, float side)
{
    auto* g = new HvGeometryNode;
    const float h = side * 0.5f;
    const HvVector3 corners[4] = {centre - a * h - b * h, centre + a * h - b * h, centre + a * h + b * h,
                                  centre - a * h + b * h};
    const HvTexCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const HvVector3& p : corners) g->positions.Append(p);
    auto* part = new HvMeshPart;
    part->SetVertexCount(4);
    part->SetFaceCount(2);
    for (uint32_t k = 0; k < 4; ++k) {
        part->SetPositionIndex(int32_t(k), k);
        part->Vertex(int32_t(k)).uv[0] = uv[k];
    }
    const HvVector3 n = a.Cross(b);
    const uint32_t faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k) part->Faces()[f].corner[k] = faces[f][k];
        part->Faces()[f].plane = HvPlane(n, -n.Dot(centre));
    }
    part->SetPackedColourAll(0xFFFFFFFFu);
    g->AddPart(part);
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

// Pixels of b that differ from a's by more than the tolerance, in a box.
int SeChanged(const testsupport::Image& a, const testsupport::Image& b, uint32_t x0, uint32_t x1)
{
    int changed = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > kSeTolerance) {
                    ++changed;
                    break;
                }
    return changed;
}

bool SeHaveGL(std::string& error)
{
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) return false;
    probe->Release();
    return true;
}

// A model part as the model loader gives it its states: the 6-wide square of
// two coordinate sets (set 1 from set 0 by the map), its texture entries
// acquired, stage 0 the first entry and, with two stages, stage 1 the second.
struct SeModelPart {
    HvQOBLoader loader;
    std::unique_ptr<HvGeometryNode> node;

    bool Make(int stages, const std::vector<HvLoaderTexture>& entries, HvTexCoord (*map)(HvTexCoord))
    {
        loader.textures = entries;
        for (HvLoaderTexture& t : loader.textures) {
            loader.AcquireTextureSurface(t);
            if (!t.surface) {
                ADD_FAILURE() << t.name.CStr();
                return false;
            }
        }
        node.reset(SeSquare(HvVector3(0, 0, 0), HvVector3(1, 0, 0), HvVector3(0, 1, 0), 6.0f));
        HvMeshPart& part = *node->parts[0];
        for (int32_t k = 0; k < part.VertexCount(); ++k) part.Vertex(k).uv[1] = map(part.Vertex(k).uv[0]);
        part.texSetCount = 2;
        HvPartReferences references;
        references.stageCount = stages;
        references.stages[0] = 0;
        references.stages[1] = stages > 1 ? 1 : -1;
        loader.ApplyPartStates(part, references);
        node->CaptureStates();
        return true;
    }
};

HvLoaderTexture SeEntry(const char* name)
{
    HvLoaderTexture t;
    t.name = HvString(name);
    return t;
}

} // namespace

// The blood pool (definition 9's image, a round mark fading to its rim) made
// to grow: at phase p its coordinates are (built − 0.5) / p + 0.5, so the
// mark shows at p of its size, clamped to the image's clear rim around it.
TEST(SurfaceEffectGolden, DecalGrowsFromItsCentre)
{
    std::string error;
    if (!SeHaveGL(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    SeTextures textures;
    SeRig rig;
    ASSERT_TRUE(rig.OpenLookingDown());
    OrlDeviceResources resources;
    EffectManager::SetResources(&resources);
    HvDecalEffects::ResetLogMarks();
    HvDecalEffects::Install();
    testsupport::Image pictures[2];
    std::vector<HvTexCoord> built;
    {
        EffectManager library;
        library.Initialize();
        EffectManager::LoadSharedResources();
        // A grey floor of 6 × 6 at z = 0 with an opaque texture, so that the
        // projection takes it.
        HvScene scene;
        HvScene* sceneBefore = HvScene::Current();
        HvRoom* room = scene.CreateRoom();
        room->geometry = SeSquare(HvVector3(0, 0, 0), HvVector3(1, 0, 0), HvVector3(0, 1, 0), 6.0f);
        HvMeshPart& floor = *room->geometry->parts[0];
        floor.SetPackedColourAll(0xFF909090u);
        HvRenderState* white = rig.Texture("white.hvb", 3);
        ASSERT_NE(white, nullptr);
        floor.stateSet->AddState(white);
        room->geometry->CaptureStates();
        HvScene::SetCurrent(&scene);

        HvDecalRequest r;
        r.position = HvVector3(0, 0, 0);
        r.normal = HvVector3(0, 0, 1);
        r.room = room;
        r.roomId = 0;
        r.width = r.height = 4.0f;
        r.nearDepth = 0.05f;
        r.farDepth = 0.5f;
        HvDecalElement* e = HvDecalEffects::Create(8, r); // the blood pool: one frame, a cycle of 1000 ms
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->DecalNode(), nullptr);
        ASSERT_EQ(e->FrameCount(), 1);
        e->grow = 1;
        HvMeshPart& mark = *e->DecalNode()->parts[0];
        for (int32_t k = 0; k < mark.VertexCount(); ++k) built.push_back(mark.Vertex(k).uv[0]);
        const float t0 = 1000.0f;
        HvDecalElement::UpdateAll(t0);
        const float phases[2] = {0.25f, 0.75f};
        for (int i = 0; i < 2; ++i) {
            HvDecalElement::UpdateAll(t0 + phases[i] * 1000.0f);
            ASSERT_TRUE(HvDecalElement::Live().Contains(e));
            for (int32_t k = 0; k < mark.VertexCount(); ++k) {
                EXPECT_NEAR(mark.Vertex(k).uv[0].u, (built[size_t(k)].u - 0.5f) / phases[i] + 0.5f, 1e-4f) << k;
                EXPECT_NEAR(mark.Vertex(k).uv[0].v, (built[size_t(k)].v - 0.5f) / phases[i] + 0.5f, 1e-4f) << k;
            }
            ASSERT_TRUE(rig.Begin());
            room->geometry->Render(&rig.camera, 0);
            HvDecalElement::DrawAll(&rig.camera);
            ASSERT_TRUE(rig.End(pictures[i]));
        }
        HvDecalElement::Class::ReleaseAll(false);
        HvScene::SetCurrent(sceneBefore);
        delete room->geometry;
        room->geometry = nullptr;
        library.Shutdown();
    }
    EffectManager::SetFamilyTypes(0, nullptr, 0);
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Decal), nullptr);
    EffectManager::ClearRegistries();
    EffectManager::SetResources(nullptr);
    textures.Leave();
    EXPECT_TRUE(testsupport::MatchesGolden(pictures[0], kSeGolden + "/decal_growth_quarter.png", kSeTolerance));
    EXPECT_TRUE(
        testsupport::MatchesGolden(pictures[1], kSeGolden + "/decal_growth_three_quarters.png", kSeTolerance));
    // The mark darkens the floor about the picture's centre; at three
    // quarters it covers about (3 / 1)² = 9 times the floor it covered at a
    // quarter. The floor's corner is untouched in both.
    const testsupport::Image& a = pictures[0];
    ASSERT_GE(a.height, 400u);
    const uint32_t floorPixel = a.Rgba(a.width / 2, a.height / 2 - a.height / 3);
    EXPECT_NE(floorPixel, kSeClear << 8 | 0xFFu);
    EXPECT_EQ(pictures[1].Rgba(a.width / 2, a.height / 2 - a.height / 3), floorPixel);
    // Counted within the floor (the picture's middle 400 × 400).
    int marked[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (uint32_t y = a.height / 2 - 200; y < a.height / 2 + 200; ++y)
            for (uint32_t x = a.width / 2 - 200; x < a.width / 2 + 200; ++x)
                if (std::abs(int(pictures[i].At(x, y)[1]) - int(floorPixel >> 16 & 0xFF)) > 8) ++marked[i];
    EXPECT_GT(marked[0], 50);
    EXPECT_GT(marked[1], marked[0] * 5);
    EXPECT_LT(marked[1], marked[0] * 14);
    const uint32_t centre = pictures[0].Rgba(a.width / 2, a.height / 2);
    EXPECT_LT(int(centre >> 16 & 0xFF), int(floorPixel >> 16 & 0xFF) - 40) << "the pool's core is dark red";
}

namespace {

// Two squares facing the camera: on the right the scorch's four-frame image
// (a flip-book of 1000 ms), on the left the tiles made to move their
// coordinates (mode 0 scroll or 1 turn, period 2000 ms); each animated by
// an element of kind E read from its image.
template <class E>
void SeSurfaceAnimations(const char* golden, uint32_t coordinateMode)
{
    std::string error;
    if (!SeHaveGL(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    SeTextures textures;
    SeRig rig;
    ASSERT_TRUE(rig.Open());
    rig.Look(HvVector3(0, -8, 0), HvVector3(0, 1, 0), HvVector3(0, 0, 1));
    testsupport::Image still, moved;
    {
        std::unique_ptr<HvGeometryNode> book(
            SeSquare(HvVector3(1.4f, 0, 0), HvVector3(-1, 0, 0), HvVector3(0, 0, 1), 2.4f));
        std::unique_ptr<HvGeometryNode> moving(
            SeSquare(HvVector3(-1.4f, 0, 0), HvVector3(-1, 0, 0), HvVector3(0, 0, 1), 2.4f));
        HvRenderDevice* device = HvRenderDevice::Get();
        HvRenderState* scorch = rig.Texture("decal_effect3.hvb", 3);
        ASSERT_NE(scorch, nullptr);
        book->parts[0]->stateSet->AddState(scorch);
        book->parts[0]->stateSet->AddState(device->GetState0(0, 2, 3)); // the frames' alpha over the clear colour
        book->CaptureStates();
        HvSurface* tiles = nullptr;
        HvRenderState* tileState = rig.Texture("sample_tiles.hvb", 0, &tiles);
        ASSERT_NE(tileState, nullptr);
        ASSERT_FALSE(tiles->images.empty());
        HvImageProperties& p = tiles->images[0].properties;
        p.flags[4] = 1;
        p.wordH = coordinateMode;
        p.pairG[0] = 2.0f; // seconds
        p.pairG[1] = 0.0f;
        moving->parts[0]->stateSet->AddState(tileState);
        moving->CaptureStates();

        E::SetTime(0.0f);
        E* flip = E::Create(book->parts[0], 0.0f);
        E* coords = E::Create(moving->parts[0], 0.0f);
        ASSERT_NE(flip, nullptr);
        ASSERT_NE(coords, nullptr);
        ASSERT_EQ(flip->frameCount, 4);
        EXPECT_FLOAT_EQ(flip->cycle, 1000.0f);
        EXPECT_EQ(coords->mode, coordinateMode);
        const auto draw = [&](testsupport::Image& image) {
            ASSERT_TRUE(rig.Begin());
            book->Render(&rig.camera, 0);
            moving->Render(&rig.camera, 0);
            ASSERT_TRUE(rig.End(image));
        };
        E::SetTime(0.0f); // the flip-book's clock starts; the coordinates step 1 ms
        EXPECT_EQ(flip->ShownFrame(), 0);
        draw(still);
        E::SetTime(599.0f);
        EXPECT_EQ(flip->ShownFrame(), 2);
        const auto* shown =
            static_cast<const HvTextureState*>(book->parts[0]->stateSet->FindState(HvRenderState::kBaseTexture));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->surface, nullptr);
        EXPECT_STREQ(shown->surface->name.CStr(), "decal_effect3_3.hvb");
        // 600 ms of a 2000 ms period: a scroll of 0.3, a turn of 0.3 × 2π.
        const HvMeshPart& part = *moving->parts[0];
        const HvTexCoord base[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float angle = 0.3f * 6.28318530f;
        for (int32_t k = 0; k < 4; ++k) {
            HvTexCoord want{base[k].u + 0.3f, base[k].v};
            if (coordinateMode == 1) {
                const float u = base[k].u - 0.5f, v = base[k].v - 0.5f;
                want = {u * std::cos(angle) - v * std::sin(angle) + 0.5f,
                        v * std::cos(angle) + u * std::sin(angle) + 0.5f};
            }
            EXPECT_NEAR(part.Vertex(k).uv[0].u, want.u, 1e-4f) << k;
            EXPECT_NEAR(part.Vertex(k).uv[0].v, want.v, 1e-4f) << k;
        }
        draw(moved);
        E::Release(flip);
        E::Release(coords);
    }
    textures.Leave();
    EXPECT_TRUE(testsupport::MatchesGolden(moved, kSeGolden + "/" + golden, kSeTolerance));
    // Both halves changed from the first frame's picture: the scorch spread,
    // the tiles moved.
    EXPECT_GT(SeChanged(still, moved, 0, moved.width / 2), 200);
    EXPECT_GT(SeChanged(still, moved, moved.width / 2, moved.width), 200);
    EXPECT_EQ(moved.Rgba(2, 2), kSeClear << 8 | 0xFFu);
}

} // namespace

TEST(SurfaceEffectGolden, TextureAnimationFlipsAndScrolls)
{
    SeSurfaceAnimations<HvTextureAnimElement>("texture_animation.png", 0);
}

TEST(SurfaceEffectGolden, MaterialAnimationFlipsAndTurns)
{
    SeSurfaceAnimations<HvMaterialAnimElement>("material_animation.png", 1);
}

// A model part of two texture stages as the model loader gives it its states
// (its second stage the one layer of a texture-layers state), drawn and then
// released, and a part of one stage drawn after it: the combiner read the
// released state's arrays in place at the next batch (caught by ASan); now
// the state's release takes its layers from the combiner.
TEST(SurfaceEffectGolden, ALayeredPartReleasedLeavesTheCombinerNoLayersToRead)
{
    std::string error;
    if (!SeHaveGL(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    SeTextures textures;
    SeRig rig;
    ASSERT_TRUE(rig.OpenLookingDown());
    const HvTextureCombiner* combiner = rig.device.Combiner();
    ASSERT_NE(combiner, nullptr);
    for (int stages = 2; stages >= 1; --stages) {
        SeModelPart model;
        ASSERT_TRUE(model.Make(stages, {SeEntry("sample_tiles.hvb"), SeEntry("decal_effect9.hvb")},
                               [](HvTexCoord uv) { return uv; }));
        HvGeometryNode* node = model.node.get();
        testsupport::Image picture;
        ASSERT_TRUE(rig.Begin());
        node->Render(&rig.camera, 0);
        ASSERT_TRUE(rig.End(picture));
        if (stages == 2) {
            EXPECT_TRUE(combiner->extra.present);
        }
        node->ReleaseDeviceResources();
    }
    EXPECT_FALSE(combiner->extra.present);
    textures.Leave();
}

// A model part of two texture stages with the states the model loader gives
// it: the tiles its first texture on coordinate set 0, the blood pool (blend
// word 5, blended by its alpha) the layer on set 1, which maps it, clamped,
// onto the middle half of the square. Both are drawn: the corners are the
// tiles alone (the same part of one stage), the middle the pool over them.
// Before, a default base texture stood in between them, so the layer read a
// coordinate set the part does not have and went into a pass never drawn.
TEST(SurfaceEffectGolden, ATwoStagePartIsDrawnWithBothLayers)
{
    std::string error;
    if (!SeHaveGL(error)) GTEST_SKIP() << "no OpenGL back end: " << error;
    SeTextures textures;
    SeRig rig;
    ASSERT_TRUE(rig.OpenLookingDown());
    testsupport::Image pictures[2]; // one stage, two stages
    HvLoaderTexture tiles = SeEntry("sample_tiles.hvb"), pool = SeEntry("decal_effect9.hvb");
    tiles.addressWord = 0;
    pool.blendWord = 5;
    pool.filterWord = 1;
    for (int stages = 1; stages <= 2; ++stages) {
        SeModelPart model;
        ASSERT_TRUE(model.Make(stages, {tiles, pool},
                               [](HvTexCoord uv) { return HvTexCoord{uv.u * 2.0f - 0.5f, uv.v * 2.0f - 0.5f}; }));
        HvGeometryNode* node = model.node.get();
        ASSERT_TRUE(rig.Begin());
        node->Render(&rig.camera, 0);
        ASSERT_TRUE(rig.End(pictures[stages - 1]));
        node->ReleaseDeviceResources();
    }
    textures.Leave();
    const testsupport::Image &alone = pictures[0], &layered = pictures[1];
    ASSERT_EQ(alone.width, layered.width);
    ASSERT_EQ(alone.height, layered.height);
    const int32_t w = int32_t(alone.width), h = int32_t(alone.height), cx = w / 2, cy = h / 2;
    // The pool covers the middle; the left and right eighths of the picture
    // lie outside the layer's half of the square.
    int middle = 0, middleArea = 0, rim = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs |= std::abs(int(alone.At(uint32_t(x), uint32_t(y))[c]) -
                                    int(layered.At(uint32_t(x), uint32_t(y))[c])) > kSeTolerance;
            if (std::abs(x - cx) < h / 8 && std::abs(y - cy) < h / 8) {
                ++middleArea;
                middle += differs;
            } else if (std::abs(x - cx) > w * 3 / 8) {
                rim += differs;
            }
        }
    EXPECT_GT(middle, middleArea * 9 / 10) << "the layer is not drawn over the middle";
    EXPECT_EQ(rim, 0) << "the layer reaches past its half of the square";
    EXPECT_TRUE(testsupport::MatchesGolden(layered, kSeGolden + "/two_stage_part.png", kSeTolerance));
}
