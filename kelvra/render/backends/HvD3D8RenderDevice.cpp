/*
 * Runs a Direct3D 8 device from the choice of adapter to the presented frame. Initialize lists
 * adapters and modes, creates the device, then makes the back ends and hands them its pointers
 * through BindBackEnds. Later changes of mode or window size edit params_ and go through
 * ResetDevice, which frees what the device holds, resets it, and then binds and restores
 * everything again. Shutdown lets go of states and surfaces before the device itself.
 */
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvScreenQuad.h"

#include "render/backends/HvD3D8Palette.h"
#include "render/backends/HvD3D8RenderStates.h"
#include "render/backends/HvD3D8SurfaceMgr.h"
#include "render/backends/HvD3D8TextureCombiner.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvDeviceSceneParts.h"
#include "render/surfaces/HvSurface.h"

#include "foundation/HvLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr UINT kWmPaint = 0x000F;
constexpr UINT kWmGetMinMaxInfo = 0x0024;
constexpr UINT kWmNcHitTest = 0x0084;
constexpr UINT kWmExitSizeMove = 0x0232;
constexpr LRESULT kHtClient = 1;

// The record WM_GETMINMAXINFO points at.
struct MinMaxInfo {
    // The order and types must match the Windows MINMAXINFO record, because the message handler
    // writes minTrackSize through a cast of lParam.
    POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};

bool Is16Bit(D3DFORMAT f)
{
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}

bool Is32Bit(D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

// Gives the sort position of a display format, the 16-bit ones before the 32-bit ones, or -1 for a
// format that is not listed.
int FormatRank(D3DFORMAT f)
{
    static constexpr D3DFORMAT kOrder[5] = {D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8,
                                            D3DFMT_X8R8G8B8};
    for (int i = 0; i < 5; ++i)
        if (kOrder[i] == f) return i;
    return -1;
}

} // namespace

HvD3D8RenderDevice::HvD3D8RenderDevice()
{
    // Initialize creates Direct3D through this member, and treats an empty factory like a failed
    // creation.
    factory_ = [] { return Direct3DCreate8(D3D_SDK_VERSION); };
    clientRect_ = {0, 0, LONG(reportedWidth_), LONG(reportedHeight_)};
    windowRect_ = clientRect_;
}

HvD3D8RenderDevice::~HvD3D8RenderDevice()
{
    // A device left open still gives its Direct3D objects back.
    if (d3d_ || device_) Shutdown();
}

HvD3D8SurfaceMgr* HvD3D8RenderDevice::D3D8SurfaceMgr() const
{
    // The cast holds because Initialize stores exactly this type; before that the pointer is null
    // and stays null.
    return static_cast<HvD3D8SurfaceMgr*>(surfaceManager_.get());
}

HvD3D8TextureCombiner* HvD3D8RenderDevice::D3D8Combiner() const
{
    return static_cast<HvD3D8TextureCombiner*>(combiner_.get());
}

int32_t HvD3D8RenderDevice::ColorBitsOf(D3DFORMAT format)
{
    // Everything but the two 32-bit formats counts as 16 bits, unknown formats included.
    return Is32Bit(format) ? 32 : 16;
}

int32_t HvD3D8RenderDevice::DepthBitsOf(D3DFORMAT format)
{
    if (format == D3DFMT_D32) return 32;
    if (format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4) return 24;
    return 16;
}

int32_t HvD3D8RenderDevice::GetColorBits() const
{
    return ColorBitsOf(params_.BackBufferFormat);
}

int32_t HvD3D8RenderDevice::GetDepthBits() const
{
    // A 24-bit depth format is reported as 32, the size its pixels take in memory: D24S8 gives 24
    // from DepthBitsOf and so 32 here.
    return DepthBitsOf(params_.AutoDepthStencilFormat) == 16 ? 16 : 32;
}

bool HvD3D8RenderDevice::CompareModes(const HvD3D8ModeInfo& a, const HvD3D8ModeInfo& b)
{
    // Format decides before size, so a 1024 x 768 A1R5G5B5 mode sorts ahead of a 640 x 480
    // X8R8G8B8 one. When the format of a has no rank, size alone decides.
    if (a.format != b.format && FormatRank(a.format) >= 0) return FormatRank(a.format) < FormatRank(b.format);
    if (a.width != b.width) return a.width < b.width;
    return a.height < b.height;
}

// --- adapters and modes ---

bool HvD3D8RenderDevice::BuildAdapter(uint32_t ordinal, HvD3D8AdapterInfo& info)
{
    info = HvD3D8AdapterInfo{};
    d3d_->GetAdapterIdentifier(ordinal, 0, &info.identifier);
    info.ordinal = ordinal;
    D3DDISPLAYMODE desktop;
    d3d_->GetAdapterDisplayMode(ordinal, &desktop);

    // The desktop format is listed first even if no mode uses it, because the windowed check at
    // the end needs to know whether it is usable.
    std::vector<D3DFORMAT> formats{desktop.Format};
    std::vector<HvD3D8ModeInfo> modes;
    bool formatsFull = false, modesFull = false;
    const UINT total = d3d_->GetAdapterModeCount(ordinal);
    for (UINT m = 0; m < total; ++m) {
        D3DDISPLAYMODE mode;
        if (d3d_->EnumAdapterModes(ordinal, m, &mode) != D3D_OK) continue;
        if (mode.Width < 640 || mode.Height < 480) continue;
        // Direct3D lists a mode once for each refresh rate; size and format alone count here, so
        // those entries fold into one.
        const bool seen = std::any_of(modes.begin(), modes.end(), [&](const HvD3D8ModeInfo& k) {
            return k.width == mode.Width && k.height == mode.Height && k.format == mode.Format;
        });
        if (seen) continue;
        // With the format list full, modes in a new format are skipped while modes in a listed
        // format are still taken.
        if (std::find(formats.begin(), formats.end(), mode.Format) == formats.end()) {
            if (formats.size() >= kMaxFormats) {
                formatsFull = true;
                continue;
            }
            formats.push_back(mode.Format);
        }
        if (modes.size() >= kMaxEnumeratedModes) {
            modesFull = true;
            continue;
        }
        // The last field, the vertex processing behaviour, is filled in when the mode is copied to
        // the adapter's table below.
        modes.push_back({mode.Width, mode.Height, mode.Format, 0});
    }
    if (formatsFull)
        HvLog::Line("HvD3D8RenderDevice: adapter ", ordinal, " has more than ", kMaxFormats,
                    " display formats; the rest are left out");
    if (modesFull)
        HvLog::Line("HvD3D8RenderDevice: adapter ", ordinal, " has more than ", kMaxEnumeratedModes,
                    " display modes; the rest are left out");

    // Insertion sort: the mode order is not a strict weak order for formats
    // outside the five ranked ones, which std::sort would need.
    for (size_t i = 1; i < modes.size(); ++i)
        for (size_t j = i; j > 0 && CompareModes(modes[j], modes[j - 1]); --j) std::swap(modes[j], modes[j - 1]);

    d3d_->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &info.caps);
    info.canRunWindowed = false;
    // Vertices are processed in hardware only when the adapter reports transform and lighting;
    // otherwise the device must be created for software processing.
    const DWORD behaviour = (info.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                              : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // A format is usable when the hardware device can both display it and use it for the back
    // buffer in full screen, which is what the FALSE argument asks.
    std::vector<D3DFORMAT> usable;
    for (D3DFORMAT f : formats)
        if (d3d_->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, f, f, FALSE) == D3D_OK) usable.push_back(f);

    bool tableFull = false;
    // The modes are already sorted, so when the table fills up it is the last in that order that
    // are lost.
    for (const HvD3D8ModeInfo& m : modes) {
        if (std::find(usable.begin(), usable.end(), m.format) == usable.end()) continue;
        if (info.modeCount >= HvD3D8AdapterInfo::kMaxModes) {
            tableFull = true;
            break;
        }
        info.modes[info.modeCount++] = {m.width, m.height, m.format, behaviour};
    }
    if (tableFull)
        HvLog::Line("HvD3D8RenderDevice: adapter ", ordinal, " has more than ", HvD3D8AdapterInfo::kMaxModes,
                    " usable modes; the rest are left out");

    // Each 640 x 480 mode becomes the current one until one has the preferred colour depth. With
    // R5G6B5 and X8R8G8B8 at that size and 32 bits preferred, the first is taken and then replaced
    // by the second; without a match the last one of that size stays.
    for (uint32_t i = 0; i < info.modeCount; ++i) {
        const HvD3D8ModeInfo& m = info.modes[i];
        if (m.width != 640 || m.height != 480) continue;
        info.currentMode = i;
        if (preferredColorBits_ == 32 ? Is32Bit(m.format) : Is16Bit(m.format)) break;
    }
    const bool desktopUsable = std::find(usable.begin(), usable.end(), desktop.Format) != usable.end();
    // A windowed back buffer takes the desktop's format, so that format must be usable as well as
    // the driver able to render in a window.
    info.canRunWindowed = desktopUsable && (info.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
    return info.modeCount > 0;
}

bool HvD3D8RenderDevice::BuildAdapterTable()
{
    adapterCount_ = 0;
    const UINT count = d3d_->GetAdapterCount();
    for (UINT a = 0; a < count; ++a) {
        if (adapterCount_ >= kMaxAdapters) {
            HvLog::Line("HvD3D8RenderDevice: more than ", kMaxAdapters, " adapters; adapters from ", a,
                        " on are left out");
            break;
        }
        // The count rises only for an adapter with modes, so the slot of one without is filled
        // again by the next. A table index can therefore differ from the Direct3D ordinal, which
        // is why the ordinal is stored in the entry.
        if (BuildAdapter(a, adapters_[adapterCount_])) ++adapterCount_;
    }
    if (adapterCount_ == 0) {
        HvLog::Line("HvD3D8RenderDevice: no adapter has a display mode of at least 640 x 480");
        return false;
    }
    // The first adapter able to draw into a window becomes the current one. Without one the table
    // fails, and Initialize with it, whatever mode was asked for.
    for (uint32_t i = 0; i < adapterCount_; ++i)
        if (adapters_[i].canRunWindowed) {
            currentAdapter_ = i;
            return true;
        }
    HvLog::Line("HvD3D8RenderDevice: no adapter can draw into a window");
    return false;
}

void HvD3D8RenderDevice::GetModeTable(const HvD3D8ModeInfo*& first, uint32_t& count) const
{
    first = adapters_[currentAdapter_].modes;
    // The count is 0 until a table has been built, so a caller must go by it and not by the
    // pointer.
    count = adapterCount_ ? adapters_[currentAdapter_].modeCount : 0;
}

// --- device creation ---

void HvD3D8RenderDevice::SetClientSize(uint32_t width, uint32_t height)
{
    // The size is only noted here. The rectangles keep the old one until RefreshRectangles, so the
    // window message handler can compare the two.
    reportedWidth_ = width;
    reportedHeight_ = height;
}

void HvD3D8RenderDevice::RefreshRectangles()
{
    clientRect_ = {0, 0, LONG(reportedWidth_), LONG(reportedHeight_)};
    windowRect_ = clientRect_;
}

// Drawing the overdraw map needs a stencil buffer, which is asked for only with an X8R8G8B8 back
// buffer; with another format the option is switched off. It must run after both formats in
// params_ are chosen, since it reads one and may replace the other.
void HvD3D8RenderDevice::ApplyOverdrawRule()
{
    if (!overdraw_) return;
    if (params_.BackBufferFormat == D3DFMT_X8R8G8B8) params_.AutoDepthStencilFormat = D3DFMT_D24S8;
    else overdraw_ = false;
}

void HvD3D8RenderDevice::ClassifyBackBuffer(const char** name)
{
    const D3DFORMAT f = params_.BackBufferFormat;
    const char* text = "INVALID";
    switch (f) {
    case D3DFMT_A8R8G8B8: text = "A8R8G8B8"; break;
    case D3DFMT_X8R8G8B8: text = "X8R8G8B8"; break;
    case D3DFMT_R5G6B5: text = "R5G6B5"; break;
    case D3DFMT_X1R5G5B5: text = "X1R5G5B5"; break;
    case D3DFMT_A1R5G5B5: text = "A1R5G5B5"; break;
    default: break;
    }
    // Class 1 stands for 32-bit and class 2 for 16-bit colour. Any other format leaves the class
    // as it was.
    if (Is32Bit(f)) colorClass_ = 1;
    else if (Is16Bit(f)) colorClass_ = 2;
    if (name) *name = text;
}

void HvD3D8RenderDevice::ReadBackBufferDesc()
{
    IDirect3DSurface8* back = nullptr;
    if (device_ && device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK && back) {
        back->GetDesc(&backBufferDesc_);
        // GetBackBuffer adds a reference, and one left open would make a later Reset fail.
        back->Release();
    }
}

bool HvD3D8RenderDevice::CreateD3DDevice()
{
    RefreshRectangles();
    const HvD3D8AdapterInfo& adapter = adapters_[currentAdapter_];
    const HvD3D8ModeInfo& mode = adapter.modes[adapter.currentMode];
    if (d3d_->GetAdapterDisplayMode(adapter.ordinal, &desktop_) != D3D_OK) return false;

    params_ = D3DPRESENT_PARAMETERS{};
    // In a window the back buffer must have the desktop's format and follows the client area. Full
    // screen starts at 640 x 480 in the format of the adapter's current mode.
    if (windowed_) {
        params_.BackBufferFormat = desktop_.Format;
        params_.BackBufferWidth = UINT(clientRect_.right - clientRect_.left);
        params_.BackBufferHeight = UINT(clientRect_.bottom - clientRect_.top);
    } else {
        params_.BackBufferFormat = mode.format;
        params_.BackBufferWidth = 640;
        params_.BackBufferHeight = 480;
    }
    params_.MultiSampleType = D3DMULTISAMPLE_NONE;
    params_.Windowed = windowed_ ? TRUE : FALSE;
    // The copying swap effects allow exactly one back buffer.
    params_.BackBufferCount = 1;
    params_.SwapEffect = windowed_ ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY_VSYNC;
    params_.EnableAutoDepthStencil = autoDepth_ ? TRUE : FALSE;
    params_.AutoDepthStencilFormat = depthFormat_;
    params_.hDeviceWindow = window_;
    ApplyOverdrawRule();

    // The multithreading flag is added only in the call, so that mode.behaviour can still be
    // compared with the plain hardware flag for the description below.
    if (d3d_->CreateDevice(adapter.ordinal, D3DDEVTYPE_HAL, window_, mode.behaviour | D3DCREATE_MULTITHREADED,
                           &params_, &device_) != D3D_OK) {
        device_ = nullptr;
        HvLog::Line("HvD3D8RenderDevice: CreateDevice failed");
        return false;
    }
    // The overdraw rule may have replaced the depth format, so the one really in use is kept.
    depthFormat_ = params_.AutoDepthStencilFormat;
    const char* formatName = nullptr;
    ClassifyBackBuffer(&formatName);
    device_->GetDeviceCaps(&caps_);

    std::string text = "HAL";
    text += mode.behaviour == D3DCREATE_HARDWARE_VERTEXPROCESSING ? " (hw vp)" : " (sw vp)";
    text += ": ";
    text += adapter.identifier.Description;
    description_.assign(text.begin(), text.end());
    // description_ already has the full text; only the logged copy is cut.
    if (text.size() > 511) text.resize(511);
    HvLog::Line(text, " ", formatName);

    ReadBackBufferDesc();
    deviceCreated = true;
    return true;
}

// Hands the device to everything that draws with it, after creation and again after each
// successful reset. The back ends are used without a null check, so they must exist, and
// colorClass_ and caps_ must be up to date because they are passed on here.
void HvD3D8RenderDevice::BindBackEnds()
{
    if (HvDeviceContext* c = Context()) {
        c->d3d = d3d_;
        c->device = device_;
    }
    Submitter()->SetDevice(d3d_, device_);
    const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed();
    if (parts && LightMgr()) parts->SetLightDevice(*LightMgr(), d3d_, device_);
    HvMeshBatch::SetDevice(device_);
    static_cast<HvD3D8RenderStates*>(stateBackEnd_.get())->Init(d3d_, device_);
    D3D8SurfaceMgr()->SetDevice(d3d_, device_, colorClass_);
    D3D8Combiner()->Init(d3d_, device_);
    static_cast<HvD3D8Fog*>(fogBackEnd_.get())->SetDevice(d3d_, device_, &caps_);
    HvSurface::ProbeFormats(d3d_, device_, &caps_);
}

bool HvD3D8RenderDevice::Initialize(HWND window, uint32_t flags)
{
    // A second call while the device is open changes nothing. Shutdown clears d3d_, after which
    // the device can be initialized again.
    if (d3d_) return false;
    window_ = window;
    // A set bit switches its option over; a clear bit leaves the option at its present value.
    if (flags & 1) windowed_ = false;
    if (flags & 0x10) overdraw_ = true;

    d3d_ = factory_ ? factory_() : nullptr;
    if (!d3d_) {
        HvLog::Line("HvD3D8RenderDevice: Direct3D 8 cannot be created");
        return false;
    }
    d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop_);
    // The device is tried only when a usable adapter was found. Either failure gives Direct3D back
    // and clears the pointer, so Initialize can be called again.
    if (!BuildAdapterTable() || !CreateD3DDevice()) {
        d3d_->Release();
        d3d_ = nullptr;
        return false;
    }

    stateBackEnd_ = std::make_unique<HvD3D8RenderStates>();
    surfaceManager_ = std::make_unique<HvD3D8SurfaceMgr>();
    combiner_ = std::make_unique<HvD3D8TextureCombiner>();
    fogBackEnd_ = std::make_unique<HvD3D8Fog>();
    BindBackEnds();
    // This is not part of BindBackEnds because a reset keeps the same device pointer, and the
    // palettes need no new one.
    HvD3D8Palette::SetDevice(d3d_, device_);

    combiner_->SetSubmitter(Submitter());
    combiner_->SetLightMgr(LightMgr());
    D3D8Combiner()->SetContext(Context());
    ready = true;
    return true;
}

bool HvD3D8RenderDevice::Shutdown()
{
    // States lent out are taken back while there is still a device to work with.
    if (device_) ReclaimStates();
    ready = false;
    deviceCreated = false;
    // The quads hold states that hold the sign's surface.
    warningQuad_.reset();
    overdrawQuad_.reset();
    warningMade_ = overdrawMade_ = false;
    // The quads are gone by now, so this gives back the last hold this class has on the sign's
    // surface.
    if (warningSurface_ && surfaceManager_) surfaceManager_->ReleaseSurface(warningSurface_);
    warningSurface_ = nullptr;
    const HvDeviceSceneParts* parts = HvDeviceSceneParts::Installed();
    if (parts && ModelCache()) parts->ReleaseModels(*ModelCache());
    // The cached states hold surfaces: they go first, so that none points at
    // a surface released below.
    ShutdownStateCache();
    if (surfaceManager_) surfaceManager_->ReleaseAllSurfaces();
    if (combiner_) combiner_->ReleaseAllSurfaces();
    // From here on the shared pointers are cleared before the objects are released, so that
    // nothing is left pointing at a dead device.
    HvD3D8Palette::SetDevice(nullptr, nullptr);
    HvSurface::ProbeFormats(nullptr, nullptr, nullptr);
    if (HvDeviceContext* c = Context()) c->d3d = nullptr, c->device = nullptr;
    Submitter()->SetDevice(nullptr, nullptr);
    if (parts && LightMgr()) parts->SetLightDevice(*LightMgr(), nullptr, nullptr);
    // The mesh batches may be using another device by now; only a pointer to this one is cleared.
    if (HvMeshBatch::Device() == device_) HvMeshBatch::SetDevice(nullptr);
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    device_ = nullptr;
    d3d_ = nullptr;
    return true;
}

// --- mode changes and resets ---

void HvD3D8RenderDevice::ChooseDepthFormat(uint32_t depthBits)
{
    // Support is asked for together with the back buffer format, so params_.BackBufferFormat must
    // be set before this method runs.
    auto supported = [&](D3DFORMAT f) {
        return d3d_->CheckDeviceFormat(adapters_[currentAdapter_].ordinal, D3DDEVTYPE_HAL, params_.BackBufferFormat,
                                       D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f) == D3D_OK;
    };
    // The format with a full stencil comes first, then the one without, then the one with four
    // stencil bits. D16 is the last resort and is not checked.
    auto first24 = [&] {
        for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4})
            if (supported(f)) return f;
        return D3DFMT_D16;
    };
    switch (depthBits) {
    case 16: params_.AutoDepthStencilFormat = D3DFMT_D16; break;
    case 24: params_.AutoDepthStencilFormat = first24(); break;
    // A request for 32 bits falls back to the 24-bit choices: if the adapter offers only D24X8 of
    // these, that is the result.
    case 32: params_.AutoDepthStencilFormat = supported(D3DFMT_D32) ? D3DFMT_D32 : first24(); break;
    // Another depth leaves the present format in place.
    default: break;
    }
}

bool HvD3D8RenderDevice::SetDisplayMode(uint32_t width, uint32_t height, uint32_t colorBits, uint32_t depthBits,
                                        bool vsync)
{
    if (!d3d_ || !device_) return false;
    if (windowed_) {
        // The window layer sizes the window; its client area is what we draw.
        SetClientSize(width, height);
    }
    params_.BackBufferWidth = width;
    params_.BackBufferHeight = height;
    params_.Windowed = windowed_ ? TRUE : FALSE;
    if (windowed_) {
        params_.BackBufferFormat = desktop_.Format;
    } else {
        HvD3D8AdapterInfo& adapter = adapters_[currentAdapter_];
        // For full screen the colour depth picks the test a mode's format must pass; only 16 and
        // 32 have one.
        bool (*wanted)(D3DFORMAT) = colorBits == 16 ? Is16Bit : colorBits == 32 ? Is32Bit : nullptr;
        if (!wanted) return true;
        // If no mode of this size has the wanted depth, the last one of the size is kept; if no
        // mode has the size, the current mode does not change.
        for (uint32_t i = 0; i < adapter.modeCount; ++i) {
            const HvD3D8ModeInfo& m = adapter.modes[i];
            if (m.width != width || m.height != height) continue;
            adapter.currentMode = i;
            if (wanted(m.format)) break;
        }
        params_.BackBufferFormat = adapter.modes[adapter.currentMode].format;
        colorClass_ = colorBits == 16 ? 2 : 1;
    }
    // The order matters: the depth check needs the back buffer format set above, and the overdraw
    // rule must come last because it overrides the depth format chosen here.
    ChooseDepthFormat(depthBits);
    ApplyOverdrawRule();
    params_.SwapEffect = vsync ? D3DSWAPEFFECT_COPY_VSYNC : D3DSWAPEFFECT_COPY;
    return ResetDevice();
}

void HvD3D8RenderDevice::ReleaseDeviceObjects()
{
    if (combiner_) combiner_->EvictAllSurfaces();
    // The bound stream and indices hold their buffers too; then every class
    // with default-pool buffers gives them back: those above this library
    // through their hooks, the mesh batches here.
    device_->SetStreamSource(0, nullptr, 0);
    // A buffer still bound to the device stays referenced, and Reset fails while a default-pool
    // resource is alive.
    device_->SetIndices(nullptr, 0);
    RunReleaseHooks();
    HvMeshBatch::ReleaseAllDynamicBuffers();
    // Whatever still holds a default-pool texture: unlisted video textures
    // and the render targets, which come back after the reset.
    releasedTargets_.clear();
    releasedVideo_.clear();
    // The list is copied, so the loop walks a fixed set of surfaces even if releasing a texture
    // changes the pool's own list.
    const std::vector<HvSurface*> pool = HvSurface::DefaultPoolList();
    for (HvSurface* s : pool) {
        // This must be tested before the release below clears the video texture. Surfaces with a
        // staging copy are noted, because RestoreDeviceObjects can fill them again from it.
        if (!s->renderTarget && s->stagingTexture && s->videoTexture) releasedVideo_.push_back(s);
        // A render target's staging texture is a device resource too, so it is released here and
        // created again after the reset.
        if (s->renderTarget && s->stagingTexture) {
            releasedTargets_.push_back(s);
            s->stagingTexture->Release();
            s->stagingTexture = nullptr;
        }
        s->ReleaseVideoTexture();
        // Surfaces not noted for restoring are at least marked here as needing a new upload.
        s->resident = false;
        s->needsUpload = true;
    }
}

void HvD3D8RenderDevice::RestoreDeviceObjects()
{
    for (HvSurface* s : releasedTargets_) s->CreateStagingTexture();
    releasedTargets_.clear();
    // A surface whose video texture cannot be made keeps the needsUpload mark set at its release.
    for (HvSurface* s : releasedVideo_)
        if (s->CreateVideoTexture()) {
            s->UploadToVideo();
            s->needsUpload = false;
        }
    releasedVideo_.clear();
    // Geometry nodes and primitive lists make theirs again when next drawn.
    HvMeshBatch::RebuildAllDynamic();
}

bool HvD3D8RenderDevice::ResetDevice()
{
    if (!device_) return false;
    // States lent to a drawer go back first: what it holds (a texture too)
    // belongs to the device before the reset.
    ReclaimStates();
    // Everything in the default pool must be gone before Reset, or the call fails.
    ReleaseDeviceObjects();
    if (device_->Reset(&params_) != D3D_OK) {
        HvLog::Line("Failed to Reset Device");
        // The depth format is the one setting given up for a second try, since D16 is the most
        // widely supported.
        params_.AutoDepthStencilFormat = D3DFMT_D16;
        if (device_->Reset(&params_) != D3D_OK) {
            HvLog::Line("Failed to Reset Device Again");
            // The render targets come back on the old device state so that a
            // later reset releases them again.
            RestoreDeviceObjects();
            return false;
        }
    }
    // After the fallback this is D16, so the member is read back from what the reset really used.
    depthFormat_ = params_.AutoDepthStencilFormat;
    ClassifyBackBuffer(nullptr);
    // The capabilities and the colour class are refreshed before BindBackEnds, which passes both
    // on.
    device_->GetDeviceCaps(&caps_);
    ReadBackBufferDesc();
    BindBackEnds();
    // A reset drops the device's palettes: every numbered one is sent again.
    HvD3D8Palette::ApplyAll();
    RestoreDeviceObjects();
    // Takes over a size that SetDisplayMode noted through SetClientSize before the reset.
    RefreshRectangles();
    return true;
}

// --- queries ---

bool HvD3D8RenderDevice::IsDepthBitsSupported(D3DFORMAT backBufferFormat, uint32_t depthBits) const
{
    if (!d3d_) return false;
    auto supported = [&](D3DFORMAT f) {
        return d3d_->CheckDeviceFormat(adapters_[currentAdapter_].ordinal, D3DDEVTYPE_HAL, backBufferFormat,
                                       D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f) == D3D_OK;
    };
    // 16 bits count as supported without asking the driver. 32 means D32 itself, whereas
    // ChooseDepthFormat would accept a 24-bit format in its place.
    switch (depthBits) {
    case 16: return true;
    case 24: return supported(D3DFMT_D24S8) || supported(D3DFMT_D24X8) || supported(D3DFMT_D24X4S4);
    case 32: return supported(D3DFMT_D32);
    default: return false;
    }
}

bool HvD3D8RenderDevice::IsTextureFormatSupported(D3DFORMAT format) const
{
    if (!d3d_) return false;
    // The adapter and device type come from the capabilities of the created device, so the answer
    // is for the device in use and its present back buffer format.
    return d3d_->CheckDeviceFormat(caps_.AdapterOrdinal, caps_.DeviceType, params_.BackBufferFormat, 0,
                                   D3DRTYPE_TEXTURE, format) == D3D_OK;
}

// --- frame ---

bool HvD3D8RenderDevice::SetSuspended(bool suspended)
{
    suspended_ = suspended;
    // While ready is off, a paint message in a window presents the back buffer again without new
    // drawing.
    ready = !suspended;
    return true;
}

bool HvD3D8RenderDevice::BeginScene()
{
    HvRenderDevice::BeginScene();
    if (device_) device_->BeginScene();
    return true;
}

bool HvD3D8RenderDevice::Clear(int32_t)
{
    // Depth is cleared on every call, to 1.0, the far end of the range; colour is cleared only
    // when clearColorBuffer is set. The int argument is not used.
    if (device_)
        device_->Clear(0, nullptr, clearColorBuffer ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_ZBUFFER,
                       clearColor, 1.0f, 0);
    return true;
}

bool HvD3D8RenderDevice::ClearDepth(int32_t)
{
    // The colour argument has no effect without D3DCLEAR_TARGET, so the picture stays as it is.
    if (device_) device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    return true;
}

bool HvD3D8RenderDevice::EndFrame(const HvScreenRect* viewport, bool viewportOnly)
{
    // The overdraw map goes under the texts, so that they stay readable.
    if (overdraw_) DrawOverdraw(overlayCamera_);
    if (showFrameRate) DrawFrameRate();
    if (statisticsVisible) {
        warningFlag = false;
        DrawStatistics();
        // The counters are reset only after they have been drawn, and only while the statistics
        // are shown.
        ResetStatistics();
        DrawWarningSign(overlayCamera_);
    }
    if (!device_) return true;
    // The overlays above have to be drawn before this call, since drawing belongs between
    // BeginScene and EndScene.
    device_->EndScene();
    if (viewportOnly && viewport) {
        // Edges are rounded to the nearest pixel, so 99.6 becomes 100. The source is shifted by
        // the client rectangle's corner, the destination is not; RefreshRectangles puts that
        // corner at 0, 0.
        const RECT source{LONG(std::lround(viewport->minX)) + clientRect_.left,
                          LONG(std::lround(viewport->minY)) + clientRect_.top,
                          LONG(std::lround(viewport->maxX)) + clientRect_.left,
                          LONG(std::lround(viewport->maxY)) + clientRect_.top};
        const RECT dest{LONG(std::lround(viewport->minX)), LONG(std::lround(viewport->minY)),
                        LONG(std::lround(viewport->maxX)), LONG(std::lround(viewport->maxY))};
        device_->Present(&source, &dest, nullptr, nullptr);
    } else {
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

void HvD3D8RenderDevice::BuildGammaRamp(float value, D3DGAMMARAMP& ramp)
{
    // A value of 0.5 gives x = 1 and a straight ramp. Lower values scale the ramp down, to a fifth
    // at 0.1 and below.
    const float x = 2.0f * value;
    float multiplier, offset;
    if (!(x >= 0.2f)) { // also a value that is not a number
        multiplier = 0.2f;
        offset = 0.0f;
    } else if (x <= 1.0f) {
        multiplier = x;
        offset = 0.0f;
    } else {
        // Brighter values lift the dark end and keep the top in place: 0.75 gives x = 1.5, so
        // offset and multiplier are both 0.5 and entry 0 becomes 32767. The limit of 1.8 keeps a
        // fifth of the contrast.
        offset = std::min(x, 1.8f) - 1.0f;
        multiplier = 1.0f - offset;
    }
    for (int i = 0; i < 256; ++i) {
        // The step is 1/256, so on the straight ramp entry 128 is 32767 and entry 255 is 65279, a
        // little short of full white.
        const float v = (float(i) / 256.0f * multiplier + offset) * 65535.0f;
        const WORD entry = v >= 65535.0f ? WORD(65535) : WORD(v);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
    }
}

bool HvD3D8RenderDevice::SetGamma(float value)
{
    // The value is kept even when no ramp can be set, and the call still answers true.
    gamma_ = value;
    if (!SupportsFullScreenGamma() || !device_) return true;
    D3DGAMMARAMP ramp;
    BuildGammaRamp(value, ramp);
    device_->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
    return true;
}

void HvD3D8RenderDevice::SetAmbientColor(const HvColor& color)
{
    ambientColor = color;
    // Clamped so that a component outside 0 to 1 cannot spill into the next byte.
    auto byte = [](float c) { return DWORD(std::clamp(std::lrint(double(c) * 255.0), 0L, 255L)); };
    // Components are scaled to bytes: 0.5 becomes 128, and 1.5 is cut to 255.
    if (device_)
        device_->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(byte(color.alpha), byte(color.red), byte(color.green),
                                                             byte(color.blue)));
}

bool HvD3D8RenderDevice::HandleWindowMessage(bool* handled, LRESULT* result, HWND, UINT message, WPARAM,
                                             LPARAM lParam)
{
    // The return value is true for every message; a caller learns from handled whether the message
    // was consumed. Both handled and result may be null.
    if (handled) *handled = false;
    switch (message) {
    case kWmPaint:
        if (device_ && !ready && windowed_) device_->Present(nullptr, nullptr, nullptr, nullptr);
        break;
    case kWmGetMinMaxInfo:
        if (lParam) {
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            // The window cannot be dragged smaller than 100 x 100, so a resize by the user does
            // not ask for a back buffer of size zero.
            info->minTrackSize.x = 100;
            info->minTrackSize.y = 100;
        }
        break;
    case kWmNcHitTest:
        // In full screen every point counts as client area, so the mouse finds no border or title
        // bar to drag.
        if (!windowed_) {
            if (result) *result = kHtClient;
            if (handled) *handled = true;
        }
        break;
    case kWmExitSizeMove:
        if (windowed_ && deviceCreated) {
            // The old size must be read before RefreshRectangles overwrites it. A window that was
            // only moved has the same size and needs no reset.
            const LONG oldWidth = clientRect_.right - clientRect_.left;
            const LONG oldHeight = clientRect_.bottom - clientRect_.top;
            RefreshRectangles();
            const LONG width = clientRect_.right - clientRect_.left;
            const LONG height = clientRect_.bottom - clientRect_.top;
            if (width != oldWidth || height != oldHeight) {
                params_.BackBufferWidth = UINT(width);
                params_.BackBufferHeight = UINT(height);
                // Turned off so that the device does not count as ready while its objects are
                // released and made again.
                ready = false;
                ResetDevice();
                ready = true;
            }
        }
        break;
    default: break;
    }
    return true;
}

// --- surfaces ---

IDirect3DSurface8* HvD3D8RenderDevice::GetBackBuffer()
{
    IDirect3DSurface8* surface = nullptr;
    // On success Direct3D has added a reference, which the caller must release; an open one blocks
    // the next reset.
    if (device_ && device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface) != D3D_OK) surface = nullptr;
    return surface;
}

IDirect3DSurface8* HvD3D8RenderDevice::GetDepthStencilSurface()
{
    // The answer carries a reference for the caller to release, as SetRenderTarget does below;
    // null means there is no depth surface or no device.
    IDirect3DSurface8* surface = nullptr;
    if (device_ && device_->GetDepthStencilSurface(&surface) != D3D_OK) surface = nullptr;
    return surface;
}

void HvD3D8RenderDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth)
{
    if (!device_) return;
    if (depth) {
        device_->SetRenderTarget(target, depth);
        return;
    }
    // A null depth means keeping the present depth buffer. Passing null on to Direct3D would
    // detach it, so the current one is fetched, set again and its extra reference released.
    IDirect3DSurface8* current = GetDepthStencilSurface();
    device_->SetRenderTarget(target, current);
    if (current) current->Release();
}

IDirect3DSurface8* HvD3D8RenderDevice::CreateRenderTarget(uint32_t width, uint32_t height)
{
    IDirect3DSurface8* surface = nullptr;
    // The target takes the back buffer's format, as last read by ReadBackBufferDesc, and can be
    // locked. The caller owns the surface and must release it before a reset.
    if (!device_ || device_->CreateRenderTarget(width, height, backBufferDesc_.Format, D3DMULTISAMPLE_NONE, TRUE,
                                                &surface) != D3D_OK)
        return nullptr;
    return surface;
}
