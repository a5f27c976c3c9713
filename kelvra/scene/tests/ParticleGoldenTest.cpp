// Golden image on the OpenGL device: a sprite fountain after a fixed number
// of steps from a fixed seed, its sprites built by the sprite list from the
// camera's axes and drawn alpha-blended. A change in the births' draws, the
// motion, the affectors or the colour and size ramps changes the picture.
#include "scene/camera/HvCamera.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/particles/HvParticleAffector.h"

#include "GoldenImage.h"
#include "ParticleTestRig.h"
#include "render/tests/RenderTestDevice.h"
#include "d3d8/GLDevice.h"
#include "foundation/HvRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_RENDER_GOLDEN_DIR;
constexpr int kTolerance = 3;
constexpr UINT kSize = 96;
constexpr uint32_t kClear = 0xFF101020u;

std::unique_ptr<HvParticleSystemNode> Fountain()
{
    auto node = std::make_unique<HvParticleSystemNode>();
    particletest::OneToOneTime(*node);
    node->rendererKind = HvParticleSystemNode::kSprites;
    node->directionMode = 1;
    node->SetDirection(0, 0, 1);
    node->jitterDirection = 1;
    node->speed = 4.0f;
    node->speedVariance = 0.75f;
    node->lifeTime = 1.2f;
    node->lifeVariance = 0.3f;
    node->size = 0.12f;
    node->sizeVariance = 0.05f;
    node->sizeIn = 0.2f;
    node->sizeOut = 0.4f;
    node->colorIn = 0.5f;
    node->colorOut = 0.5f;
    node->alphaOut = 0.6f;
    node->colorStart = HvColor{1.0f, 1.0f, 0.6f, 1.0f};
    node->color = HvColor{1.0f, 0.55f, 0.1f, 0.9f};
    node->colorEnd = HvColor{0.6f, 0.05f, 0.05f, 0.0f};
    node->emitWidth = 0.4f;
    node->emitHeight = 0.4f;
    node->emitEnd = 4.0f; // 100 particles a second
    node->spinPeriod = 1.0f;
    node->Allocate(400);
    auto* sprites = new HvSpriteListNode;
    sprites->SetSpriteCount(400);
    node->AttachSpriteRenderer(sprites);
    // Gravity pulls against its direction (scaled by the particle's rate,
    // 6 / life); a breeze along +y, to the picture's left.
    auto* gravity = new HvConstantForce;
    gravity->magnitude = 0.9f;
    gravity->direction = HvVector3(0, 0, 1);
    auto* breeze = new HvConstantForce;
    breeze->magnitude = 0.25f;
    breeze->direction = HvVector3(0, -1, 0);
    node->affectorsA.Append(gravity);
    node->affectorsA.Append(breeze);
    return node;
}

} // namespace

TEST(ParticleGolden, SpriteFountainAfterFortySteps)
{
    std::string error;
    IDirect3DDevice8* gl = CreateGLDevice(kSize, kSize, &error);
    ASSERT_NE(gl, nullptr) << "no OpenGL device: " << error;
    rendertest::CountingDevice device;
    device.Context()->device = gl;
    HvCamera camera;
    camera.viewport = HvScreenRect(0, float(kSize), 0, float(kSize));
    camera.aspect = 1.0f;
    camera.nearZ = 0.5f;
    camera.farZ = 100.0f;
    camera.localPosition = HvVector3(-9.0f, 0, 2.0f);
    camera.localDirection = HvVector3(1, 0, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();

    auto node = Fountain();
    const uint32_t saved = HvSceneRandom().GetSeed();
    HvSceneRandom().Seed(2024);
    float t = 0.5f;
    node->Update(t);
    for (int step = 0; step < 40; ++step) node->Update(t += 1.0f / 30);
    HvSceneRandom().Seed(saved);
    HvSpriteListNode& sprites = *node->spriteRenderer;
    ASSERT_GT(sprites.activeSpriteCount, 50u);
    sprites.BuildVertices(HvVector3(1, 0, 0), HvVector3(0, 0, 1));

    ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(gl->BeginScene(), D3D_OK);
    camera.Apply();
    D3DMATRIX identity; // sprite vertices are in world space
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    gl->SetTransform(D3DTS_WORLD, &identity);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    gl->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    gl->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    gl->SetTexture(0, nullptr);
    ASSERT_EQ(gl->SetVertexShader(sprites.fvf), D3D_OK);
    ASSERT_EQ(gl->DrawPrimitiveUP(D3DPT_TRIANGLELIST, sprites.activeSpriteCount, sprites.vertexData.data(),
                                  sizeof(HvColouredVertex)),
              D3D_OK);
    ASSERT_EQ(gl->EndScene(), D3D_OK);

    testsupport::Image image;
    ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
    device.Context()->device = nullptr;
    gl->Release();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/particle_fountain.png", kTolerance));
    // The top corners stay clear; the fountain's foot, low in the middle, is lit.
    EXPECT_EQ(image.Rgba(0, 0), 0x101020FFu);
    EXPECT_EQ(image.Rgba(kSize - 1, 0), 0x101020FFu);
}
