// The two Direct3D textures behind an HvSurface: creation, release, the
// level-by-level fill from the surface's images and the upload to video
// memory. Direct3D calls go through the device HvSurface::ProbeFormats
// recorded.
#include "render/backends/HvD3D8Palette.h"
#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// Plain pointers to the surfaces that own a D3DPOOL_DEFAULT texture, which Direct3D 8 requires to
// be released before a device reset. The list owns nothing, so a surface must leave it before it
// is destroyed.
std::vector<HvSurface*>& DefaultPool()
{
    static std::vector<HvSurface*> list;
    return list;
}

IDirect3DDevice8* Device()
{
    return HvSurface::ProbedDevice();
}

// The values of formatCode that Convert tells apart. Texels of the first are red, green, blue
// bytes, those of the second alpha, red, green, blue; the third holds 16-bit texels that are
// copied unchanged.
constexpr uint32_t kImage24 = 3;
constexpr uint32_t kImage32 = 4;
constexpr uint32_t kImage4444 = 2;

} // namespace

const std::vector<HvSurface*>& HvSurface::DefaultPoolList()
{
    return DefaultPool();
}

// Listing is by surface, not by texture: one that owns two default-pool textures still appears
// once, so it may be removed only when the last of them goes.
void HvSurface::AddToDefaultPool()
{
    auto& list = DefaultPool();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void HvSurface::RemoveFromDefaultPool()
{
    std::erase(DefaultPool(), this);
}

// Refuses to run over an existing texture, which would lose the only pointer to it. The usual
// staging copy lives in system memory and survives the eviction of the video texture.
bool HvSurface::CreateStagingTexture()
{
    IDirect3DDevice8* device = Device();
    if (!device || stagingTexture) return false;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_SYSTEMMEM;
    // Direct3D 8 allows render targets only in the default pool, so this staging texture needs the
    // pool listing as well.
    if (renderTarget) {
        AddToDefaultPool();
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    }
    const D3DFORMAT d3dFormat = ToD3DFormat(format);
    HRESULT hr;
    if (cube) {
        // The create call writes a pointer of the exact interface type, so a typed local receives
        // it before it is stored in the shared base pointer.
        IDirect3DCubeTexture8* texture = nullptr;
        hr = device->CreateCubeTexture(width, levels, usage, d3dFormat, pool, &texture);
        stagingTexture = texture;
    } else {
        IDirect3DTexture8* texture = nullptr;
        hr = device->CreateTexture(width, height, levels, usage, d3dFormat, pool, &texture);
        stagingTexture = texture;
    }
    if (hr != D3D_OK) {
        stagingTexture = nullptr;
        // Undoes the listing made above, unless a video texture still depends on it.
        if (renderTarget && !videoTexture) RemoveFromDefaultPool();
        return false;
    }
    return true;
}

// Uses the same sides, level count and format index as the staging texture, because UploadToVideo
// copies level by level and CopyRects does not convert between formats. The surface is listed only
// once creation has succeeded.
bool HvSurface::CreateVideoTexture()
{
    IDirect3DDevice8* device = Device();
    if (!device || videoTexture) return false;
    const D3DFORMAT d3dFormat = ToD3DFormat(format);
    HRESULT hr;
    if (cube) {
        IDirect3DCubeTexture8* texture = nullptr;
        hr = device->CreateCubeTexture(width, levels, 0, d3dFormat, D3DPOOL_DEFAULT, &texture);
        videoTexture = texture;
    } else {
        IDirect3DTexture8* texture = nullptr;
        hr = device->CreateTexture(width, height, levels, 0, d3dFormat, D3DPOOL_DEFAULT, &texture);
        videoTexture = texture;
    }
    if (hr != D3D_OK) {
        videoTexture = nullptr;
        return false;
    }
    AddToDefaultPool();
    return true;
}

// Drops the system copy together with the palette that Convert made for it. The palette is handled
// outside the texture test, so it goes back to the manager even when no staging texture exists.
bool HvSurface::ReleaseStagingTexture()
{
    if (stagingTexture) {
        // Tested while both pointers are still set: a surface with a video texture has to stay
        // listed.
        if (renderTarget && !videoTexture) RemoveFromDefaultPool();
        stagingTexture->Release();
        stagingTexture = nullptr;
        compressed = false;
    }
    if (palette) {
        HvRenderDevice* device = HvRenderDevice::Get();
        if (HvSurfaceMgr* manager = device ? device->GetSurfaceMgr() : nullptr) manager->ReleasePalette(palette);
        palette = nullptr;
    }
    return true;
}

bool HvSurface::ReleaseVideoTexture()
{
    if (videoTexture) {
        // A render target's staging texture is in the default pool too and keeps the surface
        // listed.
        if (!(renderTarget && stagingTexture)) RemoveFromDefaultPool();
        videoTexture->Release();
        videoTexture = nullptr;
    }
    return true;
}

// Writes one level into locked texture memory. The source is tightly packed while output rows lie
// pitch bytes apart. Nothing is bounds-checked here: FillLevel and FillCubeLevel first make sure
// that the source is long enough and that w and h fit the level.
void HvSurface::Convert(const HvImage& image, const uint8_t* source, uint32_t w, uint32_t h, uint8_t* rows,
                        int32_t pitch, uint32_t resolved, bool cubeFace)
{
    const size_t texels = size_t(w) * h;
    // Goes row by row because the pitch may be larger than the texels of a row; one block copy
    // would then skew the picture.
    auto copyRows = [&](uint32_t bytesPerTexel) {
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(rows + size_t(y) * size_t(pitch), source + size_t(y) * w * bytesPerTexel, w * bytesPerTexel);
    };
    auto put16 = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    switch (resolved) {
    case 0:
        // R8G8B8 is the little-endian 24-bit word 0xRRGGBB, blue in the first
        // byte, as A8R8G8B8 below: the image's red, green, blue bytes are put
        // in that order, not copied as they stand. Other image formats have
        // no 24-bit form here and write nothing.
        if (image.formatCode != kImage24 && image.formatCode != kImage32) break;
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* out = rows + size_t(y) * size_t(pitch);
            for (uint32_t x = 0; x < w; ++x, out += 3) {
                const size_t i = size_t(y) * w + x;
                // The extra byte skips the leading alpha of a 32-bit texel, so that p points at
                // red in both cases.
                const uint8_t* p = image.formatCode == kImage24 ? source + i * 3 : source + i * 4 + 1;
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
            }
        }
        break;
    case 1:
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* out = rows + size_t(y) * size_t(pitch);
            for (uint32_t x = 0; x < w; ++x, out += 4) {
                const size_t i = size_t(y) * w + x;
                if (image.formatCode == kImage24) {
                    const uint8_t* p = source + i * 3;
                    // The image has no alpha of its own: plain textures get 255, cube faces 0.
                    out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = cubeFace ? 0 : 255;
                } else if (image.formatCode == kImage32) {
                    const uint8_t* p = source + i * 4;
                    // Reverses the four bytes, from alpha, red, green, blue to the blue, green,
                    // red, alpha order of A8R8G8B8 in memory.
                    out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
                } else {
                    return;
                }
            }
        }
        break;
    case 2:
    // No conversion takes place, so the image must already hold 16-bit texels in the layout of the
    // texture.
    case 3: copyRows(2); break;
    case 4:
        if (image.formatCode == kImage4444) {
            copyRows(2);
            break;
        }
        if (image.formatCode != kImage24 && image.formatCode != kImage32) break;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                uint32_t v;
                if (image.formatCode == kImage24) {
                    const uint8_t* p = source + i * 3;
                    v = uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4);
                } else {
                    const uint8_t* p = source + i * 4;
                    // Keeps the upper four bits of each channel: alpha FF, red 80, green 40, blue
                    // 20 become 0xF842, stored as the bytes 42 F8.
                    v = uint32_t(p[0] >> 4) << 12 | uint32_t(p[1] >> 4) << 8 | uint32_t(p[2] >> 4) << 4 |
                        uint32_t(p[3] >> 4);
                }
                put16(rows + size_t(y) * size_t(pitch) + x * 2, v);
            }
        break;
    case 5:
        // Made by the first level converted and shared by the later ones; ReleaseStagingTexture
        // hands it back.
        if (!palette) {
            HvRenderDevice* device = HvRenderDevice::Get();
            if (HvSurfaceMgr* manager = device ? device->GetSurfaceMgr() : nullptr)
                palette = manager->CreatePalette(image.palette.data(), image.paletteEntryCount,
                                                 image.colorEntrySize == 2 ? 3 : 1);
        }
        // Two indices share a byte, the upper half first: 0xA7 gives 10, then 7. The source is
        // packed across row ends, so with a width of 3 the first texel of row 1 is the lower half
        // of byte 1. That is why i runs over the whole level and not over each row.
        if (image.indexBits == 4) {
            for (size_t i = 0; i < texels; ++i) {
                const uint8_t b = source[i / 2];
                rows[(i / w) * size_t(pitch) + i % w] = (i % 2 == 0) ? uint8_t(b >> 4) : uint8_t(b & 15);
            }
        } else {
            copyRows(1);
        }
        break;
    // Compressed indices write nothing.
    default: break;
    }
}

namespace {

// The bytes a level of w x h texels of the image takes.
size_t LevelBytes(const HvImage& image, uint32_t w, uint32_t h)
{
    return size_t(image.PixelDataSize(w, h));
}

// Level 0 is the image itself and level n is mipLevels[n - 1]. The result points into the image,
// so it must be fetched after any rescaling.
const std::vector<uint8_t>* LevelSource(const HvImage& image, uint32_t level)
{
    if (level == 0) return &image.pixels;
    return level - 1 < image.mipLevels.size() ? &image.mipLevels[level - 1] : nullptr;
}

} // namespace

// Level 0 has to be filled first: it may replace the image with one scaled to the texture and
// rebuild the mip levels that later calls read.
void HvSurface::FillLevel(uint32_t level)
{
    auto* texture = static_cast<IDirect3DTexture8*>(stagingTexture);
    D3DSURFACE_DESC desc;
    if (texture->GetLevelDesc(level, &desc) != D3D_OK) return;
    HvImage& image = images[0];
    if (level == 0 && (image.width != desc.Width || image.height != desc.Height)) {
        HvImage smaller;
        if (image.SubSample(smaller, desc.Width, desc.Height)) {
            // Carried over before GenerateMipLevels runs, so the new image keeps the mip settings
            // FillTexture made.
            smaller.properties = image.properties;
            image = std::move(smaller);
            image.GenerateMipLevels();
        }
    }
    const uint32_t w = level == 0 ? image.width : image.width >> level;
    const uint32_t h = level == 0 ? image.height : image.height >> level;
    const std::vector<uint8_t>* source = LevelSource(image, level);
    const uint32_t resolved = ResolveFormat();
    // A level whose source is missing or short, or larger than the texture's
    // level, writes nothing rather than reading or writing past an end.
    const bool usable = source && w && h && w <= desc.Width && h <= desc.Height &&
                        source->size() >= LevelBytes(image, w, h);
    D3DLOCKED_RECT locked;
    if (texture->LockRect(level, &locked, nullptr, 0) != D3D_OK) return;
    if (usable) Convert(image, source->data(), w, h, static_cast<uint8_t*>(locked.pBits), locked.Pitch, resolved, false);
    // Stores the index that was really used, so that the video texture and later reads work from
    // the same format.
    format = resolved;
    texture->UnlockRect(level);
}

// Unlike FillLevel this never rescales: a face larger than the level is left unwritten, as are
// faces without an image. One description serves all six faces, which share their size.
void HvSurface::FillCubeLevel(uint32_t level)
{
    auto* texture = static_cast<IDirect3DCubeTexture8*>(stagingTexture);
    D3DSURFACE_DESC desc;
    if (texture->GetLevelDesc(level, &desc) != D3D_OK) return;
    const uint32_t resolved = ResolveFormat();
    for (uint32_t face = 0; face < 6 && face < images.size(); ++face) {
        const HvImage& image = images[face];
        const uint32_t w = image.width >> level, h = image.height >> level;
        D3DLOCKED_RECT locked;
        if (texture->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0) != D3D_OK) return;
        const std::vector<uint8_t>* source = LevelSource(image, level);
        if (source && w && h && w <= desc.Width && h <= desc.Height && source->size() >= LevelBytes(image, w, h))
            Convert(image, source->data(), w, h, static_cast<uint8_t*>(locked.pBits), locked.Pitch, resolved, true);
        format = resolved;
        texture->UnlockRect(D3DCUBEMAP_FACES(face), level);
    }
}

// Fills every level of the staging texture, then frees the image buffers, since the texture now
// holds the picture. Another fill needs the images loaded again.
void HvSurface::FillTexture()
{
    if (!stagingTexture || images.empty()) return;
    if (levels > 1)
        for (HvImage& image : images) {
            image.properties.flags[2] = 1;
            // The count leaves out level 0, so a texture of 4 levels needs 3 mip levels. They are
            // rebuilt only when the image was prepared for a different number.
            if (image.properties.mipCount != levels - 1) {
                image.properties.mipCount = levels - 1;
                image.GenerateMipLevels();
            }
        }
    for (uint32_t level = 0; level < levels; ++level) {
        if (cube) FillCubeLevel(level);
        else FillLevel(level);
    }
    for (HvImage& image : images) image.FreeBuffers();
}

namespace {

// Copies one level surface to another; the recording and the real device
// both take a whole-surface copy from system to video memory.
void CopyLevel(IDirect3DDevice8* device, IDirect3DSurface8* from, IDirect3DSurface8* to)
{
    // Passing null and 0 for the rectangles copies the whole surface.
    if (from && to) device->CopyRects(from, nullptr, 0, to, nullptr);
    // The level getters added a reference to each surface. It is given back here even when the
    // other one is missing and nothing was copied.
    if (from) from->Release();
    if (to) to->Release();
}

} // namespace

// Needs both textures and does nothing if either is absent. The staging copy is only read, so the
// upload can be repeated after an eviction.
void HvSurface::UploadToVideo()
{
    IDirect3DDevice8* device = Device();
    if (!device || !stagingTexture || !videoTexture) return;
    // For a render target only the top level is copied.
    const uint32_t count = renderTarget ? 1 : levels;
    for (uint32_t level = 0; level < count; ++level) {
        if (cube) {
            auto* from = static_cast<IDirect3DCubeTexture8*>(stagingTexture);
            auto* to = static_cast<IDirect3DCubeTexture8*>(videoTexture);
            for (int face = 0; face < 6; ++face) {
                // Starting from null lets CopyLevel recognise a getter that failed.
                IDirect3DSurface8* a = nullptr;
                IDirect3DSurface8* b = nullptr;
                from->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &a);
                to->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &b);
                CopyLevel(device, a, b);
            }
        } else {
            IDirect3DSurface8* a = nullptr;
            IDirect3DSurface8* b = nullptr;
            static_cast<IDirect3DTexture8*>(stagingTexture)->GetSurfaceLevel(level, &a);
            static_cast<IDirect3DTexture8*>(videoTexture)->GetSurfaceLevel(level, &b);
            CopyLevel(device, a, b);
        }
    }
}
