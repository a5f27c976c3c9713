/*
 * Settles sizes, presentation parameters and bindings for a device and copies pixels between
 * surfaces in CPU memory. The functions keep no data of their own: each works on what its caller
 * passes in. Level counts come first, since the byte total walks exactly the number of levels it
 * is given and does not resolve 0 to a full chain.
 */
#include "DeviceCommon.h"

#include <algorithm>
#include <cstring>

UINT D3D8LevelCount(UINT width, UINT height, UINT levels)
{
    // Counts the shifts until both sides reach zero, so the longer side decides. For 256x64, 256
    // >> 8 is 1 and 256 >> 9 is 0, giving 9 levels; a request for 3 stays 3, while 0 or 12 gives
    // 9.
    UINT full = 1;
    while ((width >> full) || (height >> full)) ++full;
    return levels == 0 || levels > full ? full : levels;
}

uint64_t D3D8ChainBytes(D3DFORMAT format, UINT width, UINT height, UINT levels, UINT faces)
{
    uint64_t bytes = 0;
    // The shorter side stays at 1 once it is used up: 8x2 goes 8x2, 4x1, 2x1, 1x1. Without the
    // clamp the later levels would have a zero dimension. The sum is 64-bit so that large chains
    // with six faces don't wrap.
    for (UINT i = 0; i < levels; ++i)
        bytes += uint64_t(faces) * D3DFormatLevelSize(format, std::max(1u, width >> i), std::max(1u, height >> i));
    return bytes;
}

// The parameters are edited in place, so a false return can still leave defaults filled in. The
// adapter index must be valid for the config's list, as it is used directly.
bool D3D8ValidParams(const D3D8RecordingConfig& config, UINT adapter, D3DPRESENT_PARAMETERS& params,
                     bool (*targetOk)(const D3DPRESENT_PARAMETERS&))
{
    const D3DDISPLAYMODE& current = config.adapters[adapter].current;
    if (params.Windowed) {
        if (params.BackBufferFormat == D3DFMT_UNKNOWN) params.BackBufferFormat = current.Format;
        if (params.BackBufferWidth == 0) params.BackBufferWidth = current.Width;
        if (params.BackBufferHeight == 0) params.BackBufferHeight = current.Height;
    } else {
        bool found = false;
        for (const auto& m : config.adapters[adapter].modes)
            found = found || (m.Width == params.BackBufferWidth && m.Height == params.BackBufferHeight &&
                              m.Format == params.BackBufferFormat);
        if (!found) return false;
    }
    if (targetOk && !targetOk(params)) return false;
    // Set after targetOk has run, so that callback can still see a count of 0.
    if (params.BackBufferCount == 0) params.BackBufferCount = 1;
    if (params.EnableAutoDepthStencil &&
        !config.Supports(D3DRTYPE_SURFACE, params.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL))
        return false;
    return true;
}

void D3D8ReleaseBindings(D3D8DeviceState& state)
{
    for (DWORD stage = 0; stage < kD3DMaxTextureStages; ++stage)
        if (IDirect3DBaseTexture8* t = state.Texture(stage)) {
            // The slot is emptied before the release, since the release may destroy the object and
            // the state would then hold a dead pointer. Each slot accounts for one reference: a
            // texture on two stages is released twice.
            state.SetTexture(stage, nullptr);
            t->Release();
        }
    for (UINT stream = 0; stream < D3D8DeviceState::kMaxStreams; ++stream)
        if (IDirect3DVertexBuffer8* b = state.StreamSource(stream, nullptr)) {
            state.SetStreamSource(stream, nullptr, 0);
            b->Release();
        }
    if (IDirect3DIndexBuffer8* i = state.Indices(nullptr)) {
        state.SetIndices(nullptr, 0);
        i->Release();
    }
}

bool D3D8CopyRectBits(const D3DSURFACE_DESC& source, const uint8_t* sourceBits, const D3DSURFACE_DESC& dest,
                      uint8_t* destBits, const RECT* sourceRects, UINT count, const POINT* destPoints)
{
    const UINT bpp = D3DFormatPitch(source.Format, 1);
    const RECT whole{0, 0, LONG(source.Width), LONG(source.Height)};
    const UINT n = count ? count : 1;
    for (UINT i = 0; i < n; ++i) {
        const RECT r = count ? sourceRects[i] : whole;
        const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
        // Sums in 64 bits: a far destination point must not wrap into range.
        if (r.left < 0 || r.top < 0 || r.right > LONG(source.Width) || r.bottom > LONG(source.Height) ||
            r.left >= r.right || r.top >= r.bottom || p.x < 0 || p.y < 0 ||
            int64_t(p.x) + (r.right - r.left) > LONG(dest.Width) ||
            int64_t(p.y) + (r.bottom - r.top) > LONG(dest.Height))
            return false;
        // Right and bottom are exclusive. A rectangle (2,1)-(6,3) sent to (10,5) copies source
        // rows 1 and 2 to rows 5 and 6, four pixels each, starting at pixel 10. Rows are stepped
        // by each surface's own pitch, as the widths may differ.
        const UINT sp = D3DFormatPitch(source.Format, source.Width);
        const UINT dp = D3DFormatPitch(dest.Format, dest.Width);
        for (LONG y = r.top; y < r.bottom; ++y)
            std::memcpy(destBits + size_t(p.y + (y - r.top)) * dp + size_t(p.x) * bpp,
                        sourceBits + size_t(y) * sp + size_t(r.left) * bpp, size_t(r.right - r.left) * bpp);
    }
    return true;
}
