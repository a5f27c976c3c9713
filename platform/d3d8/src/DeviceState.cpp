/*
 * Keeps a Direct3D 8 device's pipeline state in CPU memory, so that values set by a caller can be
 * read back later. Setters check their arguments before they write, so a rejected call leaves the
 * earlier value in place, and a failed getter leaves its output alone. Reset puts everything at
 * its defaults and also serves the constructor. Textures, streams and indices are held as plain
 * pointers: nothing here adds or drops a reference, so whoever binds an object has to manage its
 * lifetime.
 */
#include "d3d8/DeviceState.h"

#include <cstring>

// Render states are stored as DWORDs, so float values travel as their bit pattern: 1.0f becomes
// 0x3F800000, not 1. Copying the bytes avoids the undefined behaviour of a pointer cast.
DWORD D3DFloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float D3DBitsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

namespace {

D3DMATRIX Identity()
{
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Accepts view, projection, the eight texture matrices and the 256 world matrices that start at
// D3DTS_WORLD. Both transform accessors use it, so a state that can't be set can't be read either.
bool ValidTransform(uint32_t state)
{
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= D3DTS_WORLD && state < D3DTS_WORLD + 256);
}

} // namespace

D3D8DeviceState::D3D8DeviceState()
{
    Reset(false);
}

// Bound objects are only forgotten here, not released. Where the state's slots stand for
// references, D3D8ReleaseBindings has to run first, because the pointers are gone afterwards.
void D3D8DeviceState::Reset(bool autoDepth)
{
    // Clears every slot first, so states not listed below read as 0.
    renderStates_.fill(0);
    auto rs = [this](D3DRENDERSTATETYPE s, DWORD v) { renderStates_[s] = v; };
    // Depth testing starts on only when the device comes with an automatic depth buffer.
    rs(D3DRS_ZENABLE, autoDepth ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, 1);
    rs(D3DRS_ALPHATESTENABLE, 0);
    rs(D3DRS_LASTPIXEL, 1);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAREF, 0);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    // The fog and point size values are floats and must go through D3DFloatBits; a plain
    // conversion would store the integer 1 instead of the bits of 1.0f.
    rs(D3DRS_FOGSTART, D3DFloatBits(0.0f));
    rs(D3DRS_FOGEND, D3DFloatBits(1.0f));
    rs(D3DRS_FOGDENSITY, D3DFloatBits(1.0f));
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFFu);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(D3DRS_CLIPPING, 1);
    rs(D3DRS_LIGHTING, 1);
    rs(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    rs(D3DRS_COLORVERTEX, 1);
    rs(D3DRS_LOCALVIEWER, 1);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_POINTSIZE, D3DFloatBits(1.0f));
    rs(D3DRS_POINTSIZE_MIN, D3DFloatBits(0.0f));
    rs(D3DRS_MULTISAMPLEANTIALIAS, 1);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);

    for (DWORD stage = 0; stage < kD3DMaxTextureStages; ++stage) {
        auto& s = stageStates_[stage];
        s.fill(0);
        // Only stage 0 is active by default: it multiplies the texture colour with the current
        // colour and takes alpha from the texture alone. The first disabled stage ends the
        // cascade, so later stages have no effect until their operation is set.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the texture coordinate set of its own number, so stage 2 reads
        // set 2.
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        s[D3DTSS_MAXANISOTROPY] = 1;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    // An empty map is enough, because GetTransform answers identity for a matrix that was never
    // set.
    transforms_.clear();
    viewport_ = D3DVIEWPORT8{};
    material_ = D3DMATERIAL8{};
    lights_.clear();
    lightEnabled_.clear();
    for (auto& p : clipPlanes_) p.fill(0.0f);
    textures_.fill(nullptr);
    streams_.fill(nullptr);
    strides_.fill(0);
    indices_ = nullptr;
    baseVertex_ = 0;
    vertexShader_ = 0;
    palettes_.clear();
    currentPalette_ = 0xFFFF;
    // Identity ramp: multiplying by 257 repeats the byte in both halves of the word, so 0 stays 0,
    // 128 becomes 0x8080 and 255 reaches the full 0xFFFF.
    for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 257);
    // A scene left open is dropped as well, so BeginScene succeeds right after a reset.
    inScene_ = false;
}

HRESULT D3D8DeviceState::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const
{
    if (state >= kD3DRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= kD3DMaxTextureStages || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const
{
    if (stage >= kD3DMaxTextureStages || type >= kD3DTextureStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix || !ValidTransform(state)) return D3DERR_INVALIDCALL;
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const
{
    if (!matrix || !ValidTransform(state)) return D3DERR_INVALIDCALL;
    // Looked up with find rather than the index operator, which would insert an entry and isn't
    // available in a const method.
    auto it = transforms_.find(state);
    *matrix = it == transforms_.end() ? Identity() : it->second;
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetViewport(const D3DVIEWPORT8* viewport)
{
    // Equal depths are allowed, which squeezes all output onto a single depth; only a reversed
    // range is refused.
    if (!viewport || viewport->MinZ > viewport->MaxZ) return D3DERR_INVALIDCALL;
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetViewport(D3DVIEWPORT8* viewport) const
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetMaterial(const D3DMATERIAL8* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetMaterial(D3DMATERIAL8* material) const
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return D3D_OK;
}

// The index is a map key, not an array position, so sparse and very large indices work and cost
// one entry each. Setting a light doesn't switch it on.
HRESULT D3D8DeviceState::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (!light) return D3DERR_INVALIDCALL;
    lights_[index] = *light;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetLight(DWORD index, D3DLIGHT8* light) const
{
    auto it = lights_.find(index);
    if (!light || it == lights_.end()) return D3DERR_INVALIDCALL;
    *light = it->second;
    return D3D_OK;
}

HRESULT D3D8DeviceState::LightEnable(DWORD index, BOOL enable)
{
    // Switching a light that was never set, on or off, first defines a default one: white diffuse,
    // pointing along +z. GetLight and GetLightEnable succeed for that index from then on.
    if (!lights_.count(index)) {
        D3DLIGHT8 light;
        light.Diffuse = {1, 1, 1, 0};
        light.Direction = {0, 0, 1};
        lights_[index] = light;
    }
    lightEnabled_[index] = enable != 0;
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetLightEnable(DWORD index, BOOL* enable) const
{
    auto it = lightEnabled_.find(index);
    // Whether the light is defined decides between failure and success. One that was set but never
    // switched has no entry in lightEnabled_ and reads as 0.
    if (!enable || !lights_.count(index)) return D3DERR_INVALIDCALL;
    *enable = it != lightEnabled_.end() && it->second ? 1 : 0;
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetClipPlane(DWORD index, const float* plane)
{
    if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
    // Four coefficients are read, so the caller's array must hold at least that many.
    for (int i = 0; i < 4; ++i) clipPlanes_[index][i] = plane[i];
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetClipPlane(DWORD index, float* plane) const
{
    if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) plane[i] = clipPlanes_[index][i];
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
    // The previous pointer is simply overwritten. A caller that owes it a release must fetch it
    // beforehand, as D3D8ReleaseBindings does. Null unbinds the stage.
    textures_[stage] = texture;
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
    streams_[stream] = buffer;
    strides_[stream] = stride;
    return D3D_OK;
}

IDirect3DVertexBuffer8* D3D8DeviceState::StreamSource(UINT stream, UINT* stride) const
{
    // A null result means either an empty stream or one out of range; in the latter case the
    // stride isn't written.
    if (stream >= kMaxStreams) return nullptr;
    if (stride) *stride = strides_[stream];
    return streams_[stream];
}

HRESULT D3D8DeviceState::SetPaletteEntries(UINT number, const PALETTEENTRY* entries)
{
    if (!entries || number >= kMaxPalettes) return D3DERR_INVALIDCALL;
    // Palettes are always 256 entries, copied in full, so the caller's array may go away
    // afterwards. GetPaletteEntries writes the same 256 back and needs room for them.
    palettes_[number].assign(entries, entries + 256);
    return D3D_OK;
}

HRESULT D3D8DeviceState::GetPaletteEntries(UINT number, PALETTEENTRY* entries) const
{
    auto it = palettes_.find(number);
    if (!entries || it == palettes_.end()) return D3DERR_INVALIDCALL;
    std::copy(it->second.begin(), it->second.end(), entries);
    return D3D_OK;
}

HRESULT D3D8DeviceState::SetCurrentTexturePalette(UINT number)
{
    // A palette must have been given entries before it can be made current; otherwise the earlier
    // choice stays.
    if (!palettes_.count(number)) return D3DERR_INVALIDCALL;
    currentPalette_ = number;
    return D3D_OK;
}

HRESULT D3D8DeviceState::BeginScene()
{
    // Scenes don't nest: a second BeginScene fails and leaves the first open, and EndScene needs
    // an open one.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT D3D8DeviceState::EndScene()
{
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Removes an object from every slot that holds it, by address and without releasing it, so no
// binding outlives the object. The same buffer may sit in several streams, so the loops don't stop
// at the first match. Strides and the base vertex keep their values.
void D3D8DeviceState::Forget(const void* object)
{
    for (auto& t : textures_)
        if (t == object) t = nullptr;
    for (auto& s : streams_)
        if (s == object) s = nullptr;
    if (indices_ == object) indices_ = nullptr;
}
