// HvTextureRenderer: the graph's video renderer that copies every picture
// into the Direct3D texture of a surface, on the graph's streaming thread.
//
// The graph delivers exactly the texture's layout (RGB24, RGB32 or RGB565
// by the surface's effective format), so a frame is a row-by-row copy with no
// conversion. Rows and bytes are clipped to the locked texture; a frame the
// texture cannot be locked for is dropped and the frame event stays unset.
#pragma once

#include "video/DShow.h"

#include "sync/Sync.h"

#include <cstdint>

class HvSurface;
struct IDirect3DTexture8;

inline constexpr CLSID CLSID_HvTextureRenderer = {
    0xEEC20E0D, 0xEB21, 0x4501, {0x86, 0xA7, 0x74, 0x3E, 0x22, 0x0C, 0xDF, 0x53}};

class HvTextureRenderer : public CBaseVideoRenderer {
public:
    HvTextureRenderer(HvSurface* surface, HRESULT* result);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    // Lends the locked texture when the whole frame fits it in the accepted
    // layout; the graph then converts into it and DoRenderSample only
    // unlocks. A frame larger than the texture goes by the clipping copy.
    bool LendPictureBuffer(BYTE** bits, long* pitch) override;
    void ReturnPictureBuffer() override;

    HANDLE FrameEvent() const { return frameEvent_; }
    const GUID& AcceptedSubtype() const { return subtype_; }
    uint32_t RowBytes() const { return rowBytes_; }
    int32_t FrameHeight() const { return height_; }
    int32_t FrameWidth() const { return width_; }
    uint32_t SourceStride() const { return stride_; }

protected:
    ~HvTextureRenderer() override;

private:
    HvSurface* surface_;
    IDirect3DTexture8* texture_ = nullptr;
    uint32_t rowBytes_ = 0;
    int32_t height_ = 0;
    int32_t width_ = 0;
    uint32_t stride_ = 0;
    BYTE* lent_ = nullptr;  // the locked texture, while lent to the graph
    HANDLE frameEvent_ = nullptr;
    GUID subtype_;
};
