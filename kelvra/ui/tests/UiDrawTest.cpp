// The UI's surfaces on the Direct3D 8 recording device: one triangle list of
// two triangles a quad, the blend states of both modes, the texture read
// from its HvB file, and every changed state put back.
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
    EXPECT_EQ(device.Log().Of("SetTexture")[0].args[1], 0u);
    HvUIDraw::Uninstall();
}

} // namespace
