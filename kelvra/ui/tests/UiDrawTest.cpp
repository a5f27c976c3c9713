// The UI's surfaces on the Direct3D 8 recording device: one triangle list of
// two triangles a quad, the blend states of both modes, the texture read
// from its HvB file, every changed state put back and no call spent on a
// state already in place; within a UI frame, one put-back for every surface
// and the states reclaimed by whatever draws in 3-D.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "../../render/tests/RenderTestDevice.h"
#include "UiTestEnv.h"
#include "foundation/HvModsSystem.h"
#include "foundation/tests/GameFolder.h"
#include "render/device/HvPrimitiveSubmitter.h"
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

void WriteTexture(const std::string& path)
{
    HvImage image;
    image.width = image.height = 4;
    image.SetFormat(4, 4, 4, 4);
    image.AllocateBuffers();
    std::ofstream out(path, std::ios::binary);
    ASSERT_TRUE(image.Write(out));
}

TEST(UiDraw, QuadsGoOutAsOneTriangleListWithTheirBlendStates)
{
    testsupport::TempFolder folder;
    WriteTexture(folder.path + "/tex.hvb");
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

// Everything the drawer touches, as the device holds it.
struct Snapshot {
    std::vector<DWORD> values;
    const void* texture = nullptr;
    explicit Snapshot(const D3D8DeviceState& d)
    {
        for (uint32_t s = 0; s < kD3DRenderStateCount; ++s) values.push_back(d.RenderState(D3DRENDERSTATETYPE(s)));
        for (DWORD stage : {0u, 1u})
            for (uint32_t t = 0; t < kD3DTextureStageStateCount; ++t) {
                DWORD v = 0;
                d.GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(t), &v);
                values.push_back(v);
            }
        values.push_back(d.VertexShader());
        texture = d.Texture(0);
    }
    bool operator==(const Snapshot&) const = default;
};

// The 3-D renderer's states as its caches remember them, sent: depth on,
// back faces culled, no blending.
void SetThreeDStates(rendertest::D3D8Device& device)
{
    device->SetDepthState(1, 3, 1, 0, 0);
    device->SetCullState(2);
    device->SetBlendState(1, 1, 0);
}

// A device whose caches have sent the 3-D states, and the UI's surfaces.
class UiDrawFrame : public ::testing::Test {
protected:
    // The textures named are made on the device first (at their first draw).
    void Start(const std::string& folder = ".", std::initializer_list<const char*> textures = {})
    {
        ASSERT_TRUE(device.initialized);
        HvUIDraw::Install(folder);
        for (const char* t : textures) Surface(1, t)->Render();
        SetThreeDStates(device);
        before.emplace(device.State());
    }
    void TearDown() override { HvUIDraw::Uninstall(); }
    HvComponent* Surface(uint8_t blend, const char* texture = "")
    {
        auto c = std::make_unique<HvComponent>();
        c->text = texture;
        c->width = c->height = 8;
        c->drawsSurface = 1;
        c->blendMode = blend;
        c->Activate();
        keep.push_back(std::move(c));
        return keep.back().get();
    }

    rendertest::D3D8Device device;
    std::vector<std::unique_ptr<HvComponent>> keep;
    std::optional<Snapshot> before;
};

// Inside a frame the surfaces share one put-back: a surface sets only what
// differs from the one before, and when the frame ends the device holds what
// the 3-D renderer's caches sent before it, so a cached setter that sends
// nothing is right.
TEST_F(UiDrawFrame, SetsWhatDiffersFromTheSurfaceBeforeAndPutsBackOnceAtItsEnd)
{
    Start();
    HvComponent* blended = Surface(1);
    HvComponent* blendedToo = Surface(1);
    HvComponent* glow = Surface(0);
    std::vector<size_t> callsPerSurface;
    {
        HvUIDraw::Frame frame;
        for (HvComponent* c : {blended, blendedToo, glow, blended}) {
            device.Log().Clear();
            c->Render();
            callsPerSurface.push_back(device.Log().Size());
            EXPECT_EQ(device.Log().Count("DrawPrimitiveUP"), 1u);
        }
        EXPECT_TRUE(HvRenderDevice::StatesLent());
        // Nothing is put back between surfaces: the UI's states stay.
        EXPECT_EQ(device.State().RenderState(D3DRS_ZENABLE), DWORD(FALSE));
        device.Log().Clear();
    }
    EXPECT_FALSE(HvRenderDevice::StatesLent());
    // The second surface needs nothing new; the glow and the surface after
    // it change the destination blend alone.
    EXPECT_GT(callsPerSurface[0], 2u);
    EXPECT_EQ(callsPerSurface[1], 1u);
    EXPECT_EQ(callsPerSurface[2], 2u);
    EXPECT_EQ(callsPerSurface[3], 2u);
    // One put-back, of what the first surface changed.
    EXPECT_EQ(StateSets(device.Log(), D3DRS_ZENABLE), (std::vector<uint32_t>{D3DZB_TRUE}));
    EXPECT_EQ(StateSets(device.Log(), D3DRS_CULLMODE), (std::vector<uint32_t>{D3DCULL_CCW}));
    EXPECT_TRUE(Snapshot(device.State()) == *before);
    // The caches think depth, culling and blending are as they sent them:
    // sending the same again costs nothing and the device agrees.
    device.Log().Clear();
    device->SetDepthState(1, 3, 1, 0, 0);
    device->SetCullState(2);
    EXPECT_EQ(device.Log().Size(), 0u) << device.Log().ToString();
    EXPECT_EQ(device.State().RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
}

// A 3-D draw inside a UI frame reclaims the states through the render
// device: the device holds again what the caches sent before the 3-D
// renderer's setters or its own device calls run, and the next surface
// starts again.
TEST_F(UiDrawFrame, WhatDrawsInThreeDInsideItFindsWhatTheCachesHold)
{
    Start();
    HvComponent* c = Surface(1);
    HvPrimitiveSubmitter submitter;
    submitter.SetDevice(nullptr, device->Device());
    const struct {
        const char* name;
        std::function<void()> draw;
    } kReclaimers[] = {
        // The cache holds counter-clockwise culling and sends nothing.
        {"a cached state setter", [&] { device->SetCullState(2); }},
        {"a state setter that always sends", [&] { device->SetBlendState(1, 1, 0); }},
        {"the primitive submitter", [&] { submitter.BindMeshBuffers(HvPrimitiveMesh{}); }},
    };
    for (const auto& reclaimer : kReclaimers) {
        SCOPED_TRACE(reclaimer.name);
        HvUIDraw::Frame frame;
        c->Render();
        EXPECT_EQ(device.State().RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
        reclaimer.draw();
        EXPECT_FALSE(HvRenderDevice::StatesLent());
        for (D3DRENDERSTATETYPE s : {D3DRS_ZENABLE, D3DRS_CULLMODE, D3DRS_LIGHTING, D3DRS_ALPHABLENDENABLE})
            EXPECT_EQ(device.State().RenderState(s), before->values[s]) << "render state " << s;
        device.Log().Clear();
        c->Render();
        EXPECT_EQ(StateSets(device.Log(), D3DRS_CULLMODE), (std::vector<uint32_t>{D3DCULL_NONE}));
        EXPECT_TRUE(HvRenderDevice::StatesLent());
        // An explicit put-back inside the frame, then the frame's end: each
        // value goes back once.
        HvUIDraw::PutBack();
        device.Log().Clear();
    }
    EXPECT_EQ(device.Log().Size(), 0u) << device.Log().ToString();
    EXPECT_FALSE(HvRenderDevice::StatesLent());
    // Reclaiming with nothing lent does nothing.
    HvRenderDevice::ReclaimStates();
    EXPECT_EQ(device.Log().Size(), 0u);
}

// Within a frame a change of texture costs its SetTexture alone; dropping
// the texture changes the two stage operations with it; the frame's end puts
// back what the first surface found.
TEST_F(UiDrawFrame, ChangesTheTextureAloneBetweenTexturedSurfaces)
{
    testsupport::TempFolder folder;
    WriteTexture(folder.path + "/a.hvb");
    WriteTexture(folder.path + "/b.hvb");
    Start(folder.path, {"a.hvb", "b.hvb"});
    const struct {
        const char* texture;
        std::vector<std::string> calls; // after the first surface
    } kSurfaces[] = {
        {"a.hvb", {}},
        {"b.hvb", {"SetTexture", "DrawPrimitiveUP"}},
        {"b.hvb", {"DrawPrimitiveUP"}},
        {"", {"SetTextureStageState", "SetTextureStageState", "SetTexture", "DrawPrimitiveUP"}},
        {"a.hvb", {"SetTextureStageState", "SetTextureStageState", "SetTexture", "DrawPrimitiveUP"}},
    };
    {
        HvUIDraw::Frame frame;
        for (size_t i = 0; i < std::size(kSurfaces); ++i) {
            HvComponent* c = Surface(1, kSurfaces[i].texture);
            device.Log().Clear();
            c->Render();
            if (i == 0) continue;
            std::vector<std::string> calls;
            for (const D3D8Call& call : device.Log().Calls()) calls.push_back(call.method);
            EXPECT_EQ(calls, kSurfaces[i].calls) << "surface " << i << "\n" << device.Log().ToString();
        }
    }
    EXPECT_TRUE(Snapshot(device.State()) == *before);
}

// A reset of the device inside a UI frame takes the states back first (the
// device's values are its defaults after it); the next surface asks again.
TEST_F(UiDrawFrame, ADeviceResetInsideItTakesTheStatesBackFirst)
{
    Start();
    HvComponent* c = Surface(1);
    HvUIDraw::Frame frame;
    c->Render();
    ASSERT_TRUE(HvRenderDevice::StatesLent());
    ASSERT_TRUE(device->SetDisplayMode(800, 600, 32, 24, false));
    EXPECT_FALSE(HvRenderDevice::StatesLent());
    device.Log().Clear();
    c->Render();
    EXPECT_EQ(StateSets(device.Log(), D3DRS_ZENABLE), (std::vector<uint32_t>{D3DZB_FALSE}));
    EXPECT_EQ(StateSets(device.Log(), D3DRS_LIGHTING), (std::vector<uint32_t>{FALSE}));
}

} // namespace

// A picture the texture folder lacks is found where the data finder finds it
// (the screens' pictures lie in the data's "shell" folder); a name found
// nowhere still draws with the vertex colours alone.
TEST(UiDraw, APictureOutsideTheTextureFolderComesFromTheDataFinder)
{
    GameFolder game("uidraw");
    game.Write("data/shell/readme.txt", "");
    WriteTexture((game.Root() / "data/shell/picture.hvb").string());
    testsupport::TempFolder textures;
    CreateModsSystem(nullptr);
    GetModsSystem()->ScanMods();
    rendertest::D3D8Device device;
    ASSERT_TRUE(device.initialized);
    HvUIDraw::Install(textures.path);
    for (const auto& [name, found] : {std::pair{"picture.hvb", true}, std::pair{"nowhere.hvb", false}}) {
        HvComponent c;
        c.width = c.height = 16;
        c.drawsSurface = 1;
        c.text = name;
        c.Activate();
        device.Log().Clear();
        c.Render();
        const auto textures = device.Log().Of("SetTexture");
        ASSERT_EQ(!textures.empty() && textures[0].args[1] != 0u, found) << name << device.Log().ToString();
    }
    HvUIDraw::Uninstall();
    DestroyModsSystem();
}
