/*
 * Translates the engine's small state numbers into Direct3D 8 calls on a device that the two
 * classes only borrow. In the render states, most setters go through SendRemembered, which
 * compares a request with the member holding the last one. The fog setters compare nothing: they
 * store their values and send them again on every call, with SendMode choosing the group of states
 * that belongs to a fog mode. With a null device the values are still stored but nothing is sent,
 * so Init has to run once a device exists, or a repeated request would be taken as already sent.
 */
#include "render/backends/HvD3D8RenderStates.h"

#include "render/states/HvRenderState.h"

#include "d3d8/DeviceState.h"

#include <algorithm>

namespace {

// Indexed by the engine's blend factor, so the order is fixed: ordinary transparency is source 2
// and destination 3, which gives SRCALPHA and INVSRCALPHA. SetBlend checks for an index below 10
// before reading.
constexpr DWORD kBlendFactors[10] = {D3DBLEND_ZERO,     D3DBLEND_ONE,         D3DBLEND_SRCALPHA,
                                     D3DBLEND_INVSRCALPHA, D3DBLEND_SRCCOLOR,  D3DBLEND_INVSRCCOLOR,
                                     D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLEND_BOTHSRCALPHA,
                                     D3DBLEND_BOTHINVSRCALPHA};

D3DCOLORVALUE Value(const HvColor& c)
{
    return {c.red, c.green, c.blue, c.alpha};
}

// The remembered-value rule: an unchanged value does nothing; a new one is
// remembered and, when the table has it, sent.
template <size_t N>
void SendRemembered(uint32_t& remembered, uint32_t value, const DWORD (&table)[N], D3DRENDERSTATETYPE state,
                    IDirect3DDevice8* device)
{
    // A value outside the table still replaces the remembered one. Cull modes 2, 7, 2 therefore
    // send CCW, nothing, then CCW again.
    if (remembered == value) return;
    remembered = value;
    if (value < N && device) device->SetRenderState(state, table[value]);
}

} // namespace

void HvD3D8RenderStates::Init(IDirect3D8* newD3d, IDirect3DDevice8* newDevice)
{
    d3d = newD3d;
    device = newDevice;
    // Each sentinel is one past the last valid value, such as 2 for an on/off state, 3 for a
    // three-way one and 8 for a compare function, so no valid request can equal it.
    blendMode = 2;
    blendSource = blendDestination = 10;
    alphaMode = 2;
    alphaFunction = 8;
    alphaReference = 0;
    edgeAntialias = 2;
    dither = 2;
    fillMode = 3;
    cullMode = 3;
    shadeMode = 2;
    depthTest = 2;
    depthFunction = 8;
    depthWrite = 2;
    biasMode = 2;
    bias = 0;
}

void HvD3D8RenderStates::Send(D3DRENDERSTATETYPE state, DWORD value)
{
    if (device) device->SetRenderState(state, value);
}

void HvD3D8RenderStates::SetBlend(uint32_t mode, uint32_t source, uint32_t destination)
{
    blendMode = mode;
    blendSource = source;
    blendDestination = destination;
    if (mode <= 1) Send(D3DRS_ALPHABLENDENABLE, mode == 0 ? 1 : 0);
    // The factors go also while blending is off.
    if (source < 10) Send(D3DRS_SRCBLEND, kBlendFactors[source]);
    // Source and destination are checked separately, so an out-of-range factor leaves that one
    // device state as it was while the other is still updated.
    if (destination < 10) Send(D3DRS_DESTBLEND, kBlendFactors[destination]);
}

void HvD3D8RenderStates::SetAlphaTest(uint32_t mode, uint32_t function, uint8_t reference)
{
    // The reference and the function are touched only when the test is switched on; switching it
    // off keeps both for later.
    if (mode == 0) {
        alphaReference = reference;
        Send(D3DRS_ALPHAREF, reference);
    }
    alphaMode = mode;
    if (mode <= 1) Send(D3DRS_ALPHATESTENABLE, mode == 0 ? 1 : 0);
    if (mode == 0 && function <= 7) {
        alphaFunction = function;
        // The engine counts compare functions from 0 and Direct3D from 1: function 4 becomes 5,
        // D3DCMP_GREATER.
        Send(D3DRS_ALPHAFUNC, function + 1);
    }
}

void HvD3D8RenderStates::SetEdgeAntialias(uint32_t mode)
{
    // Mode 0 means on here, hence the reversed table.
    static constexpr DWORD kValues[2] = {1, 0};
    SendRemembered(edgeAntialias, mode, kValues, D3DRS_EDGEANTIALIAS, device);
}

void HvD3D8RenderStates::SetDither(uint32_t mode)
{
    static constexpr DWORD kValues[2] = {1, 0};
    SendRemembered(dither, mode, kValues, D3DRS_DITHERENABLE, device);
}

void HvD3D8RenderStates::SetFillMode(uint32_t mode)
{
    static constexpr DWORD kValues[3] = {D3DFILL_POINT, D3DFILL_WIREFRAME, D3DFILL_SOLID};
    SendRemembered(fillMode, mode, kValues, D3DRS_FILLMODE, device);
}

void HvD3D8RenderStates::SetCullMode(uint32_t mode)
{
    static constexpr DWORD kValues[3] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
    SendRemembered(cullMode, mode, kValues, D3DRS_CULLMODE, device);
}

void HvD3D8RenderStates::SetShadeMode(uint32_t mode)
{
    static constexpr DWORD kValues[2] = {D3DSHADE_FLAT, D3DSHADE_GOURAUD};
    SendRemembered(shadeMode, mode, kValues, D3DRS_SHADEMODE, device);
}

void HvD3D8RenderStates::SetDepth(uint32_t test, uint32_t function, uint32_t write, uint32_t newBiasMode,
                                  uint32_t newBias)
{
    // Unlike blend, alpha test, dither and edge antialiasing, the depth test and depth write use 0
    // for off and 1 for on.
    static constexpr DWORD kOnOff[2] = {0, 1};
    static constexpr DWORD kCompare[8] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                                          D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
    static constexpr DWORD kZEnable[2] = {D3DZB_FALSE, D3DZB_TRUE};
    SendRemembered(depthTest, test, kZEnable, D3DRS_ZENABLE, device);
    SendRemembered(depthFunction, function, kCompare, D3DRS_ZFUNC, device);
    SendRemembered(depthWrite, write, kOnOff, D3DRS_ZWRITEENABLE, device);
    // Mode and amount are compared as a pair, so a new amount under an unchanged mode 1 still
    // reaches the device.
    if (newBiasMode == biasMode && newBias == bias) return;
    biasMode = newBiasMode;
    bias = newBias;
    // Mode 0 forces a bias of zero whatever amount came with it; modes above 1 are remembered and
    // send nothing.
    if (newBiasMode == 0) Send(D3DRS_ZBIAS, 0);
    else if (newBiasMode == 1) Send(D3DRS_ZBIAS, newBias);
}

void HvD3D8RenderStates::SetMaterial(const HvMaterial& material)
{
    D3DMATERIAL8 m;
    m.Diffuse = Value(material.diffuse);
    m.Ambient = Value(material.ambient);
    m.Specular = Value(material.specular);
    m.Emissive = Value(material.emissive);
    m.Power = material.power;
    if (device) device->SetMaterial(&m);
}

// --- fog --------------------------------------------------------------------

void HvD3D8Fog::Send(D3DRENDERSTATETYPE state, DWORD value)
{
    if (device) device->SetRenderState(state, value);
}

bool HvD3D8Fog::SupportsRangeFog() const
{
    // Without capabilities the answer is no, which makes CheckedMode fall back from mode 4 to mode
    // 3.
    return caps && (caps->RasterCaps & D3DPRASTERCAPS_FOGRANGE);
}

DWORD HvD3D8Fog::PackedColor() const
{
    // Red 300, green 128 and blue 0 pack to 0xFFFF8000.
    return 0xFF000000u | std::min<uint32_t>(red, 255) << 16 | std::min<uint32_t>(green, 255) << 8 |
           std::min<uint32_t>(blue, 255);
}

uint32_t HvD3D8Fog::CheckedMode(uint32_t requested) const
{
    return requested == 4 && !SupportsRangeFog() ? 3 : requested;
}

void HvD3D8Fog::SendMode()
{
    // Modes 1 to 3 use table fog, computed per pixel; 4 and 5 use linear vertex fog with range
    // distance, so the table mode must be NONE for the vertex mode to take effect. An unknown mode
    // leaves the device's fog states alone.
    switch (mode) {
    case 0:
        Send(D3DRS_FOGENABLE, 0);
        Send(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        Send(D3DRS_RANGEFOGENABLE, 0);
        return;
    case 1:
    case 2:
    case 3:
        Send(D3DRS_FOGENABLE, 1);
        Send(D3DRS_FOGTABLEMODE, mode == 1 ? D3DFOG_EXP : mode == 2 ? D3DFOG_EXP2 : D3DFOG_LINEAR);
        Send(D3DRS_RANGEFOGENABLE, 0);
        Send(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        break;
    case 4:
    case 5:
        Send(D3DRS_FOGENABLE, 1);
        Send(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        Send(D3DRS_RANGEFOGENABLE, 1);
        Send(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        break;
    default: return;
    }
    // Render states carry DWORDs, so the float's bit pattern is passed, not its value converted to
    // an integer.
    Send(D3DRS_FOGSTART, D3DFloatBits(start));
    Send(D3DRS_FOGEND, D3DFloatBits(end));
}

void HvD3D8Fog::SetFog(uint32_t newMode, uint32_t r, uint32_t g, uint32_t b, float newStart, float newEnd,
                       float newDensity)
{
    mode = CheckedMode(newMode);
    red = r;
    green = g;
    blue = b;
    start = newStart;
    end = newEnd;
    density = newDensity;
    Send(D3DRS_FOGCOLOR, PackedColor());
    Send(D3DRS_FOGDENSITY, D3DFloatBits(density));
    SendMode();
}

void HvD3D8Fog::SetFogMode(uint32_t newMode)
{
    // Sends the start and end kept from the last SetFog along with the mode, so a caller can
    // switch modes without repeating the distances.
    mode = CheckedMode(newMode);
    SendMode();
}

void HvD3D8Fog::SetFogRed(uint32_t value)
{
    red = value;
    Send(D3DRS_FOGCOLOR, PackedColor());
}

void HvD3D8Fog::SetFogGreen(uint32_t value)
{
    green = value;
    Send(D3DRS_FOGCOLOR, PackedColor());
}

void HvD3D8Fog::SetFogBlue(uint32_t value)
{
    blue = value;
    Send(D3DRS_FOGCOLOR, PackedColor());
}

void HvD3D8Fog::SetFogDensity(float value)
{
    density = value;
    Send(D3DRS_FOGDENSITY, D3DFloatBits(density));
}
