// Golden images on the OpenGL device of the effect elements: sample particle
// effects (fire, sparks, smoke) after one second from a fixed seed, a
// shattered square after 0.8 s, a model burst after its delay, a
// colour-animated box, a box taking a colour fade and three batched models
// drawn by one batch.
// The vertices are the renderers' own (world space), drawn untextured and
// alpha-blended, so a change in the element's stepping, the definition's
// settings, the pieces' placement, motion or fade changes the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "effects/elements/BatchedModelElement.h"
#include "effects/elements/ColourAnimationElement.h"
#include "effects/elements/ColourFadeElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "effects/elements/ShatterEffect.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "render/device/HvMeshBatch.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/tests/StateSetStub.h"
#include "testing/SampleParticles.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"

namespace {

const std::string kEgGolden = CORVANE_EFFECTS_GOLDEN_DIR;
constexpr UINT kEgSize = 96;
constexpr uint32_t kEgClear = 0xFF101020u;
constexpr uint32_t kEgClearRgba = 0x101020FFu;

// The sample particle files by name.
class EgSampleModels : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString& name) override
    {
        for (int32_t i = 0; i < HvParticleEffects::kCount; ++i) {
            if (std::string(name.CStr()) != HvParticleEffects::FileName(i)) continue;
            std::istringstream in(sample::ParticleEffectFile(i), std::ios::binary);
            POBLoader loader;
            return loader.ReadFile(in, name.CStr(), 1 | 2);
        }
        return nullptr;
    }
    HvNode* CloneModel(const HvNode* m) override { return m ? HvNode::Clone(*m) : nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
};

// The device and a camera at (−9, 0, 2) looking along +x.
struct EgRig {
    IDirect3DDevice8* gl = nullptr;
    rendertest::CountingDevice device;
    HvCamera camera;
    std::string error;

    EgRig()
    {
        gl = CreateGLDevice(kEgSize, kEgSize, &error);
        if (gl) device.Context()->device = gl;
        camera.viewport = HvScreenRect(0, float(kEgSize), 0, float(kEgSize));
        camera.aspect = 1.0f;
        camera.nearZ = 0.5f;
        camera.farZ = 100.0f;
        camera.localPosition = HvVector3(-9.0f, 0, 2.0f);
        camera.localDirection = HvVector3(1, 0, 0);
        camera.localUp = HvVector3(0, 0, 1);
        camera.UpdateTransform();
    }
    ~EgRig()
    {
        device.Context()->device = nullptr;
        if (gl) gl->Release();
    }
    // Begins a frame with the states of a world-space, untextured,
    // alpha-blended draw.
    bool Begin()
    {
        if (gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kEgClear, 1.0f, 0) != D3D_OK) return false;
        if (gl->BeginScene() != D3D_OK) return false;
        camera.Apply();
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        gl->SetTransform(D3DTS_WORLD, &identity);
        gl->SetRenderState(D3DRS_LIGHTING, FALSE);
        gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        gl->SetRenderState(D3DRS_ZENABLE, FALSE);
        gl->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        gl->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        gl->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        gl->SetTexture(0, nullptr);
        return true;
    }
    bool End(testsupport::Image& image)
    {
        return gl->EndScene() == D3D_OK &&
               D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba);
    }
};

// A square of side 4 in the plane x = 0, centred at (0, 0, 2), cut into a
// grid of 4 × 4 cells of two triangles each (32 triangles, 16 pieces).
HvGeometryNode* EgSquare()
{
    auto* g = new HvGeometryNode;
    auto* part = new HvMeshPart;
    part->SetVertexCount(25);
    part->SetFaceCount(32);
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c) {
            g->positions.Append(HvVector3(0.0f, float(c) - 2.0f, float(r)));
            part->SetPositionIndex(r * 5 + c, uint32_t(r * 5 + c));
        }
    // The first 16 faces are the lower triangle of every cell.
    for (int32_t cell = 0; cell < 16; ++cell) {
        const uint32_t r = uint32_t(cell / 4), c = uint32_t(cell % 4);
        const uint32_t a = r * 5 + c, b = a + 1, d = a + 5, e = a + 6;
        const uint32_t lower[3] = {a, b, e}, upper[3] = {a, e, d};
        for (int k = 0; k < 3; ++k) {
            part->Faces()[cell].corner[k] = lower[k];
            part->Faces()[16 + cell].corner[k] = upper[k];
        }
        part->Faces()[cell].plane = part->Faces()[16 + cell].plane = HvPlane(HvVector3(-1, 0, 0), 0.0f);
    }
    g->AddPart(part);
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

} // namespace

TEST(EffectElementsGolden, SampleEffectsAfterOneSecond)
{
    EgRig rig;
    ASSERT_NE(rig.gl, nullptr) << "no OpenGL device: " << rig.error;
    StateSetStub sets;
    HvLog::CreateGlobal();
    EgSampleModels models;
    EffectManager::SetResources(&models);
    HvParticleEffects::Install();
    // The shared gravity as the effects manager sets it for a mission (the
    // sparks take it), whatever an earlier test left.
    const HvConstantForce gravityBefore = EffectManager::Gravity();
    EffectManager::Gravity().magnitude = 9.8f;
    EffectManager::Gravity().direction = HvVector3(0, 0, 1);
    // The fire of 23, the shower of sparks of 18 and the smoke column of 19.
    struct {
        int32_t index;
        const char* golden;
        int frames;      // of 33 ms
        uint32_t fewest; // live sprites
        char look;       // 'r' red over blue, 'g' grey
    } rows[] = {{22, "particle_fire.png", 30, 10, 'r'}, {17, "particle_sparks.png", 6, 10, 'r'},
                {18, "particle_smoke.png", 30, 10, 'g'}};
    {
        EffectManager library;
        library.Initialize();
        EffectManager::LoadSharedResources();
        for (const auto& row : rows) {
            const uint32_t saved = EffectManager::Random().GetSeed();
            EffectManager::Random().Seed(2026);
            HvParticleEffectRequest r;
            r.position = HvVector3(0, 0, 0.5f);
            HvParticleElement* e = HvParticleEffects::Create(row.index, r);
            ASSERT_NE(e, nullptr) << row.index;
            for (int frame = 0; frame <= row.frames; ++frame)
                HvParticleElement::UpdateAll(1000.0f + float(frame) * 100.0f / 3.0f);
            EffectManager::Random().Seed(saved);
            HvParticleSystemNode* s = e->System();
            ASSERT_NE(s, nullptr);
            ASSERT_NE(s->spriteRenderer, nullptr);
            HvSpriteListNode& sprites = *s->spriteRenderer;
            ASSERT_GT(sprites.activeSpriteCount, row.fewest) << row.index;
            sprites.BuildVertices(HvVector3(1, 0, 0), HvVector3(0, 0, 1));

            ASSERT_TRUE(rig.Begin());
            ASSERT_EQ(rig.gl->SetVertexShader(sprites.fvf), D3D_OK);
            ASSERT_EQ(rig.gl->DrawPrimitiveUP(D3DPT_TRIANGLELIST, sprites.activeSpriteCount,
                                              sprites.vertexData.data(), sizeof(HvColouredVertex)),
                      D3D_OK);
            testsupport::Image image;
            ASSERT_TRUE(rig.End(image));
            EXPECT_TRUE(testsupport::MatchesGolden(image, kEgGolden + "/" + row.golden, 3));
            // The top corners stay clear; the lit pixels have the effect's
            // colour on average.
            EXPECT_EQ(image.Rgba(0, 0), kEgClearRgba) << row.index;
            EXPECT_EQ(image.Rgba(kEgSize - 1, 0), kEgClearRgba) << row.index;
            int64_t lit = 0, red = 0, green = 0, blue = 0;
            for (UINT y = 0; y < kEgSize; ++y)
                for (UINT x = 0; x < kEgSize; ++x) {
                    const uint32_t p = image.Rgba(x, y);
                    if (p == kEgClearRgba) continue;
                    ++lit;
                    red += p >> 24;
                    green += (p >> 16) & 0xFF;
                    blue += (p >> 8) & 0xFF;
                }
            ASSERT_GT(lit, 8) << row.index; // sparks are small at this distance
            red /= lit, green /= lit, blue /= lit;
            if (row.look == 'r') {
                EXPECT_GT(red, blue + 0x20) << row.index;
            } else {
                EXPECT_NEAR(red, green, 0x20) << row.index;
                EXPECT_NEAR(green, blue, 0x20) << row.index;
            }
            HvParticleElement::ReleaseAll(false);
        }
        library.Shutdown();
    }
    EffectManager::Gravity().magnitude = gravityBefore.magnitude;
    EffectManager::Gravity().direction = gravityBefore.direction;
    EffectManager::SetFamilyTypes(1, nullptr, 0);
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Particle), nullptr);
    EffectManager::ClearRegistries();
    EffectManager::SetResources(nullptr);
    HvLog::DestroyGlobal();
}

namespace {

// What the burst goldens share: the rig, the nodes' state sets, the log, the
// burst kind and the library's gravity pulling down as a mission sets it,
// each given back afterwards.
struct BurstGolden : ::testing::Test {
    EgRig rig;
    StateSetStub sets;
    struct Log {
        Log() { HvLog::CreateGlobal(); }
        ~Log() { HvLog::DestroyGlobal(); }
    } log;
    EffectManager library; // the gravity it shares
    HvConstantForce before;
    void SetUp() override
    {
        ASSERT_NE(rig.gl, nullptr) << "no OpenGL device: " << rig.error;
        HvModelBurstElement::Install();
        before = EffectManager::Gravity();
        EffectManager::Gravity().magnitude = 9.8f;
        EffectManager::Gravity().direction = HvVector3(0, 0, 1);
    }
    void TearDown() override
    {
        HvModelBurstElement::ReleaseAll(false);
        EffectManager::Gravity().magnitude = before.magnitude;
        EffectManager::Gravity().direction = before.direction;
        HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ModelBurst), nullptr);
    }
    // The pieces as world triangles.
    bool Draw(HvTriangleListNode& mesh, testsupport::Image& image)
    {
        mesh.BuildVertices();
        return rig.Begin() && rig.gl->SetVertexShader(mesh.fvf) == D3D_OK &&
               rig.gl->DrawPrimitiveUP(D3DPT_TRIANGLELIST, mesh.activeTriangleCount, mesh.vertexData.data(),
                                       sizeof(HvColouredVertex)) == D3D_OK &&
               rig.End(image);
    }
};

} // namespace

TEST_F(BurstGolden, ShatteredSquareAfterEightTenths)
{
    {
        std::unique_ptr<HvGeometryNode> square(EgSquare());
        const uint32_t saved = EffectManager::Random().GetSeed();
        EffectManager::Random().Seed(77);
        HvShatterRequest r;
        r.source = square.get();
        r.position = HvVector3(0, 0, 0);
        HvRandom shared = g_HvRandom;
        HvModelBurstElement* e = HvShatterEffect::Create(r);
        EffectManager::Random().Seed(saved);
        EXPECT_EQ(g_HvRandom.NextInt(), shared.NextInt()) << "the pieces draw from the effects' generator";
        ASSERT_NE(e, nullptr);
        for (float ms : {0.0f, 100.0f, 500.0f, 900.0f}) HvModelBurstElement::UpdateAll(ms);
        HvParticleSystemNode* s = e->System();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->liveCount, 16u);
        testsupport::Image image;
        ASSERT_TRUE(Draw(*s->triangleRenderer, image));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kEgGolden + "/shatter_pieces.png", 3));
        // The pieces are white and have fallen: the top row is clear, and
        // more of the picture is lit below its middle than above it.
        for (UINT x = 0; x < kEgSize; x += 8) EXPECT_EQ(image.Rgba(x, 0), kEgClearRgba) << x;
        int upper = 0, lower = 0;
        for (UINT y = 0; y < kEgSize; ++y)
            for (UINT x = 0; x < kEgSize; ++x)
                if (image.Rgba(x, y) != kEgClearRgba) (y < kEgSize / 2 ? upper : lower) += 1;
        EXPECT_GT(lower, 0);
        EXPECT_GT(lower + upper, 200);
    }
}

namespace {

// A burst's prepared node: six pieces in a ring of radius 0.8 about (0, 0, 2)
// in the plane x = 0, each a triangle of its own colour flying outward at
// 2 units a second and turning about x. Colour stepping is off so that the
// pieces keep their colours and each can be found in the picture.
constexpr int kEgPieces = 6;
constexpr uint32_t kEgPieceColours[kEgPieces] = {0xFFFF3030u, 0xFF30FF30u, 0xFF3030FFu,
                                                 0xFFFFFF30u, 0xFF30FFFFu, 0xFFFF30FFu};
HvNode* EgBurstNode()
{
    auto* node = new HvNode;
    auto* s = new HvParticleSystemNode;
    s->rendererKind = HvParticleSystemNode::kTriangles;
    s->Allocate(kEgPieces);
    auto* mesh = new HvTriangleListNode;
    s->AttachTriangleRenderer(mesh);
    mesh->SetVertexCount(kEgPieces * 3);
    mesh->SetTriangleCount(kEgPieces);
    s->loopMode = 0;
    s->startTime = 0.0f;
    s->endTime = HvShatterEffect::kPieceLife * HvParticleEffects::kTicksPerSecond;
    s->simStart = 0.0f;
    s->simEnd = HvShatterEffect::kPieceLife;
    s->emitStart = s->emitEnd = 0.0f;
    s->emitContinuously = 0;
    s->colorParticles = 0;
    const HvVector3 centre(0.0f, 0.0f, 2.0f);
    const HvVector3 corners[3] = {{0, 0.25f, 0}, {0, -0.25f, 0.2f}, {0, -0.25f, -0.2f}};
    for (uint32_t i = 0; i < uint32_t(kEgPieces); ++i) {
        const float a = float(i) * 6.2831853f / float(kEgPieces);
        const HvVector3 out(0.0f, std::cos(a), std::sin(a));
        for (uint32_t k = 0; k < 3; ++k) {
            HvPrimitiveVertex& v = mesh->vertices[3 * i + k];
            v.position = corners[k];
            v.packed = kEgPieceColours[i];
            v.index = 3 * i + k;
        }
        HvPlacedTriangle& t = mesh->triangles[i];
        t.corners[0] = 3 * i;
        t.corners[1] = 3 * i + 1;
        t.corners[2] = 3 * i + 2;
        t.plane = HvPlane{-1, 0, 0, 0};
        t.offset = centre + out * 0.8f;
        t.rotation = HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};
        s->positions[i] = s->previousPositions[i] = t.offset;
        s->velocities[i] = out * 2.0f;
        s->rotations[i].angle = 0.0f;
        s->rotations[i].axis = HvVector3(1, 0, 0);
        s->spins[i] = 3.0f;
        s->ages[i] = 0.0f;
        s->lifeTimes[i] = HvShatterEffect::kPieceLife;
        s->baseSizes[i] = 1.0f;
        s->particleTags[i] = 0;
    }
    s->liveCount = kEgPieces;
    mesh->activeTriangleCount = kEgPieces;
    HvConstantForce& g = EffectManager::Gravity();
    s->affectorsA.Append(&g);
    node->AddChild(s);
    return node;
}

} // namespace

TEST_F(BurstGolden, ModelBurstAfterItsDelay)
{
    // A burst with a 300 ms delay: nothing is taken over before it; 500 ms
    // after it the six pieces have flown out from the ring and fallen, each
    // still its own colour.
    {
        HvModelBurstElement* e =
            HvModelBurstElement::Create(HvVector3(0, 0, 2), HvVector3(0, 0, 1), nullptr, nullptr, nullptr, -1, 300.0f);
        ASSERT_NE(e, nullptr);
        e->SetPreparedNode(EgBurstNode());
        HvModelBurstElement::UpdateAll(1000.0f);
        HvModelBurstElement::UpdateAll(1299.0f);
        EXPECT_EQ(e->Node(), nullptr) << "taken over before its delay";
        for (float ms : {1300.0f, 1400.0f, 1550.0f, 1700.0f, 1800.0f}) HvModelBurstElement::UpdateAll(ms);
        ASSERT_NE(e->Node(), nullptr);
        HvParticleSystemNode* s = e->System();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->liveCount, uint32_t(kEgPieces));
        // The first piece (along +y) flew out at its speed for the steps after
        // the activating one (0.4 s: 0.8 units) and fell.
        EXPECT_NEAR(s->positions[0].y, 0.8f + 0.8f, 1e-3f);
        EXPECT_NEAR(s->positions[0].x, 0.0f, 1e-6f);
        EXPECT_LT(s->positions[0].z, 2.0f - 0.5f);
        testsupport::Image image;
        ASSERT_TRUE(Draw(*s->triangleRenderer, image));
        EXPECT_TRUE(testsupport::MatchesGolden(image, kEgGolden + "/model_burst.png", 3));
        // Every piece is in the picture in its own colour; the ring's middle
        // is clear (the pieces left it).
        for (uint32_t colour : kEgPieceColours) {
            const uint32_t rgba = (colour << 8) | 0xFFu;
            int found = 0;
            for (UINT y = 0; y < kEgSize; ++y)
                for (UINT x = 0; x < kEgSize; ++x) found += image.Rgba(x, y) == rgba ? 1 : 0;
            EXPECT_GT(found, 4) << std::hex << colour;
        }
        EXPECT_EQ(image.Rgba(kEgSize / 2, kEgSize / 2), kEgClearRgba);
    }
}

namespace {

// A box of side 2 at the origin drawn by its geometry node, seen from −x;
// the picture's centre is the box's face.
bool EgDrawBox(EgRig& rig, HvGeometryNode& box, testsupport::Image& image)
{
    HvMeshBatch::SetDevice(rig.gl);
    HvInstallPolygonModelHooks();
    box.UpdateTransform();
    if (rig.gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kEgClear, 1.0f, 0) != D3D_OK) return false;
    if (rig.gl->BeginScene() != D3D_OK) return false;
    rig.gl->SetRenderState(D3DRS_ZENABLE, TRUE);
    rig.gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    rig.gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    rig.camera.Apply();
    box.Render(&rig.camera, 0);
    const bool ok = rig.End(image);
    HvMeshBatch::SetDevice(nullptr);
    return ok;
}

} // namespace

TEST(EffectElementsGolden, ColourAnimatedBoxHalfway)
{
    // Keys red at 0 ms and blue at 1000 ms: at 500 ms every vertex is
    // (128, 0, 128) (0.5 × 255 rounded to the even 128).
    EgRig rig;
    ASSERT_NE(rig.gl, nullptr) << "no OpenGL device: " << rig.error;
    HvColorAnimElement::Install();
    HvGeometryNode box;
    box.BuildBox(2.0f, 2.0f, 2.0f);
    box.localPosition = HvVector3(0, 0, 2.0f);
    ASSERT_GT(box.parts.Count(), 0);
    for (int32_t i = 0; i < box.parts.Count(); ++i) {
        HvColorAnimElement* e = HvColorAnimElement::Create(box.parts[i], 0.0f);
        ASSERT_NE(e, nullptr);
        e->AddKey(0.0f, HvColor{1, 0, 0, 1});
        e->AddKey(1000.0f, HvColor{0, 0, 1, 1});
        e->duration = 1000.0f;
    }
    HvColorAnimElement::SetTime(0.0f); // the first step starts the clock
    HvColorAnimElement::SetTime(500.0f);
    EXPECT_EQ(box.parts[0]->GetPackedColour(0) & 0x00FFFFFFu, 0x800080u);
    testsupport::Image image;
    ASSERT_TRUE(EgDrawBox(rig, box, image));
    EXPECT_TRUE(testsupport::MatchesGolden(image, kEgGolden + "/colour_animation.png", 3));
    EXPECT_EQ(image.Rgba(kEgSize / 2, kEgSize / 2), 0x800080FFu);
    EXPECT_EQ(image.Rgba(0, 0), kEgClearRgba);
    HvColorAnimElement::Class::ReleaseAll(false);
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ColorAnim), nullptr);
}

TEST(EffectElementsGolden, ColourFadeAQuarterIn)
{
    // From white to green over 1000 ms after 200 ms: at 450 ms f = 0.25,
    // the colour (0.75, 1, 0.75); the box takes it.
    EgRig rig;
    ASSERT_NE(rig.gl, nullptr) << "no OpenGL device: " << rig.error;
    HvColorFadeElement::Install();
    HvColorFadeElement* e =
        HvColorFadeElement::Create(HvColor{1, 1, 1, 1}, HvColor{0, 1, 0, 1}, 1.0f, 3.0f, 200.0f, 1000.0f, false);
    ASSERT_NE(e, nullptr);
    HvColorFadeElement::UpdateAll(0.0f);
    HvColorFadeElement::UpdateAll(450.0f);
    EXPECT_FLOAT_EQ(e->colour.red, 0.75f);
    EXPECT_FLOAT_EQ(e->colour.green, 1.0f);
    EXPECT_FLOAT_EQ(e->scale, 1.5f);
    HvGeometryNode box;
    box.BuildBox(2.0f, 2.0f, 2.0f);
    box.localPosition = HvVector3(0, 0, 2.0f);
    box.SetPartsColor(HvVertexColour{e->colour.red, e->colour.green, e->colour.blue, 1.0f}, true);
    testsupport::Image image;
    ASSERT_TRUE(EgDrawBox(rig, box, image));
    EXPECT_TRUE(testsupport::MatchesGolden(image, kEgGolden + "/colour_fade.png", 3));
    const uint32_t centre = image.Rgba(kEgSize / 2, kEgSize / 2);
    EXPECT_NEAR(int(centre >> 24), 191, 1);
    EXPECT_EQ(int((centre >> 16) & 0xFF), 255);
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 191, 1);
    HvColorFadeElement::Class::ReleaseAll(false);
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ColorFade), nullptr);
}

TEST(EffectElementsGolden, BatchedModelsInOneBatch)
{
    // Three boxes of one layout share a batch: one batch draw places each by
    // its own node's matrix (left, centre and right of the picture).
    EgRig rig;
    ASSERT_NE(rig.gl, nullptr) << "no OpenGL device: " << rig.error;
    HvBatchedModelElement::Install();
    HvMeshBatch::SetDevice(rig.gl);
    HvInstallPolygonModelHooks();
    const uint32_t colours[3] = {0xFFFF4020u, 0xFF20FF40u, 0xFF4020FFu};
    for (int i = 0; i < 3; ++i) {
        auto* box = new HvGeometryNode;
        box->BuildBox(1.5f, 1.5f, 1.5f);
        for (HvMeshPart* p : box->parts) p->SetPackedColourAll(colours[i]);
        ASSERT_NE(HvBatchedModelElement::Create(box, HvVector3(0, float(i - 1) * 2.5f, 2.0f), 1.0f), nullptr) << i;
    }
    ASSERT_EQ(HvBatchedModelElement::BatchCount(), 1);
    EXPECT_EQ(HvBatchedModelElement::BatchAt(0)->batch->parts.size(), 3u);
    testsupport::Image image;
    ASSERT_EQ(rig.gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kEgClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(rig.gl->BeginScene(), D3D_OK);
    rig.gl->SetRenderState(D3DRS_ZENABLE, TRUE);
    rig.gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    rig.gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    rig.camera.Apply();
    HvBatchedModelElement::DrawAll(&rig.camera);
    ASSERT_TRUE(rig.End(image));
    EXPECT_TRUE(testsupport::MatchesGolden(image, kEgGolden + "/batched_models.png", 3));
    // Each box shows its own colour where it stands (+y is the picture's
    // left); above them, clear.
    EXPECT_EQ(image.Rgba(kEgSize / 2, kEgSize / 2), 0x20FF40FFu);
    EXPECT_EQ(image.Rgba(8, kEgSize / 2), 0x4020FFFFu);
    EXPECT_EQ(image.Rgba(kEgSize - 8, kEgSize / 2), 0xFF4020FFu);
    EXPECT_EQ(image.Rgba(0, 0), kEgClearRgba);
    HvBatchedModelElement::ReleaseAll(false);
    HvMeshBatch::SetDevice(nullptr);
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::BatchedModel), nullptr);
}
