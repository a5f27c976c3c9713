// Golden image on the OpenGL device: a sprite list of three sprites of
// different sizes, colours and turns, built from the camera's axes and drawn
// through the render device with a round, marked texture.
#include "scene/camera/HvCamera.h"
#include "scene/primitives/HvSpriteListNode.h"

#include "GoldenImage.h"
#include "render/tests/RenderTestDevice.h"
#include "d3d8/GLDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_RENDER_GOLDEN_DIR;
constexpr int kTolerance = 3;
constexpr UINT kSize = 64;
constexpr uint32_t kClear = 0xFF202040u;

// A 16 x 16 texture: a white disc, transparent outside, with a black notch
// toward the top of the texture (v = 0) so that a sprite's turn shows.
IDirect3DTexture8* DiscTexture(IDirect3DDevice8* gl)
{
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(gl->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) return nullptr;
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = float(x) + 0.5f - 8.0f, dy = float(y) + 0.5f - 8.0f;
            const bool inside = dx * dx + dy * dy <= 49.0f;
            const bool notch = inside && y < 6 && std::fabs(dx) < 2.0f;
            const uint32_t texel = !inside ? 0x00000000u : notch ? 0xFF000000u : 0xFFFFFFFFu;
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

} // namespace

TEST(HvSpriteListGolden, ThreeSpritesFacingTheCamera)
{
    std::string error;
    IDirect3DDevice8* gl = CreateGLDevice(kSize, kSize, &error);
    ASSERT_NE(gl, nullptr) << "no OpenGL device: " << error;
    rendertest::CountingDevice device;
    device.Context()->device = gl;
    device.Submitter()->SetDevice(nullptr, gl);

    IDirect3DTexture8* texture = DiscTexture(gl);
    ASSERT_NE(texture, nullptr);
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    gl->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    gl->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    gl->SetTexture(0, texture);
    gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    gl->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    gl->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    gl->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    gl->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    gl->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    gl->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    gl->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);

    // The camera 6 back along -x looking along +x, z up.
    HvCamera camera;
    camera.viewport = HvScreenRect(0, float(kSize), 0, float(kSize));
    camera.aspect = 1.0f;
    camera.nearZ = 0.5f;
    camera.farZ = 100.0f;
    camera.localPosition = HvVector3(-6, 0, 0);
    camera.localDirection = HvVector3(1, 0, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();

    struct Sprite {
        HvVector3 centre;
        float size;
        float angle;
        uint32_t colour;
    };
    const Sprite sprites[] = {
        {{0, -1.3f, 0.9f}, 0.7f, 0.0f, 0xFFFF4040u},       // red, upright
        {{0, 1.3f, 0.9f}, 0.7f, 1.5707964f, 0xFF40FF40u},  // green, a quarter turn
        {{0, 0, -1.0f}, 0.9f, 3.1415927f, 0xFF4080FFu},     // blue, half a turn, larger
        {{0, 0, 0.9f}, 0.5f, 0.0f, 0xFFFFFFFFu},            // not active: never drawn
    };
    HvSpriteListNode node;
    node.cullTest = 0;
    node.SetSpriteCount(4);
    for (uint32_t k = 0; k < 4; ++k) {
        HvSpriteRecord& r = node.sprites[k];
        r.vertex.position = sprites[k].centre;
        r.size = sprites[k].size;
        r.cosine = std::cos(sprites[k].angle);
        r.sine = std::sin(sprites[k].angle);
        r.vertex.packed = sprites[k].colour;
    }
    node.activeSpriteCount = 3;

    ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(gl->BeginScene(), D3D_OK);
    camera.Apply();
    node.Render(&camera, 0);
    ASSERT_EQ(gl->EndScene(), D3D_OK);
    gl->SetTexture(0, nullptr);
    texture->Release();

    testsupport::Image image;
    ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
    node.buffer.Release();  // before the device it came from
    device.Submitter()->SetDevice(nullptr, nullptr);
    device.Context()->device = nullptr;
    gl->Release();

    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/sprite_list.png", kTolerance));
    // The corners and the place of the inactive sprite show the clear colour.
    EXPECT_EQ(image.Rgba(1, 1), 0x202040FFu);
    EXPECT_EQ(image.Rgba(kSize - 2, kSize - 2), 0x202040FFu);
    EXPECT_EQ(image.Rgba(kSize / 2, 23), 0x202040FFu);
}
