#include "d3d8/GLDevice.h"

#include "GoldenImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using testsupport::Image;

const std::string kGolden = CORVANE_D3D8_GOLDEN_DIR;
constexpr int kTolerance = 2;

struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
    float x, y, z, rhw;
    DWORD color;
};
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct ColorVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    DWORD color;
};
constexpr DWORD kColorFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Make(32, 32); }
    void TearDown() override
    {
        if (device_) device_->Release();
    }
    void Make(UINT width, UINT height)
    {
        if (device_) device_->Release();
        std::string error;
        device_ = CreateGLDevice(width, height, &error);
        ASSERT_NE(device_, nullptr) << "no OpenGL device: " << error;
        // Plain colours: no lighting, no culling unless a test asks.
        device_->SetRenderState(D3DRS_LIGHTING, 0);
    }
    Image Read()
    {
        Image image;
        EXPECT_TRUE(D3D8GLAccess::ReadRenderTarget(device_, &image.width, &image.height, &image.rgba));
        return image;
    }
    void Clear(D3DCOLOR color)
    {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }
    void Draw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, DWORD fvf)
    {
        ASSERT_EQ(device_->SetVertexShader(fvf), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(type, count, vertices, stride), D3D_OK);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
    }
    // A screen-space rectangle of one colour, two triangles clockwise.
    void Rect(float x1, float y1, float x2, float y2, DWORD color, float z = 0.5f)
    {
        const ScreenVertex v[6] = {{x1, y1, z, 1, color}, {x2, y1, z, 1, color}, {x1, y2, z, 1, color},
                                   {x2, y1, z, 1, color}, {x2, y2, z, 1, color}, {x1, y2, z, 1, color}};
        Draw(D3DPT_TRIANGLELIST, 2, v, sizeof(ScreenVertex), kScreenFVF);
    }

    IDirect3DDevice8* device_ = nullptr;
};

TEST_F(GLDeviceTest, ClearsAndReadsBackTopRowFirst)
{
    EXPECT_TRUE(D3D8GLAccess::IsGL(device_));
    EXPECT_NE(D3D8GLAccess::Renderer(device_).find("Compatibility"), std::string::npos)
        << D3D8GLAccess::Renderer(device_);
    Clear(D3DCOLOR_ARGB(255, 10, 20, 30));
    // A rectangle cleared in the top rows only: row 0 must come back first.
    const D3DRECT top{0, 0, 32, 4};
    ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 200, 0, 0), 1.0f, 0), D3D_OK);
    const Image image = Read();
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 32u);
    EXPECT_EQ(image.Rgba(0, 0), 0xC80000FFu);
    EXPECT_EQ(image.Rgba(31, 3), 0xC80000FFu);
    EXPECT_EQ(image.Rgba(0, 4), 0x0A141EFFu);
    EXPECT_EQ(image.Rgba(31, 31), 0x0A141EFFu);
}

TEST_F(GLDeviceTest, OneTriangleWindingAndCulling)
{
    Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
    // Identity transforms: clip space is the screen, y up.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Clockwise on screen (front by default): top-left, top-right, bottom-left.
    const ColorVertex clockwise[3] = {{-0.9f, 0.9f, 0.5f, 0xFFFF0000u},
                                      {0.9f, 0.9f, 0.5f, 0xFF00FF00u},
                                      {-0.9f, -0.9f, 0.5f, 0xFF0000FFu}};
    Draw(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex), kColorFVF);
    // The same corners the other way round is culled by the default mode.
    const ColorVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    const ColorVertex counterOther[3] = {{0.9f, -0.9f, 0.5f, 0xFFFFFFFFu},
                                         {0.9f, 0.9f, 0.5f, 0xFFFFFFFFu},
                                         {-0.9f, -0.9f, 0.5f, 0xFFFFFFFFu}};
    Draw(D3DPT_TRIANGLELIST, 1, counterOther, sizeof(ColorVertex), kColorFVF);
    const Image image = Read();
    EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/triangle_winding.png", kTolerance));
    // Top-left corner near the red vertex; bottom-right stays black.
    EXPECT_GT(image.At(3, 3)[0], 200);
    EXPECT_EQ(image.Rgba(28, 28), 0x000000FFu);

    struct Case {
        DWORD cull;
        bool clockwiseShown, counterShown;
    };
    for (const Case& c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true},
                          Case{D3DCULL_CCW, true, false}}) {
        SCOPED_TRACE(c.cull);
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        Clear(0xFF000000u);
        Draw(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex), kColorFVF);
        EXPECT_EQ(Read().Rgba(8, 8) != 0x000000FFu, c.clockwiseShown);
        Clear(0xFF000000u);
        Draw(D3DPT_TRIANGLELIST, 1, counter, sizeof(ColorVertex), kColorFVF);
        EXPECT_EQ(Read().Rgba(8, 8) != 0x000000FFu, c.counterShown);
    }
}

} // namespace
