#include "display/HvDisplayMgr.h"

#include "foundation/HvLog.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvOptions.h"

HvDisplayMgr::HvDisplayMgr() = default;

HvDisplayMgr::~HvDisplayMgr()
{
    UnregisterManagerHooks();
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvDisplayMgr::Initialize(HINSTANCE instance, HINSTANCE, int32_t showCommand, bool)
{
    int32_t r = HvManager::Initialize();
    if (r != 0) return r;
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) {
        if (HvOptions* options = state->GetOptions()) {
            if (options->width > 0) width_ = options->width;
            if (options->height > 0) height_ = options->height;
        }
    }
    window_ = CreateWindowExA(0, kWindowClass, kWindowClass, WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              width_, height_, nullptr, nullptr, instance, nullptr);
    if (!window_) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvDisplayMgr::Initialize() : Could not create the game window\n";
            log->Flush();
        }
        return -1;
    }
    ShowWindow(window_, showCommand);
    return 0;
}

int32_t HvDisplayMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}
