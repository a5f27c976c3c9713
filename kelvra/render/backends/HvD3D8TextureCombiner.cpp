/*
 * Turns the layer list of a pass into Direct3D 8 texture stage states. The setters for
 * coordinates, filters and addressing write to the device at once, whereas SetStageTexture just
 * remembers a surface until CommitStages. CommitStages chooses a program from the layer
 * operations, the group counts and the tint, sends it from the tables below if it differs from
 * last_, and then binds the textures that changed. Code that alters stage operations or textures
 * behind these caches must call Forget, as ResetStages does, or later commits will skip states
 * that are needed.
 */
#include "render/backends/HvD3D8TextureCombiner.h"

#include "render/backends/HvD3D8Palette.h"
#include "render/device/HvDeviceContext.h"
#include "render/states/HvRenderState.h"
#include "render/surfaces/HvSurface.h"
#include "render/surfaces/HvTextureMemoryManager.h"

#include "d3d8/DeviceState.h"

#include <algorithm>

namespace {

// An argument a program does not write.
constexpr DWORD kKeep = 0xFFFFFFFFu;
// F reads the device-wide texture factor, and Cu the result of the stage before.
constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, F = D3DTA_TFACTOR, Cu = D3DTA_CURRENT;

// One texture operation with its two arguments. An argument equal to kKeep is not sent, so the
// stage retains whatever was set there earlier.
struct Op {
    DWORD op, arg1, arg2;
};
struct StageOps {
    Op color, alpha;
};

// SELECTARG1 ignores the second argument, so there is no need to send one; Sel2 is the mirror
// case.
constexpr Op Sel1(DWORD a) { return {D3DTOP_SELECTARG1, a, kKeep}; }
constexpr Op Sel2(DWORD b) { return {D3DTOP_SELECTARG2, kKeep, b}; }
constexpr Op Mod(DWORD a, DWORD b) { return {D3DTOP_MODULATE, a, b}; }
// Doubles the product, so two inputs of 0.5 give 0.5 instead of 0.25; Mod4 multiplies by four.
// Results are clamped to 1.
constexpr Op Mod2(DWORD a, DWORD b) { return {D3DTOP_MODULATE2X, a, b}; }
constexpr Op Mod4(DWORD a, DWORD b) { return {D3DTOP_MODULATE4X, a, b}; }
constexpr Op Add(DWORD a, DWORD b) { return {D3DTOP_ADD, a, b}; }
// Mixes by the alpha of this stage's texture: a * alpha + b * (1 - alpha).
constexpr Op Bta(DWORD a, DWORD b) { return {D3DTOP_BLENDTEXTUREALPHA, a, b}; }

// Tinted one-stage program: stage 0 and, for the transformed modes, stage 1.
constexpr StageOps kB1Stage0[16] = {
    {Sel1(T), Sel2(D)},       {Sel1(T), Sel1(T)},       {Add(T, D), Sel2(D)},     {Mod(T, D), Sel2(D)},
    {Mod(T, D), Mod(T, D)},   {Bta(T, D), Sel2(D)},     {Mod2(T, D), Mod(T, D)},  {Mod4(T, D), Mod(T, D)},
    {Mod(T, F), Mod4(kKeep, F)}, {Mod(T, F), Mod(T, F)}, {Mod(T, F), Mod4(kKeep, F)}, {Mod(T, F), Mod4(kKeep, F)},
    {Mod(T, F), Mod(T, F)},   {Mod(T, F), Mod(T, F)},   {Mod2(T, F), Mod4(kKeep, F)}, {Mod4(T, F), Mod4(kKeep, F)},
};
// Indexed by mode - 8. Stage 0 has already combined the texture with the factor, so these entries
// work on that result and the diffuse colour and need no second texture. Mode 11 uses entry 3,
// giving texture * factor * diffuse for the colour.
constexpr StageOps kB1Stage1[8] = {
    {Sel1(Cu), Sel2(D)},        {Sel1(Cu), Sel1(Cu)},       {Add(Cu, D), Sel2(D)},      {Mod(Cu, D), Sel2(D)},
    {Mod(Cu, D), Mod(Cu, D)},   {Mod(Cu, D), Mod(Cu, D)},   {Mod2(Cu, D), Sel2(D)},     {Mod4(Cu, D), Sel2(D)},
};
// Untinted stage 0, one or two stages.
constexpr StageOps kC1Stage0[16] = {
    {Sel1(T), Sel2(F)},       {Sel1(T), Sel1(T)},       {Sel1(T), Sel2(F)},       {Sel1(T), Sel2(F)},
    {Sel1(T), Sel1(T)},       {Sel1(T), Sel1(T)},       {Mod2(T, D), Mod(T, D)},  {Mod4(T, D), Mod(T, D)},
    {Mod(T, F), Mod4(kKeep, F)}, {Mod(T, F), Mod(T, F)}, {Mod(T, F), Mod4(kKeep, F)}, {Mod(T, F), Mod4(kKeep, F)},
    {Mod(T, F), Mod(T, F)},   {Mod(T, F), Mod(T, F)},   {Mod2(T, F), Mod(T, F)},  {Mod4(T, F), Mod(T, F)},
};
// Second stage of a two-stage pass, by the second layer's mode.
constexpr StageOps kStage1[8] = {
    {Sel1(T), Sel2(Cu)},       {Sel1(T), Sel1(T)},        {Add(T, Cu), Sel2(Cu)},   {Mod(T, Cu), Sel2(Cu)},
    {Mod(T, Cu), Mod(T, Cu)},  {Bta(T, Cu), Sel2(Cu)},    {Mod2(T, Cu), Mod(T, Cu)}, {Mod4(T, Cu), Mod(T, Cu)},
};

} // namespace

HvD3D8TextureCombiner::HvD3D8TextureCombiner()
{
    textureMemory_ = std::make_unique<HvD3D8TextureMemory>();
}

// Drops the call when there is no device, so the setters built on it can run before Init.
void HvD3D8TextureCombiner::Stage(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (device_) device_->SetTextureStageState(stage, type, value);
}

// A disabled colour operation ends the texture cascade, so the stages above this one are off as
// well.
void HvD3D8TextureCombiner::Disable(uint32_t stage)
{
    Stage(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Stage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Makes the next commit send its program and textures in full. boundValid_ is needed beside the
// pointer because null is a legal binding: without it, a stage meant to have no texture would pass
// for already bound. The surfaces waiting in stageSurface_ are dropped too and must be set again.
void HvD3D8TextureCombiner::Forget()
{
    last_ = Program{};
    for (int s = 0; s < 2; ++s) {
        stageSurface_[s] = boundSurface_[s] = nullptr;
        boundValid_[s] = false;
    }
}

void HvD3D8TextureCombiner::Init(IDirect3D8* d3d, IDirect3DDevice8* device)
{
    Reset();
    d3d_ = d3d;
    device_ = device;
    D3DCAPS8 caps;
    if (device_ && device_->GetDeviceCaps(&caps) == D3D_OK) {
        // Limited to 2 because the surface arrays and the programs cover two layers: hardware
        // reporting 8 stages gives 2, hardware reporting 1 gives 1. If the caps query fails, both
        // counts keep their former values.
        blendStages = std::min<uint32_t>(caps.MaxTextureBlendStages, 2);
        simultaneousTextures = std::min<uint32_t>(caps.MaxSimultaneousTextures, 2);
    }
    // White with full alpha, so multiplying by the factor changes nothing until another value is
    // set.
    if (device_) device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    Stage(0, D3DTSS_TEXCOORDINDEX, 0);
    Stage(1, D3DTSS_TEXCOORDINDEX, 1);
    Disable(0);
    ResetStages();
    for (uint32_t s = 0; s < blendStages; ++s) Stage(s, D3DTSS_MIPMAPLODBIAS, D3DFloatBits(mipmapBias));
    if (textureMemory_) textureMemory_->Init(d3d, device);
}

void HvD3D8TextureCombiner::ResetStages()
{
    // The device textures are cleared below without going through CommitStages, so the remembered
    // bindings would be stale.
    Forget();
    for (uint32_t s = 0; s < blendStages; ++s) {
        if (device_) device_->SetTexture(s, nullptr);
        Disable(s);
    }
}

void HvD3D8TextureCombiner::SetLighting(bool on)
{
    if (device_) device_->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
}

void HvD3D8TextureCombiner::SetMipmapBias(float bias)
{
    mipmapBias = bias;
    // The state takes a DWORD, so the float's bit pattern is passed, not a converted number: -0.5
    // goes out as 0xBF000000.
    for (uint32_t s = 0; s < blendStages; ++s) Stage(s, D3DTSS_MIPMAPLODBIAS, D3DFloatBits(bias));
}

// Keeps the plain pointer and takes no ownership, so the surface must live until CommitStages has
// used it.
void HvD3D8TextureCombiner::SetStageTexture(uint32_t stage, HvSurface* surface)
{
    if (stage < 2) stageSurface_[stage] = surface;
}

void HvD3D8TextureCombiner::SetStageAddressing(uint32_t stage, uint32_t addressing)
{
    if (addressing > 3) return;
    // Bit 2 clamps U and bit 1 clamps V: a value of 2 clamps U and wraps V. Values above 3 leave
    // both as they were.
    Stage(stage, D3DTSS_ADDRESSU, (addressing & 2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    Stage(stage, D3DTSS_ADDRESSV, (addressing & 1) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
}

void HvD3D8TextureCombiner::SetStageFilter(uint32_t stage, uint32_t filter)
{
    // Columns are magnification, minification and mip filter. Filter 4 is linear within a level
    // and takes the nearest level; filter 5 also blends between levels.
    static constexpr DWORD kFilters[6][3] = {
        {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
        {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},   {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT}, {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    };
    if (filter > 5) return;
    Stage(stage, D3DTSS_MAGFILTER, kFilters[filter][0]);
    Stage(stage, D3DTSS_MINFILTER, kFilters[filter][1]);
    Stage(stage, D3DTSS_MIPFILTER, kFilters[filter][2]);
}

// An index of 0 or more selects a vertex coordinate set; a negative one marks an environment
// stage, whose coordinates are generated from the reflection vector.
void HvD3D8TextureCombiner::SetStageTexCoord(uint32_t stage, int32_t texCoordIndex)
{
    if (texCoordIndex >= 0) {
        Stage(stage, D3DTSS_TEXCOORDINDEX, DWORD(texCoordIndex));
        // Switches off the transform that an earlier environment pass may have left on this stage.
        Stage(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        return;
    }
    const D3DMATRIX reflection = context_ ? context_->reflectionMatrix : HvDeviceContext::Identity();
    if (device_) device_->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &reflection);
    // The generation flag sits in the high word and the set index in the low word, so stage 1
    // sends 0x00030001.
    Stage(stage, D3DTSS_TEXCOORDINDEX, stage + D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // The reflection vector has three components, so three must leave the transform.
    Stage(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
}

void HvD3D8TextureCombiner::SetPassBlending()
{
    if (!device_) return;
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Multiplies the pass into the frame buffer: source 0.5 over 0.8 gives 0.4. This stands for a
    // single layer and for a pass that starts right after the first and second groups; other
    // passes choose by their first layer's operation.
    DWORD source = D3DBLEND_DESTCOLOR, destination = D3DBLEND_ZERO;
    const uint32_t firstAndSecond = groupCounts[kFirstGroup] + groupCounts[kSecondGroup];
    if (passStart != firstAndSecond && layers_.Count() != 1 && passStart < layers_.Count()) {
        switch (layers_[passStart].operation) {
        case 0: case 1: case 8: case 9: source = D3DBLEND_ONE; destination = D3DBLEND_ZERO; break;
        case 2: case 10: source = D3DBLEND_ONE; destination = D3DBLEND_ONE; break;
        // Modulating operations keep the multiply set up above.
        case 3: case 4: case 6: case 7: case 11: case 12: break;
        case 5: case 13: source = D3DBLEND_SRCALPHA; destination = D3DBLEND_INVSRCALPHA; break;
        default: return;
        }
    }
    device_->SetRenderState(D3DRS_SRCBLEND, source);
    device_->SetRenderState(D3DRS_DESTBLEND, destination);
}

namespace {

// Uses the device unchecked; CommitStages tests it before any of the Send functions run.
void SendOp(IDirect3DDevice8* device, uint32_t stage, const Op& op, D3DTEXTURESTAGESTATETYPE opType,
            D3DTEXTURESTAGESTATETYPE arg1Type, D3DTEXTURESTAGESTATETYPE arg2Type)
{
    device->SetTextureStageState(stage, opType, op.op);
    if (op.arg1 != kKeep) device->SetTextureStageState(stage, arg1Type, op.arg1);
    if (op.arg2 != kKeep) device->SetTextureStageState(stage, arg2Type, op.arg2);
}

void SendStage(IDirect3DDevice8* device, uint32_t stage, const StageOps& ops)
{
    SendOp(device, stage, ops.color, D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2);
    SendOp(device, stage, ops.alpha, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2);
}

} // namespace

// Modes 0 to 7 fit in one stage. Modes 8 to 15 spend stage 0 on the texture factor and need stage
// 1 for the diffuse colour, so a one-layer pass may occupy two hardware stages.
void HvD3D8TextureCombiner::SendB1(uint32_t mode)
{
    if (mode > 15) return;
    SendStage(device_, 0, kB1Stage0[mode]);
    if (mode <= 7) {
        Disable(1);
        return;
    }
    SendStage(device_, 1, kB1Stage1[mode - 8]);
    Disable(2);
}

// Leaves stage 1 alone; CommitStages must follow up by disabling it or giving it a program.
void HvD3D8TextureCombiner::SendC1Stage0(uint32_t mode)
{
    if (mode <= 15) SendStage(device_, 0, kC1Stage0[mode]);
}

void HvD3D8TextureCombiner::SendB2Stage0(uint32_t mode)
{
    if (mode > 7) return;
    StageOps ops = kB1Stage0[mode];
    // Works on a copy, so the shared table stays intact; alpha comes from the texture factor here
    // and not from the diffuse colour as in B1.
    if (mode == 0) ops.alpha = Sel2(F);
    SendStage(device_, 0, ops);
}

void HvD3D8TextureCombiner::SendTwoStageStage1(uint32_t mode)
{
    if (mode <= 7) SendStage(device_, 1, kStage1[mode]);
}

void HvD3D8TextureCombiner::CommitStages(uint32_t count)
{
    if (!device_) return;
    const uint32_t f = passStart;
    const uint32_t firstAndSecond = groupCounts[kFirstGroup] + groupCounts[kSecondGroup];
    const uint32_t beforeBase = firstAndSecond + groupCounts[kEnvironmentGroup];
    if (count == 0) {
        // Stage 0 is disabled just once for a run of empty passes. Clearing last_ makes the next
        // real pass send its operations again.
        if (last_.count != 0) {
            Disable(0);
            last_ = Program{};
        }
        return;
    }
    // A pass reaching past the last layer changes nothing, which also keeps the f + 1 access below
    // in range.
    if (f + count > layers_.Count()) return;

    Program program;
    program.count = count;
    if (count == 1) {
        // With one layer in each of the three groups beforeBase is 3, so layers 0 to 2 stay
        // untinted and layer 3 is tinted if it allows it.
        program.tinted = f >= beforeBase && tintActive && layers_[f].tintAllowed;
        program.mode0 = layers_[f].operation;
    } else {
        if (f == 0 && tintActive && firstAndSecond == 1) {
            // Forces modulation with the diffuse colour, which carries the tint. This writes to
            // the layer itself, so later readers of layers_ see 3 as well.
            layers_[f].operation = 3;
            program.tinted = true;
        } else {
            // True when either layer of the pass is the first one after the first and second
            // groups. With two layers in those groups, passes starting at 1 or 2 are tinted and
            // one starting at 0 is not.
            program.tinted = tintActive && (f == firstAndSecond || f + 1 == firstAndSecond);
        }
        program.mode0 = layers_[f].operation;
        program.mode1 = layers_[f + 1].operation;
    }

    if (!(program == last_)) {
        if (count == 1) {
            if (program.tinted) SendB1(program.mode0);
            else {
                SendC1Stage0(program.mode0);
                Disable(1);
            }
        } else {
            if (program.tinted) SendB2Stage0(program.mode0);
            else SendC1Stage0(program.mode0);
            SendTwoStageStage1(program.mode1);
            Disable(2);
        }
        last_ = program;
    }

    // Runs even when the program is unchanged, since two passes can share a program but use
    // different textures.
    for (uint32_t s = 0; s < count && s < 2; ++s) {
        HvSurface* surface = stageSurface_[s];
        // Compares surface pointers, not textures: a surface that received a new videoTexture is
        // bound again only after another surface took its stage or after Forget.
        if (boundValid_[s] && boundSurface_[s] == surface) continue;
        device_->SetTexture(s, surface ? surface->videoTexture : nullptr);
        // Direct3D 8 has one current palette for the device, not one per stage, so the last one
        // set here applies to both.
        if (surface && surface->palette)
            if (auto* palette = dynamic_cast<HvD3D8Palette*>(surface->palette))
                if (palette->number != HvD3D8Palette::kNoNumber) device_->SetCurrentTexturePalette(UINT(palette->number));
        boundSurface_[s] = surface;
        boundValid_[s] = true;
    }
}
