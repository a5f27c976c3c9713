// HvDisplayMgr: the engine's display manager (manager id 33, "Display"), base
// of the game's OrlDisplayMgr. It owns the game window (or, full screen, one
// window per monitor), the render device that the rest of the game reaches
// through HvRenderDevice::Get, the main (scene) and overlay (screen) cameras,
// and it takes the screenshots.
//
// Initialize: the manager base's initialisation, the settings, the window,
// the device, the two cameras, then ready. A window that cannot be made stops
// it there with -1: no device is made for a missing window. A device that
// cannot start is destroyed and Initialize answers -1.
//
// Windows come from the window layer (SDL2 with a display, retained and
// offscreen without one, SDL_VIDEODRIVER=dummy headless); the device draws
// offscreen when there is no display. Full screen walks the monitors
// (win/DisplayDevices.h): a window covers each attached one that is not a
// mirror, and the one at the desktop origin is the game window; headless
// there is one offscreen monitor.
//
// Screenshots: "ScreenShot%d.bmp" in the per-user data folder, n the first of
// 0 to 98 not taken (all taken: 98 is written over), captured from the back
// buffer as a 24-bit BMP, written beside the name and renamed over it.
//
// GetInstance answers the published display manager (the game's makes itself
// with OrlDisplayMgr::GetInstance first), or null.
//
// Window events, once ready, are debounced (FlushWindowEvents, run by
// BeginFrame): a burst of size changes reaches the device as one end of a
// size-or-move (its reset path) at the last client size once no size change
// came for kResizeSettleMs, and the cameras follow that size;
// focus changes reach it as the last one of the burst; repeated close requests
// as one. Everything else goes through at once.
//
// The rest of the game sees it through IHvDisplayMgr; the switches after it
// act on the render device (statistics, frame rate, pages, gamma), on the
// instance groups' batching and on the surface layer's staggered updates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/IHvDisplayMgr.h"
#include "framework/HvManager.h"
#include "win/WindowClass.h"

class HvCamera;
class HvCameraGroup;
class HvSceneCamera;
class HvD3D8RenderDevice;
class HvBitmapImage;
class HvGameMessage;
class HvSurface;
struct IDirect3D8;

class HvDisplayMgr : public IHvDisplayMgr, public HvManager {
public:
    static constexpr const char* kWindowClass = "Corvane";
    static constexpr uint16_t kMsgFarDistance = 109;
    static constexpr uint16_t kMsgNearDistance = 110;
    static constexpr uint16_t kMsgDisplayFirst = 190, kMsgDisplaySecond = 191;
    static constexpr int32_t kMaxScreenShots = 99; // ScreenShot0 to ScreenShot98
    static constexpr uint32_t kResizeSettleMs = 100;
    // Device creation flags.
    static constexpr uint32_t kDeviceBase = 0x8, kDeviceFullScreen = 0x1, kDeviceOverdraw = 0x10,
                              kDevicePrimaryDisplay = 0x20, kDeviceOtherDisplay = 0x40;
    // The state manager's start-up switches read here.
    static constexpr uint32_t kStateFlagOverdraw = 0x10, kStateFlagWindowed = 0x20;

    static HvDisplayMgr* GetInstance() { return s_instance; }
    static void Publish(HvDisplayMgr* manager) { s_instance = manager; }

    HvDisplayMgr();
    ~HvDisplayMgr() override;

    // ---- IHvDisplayMgr
    HvManager* GetManager() override { return this; }
    void Unused1() override {}
    // 0 on success; -1 when the window or the device cannot be made.
    int32_t Initialize(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                       bool forceWindowed) override;
    // Until ready, true without touching the device; then the device's answer.
    bool HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) override;
    HWND GetWindow() const override { return window_; }
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    bool IsFullScreen() const override { return fullScreen_; }
    bool IsWindowed() const override { return !fullScreen_; }
    bool IsFlagClear() const override { return !spareFlag_; }
    void SetFog(bool on, int32_t red, int32_t green, int32_t blue, float start, float end) override;
    // A scratch surface of the device's surface manager, "Scratch%d", one
    // reference raised; null without a device.
    HvSurface* CreateSurface(uint32_t width, uint32_t height) override;
    void DestroySurface(HvSurface* surface) override;
    void SetUserValue(int32_t value) override { userValue_ = value; }
    void Unused14(uint32_t, uint32_t, uint32_t) override {}
    bool Unused15(uint32_t, uint32_t, uint32_t) override { return true; }
    uint32_t GetFrameCount() const override;
    // Game messages 190 and 191, without parameters, to the local players.
    void PostDisplayMessages() override;
    void Unused18(uint32_t, uint32_t) override {}
    void Unused19(uint32_t) override {}
    float GetDistanceScale() const override;

    // ---- switches; nothing happens without a device
    void ToggleStatistics();
    void ToggleFrameRate();
    void ToggleStatisticsPage(uint32_t page); // 0 to 7
    // Both bytes of the instance groups' batching switch.
    void ToggleBatching();
    void SetBatching(bool on);
    // The surface manager's staggered update of dynamic surfaces.
    void ToggleStaggeredUpdate();
    void SetStaggeredUpdate(bool on);
    bool SetGamma(float value);
    float GetGamma() const;
    bool CanSetGamma() const;
    bool SupportsRangeFog() const;

    bool IsReady() const { return ready_; }
    void SetSize(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }
    int32_t GetUserValue() const { return userValue_; }
    // Hands the device what the debounced window events left (see the top).
    void FlushWindowEvents();
    // Milliseconds for the resize settling (tests); timeGetTime otherwise.
    void SetTimeSource(std::function<uint32_t()> source) { now_ = std::move(source); }

    // The path the next screenshot takes; false when none is written.
    // Full screen reads the front buffer (what the screen shows), windowed
    // the back buffer.
    virtual bool TakeScreenShot(std::string* writtenPath = nullptr);
    virtual void BeginFrame();
    virtual void EndFrame();
    virtual void LoadSettings();
    void SetReady() { ready_ = true; }
    virtual bool CreateDevice();
    virtual void CreateMainCamera();
    virtual void CreateOverlayCamera();
    virtual bool CreateGameWindow(HINSTANCE instance, int32_t showCommand);
    virtual void UpdateViewports();
    virtual void OnStateGroupChanged() {}

    void OnFarDistance(HvGameMessage* message);
    void OnNearDistance(HvGameMessage* message);
    void OnStateChanging(HvGameMessage* message) override;

    uint16_t GetTypeId() const override { return 33; }
    const char* GetName() const override { return "Display"; }
    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    void Shutdown() override;

    HvD3D8RenderDevice* GetDevice() const { return device_.get(); }
    HvCamera* GetMainCamera() const { return mainCamera_.get(); }
    // The main camera is a scene camera: it draws the current render scene.
    HvSceneCamera* GetWorldCamera() const;
    // The interface camera: the overlays, the UI's quads and the menus' 3-D
    // view draw through it. A scene camera too, so the 3-D view can draw its
    // model's scene from a room of that scene; it stands in no scene of its own.
    HvCamera* GetOverlayCamera() const { return overlayCamera_.get(); }
    HvSceneCamera* GetInterfaceCamera() const;
    HvCameraGroup* GetCameraGroup() const { return cameraGroup_.get(); }
    const std::vector<HWND>& GetWindows() const { return windows_; }
    // Where the device's Direct3D object comes from (tests, offscreen tools);
    // the device's own default otherwise.
    void SetDirect3DFactory(std::function<IDirect3D8*()> factory) { d3dFactory_ = std::move(factory); }

    // The first free screenshot name in folder (see the top of this file).
    static std::string ScreenShotPath(const std::string& folder);
    // Writes a captured image under the next free name, whole or not at all.
    static bool WriteScreenShot(const HvBitmapImage& bitmap, std::string* writtenPath);

protected:
    HWND window_ = nullptr;
    int32_t width_ = 640;
    int32_t height_ = 480;
    bool ready_ = false;
    bool fullScreen_ = false;
    bool spareFlag_ = false;
    float angle_ = 3.14159265f * 0.4878049f;
    float factor_ = 1.5f;
    bool usePrimaryDisplay_ = false;
    bool useDisplayDeviceGuid_ = false;
    bool fogOn_ = false;
    int32_t fogColour_[3] = {255, 255, 255};
    float fogStart_ = 0.0f;
    float fogEnd_ = 100.0f;
    int32_t userValue_ = 0;

private:
    bool CreateWindowed(HINSTANCE instance, int32_t showCommand);
    bool CreateFullScreen(HINSTANCE instance, int32_t showCommand);
    void CloseWindows();
    void ReleaseDevice();

    static inline HvDisplayMgr* s_instance = nullptr;
    std::unique_ptr<HvCamera> overlayCamera_;
    std::unique_ptr<HvCamera> mainCamera_;
    std::unique_ptr<HvCameraGroup> cameraGroup_;
    std::vector<HWND> windows_;
    std::unique_ptr<HvD3D8RenderDevice> device_;
    HvSurface* whiteSurface_ = nullptr;
    std::function<IDirect3D8*()> d3dFactory_;
    std::function<uint32_t()> now_;

    struct PendingWindowEvents {
        HWND window = nullptr;
        bool resize = false;
        uint32_t lastResizeMs = 0;
        uint32_t width = 0, height = 0;
        bool focus = false;
        UINT focusMessage = 0;
        WPARAM focusWParam = 0;
        bool close = false;
    } pending_;
    uint32_t Now() const;
    void Forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
