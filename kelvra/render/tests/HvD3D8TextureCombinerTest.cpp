/*
 * Runs the combiner against a recording Direct3D 8 device and compares the stage and render states
 * it leaves, and the calls it makes, with tables of expected values. The fixture creates the
 * device, initialises the combiner and empties the call log, so counts in a test start after
 * setup. Pass fills the layer list, group counts and tint flag and then commits the stages, while
 * other tests call single setters directly. States are read back from the recorded device, so a
 * value the combiner merely remembers without sending does not satisfy them.
 */
#include "render/backends/HvD3D8TextureCombiner.h"

#include "render/device/HvDeviceContext.h"
#include "render/surfaces/HvSurface.h"

#include "d3d8/RecordingDevice.h"

#include <gtest/gtest.h>

namespace {

// Hands out layers_ by reference, so tests can fill the combiner's own list and also see what
// CommitStages changes in it.
class Exposed : public HvD3D8TextureCombiner {
public:
    HvTextureLayerArray& L() { return layers_; }
};

class D3D8Combiner : public ::testing::Test {
protected:
    D3D8Combiner()
    {
        d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
        D3DPRESENT_PARAMETERS params;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
        combiner.Init(d3d, device);
        // Init itself sends states; without this the call counts in the tests would include them.
        Log().Clear();
    }
    ~D3D8Combiner() override
    {
        device->Release();
        d3d->Release();
    }
    D3D8CallLog& Log() { return *D3D8RecordingAccess::Log(device); }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD v = 0;
        D3D8RecordingAccess::State(device)->GetTextureStageState(stage, type, &v);
        return v;
    }
    DWORD RenderState(D3DRENDERSTATETYPE type) { return D3D8RecordingAccess::State(device)->RenderState(type); }
    // One pass over the given operations (mode + 8 for a transform).
    void Pass(std::initializer_list<uint32_t> ops, bool tint, uint32_t firstGroup = 0, uint32_t secondGroup = 0)
    {
        combiner.L().Clear();
        // Operations below 8 pass -1 as the fifth argument and those from 8 pass 0, with the mode
        // in the low three bits. Operation 13 thus becomes mode 5 with 0, and operation 5 becomes
        // mode 5 with -1.
        for (uint32_t op : ops)
            combiner.L().AddLayer(nullptr, op & 7, 0, 0, op >= 8 ? 0 : -1, false, true, 0);
        // Clears the whole array first, so counts left by an earlier Pass in the same test cannot
        // reach this one.
        for (uint32_t& c : combiner.groupCounts) c = 0;
        combiner.groupCounts[HvTextureCombiner::kFirstGroup] = firstGroup;
        combiner.groupCounts[HvTextureCombiner::kSecondGroup] = secondGroup;
        combiner.tintActive = tint;
        combiner.passStart = 0;
        combiner.CommitStages(uint32_t(ops.size()));
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    Exposed combiner;
};

// The rows below fill this by position, so the order of the fields must stay colour first, then
// alpha, each as operation, argument 1, argument 2.
struct StageExpect {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, F = D3DTA_TFACTOR, Cu = D3DTA_CURRENT, K = 0x77;

} // namespace

TEST_F(D3D8Combiner, InitSetsUpTwoStagesAtMost)
{
    EXPECT_EQ(combiner.blendStages, 2u);          // the device offers 8
    EXPECT_EQ(combiner.simultaneousTextures, 2u); // and 4
    EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 1u);
    for (DWORD s : {0u, 1u}) {
        EXPECT_EQ(StageState(s, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(StageState(s, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
        // Direct3D 8 takes the float bias as its bit pattern in a DWORD, so the comparison is on
        // the bits of -1.0f and not on a converted integer.
        EXPECT_EQ(StageState(s, D3DTSS_MIPMAPLODBIAS), D3DFloatBits(-1.0f));
    }
    EXPECT_EQ(combiner.LastProgram().count, 0u);
    // The operations used in these tests run from 0 to 15, so 16 equals none of them and the first
    // real pass cannot look like the remembered one.
    EXPECT_EQ(combiner.LastProgram().mode0, 16u);
}

// Stage 0 of one-stage passes, tinted (B1) and plain (C1); arguments the
// program does not write keep what was there (K).
TEST_F(D3D8Combiner, OneStagePrograms)
{
    struct Case {
        uint32_t op;
        bool tint;
        StageExpect stage0;
        // A single layer can still need stage 1: in the tinted rows 10 and 15 stage 0 is spent on
        // the texture factor, and the mode's own operation (ADD for mode 2) moves to stage 1.
        DWORD stage1ColorOp;
    };
    const Case cases[] = {
        {0, true, {D3DTOP_SELECTARG1, T, K, D3DTOP_SELECTARG2, K, D}, D3DTOP_DISABLE},
        {2, true, {D3DTOP_ADD, T, D, D3DTOP_SELECTARG2, K, D}, D3DTOP_DISABLE},
        {5, true, {D3DTOP_BLENDTEXTUREALPHA, T, D, D3DTOP_SELECTARG2, K, D}, D3DTOP_DISABLE},
        {7, true, {D3DTOP_MODULATE4X, T, D, D3DTOP_MODULATE, T, D}, D3DTOP_DISABLE},
        {10, true, {D3DTOP_MODULATE, T, F, D3DTOP_MODULATE4X, K, F}, D3DTOP_ADD},
        {15, true, {D3DTOP_MODULATE4X, T, F, D3DTOP_MODULATE4X, K, F}, D3DTOP_MODULATE4X},
        {0, false, {D3DTOP_SELECTARG1, T, K, D3DTOP_SELECTARG2, K, F}, D3DTOP_DISABLE},
        {4, false, {D3DTOP_SELECTARG1, T, K, D3DTOP_SELECTARG1, T, K}, D3DTOP_DISABLE},
        {6, false, {D3DTOP_MODULATE2X, T, D, D3DTOP_MODULATE, T, D}, D3DTOP_DISABLE},
        {11, false, {D3DTOP_MODULATE, T, F, D3DTOP_MODULATE4X, K, F}, D3DTOP_DISABLE},
        {14, false, {D3DTOP_MODULATE2X, T, F, D3DTOP_MODULATE, T, F}, D3DTOP_DISABLE},
    };
    for (const Case& c : cases) {
        // Starts each row from the initialised state, so what is read back belongs to this row and
        // not to the previous one.
        combiner.Init(d3d, device);
        // Written past the combiner, after Init and before the pass, so an argument that still
        // reads 0x77 was not touched. For operation 0 tinted, SELECTARG1 needs only the first
        // colour argument, and the second keeps 0x77.
        for (auto type : {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
            device->SetTextureStageState(0, type, K);
        Pass({c.op}, c.tint);
        SCOPED_TRACE(testing::Message() << "op " << c.op << (c.tint ? " tinted" : ""));
        EXPECT_EQ(StageState(0, D3DTSS_COLOROP), c.stage0.colorOp);
        EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), c.stage0.colorArg1);
        EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), c.stage0.colorArg2);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), c.stage0.alphaOp);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG1), c.stage0.alphaArg1);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG2), c.stage0.alphaArg2);
        EXPECT_EQ(StageState(1, D3DTSS_COLOROP), c.stage1ColorOp);
        EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    }
}

TEST_F(D3D8Combiner, TwoStageProgramsAndTheTintedFirstLayer)
{
    // Untinted: stage 0 as C1, stage 1 by the second mode over the current colour.
    Pass({0, 2}, false);
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG2), F);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
    EXPECT_EQ(StageState(1, D3DTSS_COLORARG2), Cu);
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_FALSE(combiner.LastProgram().tinted);

    // Tinted, at layer 0 of a batch with one first-texture layer: the first
    // layer becomes mode 3 (modulate with the diffuse colour).
    Pass({0, 6}, true, 1, 0);
    // The change is made in the layer list itself and not just in the stage states: {0, 6} is {3,
    // 6} afterwards, and stage 0 goes from selecting the texture to modulating it with diffuse.
    EXPECT_EQ(combiner.L()[0].operation, 3u);
    EXPECT_TRUE(combiner.LastProgram().tinted);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), D);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE2X));
}

// The combiner compares a pass with what it last sent. The test takes the call count of a first
// pass as its reference, expects silence from an identical second one, and the full count again
// after a reset.
TEST_F(D3D8Combiner, AnUnchangedPassSendsNothingAndAResetSendsAgain)
{
    HvSurface a("a");
    combiner.SetStageTexture(0, &a);
    Pass({3}, false);
    const size_t first = Log().Count("SetTextureStageState");
    EXPECT_GT(first, 0u);
    EXPECT_EQ(Log().Count("SetTexture"), 1u);
    Log().Clear();
    Pass({3}, false);
    // Checks the size of the whole log, so a repeated texture binding or render state would fail
    // here too.
    EXPECT_EQ(Log().Size(), 0u);

    combiner.ResetStages();
    combiner.SetStageTexture(0, &a);
    // Cleared after SetStageTexture, so the one SetTexture call counted below has to come from
    // committing the pass.
    Log().Clear();
    Pass({3}, false);
    EXPECT_EQ(Log().Count("SetTextureStageState"), first);
    EXPECT_EQ(Log().Count("SetTexture"), 1u);
}

TEST_F(D3D8Combiner, ReflectionCoordinatesUseAThreeComponentTransform)
{
    HvDeviceContext context;
    // Makes the matrix differ from identity, so a transform left at the device's default would not
    // pass the comparison.
    context.reflectionMatrix.m[3][0] = 0.5f;
    combiner.SetContext(&context);
    // A coordinate set of -1 selects the reflection vector. The stage's own number stays in the
    // low bits of the index, with the generation flag added to it.
    combiner.SetStageTexCoord(1, -1);
    EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 1u | D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    EXPECT_EQ(StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT3));
    D3DMATRIX m;
    D3D8RecordingAccess::State(device)->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + 1), &m);
    EXPECT_EQ(m, context.reflectionMatrix);

    combiner.SetStageTexCoord(1, 0);
    EXPECT_EQ(StageState(1, D3DTSS_TEXCOORDINDEX), 0u);
    // The transform has to be switched off again, or ordinary coordinates would keep going through
    // the reflection matrix.
    EXPECT_EQ(StageState(1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
}

TEST_F(D3D8Combiner, AddressingAndFilterTables)
{
    const DWORD W = D3DTADDRESS_WRAP, C = D3DTADDRESS_CLAMP;
    // Bit 1 of the code clamps U and bit 0 clamps V: code 2 gives clamp for U and wrap for V.
    const DWORD addressing[4][2] = {{W, W}, {W, C}, {C, W}, {C, C}};
    for (uint32_t code = 0; code < 4; ++code) {
        combiner.SetStageAddressing(0, code);
        EXPECT_EQ(StageState(0, D3DTSS_ADDRESSU), addressing[code][0]) << code;
        EXPECT_EQ(StageState(0, D3DTSS_ADDRESSV), addressing[code][1]) << code;
    }
    const DWORD P = D3DTEXF_POINT, L = D3DTEXF_LINEAR, N = D3DTEXF_NONE;
    // Columns are magnification, minification and mip filter. Codes 0 and 1 use no mip levels;
    // code 3 samples points within a level but blends linearly between levels.
    const DWORD filters[6][3] = {{P, P, N}, {L, L, N}, {P, P, P}, {P, P, L}, {L, L, P}, {L, L, L}};
    for (uint32_t code = 0; code < 6; ++code) {
        combiner.SetStageFilter(1, code);
        EXPECT_EQ(StageState(1, D3DTSS_MAGFILTER), filters[code][0]) << code;
        EXPECT_EQ(StageState(1, D3DTSS_MINFILTER), filters[code][1]) << code;
        EXPECT_EQ(StageState(1, D3DTSS_MIPFILTER), filters[code][2]) << code;
    }
    Log().Clear();
    // 4 and 6 are the first codes past the two tables; they must be ignored without a device call.
    combiner.SetStageAddressing(0, 4);
    combiner.SetStageFilter(0, 6);
    EXPECT_EQ(Log().Size(), 0u);
}

TEST_F(D3D8Combiner, PassBlendingByTheFirstLayersOperation)
{
    struct Case {
        std::initializer_list<uint32_t> ops;
        uint32_t first, second, passStart;
        DWORD source, destination;
    };
    // The layer at passStart picks the factors, except when passStart equals first + second and
    // those counts are not both zero. Row five has 1 + 0 = 1, so its mode 2 does not add and the
    // pass multiplies the colour already drawn.
    const Case cases[] = {
        {{0, 2}, 0, 0, 1, D3DBLEND_ONE, D3DBLEND_ONE}, // a pass of mode 2 adds
        {{0, 0}, 0, 0, 1, D3DBLEND_ONE, D3DBLEND_ZERO},
        {{0, 13}, 0, 0, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {{0, 4}, 0, 0, 1, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
        {{0, 2}, 1, 0, 1, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}, // after the first texture: the base layer
        {{0, 0, 2}, 1, 1, 2, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}, // the pass starts at the base layer
    };
    for (const Case& c : cases) {
        combiner.L().Clear();
        for (uint32_t op : c.ops) combiner.L().AddLayer(nullptr, op & 7, 0, 0, op >= 8 ? 0 : -1, false, true, 0);
        combiner.groupCounts[0] = c.first;
        combiner.groupCounts[1] = c.second;
        combiner.passStart = c.passStart;
        // 0 is not a D3DBLEND value, so a factor that matches afterwards was really written by
        // SetPassBlending.
        device->SetRenderState(D3DRS_SRCBLEND, 0);
        device->SetRenderState(D3DRS_DESTBLEND, 0);
        combiner.SetPassBlending();
        EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        EXPECT_EQ(RenderState(D3DRS_SRCBLEND), c.source);
        EXPECT_EQ(RenderState(D3DRS_DESTBLEND), c.destination);
    }
    // Modes 14 and 15 leave the factors alone.
    combiner.L().Clear();
    combiner.L().AddLayer(nullptr, 0, 0, 0, -1, false, true, 0);
    // Mode 6 with a fifth argument of 0 is operation 14, so the 0 put into the source factor below
    // has to survive the call.
    combiner.L().AddLayer(nullptr, 6, 0, 0, 0, false, true, 0);
    combiner.groupCounts[0] = combiner.groupCounts[1] = 0;
    combiner.passStart = 1;
    device->SetRenderState(D3DRS_SRCBLEND, 0);
    combiner.SetPassBlending();
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), 0u);
}
