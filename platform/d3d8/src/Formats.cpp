/*
 * Computes byte sizes for vertex formats and for texture or surface levels, keeping no state. A
 * level's size is its row pitch times its rows, and the pitch comes from the block size or the
 * bytes per pixel. Zero travels up that chain to mean an unsized format or a result beyond 32
 * bits.
 */
#include "d3d8/d3d8.h"

// XYZ, a normal and one texture set give 12 + 12 + 8 = 32. DecodeFVF adds up the same fields and
// rejects a nonzero size that differs from its own, so change both together.
UINT D3DFVFVertexSize(DWORD fvf)
{
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case 0x008: size = 20; break; // two blend weights
    case 0x00A: size = 24; break;
    case 0x00C: size = 28; break;
    case 0x00E: size = 32; break;
    default: return 0;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return 0;
    // Sets whose size bits (16 + 2 * set) are not zero are not two floats.
    if (fvf >> 16) return 0;
    return size + sets * 8;
}

bool D3DFormatIsCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

bool D3DFormatIsDepth(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D16:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return true;
    default: return false;
    }
}

namespace {

UINT BytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_D16:
    case D3DFMT_D15S1: return 2;
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8: return 1;
    default: return 0;
    }
}

} // namespace

UINT D3DFormatPitch(D3DFORMAT format, UINT width)
{
    if (width == 0) width = 1;
    if (D3DFormatIsCompressed(format)) {
        // A partial block takes a whole one: width 5 in DXT1 gives 2 blocks, 16 bytes.
        const UINT blocks = (width + 3) / 4;
        return blocks * (format == D3DFMT_DXT1 ? 8 : 16);
    }
    // Widened before multiplying, so the range check sees the true product.
    const uint64_t pitch = uint64_t(width) * BytesPerPixel(format);
    return pitch > 0xFFFFFFFFu ? 0 : UINT(pitch);
}

UINT D3DFormatLevelSize(D3DFORMAT format, UINT width, UINT height)
{
    if (height == 0) height = 1;
    // Compressed rows are rows of blocks: 5x5 in DXT1 is 2 rows of 16 bytes, 32 in all.
    const uint64_t rows = D3DFormatIsCompressed(format) ? (height + 3) / 4 : height;
    const uint64_t size = uint64_t(D3DFormatPitch(format, width)) * rows;
    return size > 0xFFFFFFFFu ? 0 : UINT(size);
}
