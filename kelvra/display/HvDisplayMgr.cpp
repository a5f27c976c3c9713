/*
 * Opens the game window, or one window per monitor in full screen, creates the Direct3D 8 render
 * device for it and sets up the world and overlay cameras. Initialize runs these steps in a fixed
 * order, since the device needs the window and the cameras need the size. Size, focus and close
 * messages are only noted in pending_ when they arrive; BeginFrame acts on them through
 * FlushWindowEvents before it starts drawing. Screenshots, display switches and the view distance
 * messages all work on the same device and cameras.
 */
#include "display/HvDisplayMgr.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/UserFolders.h"
#include "dsound/DSound.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvOptions.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/images/HvBitmapImage.h"
#include "render/states/HvTextureCombiner.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvCameraGroup.h"
#include "scene/nodes/HvInstanceGroup.h"
#include "scene/rooms/HvSceneCamera.h"
#include "time/Time.h"
#include "win/EventPump.h"
#include "win/DisplayDevices.h"
#include "win/WindowTree.h"
#include "world/HvModelFileLoaders.h"

namespace {

constexpr float kPi = 3.14159265f;
// System metrics of the window frame; this platform's windows have none, so
// they answer 0 and the client area is the window.
constexpr int kFixedFrameWidth = 7, kFixedFrameHeight = 8, kCaptionHeight = 4;
constexpr DWORD kAppWindow = 0x40000;
constexpr DWORD kWindowedStyle = 0x90CA0000;
constexpr DWORD kFullScreenStyle = 0x90000008;
// BeginFrame compares this with the Level3 part of the current state; every other value is treated
// as a menu.
constexpr uint8_t kPlayStateGroup = 6;

// Null without a state manager, so callers test the result and fall back to defaults of their own.
HvOptions* Options()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

// Without a state manager the flag counts as not set.
bool StateFlag(uint32_t mask)
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state && state->HasFlags(mask);
}

void LogLine(const std::string& text)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text << "\n";
        // Flushed line by line, so the text is already out if startup stops right after it.
        log->Flush();
    }
}

} // namespace

HvDisplayMgr::HvDisplayMgr() = default;

// Message hooks and handlers go first so that no message reaches a half-destroyed object. The main
// camera goes before the group it points to, and the device before the window it draws in.
HvDisplayMgr::~HvDisplayMgr()
{
    UnregisterManagerHooks();
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        // RegisterHandlers gave the handlers this object as their target, and its address is what
        // the router is asked to remove. A handler left behind would call into freed memory.
        const void* key = static_cast<const void*>(this);
        router->UnregisterProcessor(kMsgFarDistance, key);
        router->UnregisterProcessor(kMsgNearDistance, key);
    }
    mainCamera_.reset();
    overlayCamera_.reset();
    cameraGroup_.reset();
    ReleaseDevice();
    CloseWindows();
    if (s_instance == this) s_instance = nullptr;
}

// Returns 0, the base manager's error, or -1 when the window or device fails. ready_ becomes true
// only at the end, and until then the window message functions do nothing. A window made before a
// device failure stays, and a further call uses it again.
int32_t HvDisplayMgr::Initialize(HINSTANCE instance, HINSTANCE, int32_t showCommand, bool forceWindowed)
{
    int32_t r = HvManager::Initialize();
    if (r != 0) {
        ready_ = false;
        return r;
    }
    LoadSettings();
    // Must follow LoadSettings, which sets fullScreen_ anew.
    if (forceWindowed) fullScreen_ = false;
    // A device needs its window: without one, stop here with the error.
    if (!CreateGameWindow(instance, showCommand)) return -1;
    if (!CreateDevice()) return -1;
    CreateMainCamera();
    CreateOverlayCamera();
    ready_ = true;
    return 0;
}

void HvDisplayMgr::LoadSettings()
{
    HvOptions* options = Options();
    // The windowed state flag wins over the options; with neither flag nor options the game starts
    // in full screen.
    fullScreen_ = StateFlag(kStateFlagWindowed) ? false : (options ? options->fullScreen : true);
    width_ = 640;
    height_ = 480;
    usePrimaryDisplay_ = options && options->usePrimaryDisplay;
    useDisplayDeviceGuid_ = options && options->useDisplayDeviceGuid;
}

// Does nothing when a game window already exists, so a repeated call opens no second one.
bool HvDisplayMgr::CreateGameWindow(HINSTANCE instance, int32_t showCommand)
{
    if (window_) return true;
    return fullScreen_ ? CreateFullScreen(instance, showCommand) : CreateWindowed(instance, showCommand);
}

bool HvDisplayMgr::CreateWindowed(HINSTANCE instance, int32_t showCommand)
{
    // The outer size is enlarged so that the client area comes out at width_ by height_. A frame
    // of 3 and a caption of 19 would turn 640x480 into 646x505; with metrics of 0 it stays
    // 640x480.
    const int outerWidth = width_ + 2 * GetSystemMetrics(kFixedFrameWidth);
    const int outerHeight = height_ + 2 * GetSystemMetrics(kFixedFrameHeight) + GetSystemMetrics(kCaptionHeight);
    window_ = CreateWindowExA(kAppWindow, kWindowClass, kWindowClass, kWindowedStyle, 50, 50, outerWidth, outerHeight,
                              nullptr, nullptr, instance, nullptr);
    if (!window_) {
        LogLine("HvDisplayMgr::Initialize() ERROR: could not create window");
        return false;
    }
    // windows_ is the list that CloseWindows destroys; window_ only picks out the game's window
    // among them.
    windows_.push_back(window_);
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    SetFocus(window_);
    return true;
}

bool HvDisplayMgr::CreateFullScreen(HINSTANCE instance, int32_t showCommand)
{
    // Every attached monitor gets a window covering it; the one at the desktop
    // origin carries the game, the others stay blank. The window layer's
    // video is started first (this is the main thread), so that a display's
    // real monitors are listed, not the headless stand-in.
    (void)win::VideoAvailable();
    // Runs until the system has no adapter for the index. An adapter that is skipped does not end
    // the search.
    for (DWORD index = 0;; ++index) {
        DISPLAY_DEVICEA adapter;
        // The call reads cb to learn the size of the structure, so it must be set beforehand.
        adapter.cb = kDisplayDeviceShortSize;
        if (!EnumDisplayDevicesA(nullptr, index, &adapter, 0)) break;
        // A mirroring driver is a pseudo device with no monitor of its own.
        if (adapter.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
        DISPLAY_DEVICEA monitor;
        monitor.cb = kDisplayDeviceShortSize;
        // With an adapter name the call lists that adapter's monitors. Only monitor 0 is asked
        // for, so an adapter gets at most one window.
        if (!EnumDisplayDevicesA(adapter.DeviceName, 0, &monitor, 0)) continue;
        if (!(monitor.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) continue;
        DEVMODEA mode;
        if (!EnumDisplaySettingsA(adapter.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) continue;
        const bool primary = (adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        // The primary display is put at 0,0, which is the position tested below to choose the game
        // window. Another monitor keeps its desktop position, for example 1920,0.
        const int x = primary ? 0 : mode.dmPosition.x, y = primary ? 0 : mode.dmPosition.y;
        const int w = int(mode.dmPelsWidth), h = int(mode.dmPelsHeight);
        LogLine("HvDisplayMgr::CreateGameWindow: Creating a " + std::to_string(w) + "x" + std::to_string(h) +
                " window at " + std::to_string(x) + "," + std::to_string(y) + " on monitor " +
                monitor.DeviceString + " attached to " + adapter.DeviceString);
        HWND made = CreateWindowExA(kAppWindow, kWindowClass, kWindowClass, kFullScreenStyle, x, y, w, h, nullptr,
                                    nullptr, instance, nullptr);
        // One monitor without a window is tolerated; only a missing game window makes the function
        // fail.
        if (!made) continue;
        windows_.push_back(made);
        if (x == 0 && y == 0) {
            window_ = made;
            LogLine(std::string("HvDisplayMgr::CreateGameWindow: Game running on primary display ") +
                    monitor.DeviceString + " attached to " + adapter.DeviceString);
        }
        ShowWindow(made, showCommand);
        UpdateWindow(made);
    }
    if (!window_) {
        LogLine("HvDisplayMgr::Initialize() ERROR: could not create (fullscreen) window");
        return false;
    }
    // Comes after the loop, so that windows shown later do not end up with the focus.
    SetFocus(window_);
    return true;
}

// Client size, colour depth and flags must be settled before the device's Initialize, which
// receives the window. On failure the device is withdrawn and destroyed, so device_ is either null
// or initialised once this returns.
bool HvDisplayMgr::CreateDevice()
{
    if (device_) return true;
    device_ = std::make_unique<HvD3D8RenderDevice>();
    if (d3dFactory_) device_->SetDirect3DFactory(d3dFactory_);
    // The back buffer takes the game window's client area.
    device_->SetClientSize(uint32_t(width_), uint32_t(height_));
    // The options' colour depth: a 32-bit back buffer where the display has one.
    if (HvOptions* options = Options()) device_->SetPreferredColorBits(options->bitDepth == 32 ? 32 : 16);
    uint32_t flags = kDeviceBase;
    if (StateFlag(kStateFlagOverdraw)) flags |= kDeviceOverdraw;
    if (fullScreen_) flags |= kDeviceFullScreen;
    flags |= usePrimaryDisplay_ ? kDevicePrimaryDisplay : kDeviceOtherDisplay;
    // Published ahead of Initialize, so that HvRenderDevice::Get already answers this device while
    // it starts up.
    HvRenderDevice::Publish(device_.get());
    if (!device_->Initialize(window_, flags)) {
        HvRenderDevice::Publish(nullptr);
        device_.reset();
        return false;
    }
    if (HvSurfaceMgr* surfaces = device_->GetSurfaceMgr()) {
        // A surface whose file cannot be read comes out white.
        surfaces->fallbackFileName = HvFileName("white.hvb");
        // This acquired surface is held until ReleaseDevice gives it back; the combiner only
        // borrows the pointer.
        whiteSurface_ = surfaces->AcquireSurface(HvString("white.hvb"), 3, 1);
        if (HvTextureCombiner* combiner = device_->Combiner()) combiner->defaultSurface = whiteSurface_;
    }
    // Items, effects and props share their ".qob" and ".rob" models through
    // the device's cache, which reads no file format of its own.
    if (HvModelCache* models = device_->ModelCache())
        models->SetLoaders(std::make_unique<HvQOBLoader>(), std::make_unique<ROBLoader>());
    return true;
}

// The combiner drops the white surface before it is released, and the release needs the surface
// manager, so both happen before Shutdown. The published pointer is cleared only if it still names
// this device. A second call finds no device and returns.
void HvDisplayMgr::ReleaseDevice()
{
    if (!device_) return;
    if (HvTextureCombiner* combiner = device_->Combiner())
        if (combiner->defaultSurface == whiteSurface_) combiner->defaultSurface = nullptr;
    if (whiteSurface_)
        if (HvSurfaceMgr* surfaces = device_->GetSurfaceMgr()) surfaces->ReleaseSurface(whiteSurface_);
    whiteSurface_ = nullptr;
    device_->Shutdown();
    if (HvRenderDevice::Get() == device_.get()) HvRenderDevice::Publish(nullptr);
    device_.reset();
}

void HvDisplayMgr::CreateMainCamera()
{
    mainCamera_.reset(); // before the group it points at
    cameraGroup_ = std::make_unique<HvCameraGroup>();
    mainCamera_ = std::make_unique<HvSceneCamera>();
    HvCamera& c = *mainCamera_;
    c.group = cameraGroup_.get();
    c.localUp = HvVector3(0, 0, 1);
    // 640 by 480 gives an aspect of 1.333.
    c.aspect = float(width_) / float(height_);
    c.viewport = HvScreenRect{0, float(width_), 0, float(height_)};
    // A quarter of pi is 45 degrees.
    c.fieldOfView = kPi * 0.25f;
    c.nearZ = 0.1f;
    c.farZ = 1000.0f;
    c.target = HvVector3(0, 0, 0);
    // The fields above are plain values, so Rebuild has to follow the last change; the other
    // functions that alter a camera do the same.
    c.Rebuild();
}

// The downcast holds because CreateMainCamera puts nothing but an HvSceneCamera there. Before that
// the result is null.
HvSceneCamera* HvDisplayMgr::GetWorldCamera() const { return static_cast<HvSceneCamera*>(mainCamera_.get()); }

HvSceneCamera* HvDisplayMgr::GetInterfaceCamera() const { return static_cast<HvSceneCamera*>(overlayCamera_.get()); }

// Unlike the main camera this one belongs to no group, and its near plane lies at 1.0, not 0.1.
void HvDisplayMgr::CreateOverlayCamera()
{
    overlayCamera_ = std::make_unique<HvSceneCamera>();
    HvCamera& c = *overlayCamera_;
    c.viewport = HvScreenRect{0, float(width_), 0, float(height_)};
    c.localUp = HvVector3(0, 0, 1);
    c.target = HvVector3(0, 0, 0);
    c.fieldOfView = kPi * 0.25f;
    c.nearZ = 1.0f;
    c.farZ = 1000.0f;
    c.Rebuild();
}

// Brings both cameras in line with width_ and height_, so the new size must be stored first. A
// camera not yet created is passed over.
void HvDisplayMgr::UpdateViewports()
{
    for (HvCamera* c : {mainCamera_.get(), overlayCamera_.get()}) {
        if (!c) continue;
        c->viewport = HvScreenRect{0, float(width_), 0, float(height_)};
        c->aspect = float(width_) / float(height_);
        c->Rebuild();
    }
}

// Size, focus and close messages are noted and left for the next frame, so the device is not reset
// in the middle of window message handling. They report handled as false. Other messages go to the
// device at once, and before the manager is ready nothing is done.
bool HvDisplayMgr::HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam)
{
    if (!ready_ || !device_) return true;
    switch (message) {
    case WM_SIZE:
        pending_.window = window;
        pending_.resize = true;
        // Every size message restarts the wait, so a window being dragged causes one reset after
        // it settles.
        pending_.lastResizeMs = Now();
        // The low 16 bits hold the width and the high 16 the height: 0x02580320 is 800 by 600.
        pending_.width = uint32_t(lParam) & 0xFFFF;
        pending_.height = (uint32_t(lParam) >> 16) & 0xFFFF;
        if (handled) *handled = false;
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ACTIVATEAPP:
        pending_.window = window;
        // The three focus messages share one slot, so the latest before the flush is the one
        // passed on.
        pending_.focus = true;
        pending_.focusMessage = message;
        pending_.focusWParam = wParam;
        if (handled) *handled = false;
        return true;
    case WM_CLOSE:
        pending_.window = window;
        pending_.close = true;
        if (handled) *handled = false;
        return true;
    default:
        return device_->HandleWindowMessage(handled, result, window, message, wParam, lParam);
    }
}

// Milliseconds from now_ if one is set, otherwise from the system timer; a replaced clock makes
// the resize wait controllable.
uint32_t HvDisplayMgr::Now() const { return now_ ? now_() : uint32_t(timeGetTime()); }

// Needs a device, which FlushWindowEvents has checked. The answer is dropped because the original
// message was already answered when it was noted.
void HvDisplayMgr::Forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    LRESULT result = 0;
    device_->HandleWindowMessage(&handled, &result, window, message, wParam, lParam);
}

// Runs once per frame from BeginFrame and handles resize, focus and close in that order. Each flag
// is cleared before its message is forwarded, so a message that arrives during the call is noted
// again for the next frame.
void HvDisplayMgr::FlushWindowEvents()
{
    if (!ready_ || !device_) return;
    constexpr UINT kExitSizeMove = 0x0232; // the device resets to the new client size on it
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (pending_.resize && Now() - pending_.lastResizeMs >= kResizeSettleMs) {
        pending_.resize = false;
        if (pending_.width > 0 && pending_.height > 0) { // a minimised window keeps the old size
            device_->SetClientSize(pending_.width, pending_.height);
            Forward(pending_.window, kExitSizeMove, 0, 0);
            // Takes the size the device reports after the reset, which need not be the one asked
            // for. UpdateViewports reads it, so it comes second.
            SetSize(device_->GetWidth(), device_->GetHeight());
            UpdateViewports();
        }
    }
    if (pending_.focus) {
        pending_.focus = false;
        Forward(pending_.window, pending_.focusMessage, pending_.focusWParam, 0);
    }
    if (pending_.close) {
        pending_.close = false;
        Forward(pending_.window, WM_CLOSE, 0, 0);
    }
}

// Only stores the values; no device call is made here.
void HvDisplayMgr::SetFog(bool on, int32_t red, int32_t green, int32_t blue, float start, float end)
{
    fogOn_ = on;
    fogColour_[0] = red, fogColour_[1] = green, fogColour_[2] = blue;
    fogStart_ = start;
    fogEnd_ = end;
}

// Null without a device. The surface is made outside the cache, and its owner gives it back
// through DestroySurface.
HvSurface* HvDisplayMgr::CreateSurface(uint32_t width, uint32_t height)
{
    HvSurfaceMgr* surfaces = device_ ? device_->GetSurfaceMgr() : nullptr;
    return surfaces ? surfaces->CreateScratchSurface(width, height, 3, 11) : nullptr;
}

void HvDisplayMgr::DestroySurface(HvSurface* surface)
{
    // Not through the cache, but the device first lets it go: a surface it
    // drew with stays named by the texture combiner's inputs and the texture
    // memory's lists, which a later batch would read once it is freed.
    if (surface && device_) device_->ForgetSurface(surface);
    delete surface;
}

uint32_t HvDisplayMgr::GetFrameCount() const { return device_ ? device_->frameCount : 0; }

void HvDisplayMgr::PostDisplayMessages()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    for (uint16_t id : {kMsgDisplayFirst, kMsgDisplaySecond}) {
        HvGameMessage* m = HvGameMessage::Create(id);
        if (!m) continue;
        m->SetRecipients(HvGameMessage::PlayerMask(1, 0));
        if (router) router->Post(m, false);
        // Drops this function's own reference whether or not a router took the message, so an
        // unposted one is not leaked.
        m->Release();
    }
}

void HvDisplayMgr::ToggleStatistics()
{
    if (device_) device_->statisticsVisible = !device_->statisticsVisible;
}

void HvDisplayMgr::ToggleFrameRate()
{
    if (device_) device_->showFrameRate = !device_->showFrameRate;
}

void HvDisplayMgr::ToggleStatisticsPage(uint32_t page)
{
    if (device_) device_->ToggleStatisticsPage(page);
}

// Flips each flag by itself, so a mixed 1, 0 becomes 0, 1. SetBatching is the call that makes them
// all equal.
void HvDisplayMgr::ToggleBatching()
{
    for (uint8_t& b : HvInstanceGroupBatching) b = b ? 0 : 1;
}

void HvDisplayMgr::SetBatching(bool on)
{
    for (uint8_t& b : HvInstanceGroupBatching) b = on ? 1 : 0;
}

void HvDisplayMgr::ToggleStaggeredUpdate()
{
    if (HvSurfaceMgr* surfaces = device_ ? device_->GetSurfaceMgr() : nullptr)
        surfaces->staggeredUpdate = !surfaces->staggeredUpdate;
}

void HvDisplayMgr::SetStaggeredUpdate(bool on)
{
    if (HvSurfaceMgr* surfaces = device_ ? device_->GetSurfaceMgr() : nullptr) surfaces->staggeredUpdate = on;
}

bool HvDisplayMgr::SetGamma(float value) { return device_ && device_->SetGamma(value); }

// 0 stands for no device here.
float HvDisplayMgr::GetGamma() const { return device_ ? device_->GetGamma() : 0.0f; }

bool HvDisplayMgr::CanSetGamma() const { return device_ && device_->SupportsFullScreenGamma(); }

bool HvDisplayMgr::SupportsRangeFog() const { return device_ && device_->SupportsRangeFog(); }

float HvDisplayMgr::GetDistanceScale() const { return mainCamera_ ? mainCamera_->lodDistanceScale : 0.0f; }

// Window events come first, so a reset for a new size is over before the scene is opened. Without
// a device the whole frame start is skipped.
void HvDisplayMgr::BeginFrame()
{
    if (!device_) return;
    FlushWindowEvents();
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    HvOptions* options = Options();
    const bool playing = state && HvGameStateMgr::Level3(state->GetCurrentState()) == kPlayStateGroup;
    device_->menuBudget = !playing;
    if (playing) {
        // Set anew on every frame from the options, so during play the option decides.
        // frameRateShown reports back what is really displayed, which is off outside play.
        device_->showFrameRate = options && options->showFrameRate;
        if (options) options->frameRateShown = device_->showFrameRate;
    } else {
        device_->showFrameRate = false;
        if (options) options->frameRateShown = false;
    }
    device_->BeginFrame();
    device_->BeginScene();
    device_->Clear(0);
}

void HvDisplayMgr::EndFrame()
{
    if (device_) {
        // Handed over for each frame ahead of EndFrame, so a camera that was created anew is
        // picked up.
        device_->SetOverlayCamera(GetOverlayCamera());
        device_->EndFrame(nullptr, false);
    }
}

// Gives the first free number, so gaps are filled: with shots 0 and 2 present the answer is 1.
// When all kMaxScreenShots names are taken, the last one is returned and that shot is replaced.
std::string HvDisplayMgr::ScreenShotPath(const std::string& folder)
{
    std::string path;
    for (int32_t n = 0; n < kMaxScreenShots; ++n) {
        path = folder + "/ScreenShot" + std::to_string(n) + ".bmp";
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) break;
    }
    return path;
}

// Full screen reads the front buffer, while a window copies the back buffer, because the front
// buffer would hold the whole desktop. Both ways lock a system memory image and convert it to a
// bitmap. It returns false if any step fails, and writes nothing then.
bool HvDisplayMgr::TakeScreenShot(std::string* writtenPath)
{
    IDirect3DDevice8* d3d = device_ ? device_->Device() : nullptr;
    if (!d3d) return false;
    HvBitmapImage bitmap;
    bool captured = false;
    if (fullScreen_) {
        // Full screen: the frame the screen shows.
        IDirect3DSurface8* image = nullptr;
        // Direct3D 8 delivers the front buffer as A8R8G8B8 whatever the display mode, so the image
        // must have that format.
        if (d3d->CreateImageSurface(UINT(width_), UINT(height_), D3DFMT_A8R8G8B8, &image) == D3D_OK && image) {
            D3DLOCKED_RECT locked;
            if (d3d->GetFrontBuffer(image) == D3D_OK && image->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                // The pitch is passed along because a row may take more bytes than its pixels
                // need: 640 pixels use 2560, but the driver may pad them.
                bitmap.SetFromX8R8G8B8(locked.pBits, uint32_t(width_), uint32_t(height_), uint32_t(locked.Pitch));
                image->UnlockRect();
                captured = true;
            }
            image->Release();
        }
        return captured && WriteScreenShot(bitmap, writtenPath);
    }
    D3DFORMAT format;
    // CopyRects converts nothing, so the image must match the back buffer's format. An unlisted
    // kind leaves here, before there is a surface to release.
    switch (device_->GetBackBufferKind()) {
    case 2: format = D3DFMT_R5G6B5; break;
    case 1: format = D3DFMT_X8R8G8B8; break;
    default: return false;
    }
    IDirect3DSurface8* back = nullptr;
    // Success adds a reference to the back buffer, and the Release near the end pairs with it on
    // each path from here. A reference still held would make a later device reset fail.
    if (d3d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK || !back) return false;
    IDirect3DSurface8* image = nullptr;
    if (d3d->CreateImageSurface(UINT(width_), UINT(height_), format, &image) == D3D_OK && image) {
        // Null rectangles copy the whole surface.
        const HRESULT copied = d3d->CopyRects(back, nullptr, 0, image, nullptr);
        if (copied != D3D_OK) {
            LogLine("HvDisplayMgr: Could not copy surface: " + std::to_string(uint32_t(copied)));
        } else {
            D3DLOCKED_RECT locked;
            if (image->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                if (format == D3DFMT_R5G6B5)
                    bitmap.SetFromR5G6B5(locked.pBits, uint32_t(width_), uint32_t(height_), uint32_t(locked.Pitch));
                else
                    bitmap.SetFromX8R8G8B8(locked.pBits, uint32_t(width_), uint32_t(height_), uint32_t(locked.Pitch));
                image->UnlockRect();
                captured = true;
            }
        }
        image->Release();
    }
    back->Release();
    return captured && WriteScreenShot(bitmap, writtenPath);
}

bool HvDisplayMgr::WriteScreenShot(const HvBitmapImage& bitmap, std::string* writtenPath)
{
    const std::string folder = core::UserDataFolder();
    if (!core::EnsureUserFolder(folder)) return false;
    const std::string path = ScreenShotPath(folder);
    // Written beside its name and renamed over it: a shot cut short never
    // leaves a half-written file under the name.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush is checked before the rename, so a full disk is noticed while the final name
        // is still untouched.
        if (!out || bitmap.Write(out) != 0 || !out.flush()) {
            // Closed first, since some systems do not delete a file that is open.
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return false;
    }
    // Set only after the rename, so on failure the caller's string keeps its old content.
    if (writtenPath) *writtenPath = path;
    return true;
}

// Parameter 0 carries the new far distance. A message without it, or one that comes before the
// camera exists, changes nothing.
void HvDisplayMgr::OnFarDistance(HvGameMessage* message)
{
    HvObject* value = message ? message->GetParam(0) : nullptr;
    if (!value || !mainCamera_) return;
    mainCamera_->farZ = value->AsFloat();
    mainCamera_->Rebuild();
}

void HvDisplayMgr::OnNearDistance(HvGameMessage* message)
{
    HvObject* value = message ? message->GetParam(0) : nullptr;
    if (!value || !mainCamera_) return;
    mainCamera_->nearZ = value->AsFloat();
    mainCamera_->Rebuild();
}

void HvDisplayMgr::OnStateChanging(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    // Parameter 0 is the new state and parameter 1 the old one. A change within the same Level3
    // group is ignored.
    const uint32_t now = message->GetParamU32(0), before = message->GetParamU32(1);
    if (HvGameStateMgr::Level3(now) != HvGameStateMgr::Level3(before)) OnStateGroupChanged();
}

// An error from the base hooks is returned before any handler is registered. The handlers keep a
// raw pointer to this object, which is why the destructor unregisters them.
int32_t HvDisplayMgr::RegisterHandlers()
{
    const int32_t r = RegisterManagerHooks();
    if (r != 0) return r;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        router->RegisterProcessor(kMsgFarDistance,
                                  new HvGameMessageHandler<HvDisplayMgr>(this, &HvDisplayMgr::OnFarDistance), 0, true);
        router->RegisterProcessor(kMsgNearDistance,
                                  new HvGameMessageHandler<HvDisplayMgr>(this, &HvDisplayMgr::OnNearDistance), 0,
                                  true);
    }
    return 0;
}

void HvDisplayMgr::Shutdown()
{
    HvManager::Shutdown();
    dsound::ShutdownDevice(); // the sound device goes before the game window
    CloseWindows();
}

// Runs from both Shutdown and the destructor; the emptied list makes the second call do nothing.
// IsWindow leaves out windows that have already been destroyed in some other way.
void HvDisplayMgr::CloseWindows()
{
    for (HWND w : windows_)
        if (w && IsWindow(w)) DestroyWindow(w);
    windows_.clear();
    window_ = nullptr;
}
