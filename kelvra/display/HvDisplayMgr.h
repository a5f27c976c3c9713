// HvDisplayMgr: the engine's display manager, base of the game's OrlDisplayMgr.
//
// Initialize creates the game window (a window of the class named after the
// title, "Corvane", which the program registers first) at the options' size;
// the render device is not built yet. The window is destroyed with the manager.
// GetInstance answers the published display manager (the game's makes itself
// with OrlDisplayMgr::GetInstance first), or null.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "win/WindowClass.h"

class HvDisplayMgr : public HvManager {
public:
    static constexpr const char* kWindowClass = "Corvane";

    static HvDisplayMgr* GetInstance() { return s_instance; }
    static void Publish(HvDisplayMgr* manager) { s_instance = manager; }

    HvDisplayMgr();
    ~HvDisplayMgr() override;

    // 0 on success; -1 when the game window cannot be created.
    virtual int32_t Initialize(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand, bool tool);
    HWND GetWindow() const { return window_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    void SetSize(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }

    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;

protected:
    HWND window_ = nullptr;
    int32_t width_ = 640;
    int32_t height_ = 480;

private:
    static inline HvDisplayMgr* s_instance = nullptr;
};
