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
// offscreen when there is no display. Without a multi-monitor walk on this
// platform, full screen behaves as one primary monitor "DISPLAY" at the
// desktop origin, of the screen's size.
//
// Screenshots: "ScreenShot%d.bmp" in the per-user data folder, n the first of
// 0 to 98 not taken (all taken: 98 is written over), captured from the back
// buffer as a 24-bit BMP, written beside the name and renamed over it.
//
// GetInstance answers the published display manager (the game's makes itself
// with OrlDisplayMgr::GetInstance first), or null.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/HvManager.h"
#include "win/WindowClass.h"

class HvCamera;
class HvD3D8RenderDevice;
class HvGameMessage;
class HvSurface;
struct IDirect3D8;

class HvDisplayMgr : public HvManager {
public:
    static constexpr const char* kWindowClass = "Corvane";
    static constexpr uint16_t kMsgFarDistance = 109;
    static constexpr uint16_t kMsgNearDistance = 110;
    static constexpr int32_t kMaxScreenShots = 99; // ScreenShot0 to ScreenShot98
    // Device creation flags.
    static constexpr uint32_t kDeviceBase = 0x8, kDeviceFullScreen = 0x1, kDeviceOverdraw = 0x10,
                              kDevicePrimaryDisplay = 0x20, kDeviceOtherDisplay = 0x40;
    // The state manager's start-up switches read here.
    static constexpr uint32_t kStateFlagOverdraw = 0x10, kStateFlagWindowed = 0x20;

    static HvDisplayMgr* GetInstance() { return s_instance; }
    static void Publish(HvDisplayMgr* manager) { s_instance = manager; }

    HvDisplayMgr();
    ~HvDisplayMgr() override;

    // 0 on success; -1 when the window or the device cannot be made.
    virtual int32_t Initialize(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                               bool forceWindowed);
    // Until ready, true without touching the device; then the device's answer.
    bool HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam);
    HWND GetWindow() const { return window_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    bool IsFullScreen() const { return fullScreen_; }
    bool IsWindowed() const { return !fullScreen_; }
    bool IsFlagClear() const { return !spareFlag_; }
    bool IsReady() const { return ready_; }
    void SetSize(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }
    void SetFog(bool on, int32_t red, int32_t green, int32_t blue, float start, float end);
    // A scratch surface of the device's surface manager, "Scratch%d", one
    // reference raised; null without a device.
    HvSurface* CreateSurface(uint32_t width, uint32_t height);
    void DestroySurface(HvSurface* surface);
    void SetUserValue(int32_t value) { userValue_ = value; }
    uint32_t GetFrameCount() const;
    float GetDistanceScale() const;

    // The path the next screenshot takes; false when none is written.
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
    HvCamera* GetOverlayCamera() const { return overlayCamera_.get(); }
    const std::vector<HWND>& GetWindows() const { return windows_; }
    // Where the device's Direct3D object comes from (tests, offscreen tools);
    // the device's own default otherwise.
    void SetDirect3DFactory(std::function<IDirect3D8*()> factory) { d3dFactory_ = std::move(factory); }

    // The first free screenshot name in folder (see the top of this file).
    static std::string ScreenShotPath(const std::string& folder);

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
    std::vector<HWND> windows_;
    std::unique_ptr<HvD3D8RenderDevice> device_;
    HvSurface* whiteSurface_ = nullptr;
    std::function<IDirect3D8*()> d3dFactory_;
};
