// IHvDisplayMgr: the display manager as the rest of the game reaches it (the
// window, the display size, fog, scratch surfaces, the frame count). The
// display manager derives from it first; its own operations follow these.
// The unnamed operations are kept in their places: they do nothing (or
// answer true) and no caller gives their arguments a meaning.
#pragma once

#include <cstdint>

#include "win/WindowClass.h"

class HvManager;
class HvSurface;

class IHvDisplayMgr {
public:
    virtual ~IHvDisplayMgr() = default;

    virtual HvManager* GetManager() = 0;
    virtual void Unused1() = 0;
    // 0 on success; -1 when the window or the device cannot be made.
    virtual int32_t Initialize(HINSTANCE instance, HINSTANCE previousInstance, int32_t showCommand,
                               bool forceWindowed) = 0;
    virtual bool HandleWindowMessage(bool* handled, LRESULT* result, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam) = 0;
    virtual HWND GetWindow() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual bool IsWindowed() const = 0;
    virtual bool IsFlagClear() const = 0;
    virtual void SetFog(bool on, int32_t red, int32_t green, int32_t blue, float start, float end) = 0;
    virtual HvSurface* CreateSurface(uint32_t width, uint32_t height) = 0;
    virtual void DestroySurface(HvSurface* surface) = 0;
    virtual void SetUserValue(int32_t value) = 0;
    virtual void Unused14(uint32_t, uint32_t, uint32_t) = 0;
    virtual bool Unused15(uint32_t, uint32_t, uint32_t) = 0;
    virtual uint32_t GetFrameCount() const = 0;
    // Game messages 190 and 191, to the local players.
    virtual void PostDisplayMessages() = 0;
    virtual void Unused18(uint32_t, uint32_t) = 0;
    virtual void Unused19(uint32_t) = 0;
    virtual float GetDistanceScale() const = 0;
};
