/*
 * Puts decoded video frames into level 0 of a surface's Direct3D texture. The constructor settles
 * the texture and the one subtype CheckMediaType will accept, and SetMediaType turns the agreed
 * format into row size, stride and signed height. DoRenderSample then finishes a frame in one of
 * two ways: it unlocks a buffer lent earlier by LendPictureBuffer, or it locks the texture and
 * copies row by row. Both ways mark the surface for upload and signal the frame event. Until
 * SetMediaType succeeds the height is 0, and both lending and rendering refuse.
 */
#include "sound/video/HvTextureRenderer.h"

#include "foundation/HvLog.h"
#include "foundation/LogDirectXError.h"
#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"

#include "d3d8/d3d8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdlib>

namespace {

IDirect3DTexture8* SurfaceTexture(HvSurface* surface)
{
    // The staging copy is the lockable one; the device uploads it to the video
    // texture when the surface is next prepared, on its own thread.
    IDirect3DBaseTexture8* base = surface->stagingTexture ? surface->stagingTexture : surface->videoTexture;
    // The downcast below is valid only for a plain 2D texture, so cube and volume textures count
    // as none.
    if (!base || base->GetType() != D3DRTYPE_TEXTURE) return nullptr;
    return static_cast<IDirect3DTexture8*>(base);
}

// Gives 0 for a format it does not know: lending is then refused, and the copy is bounded by the
// lock's pitch instead.
uint32_t BytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
    }
}

}  // namespace

HvTextureRenderer::HvTextureRenderer(HvSurface* surface, HRESULT* result)
    : CBaseVideoRenderer(CLSID_HvTextureRenderer, nullptr, nullptr, result), surface_(surface)
{
    HRESULT hr = E_FAIL;
    if (surface_) {
        texture_ = SurfaceTexture(surface_);
        if (!texture_) {
            HvRenderDevice* device = HvRenderDevice::Get();
            if (device && device->PrepareSurface(surface_)) texture_ = SurfaceTexture(surface_);
            else HvLog::Line("Media Player:  Unable to Load Texture: ");
        }
        switch (surface_->ResolveFormat()) {
        case 0: subtype_ = MEDIASUBTYPE_RGB24; break;
        case 1: subtype_ = MEDIASUBTYPE_RGB32; break;
        default: subtype_ = MEDIASUBTYPE_RGB565; break;
        }
        if (texture_) hr = S_OK;
    }
    // Auto-reset and initially unset: one wait consumes the signal, and frames finished before
    // that wait merge into one.
    frameEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (result) *result = hr;
}

HvTextureRenderer::~HvTextureRenderer()
{
    ReturnPictureBuffer();
    if (frameEvent_) CloseHandle(frameEvent_);
}

HRESULT HvTextureRenderer::CheckMediaType(const CMediaType* type)
{
    // Another format block is an invalid argument, while a readable one with the wrong subtype is
    // only a mismatch (E_FAIL).
    if (!type || type->formattype != FORMAT_VideoInfo) return E_INVALIDARG;
    if (type->majortype == MEDIATYPE_Video && type->subtype == subtype_) return S_OK;
    return E_FAIL;
}

HRESULT HvTextureRenderer::SetMediaType(const CMediaType* type)
{
    if (!type || type->formattype != FORMAT_VideoInfo || !type->pbFormat || type->cbFormat < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    VIDEO_BITMAPINFOHEADER h;
    std::memcpy(&h, type->pbFormat + offsetof(VIDEOINFOHEADER, bmiHeader), sizeof h);
    // A height of 0 has no rows to divide the image size by.
    if (h.biHeight == 0 || h.biWidth <= 0 || h.biBitCount < 8) return E_INVALIDARG;
    // For 24 bits and a width of 322 a row holds 966 bytes, and with no image size given the
    // stride becomes 968.
    rowBytes_ = uint32_t(h.biBitCount / 8) * uint32_t(h.biWidth);
    height_ = h.biHeight;
    width_ = h.biWidth;
    uint32_t rows = uint32_t(std::abs(int64_t(h.biHeight)));
    // An uncompressed format may leave the size 0: rows are then padded to 4.
    stride_ = h.biSizeImage ? h.biSizeImage / rows : (rowBytes_ + 3u) & ~3u;
    return S_OK;
}

bool HvTextureRenderer::LendPictureBuffer(BYTE** bits, long* pitch)
{
    if (!bits || !pitch || !texture_ || height_ == 0 || lent_) return false;
    D3DSURFACE_DESC desc{};
    if (texture_->GetLevelDesc(0, &desc) < 0) return false;
    uint32_t texel = BytesPerTexel(desc.Format);
    uint32_t rows = uint32_t(std::abs(int64_t(height_)));
    // A 640x480 RGB565 frame needs 1280 bytes a row, so a 512 texel wide texture (1024 bytes) is
    // not lent.
    if (texel == 0 || uint64_t(desc.Width) * texel < rowBytes_ || desc.Height < rows) return false;
    D3DLOCKED_RECT locked{};
    // A failed lock is logged by the copy that follows, which then fails too.
    if (texture_->LockRect(0, &locked, nullptr, 0) < 0) return false;
    // lent_ is not set yet, so nothing later would undo this lock.
    if (!locked.pBits || locked.Pitch < int(rowBytes_)) {
        texture_->UnlockRect(0);
        return false;
    }
    lent_ = static_cast<BYTE*>(locked.pBits);
    *bits = lent_;
    *pitch = locked.Pitch;
    return true;
}

void HvTextureRenderer::ReturnPictureBuffer()
{
    if (!lent_) return;
    lent_ = nullptr;
    texture_->UnlockRect(0);
}

HRESULT HvTextureRenderer::DoRenderSample(IMediaSample* sample)
{
    if (!sample || !texture_ || height_ == 0) return E_FAIL;
    // A sample with its own memory did not fill the lent texture: the loan ends here so that the
    // copy can lock again.
    if (lent_) {
        BYTE* source = nullptr;
        sample->GetPointer(&source);
        if (source != lent_) ReturnPictureBuffer();
    }
    if (lent_) {
        // The graph converted the picture into the texture itself.
        lent_ = nullptr;
        HRESULT hr = texture_->UnlockRect(0);
        if (hr < 0) return LogDirectXError("Unable To Unock Video Texture:   ", hr), E_FAIL;
        surface_->needsUpload = true;
        SetEvent(frameEvent_);
        return S_OK;
    }
    D3DLOCKED_RECT locked{};
    HRESULT hr = texture_->LockRect(0, &locked, nullptr, 0);
    if (hr < 0) return LogDirectXError("Unable To Lock Video Texture:   ", hr), E_FAIL;
    BYTE* source = nullptr;
    sample->GetPointer(&source);
    long size = sample->GetActualDataLength();
    D3DSURFACE_DESC desc{};
    texture_->GetLevelDesc(0, &desc);
    // The copy is clipped to the texture and to the sample: a frame larger
    // than the surface shows its top-left part, a short sample its first rows.
    uint32_t texel = BytesPerTexel(desc.Format);
    uint32_t textureRowBytes = texel ? desc.Width * texel : uint32_t(std::max(locked.Pitch, 0));
    uint32_t copyBytes = std::min(rowBytes_, textureRowBytes);
    uint32_t rows = uint32_t(std::abs(int64_t(height_)));
    uint32_t shown = std::min(rows, desc.Height);
    if (source && size > 0 && locked.pBits && copyBytes > 0) {
        auto* dest = static_cast<BYTE*>(locked.pBits);
        int64_t pitch = locked.Pitch;
        // With 480 bottom-up rows and a 256 row texture, source rows 0 to 223 are skipped and row
        // 224 lands on picture row 255.
        for (uint32_t i = 0; i < rows; ++i) {
            // Bottom-up: source row i is picture row rows - 1 - i.
            uint32_t pictureRow = height_ > 0 ? rows - 1 - i : i;
            if (pictureRow >= shown) continue;
            uint64_t from = uint64_t(i) * stride_;
            // Offsets never shrink as i grows, so the first row that does not fit ends the copy.
            if (from + copyBytes > uint64_t(size)) break;
            std::memcpy(dest + int64_t(pictureRow) * pitch, source + from, copyBytes);
        }
    }
    hr = texture_->UnlockRect(0);
    if (hr < 0) return LogDirectXError("Unable To Unock Video Texture:   ", hr), E_FAIL;
    // Set before the event, so a thread woken by it finds the flag in place.
    surface_->needsUpload = true;
    SetEvent(frameEvent_);
    return S_OK;
}
