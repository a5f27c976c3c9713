/*
 * Drives the Direct3D 8 render-state and fog setters against a recording device and compares the
 * calls that reach it, mostly value by value and in order. The fixture binds both objects to one
 * device; a test calls a setter, then drains the log with Take() and checks the result. Some
 * setters send on every call, while others stay silent when the value equals the one they
 * remember, so the order of calls within a test decides what is expected.
 */
#include "render/backends/HvD3D8RenderStates.h"

#include "render/states/HvRenderState.h"

#include "d3d8/DeviceState.h"
#include "d3d8/RecordingDevice.h"

#include <gtest/gtest.h>

namespace {

class BackEnds : public ::testing::Test {
protected:
    BackEnds()
    {
        // The log is not cleared after Init and SetDevice, so the exact list expected by a test's
        // first Take() also requires that this set-up records nothing.
        d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
        D3DPRESENT_PARAMETERS params;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
        log = D3D8RecordingAccess::Log(device);
        states.Init(d3d, device);
        device->GetDeviceCaps(&caps);
        fog.SetDevice(d3d, device, &caps);
    }
    ~BackEnds() override
    {
        device->Release();
        d3d->Release();
    }
    static D3D8Call RS(D3DRENDERSTATETYPE state, DWORD value) { return {"SetRenderState", {uint32_t(state), value}}; }
    // Returns the calls recorded since the last drain and empties the log, so each expectation
    // covers just the setters between two drains.
    std::vector<D3D8Call> Take()
    {
        auto calls = log->Calls();
        log->Clear();
        return calls;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3D8CallLog* log = nullptr;
    D3DCAPS8 caps;
    HvD3D8RenderStates states;
    HvD3D8Fog fog;
};

TEST_F(BackEnds, BlendFactorsTranslateAndAlwaysSend)
{
    const DWORD expected[10] = {D3DBLEND_ZERO,     D3DBLEND_ONE,          D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,
                                D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR,  D3DBLEND_DESTCOLOR,   D3DBLEND_INVDESTCOLOR,
                                D3DBLEND_BOTHSRCALPHA, D3DBLEND_BOTHINVSRCALPHA};
    for (uint32_t f = 0; f < 10; ++f) {
        // Pairing f with 9 - f puts each of the ten factors once in the source slot and once in
        // the destination slot: for f = 2 the source is D3DBLEND_SRCALPHA and the destination is
        // entry 7, D3DBLEND_INVDESTCOLOR.
        states.SetBlend(0, f, 9 - f);
        EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ALPHABLENDENABLE, 1), RS(D3DRS_SRCBLEND, expected[f]),
                                                 RS(D3DRS_DESTBLEND, expected[9 - f])}))
            << f;
    }
    // Mode 1 still sends the factors; the same call again sends again.
    states.SetBlend(1, 2, 3);
    states.SetBlend(1, 2, 3);
    EXPECT_EQ(Take().size(), 6u);
    // Other modes and factors outside the table send nothing of theirs.
    states.SetBlend(2, 10, 1);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_DESTBLEND, D3DBLEND_ONE)}));
}

TEST_F(BackEnds, AlphaTestSendsReferenceAndFunctionOnlyWhenOn)
{
    states.SetAlphaTest(0, 4, 0x80);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ALPHAREF, 0x80), RS(D3DRS_ALPHATESTENABLE, 1),
                                             RS(D3DRS_ALPHAFUNC, D3DCMP_GREATER)}));
    // Mode 1 switches the test off and ignores the other arguments: 2 and 7 are neither sent nor
    // stored, so function 4 and reference 0x80 remain.
    states.SetAlphaTest(1, 2, 7);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ALPHATESTENABLE, 0)}));
    EXPECT_EQ(states.alphaReference, 0x80);
    EXPECT_EQ(states.alphaFunction, 4u);
    states.SetAlphaTest(0, 8, 1); // a function outside the table
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ALPHAREF, 1), RS(D3DRS_ALPHATESTENABLE, 1)}));
}

TEST_F(BackEnds, SingleValueSettersRememberWhatTheySent)
{
    struct Row {
        void (HvD3D8RenderStates::*set)(uint32_t);
        D3DRENDERSTATETYPE state;
        std::vector<DWORD> values; // for engine values 0, 1, 2 (empty: none)
    } rows[] = {
        {&HvD3D8RenderStates::SetEdgeAntialias, D3DRS_EDGEANTIALIAS, {1, 0}},
        {&HvD3D8RenderStates::SetDither, D3DRS_DITHERENABLE, {1, 0}},
        {&HvD3D8RenderStates::SetFillMode, D3DRS_FILLMODE, {D3DFILL_POINT, D3DFILL_WIREFRAME, D3DFILL_SOLID}},
        {&HvD3D8RenderStates::SetCullMode, D3DRS_CULLMODE, {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}},
        {&HvD3D8RenderStates::SetShadeMode, D3DRS_SHADEMODE, {D3DSHADE_FLAT, D3DSHADE_GOURAUD}},
    };
    for (const Row& row : rows) {
        for (uint32_t v = 0; v < 3; ++v) {
            // Init forgets the remembered value, so each v is checked first as a new request and
            // then as a repeat.
            states.Init(d3d, device);
            (states.*row.set)(v);
            if (v < row.values.size()) EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(row.state, row.values[v])})) << v;
            else EXPECT_TRUE(Take().empty()) << v;
            (states.*row.set)(v);
            EXPECT_TRUE(Take().empty()) << "repeat " << v;
        }
        // A value above the table is remembered: asking again sends nothing either.
        (states.*row.set)(7);
        (states.*row.set)(7);
        EXPECT_TRUE(Take().empty());
        (states.*row.set)(0);
        EXPECT_EQ(Take().size(), 1u);
    }
}

TEST_F(BackEnds, DepthPartsAreRememberedApart)
{
    // The arguments are depth test, compare function, depth write, bias mode and bias. A later
    // call sends just the parts that changed.
    states.SetDepth(1, 3, 0, 1, 4);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ZENABLE, D3DZB_TRUE), RS(D3DRS_ZFUNC, D3DCMP_LESSEQUAL),
                                             RS(D3DRS_ZWRITEENABLE, 0), RS(D3DRS_ZBIAS, 4)}));
    states.SetDepth(1, 3, 0, 1, 4);
    EXPECT_TRUE(Take().empty());
    states.SetDepth(1, 3, 1, 1, 6);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ZWRITEENABLE, 1), RS(D3DRS_ZBIAS, 6)}));
    // Bias mode 0 sends a bias of 0 whatever the last argument holds, here 6.
    states.SetDepth(0, 3, 1, 0, 6);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_ZENABLE, D3DZB_FALSE), RS(D3DRS_ZBIAS, 0)}));
    states.SetDepth(0, 3, 1, 2, 6); // a bias mode outside the table
    EXPECT_TRUE(Take().empty());
}

TEST_F(BackEnds, MaterialGoesWholeEveryTime)
{
    HvMaterial m;
    m.diffuse = {1, 0.5f, 0.25f, 1};
    m.power = 12;
    states.SetMaterial(m);
    states.SetMaterial(m);
    const auto calls = Take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "SetMaterial");
    // The arguments are the seventeen floats of D3DMATERIAL8 as bit patterns: four colours of four
    // floats, diffuse first, then the power. Index 1 is therefore diffuse green and index 4 * 4 =
    // 16 the power.
    EXPECT_EQ(calls[0].args[1], D3DFloatBits(0.5f));
    EXPECT_EQ(calls[0].args[16], D3DFloatBits(12.0f));
    D3DMATERIAL8 held;
    device->GetMaterial(&held);
    EXPECT_EQ(held.Diffuse.b, 0.25f);
}

TEST_F(BackEnds, FogModesSendTheirStatesInOrder)
{
    fog.SetFog(3, 255, 128, 0, 10, 100, 0.5f);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_FOGCOLOR, 0xFFFF8000u), RS(D3DRS_FOGDENSITY, D3DFloatBits(0.5f)),
                                             RS(D3DRS_FOGENABLE, 1), RS(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR),
                                             RS(D3DRS_RANGEFOGENABLE, 0), RS(D3DRS_FOGVERTEXMODE, D3DFOG_NONE),
                                             RS(D3DRS_FOGSTART, D3DFloatBits(10)), RS(D3DRS_FOGEND, D3DFloatBits(100))}));
    fog.SetFogMode(0);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_FOGENABLE, 0), RS(D3DRS_FOGTABLEMODE, D3DFOG_NONE),
                                             RS(D3DRS_RANGEFOGENABLE, 0)}));
    fog.SetFogMode(4); // the device has range fog
    EXPECT_EQ(fog.mode, 4u);
    // The distances 10 and 100 come from the SetFog call above; SetFogMode takes the mode alone
    // and reuses what is stored.
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_FOGENABLE, 1), RS(D3DRS_FOGTABLEMODE, D3DFOG_NONE),
                                             RS(D3DRS_RANGEFOGENABLE, 1), RS(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR),
                                             RS(D3DRS_FOGSTART, D3DFloatBits(10)), RS(D3DRS_FOGEND, D3DFloatBits(100))}));
    fog.SetFogMode(1);
    EXPECT_EQ(Take()[1], RS(D3DRS_FOGTABLEMODE, D3DFOG_EXP));
    fog.SetFogMode(2);
    EXPECT_EQ(Take()[1], RS(D3DRS_FOGTABLEMODE, D3DFOG_EXP2));
    fog.SetFogMode(6);
    EXPECT_TRUE(Take().empty());
}

TEST_F(BackEnds, RangeFogFallsBackWithoutTheCapability)
{
    D3DCAPS8 plain = caps;
    plain.RasterCaps &= ~D3DPRASTERCAPS_FOGRANGE;
    fog.SetDevice(d3d, device, &plain);
    EXPECT_FALSE(fog.SupportsRangeFog());
    // Without the capability, mode 4 is stored and sent as mode 3. SetFog sends colour, density
    // and the enable flag first, so the table mode sits at index 3 and the range flag at index 4.
    fog.SetFog(4, 1, 2, 3, 0, 1, 1);
    EXPECT_EQ(fog.mode, 3u);
    const auto calls = Take();
    EXPECT_EQ(calls[3], RS(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR));
    fog.SetFog(5, 1, 2, 3, 0, 1, 1); // mode 5 asks no capability
    EXPECT_EQ(fog.mode, 5u);
    EXPECT_EQ(Take()[4], RS(D3DRS_RANGEFOGENABLE, 1));
    fog.SetDevice(d3d, device, nullptr);
    EXPECT_FALSE(fog.SupportsRangeFog());
}

TEST_F(BackEnds, FogColourComponentsClampInsteadOfSpilling)
{
    fog.SetFog(0, 255, 128, 0, 0, 1, 1);
    log->Clear();
    // Each component is clamped to 255 before packing. Unclamped, 300 is 0x12C and its top bit
    // would run into red. The red call gives the same packed colour as the green one and is still
    // sent, so repeats are not filtered here.
    fog.SetFogGreen(300);
    fog.SetFogRed(0x1FF);
    fog.SetFogBlue(7);
    fog.SetFogDensity(2);
    EXPECT_EQ(Take(), (std::vector<D3D8Call>{RS(D3DRS_FOGCOLOR, 0xFFFFFF00u), RS(D3DRS_FOGCOLOR, 0xFFFFFF00u),
                                             RS(D3DRS_FOGCOLOR, 0xFFFFFF07u), RS(D3DRS_FOGDENSITY, D3DFloatBits(2))}));
    EXPECT_EQ(fog.green, 300u); // stored as given
}

TEST_F(BackEnds, InitPutsTheSentinelsBack)
{
    states.SetFillMode(2);
    states.SetCullMode(2);
    Take();
    states.Init(d3d, device);
    // 3 is one past the valid fill and cull values 0 to 2, so the first valid request after Init
    // differs from it and is sent.
    EXPECT_EQ(states.fillMode, 3u);
    EXPECT_EQ(states.cullMode, 3u);
    EXPECT_EQ(states.depthFunction, 8u);
    states.SetFillMode(2);
    EXPECT_EQ(Take().size(), 1u);
}

} // namespace
