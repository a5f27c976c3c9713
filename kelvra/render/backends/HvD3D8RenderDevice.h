// HvD3D8RenderDevice: the Direct3D 8 render device. It chooses the adapter
// and the display mode, creates the Direct3D device and its back ends (render
// states, surfaces, texture stages, fog) and hands them the Direct3D pointers,
// switches window sizes and display modes with a device reset, answers the
// game window's messages, sets the gamma ramp and presents every frame.
//
// Tables are fixed: at most 10 adapters, 150 usable modes an adapter, and
// during enumeration 20 distinct formats and 100 distinct modes of at least
// 640 x 480; what does not fit is left out and logged once per adapter.
//
// Reset order: a Direct3D 8 device cannot be reset while default-pool objects
// live, so ResetDevice first evicts every video texture, unbinds the stream
// and indices, runs the release hooks (geometry nodes, mesh parts, primitive
// lists: HvRenderDevice::AddReleaseHook), releases the dynamic mesh batches'
// buffers and the render-target textures (the surfaces keep their
// system-memory copies), then resets, hands the back ends the pointers again,
// re-creates the render targets and rebuilds the dynamic batches; evicted
// textures and the nodes' buffers come back when next drawn.
//
// The window's size is what the window layer last reported (SetClientSize);
// a size change that keeps the client size causes no reset. Main thread only;
// the device is created with D3DCREATE_MULTITHREADED.
#pragma once

#include "render/device/HvRenderDevice.h"

#include "d3d8/d3d8.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HvD3D8SurfaceMgr;
class HvD3D8TextureCombiner;
class HvD3D8RenderStates;
class HvD3D8Fog;
class HvCamera;
class HvScreenQuad;

struct HvD3D8ModeInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
};

struct HvD3D8AdapterInfo {
    static constexpr uint32_t kMaxModes = 150;

    D3DADAPTER_IDENTIFIER8 identifier;
    uint32_t ordinal = 0;
    D3DCAPS8 caps;
    bool canRunWindowed = false;
    uint32_t currentMode = 0;
    uint32_t modeCount = 0;
    HvD3D8ModeInfo modes[kMaxModes];
};

class HvD3D8RenderDevice : public HvRenderDevice {
public:
    static constexpr uint32_t kMaxAdapters = 10;
    static constexpr uint32_t kMaxFormats = 20;
    static constexpr uint32_t kMaxEnumeratedModes = 100;

    HvD3D8RenderDevice();
    ~HvD3D8RenderDevice() override;

    // Where the Direct3D object comes from (Direct3DCreate8 by default).
    void SetDirect3DFactory(std::function<IDirect3D8*()> factory) { factory_ = std::move(factory); }

    bool Initialize(HWND window, uint32_t flags) override;
    bool Shutdown() override;
    int32_t GetWidth() const override { return int32_t(params_.BackBufferWidth); }
    int32_t GetHeight() const override { return int32_t(params_.BackBufferHeight); }
    int32_t GetColorBits() const override;
    int32_t GetDepthBits() const override;
    bool IsVSync() const override { return params_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC; }
    bool SetSuspended(bool suspended) override;
    bool IsWindowed() const override { return windowed_; }
    bool BeginScene() override;
    bool EndFrame(const HvScreenRect* viewport, bool viewportOnly) override;
    bool Clear(int32_t) override;
    bool ClearDepth(int32_t) override;
    bool SetGamma(float value) override;
    float GetGamma() const override { return gamma_; }
    bool SupportsFullScreenGamma() const override { return (caps_.Caps2 & D3DCAPS2_FULLSCREENGAMMA) != 0; }
    bool HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) override;
    int32_t GetBackBufferKind() const override { return int32_t(colorClass_); }
    void SetAmbientColor(const HvColor& color) override;
    bool SupportsDXT1() const override { return IsTextureFormatSupported(D3DFMT_DXT1); }
    bool SupportsDXT2() const override { return IsTextureFormatSupported(D3DFMT_DXT2); }
    bool SupportsDXT3() const override { return IsTextureFormatSupported(D3DFMT_DXT3); }
    bool SupportsDXT4() const override { return IsTextureFormatSupported(D3DFMT_DXT4); }
    bool SupportsDXT5() const override { return IsTextureFormatSupported(D3DFMT_DXT5); }
    bool SupportsPointSprites() const override { return caps_.MaxPointSize > 1.0f; }
    IDirect3DSurface8* GetBackBuffer() override;
    IDirect3DSurface8* GetDepthStencilSurface() override;
    void SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
    IDirect3DSurface8* CreateRenderTarget(uint32_t width, uint32_t height) override;

    static int32_t ColorBitsOf(D3DFORMAT format);
    static int32_t DepthBitsOf(D3DFORMAT format);
    // Mode order of the table: by format rank A1R5G5B5, X1R5G5B5, R5G6B5,
    // A8R8G8B8, X8R8G8B8 when the formats differ, else by width and height.
    static bool CompareModes(const HvD3D8ModeInfo& a, const HvD3D8ModeInfo& b);
    // The 256 ramp entries of a gamma value (0.5 the identity).
    static void BuildGammaRamp(float value, D3DGAMMARAMP& ramp);

    // Full screen with other colour bits than 16 or 32 changes nothing (true);
    // otherwise the reset's result.
    bool SetDisplayMode(uint32_t width, uint32_t height, uint32_t colorBits, uint32_t depthBits, bool vsync);
    // True when the device was reset; false when Reset failed twice (logged).
    bool ResetDevice();
    void GetModeTable(const HvD3D8ModeInfo*& first, uint32_t& count) const;
    bool IsDepthBitsSupported(D3DFORMAT backBufferFormat, uint32_t depthBits) const;
    bool IsTextureFormatSupported(D3DFORMAT format) const;
    // The client size the window layer reports after a size change.
    void SetClientSize(uint32_t width, uint32_t height);
    // The colour depth the first full-screen mode prefers among the 640 x 480
    // modes (16 or 32, set before Initialize); another depth where the
    // adapter has none of it.
    void SetPreferredColorBits(uint32_t bits) { preferredColorBits_ = bits; }

    // --- read-only views for the options screen, the statistics and tests ---
    uint32_t AdapterCount() const { return adapterCount_; }
    const HvD3D8AdapterInfo& Adapter(uint32_t i) const { return adapters_[i]; }
    uint32_t CurrentAdapter() const { return currentAdapter_; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return params_; }
    const D3DSURFACE_DESC& BackBufferDesc() const { return backBufferDesc_; }
    D3DFORMAT DepthFormat() const { return depthFormat_; }
    bool OverdrawView() const { return overdraw_; }
    const std::u16string& Description() const { return description_; }
    IDirect3D8* Direct3D() const { return d3d_; }
    IDirect3DDevice8* Device() const { return device_; }
    HvD3D8SurfaceMgr* D3D8SurfaceMgr() const;
    HvD3D8TextureCombiner* D3D8Combiner() const;

    // --- statistics overlay (HvD3D8Statistics.cpp) ---
    // The frame-rate line and the device description, every frame while the
    // frame-rate switch is on.
    void DrawFrameRate();
    // The totals, geometry, texture-memory and scene pages, each line judged
    // by its budget: over it, red or yellow whatever the page switch (and the
    // warning flag is set); else green, only while its page is on.
    void DrawStatistics() override;
    // Milliseconds for the frame-rate line (tests); timeGetTime otherwise.
    void SetClock(uint32_t (*clock)()) { clock_ = clock; }
    float FramesPerSecond() const { return framesPerSecond_; }

    // --- diagnostic quads (HvD3D8Statistics.cpp) ---
    // The camera the end of a frame draws its quads through: the display
    // hands its interface camera; without one no quad is drawn.
    void SetOverlayCamera(HvCamera* camera) { overlayCamera_ = camera; }
    HvCamera* OverlayCamera() const { return overlayCamera_; }
    // While a budget is exceeded, the danger sign blinks in the top right
    // corner: the blink timer gathers the time since the last frame-rate
    // measurement, modulo 50, and the sign shows while it is below 25.
    void DrawWarningSign(HvCamera* camera);
    // The overdraw view: BeginOverdrawCount before the scene makes every
    // drawn pixel count up in the stencil buffer; DrawOverdraw paints each
    // pixel in the colour of the highest set bit of its count.
    void BeginOverdrawCount();
    void DrawOverdraw(HvCamera* camera);
    static const HvColor kOverdrawColours[8];

    bool warningFlag = false;
    float warningBlinkTimer = 0.0f;

    // Default-pool objects out before a reset, the render targets back after
    // (the device's own restore step: a reset runs both, and the game's
    // display runs the restore again in its own order after a reset; what is
    // back already is left alone).
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();

protected:
    bool BuildAdapterTable();
    bool CreateD3DDevice();
    void BindBackEnds();
    void RefreshRectangles();

private:
    bool BuildAdapter(uint32_t ordinal, HvD3D8AdapterInfo& info);
    void ClassifyBackBuffer(const char** name);
    void ReadBackBufferDesc();
    void ChooseDepthFormat(uint32_t depthBits);
    void ApplyOverdrawRule();

    std::function<IDirect3D8*()> factory_;
    bool suspended_ = false;
    uint32_t adapterCount_ = 0;
    HvD3D8AdapterInfo adapters_[kMaxAdapters];
    uint32_t currentAdapter_ = 0;
    bool windowed_ = true;
    uint32_t preferredColorBits_ = 16;
    HWND window_ = nullptr;
    RECT windowRect_, clientRect_;
    uint32_t reportedWidth_ = 640, reportedHeight_ = 480;
    std::u16string description_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    D3DDISPLAYMODE desktop_;
    D3DCAPS8 caps_;
    uint32_t colorClass_ = 2;
    D3DPRESENT_PARAMETERS params_;
    D3DSURFACE_DESC backBufferDesc_;
    uint32_t autoDepth_ = 1;
    bool overdraw_ = false;
    D3DFORMAT depthFormat_ = D3DFMT_D16;
    std::vector<HvSurface*> releasedTargets_;
    // Unlisted surfaces drawn from a video texture filled from their staging
    // copy (a video's frames): theirs comes back, refilled, after the reset.
    std::vector<HvSurface*> releasedVideo_;
    uint32_t (*clock_)() = nullptr;
    float lastRateTime_ = -1.0f;
    uint32_t rateFrames_ = 0;
    float framesPerSecond_ = 0.0f;
    float sinceRate_ = 0.0f;
    std::u16string rateText_;
    HvCamera* overlayCamera_ = nullptr;
    HvSurface* warningSurface_ = nullptr;
    std::unique_ptr<HvScreenQuad> warningQuad_;
    std::unique_ptr<HvScreenQuad> overdrawQuad_;
    bool warningMade_ = false;
    bool overdrawMade_ = false;
};
