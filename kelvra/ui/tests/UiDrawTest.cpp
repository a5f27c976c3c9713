// The UI's surfaces on the Direct3D 8 recording device: one triangle list of
// two triangles a quad, the blend states of both modes, the texture read
// from its HvB file, every changed state put back and no call spent on a
// state already in place.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../render/tests/RenderTestDevice.h"
#include "UiTestEnv.h"
#include "render/images/HvImage.h"
#include "testsupport/TempFolder.h"
#include "ui/components/HvUIDraw.h"

namespace {

std::vector<uint32_t> StateSets(const D3D8CallLog& log, uint32_t state)
{
    std::vector<uint32_t> values;
    for (const D3D8Call& c : log.Of("SetRenderState"))
        if (c.args.size() >= 2 && c.args[0] == state) values.push_back(c.args[1]);
    return values;
}

TEST(UiDraw, QuadsGoOutAsOneTriangleListWithTheirBlendStates)
{
    testsupport::TempFolder folder;
    {
        HvImage image;
        image.width = image.height = 4;
        image.SetFormat(4, 4, 4, 4);
        image.AllocateBuffers();
        std::ofstream out(folder.path + "/tex.hvb", std::ios::binary);
        ASSERT_TRUE(image.Write(out));
    }
    rendertest::D3D8Device device;
    ASSERT_TRUE(device.initialized);
    HvUIDraw::Install(folder.path);
    for (uint8_t blend : {1, 0}) {
        HvComponent c;
        c.width = 64;
        c.height = 32;
        c.drawsSurface = 1;
        c.blendMode = blend;
        c.quadCount = 2;
        c.text = "tex.hvb";
        c.Activate();
        device.Log().Clear();
        c.Render();
        const D3D8CallLog& log = device.Log();
        const auto draws = log.Of("DrawPrimitiveUP");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 4, 28})) << log.ToString();
        EXPECT_EQ(StateSets(log, D3DRS_SRCBLEND).front(), uint32_t(D3DBLEND_SRCALPHA));
        EXPECT_EQ(StateSets(log, D3DRS_DESTBLEND).front(),
                  uint32_t(blend == 1 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE));
        // Put back: the last value set is the device's default again.
        EXPECT_EQ(StateSets(log, D3DRS_ALPHABLENDENABLE).back(), uint32_t(FALSE));
        const auto textures = log.Of("SetTexture");
        ASSERT_EQ(textures.size(), 2u);
        EXPECT_NE(textures[0].args[1], 0u); // the file's texture
        EXPECT_EQ(textures[1].args[1], 0u); // and none again
    }
    // A texture that cannot be read draws with the vertex colours alone.
    HvComponent plain;
    plain.width = plain.height = 8;
    plain.drawsSurface = 1;
    plain.text = "missing.hvb";
    plain.Activate();
    device.Log().Clear();
    plain.Render();
    EXPECT_EQ(device.Log().Count("DrawPrimitiveUP"), 1u);
    // No texture is bound, and none was before: no call is spent on it.
    for (const D3D8Call& c : device.Log().Of("SetTexture")) EXPECT_EQ(c.args[1], 0u);
    EXPECT_EQ(device.State().Texture(0), nullptr);
    HvUIDraw::Uninstall();
}

// A state already at the value a draw needs is not set again; every state the
// draw changes is back at its value afterwards, and the draw sets nothing twice.
TEST(UiDraw, OnlyStatesThatDifferAreSetAndAllArePutBack)
{
    rendertest::D3D8Device device;
    ASSERT_TRUE(device.initialized);
    HvUIDraw::Install(".");
    IDirect3DDevice8* d3d = device->Device();
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d3d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const D3D8DeviceState before = device.State();
    HvComponent c;
    c.width = c.height = 8;
    c.drawsSurface = 1;
    c.blendMode = 1;
    c.Activate();
    for (int frame = 0; frame < 2; ++frame) {
        device.Log().Clear();
        c.Render();
        const D3D8CallLog& log = device.Log();
        ASSERT_EQ(log.Count("DrawPrimitiveUP"), 1u);
        EXPECT_TRUE(StateSets(log, D3DRS_ALPHABLENDENABLE).empty()) << log.ToString();
        EXPECT_TRUE(StateSets(log, D3DRS_SRCBLEND).empty());
        EXPECT_EQ(log.Count("SetVertexShader"), 0u);
        EXPECT_EQ(log.Count("SetTexture"), 0u);
        // Set for the draw, then put back: two sets each.
        EXPECT_EQ(StateSets(log, D3DRS_DESTBLEND),
                  (std::vector<uint32_t>{D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO}));
        EXPECT_EQ(StateSets(log, D3DRS_CULLMODE), (std::vector<uint32_t>{D3DCULL_NONE, D3DCULL_CW}));
        for (uint32_t s = 0; s < kD3DRenderStateCount; ++s)
            EXPECT_EQ(device.State().RenderState(D3DRENDERSTATETYPE(s)), before.RenderState(D3DRENDERSTATETYPE(s)))
                << "render state " << s;
        for (uint32_t t = 0; t < kD3DTextureStageStateCount; ++t)
            for (DWORD stage : {0u, 1u}) {
                DWORD was = 0, now = 0;
                before.GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(t), &was);
                device.State().GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(t), &now);
                EXPECT_EQ(now, was) << "stage " << stage << " state " << t;
            }
        EXPECT_EQ(device.State().VertexShader(), before.VertexShader());
    }
    HvUIDraw::Uninstall();
}

} // namespace
