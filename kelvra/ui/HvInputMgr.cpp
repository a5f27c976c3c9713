#include "ui/HvInputMgr.h"

#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "display/HvDisplayMgr.h"
#include "win/WindowTree.h"
#include "ui/OrlUIMgr.h"

#include <algorithm>

namespace {

uint32_t ClockMs()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->realTimeMs : 0;
}

} // namespace

HvInputMgr::HvInputMgr() : device_(HvInputImpl::GetInstance()) {}

HvInputMgr::~HvInputMgr()
{
    UnregisterManagerHooks();
}

int32_t HvInputMgr::ScreenWidth()
{
    HvDisplayMgr* display = HvDisplayMgr::GetInstance();
    return display ? display->GetWidth() : 640;
}

int32_t HvInputMgr::ScreenHeight()
{
    HvDisplayMgr* display = HvDisplayMgr::GetInstance();
    return display ? display->GetHeight() : 480;
}

void HvInputMgr::TellUI()
{
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->SetCursorPosition(cursorX_, cursorY_);
}

int32_t HvInputMgr::Initialize(HWND window)
{
    int32_t r = HvManager::Initialize();
    if (r != 0) return r;
    device_->Initialize(window);
    CentreCursor();
    SyncCursor();
    initialized_ = true;
    return 0;
}

int32_t HvInputMgr::GetFirstPressedKey()
{
    return device_->GetFirstPressedKey();
}

void HvInputMgr::EnableKeyCapture()
{
    keyCapture_ = true;
    lastCapturedKey_ = 0;
}

void HvInputMgr::DisableKeyCapture()
{
    keyCapture_ = false;
}

void HvInputMgr::SetCursor(int32_t x, int32_t y)
{
    cursorX_ = x;
    cursorY_ = y;
    TellUI();
}

void HvInputMgr::SetDoubleClick(bool on)
{
    doubleClick_ = on;
    clickState_ = 0;
    if (on) doubleClickTime_ = ::GetDoubleClickTime();
}

int32_t HvInputMgr::Scale(const HvInputImpl::Event& event) const
{
    const int32_t v = event.value;
    if (!(event.flags & HvInputImpl::kFlagScaled)) return static_cast<int32_t>(static_cast<float>(v) * (1.0f / 9.0f));
    const int32_t d = (event.flags & HvInputImpl::kFlagByWidth) ? ScreenWidth() : ScreenHeight();
    const double s = static_cast<double>(d) * static_cast<double>(1.0f / 1900.0f) * static_cast<double>(v);
    const int32_t scaled = static_cast<int32_t>(s);
    if (event.flags & HvInputImpl::kFlagRelative) return scaled;
    return scaled + static_cast<int32_t>(d * 0.5);
}

void HvInputMgr::Update()
{
    if (!enabled_ || !active_ || suspended_) return;
    device_->Poll();
    const HvInputImpl::Event* events = nullptr;
    int32_t count = 0;
    device_->GetEvents(events, count);
    const int32_t w = ScreenWidth(), h = ScreenHeight();
    bool moved = false;
    for (int32_t i = 0; i < count && !suspended_; ++i) {
        HvInputImpl::Event e = events[i];
        if (e.altSensitive && device_->IsAltDown()) continue;
        switch (e.message) {
        case kMsgCursorX:
        case kMsgCursorY: {
            int32_t& c = e.message == kMsgCursorX ? cursorX_ : cursorY_;
            if (e.raw) {
                c += e.value;
            } else {
                const int32_t v = Scale(e);
                c = (e.flags & HvInputImpl::kFlagRelative) ? c + v : v;
            }
            moved = true;
            break;
        }
        case kMsgButtonDown:
            if (doubleClick_) {
                const uint32_t now = ClockMs();
                if (clickState_ == 0) {
                    firstClickTime_ = now;
                    clickState_ = 1;
                } else if (clickState_ == 2 && now - firstClickTime_ < doubleClickTime_) {
                    e.message = kMsgDoubleClickDown;
                    clickState_ = 3;
                } else {
                    clickState_ = 0;
                }
            }
            PostInputMessage(e.message, e.value, e.key, e.flags);
            break;
        case kMsgButtonUp:
            if (doubleClick_) {
                if (clickState_ == 1) clickState_ = 2;
                else if (clickState_ == 2) clickState_ = 0;
                else if (clickState_ == 3) {
                    e.message = kMsgDoubleClickUp;
                    clickState_ = 0;
                }
            }
            PostInputMessage(e.message, e.value, e.key, e.flags);
            break;
        default:
            if (e.flags & HvInputImpl::kFlagReplaceValue) e.value = Scale(e);
            PostInputMessage(e.message, e.value, e.key, e.flags);
            break;
        }
    }
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    const bool centring = state && state->IsLevel3_6() && recentre_;
    // The person's pointer leads the cursor (SyncCursor): taken before the UI
    // hears of the move, so that it hears one place a frame, the right one.
    if (!centring && FollowPointer()) moved = true;
    if (moved) {
        cursorX_ = std::clamp(cursorX_, 0, std::max(0, w - 1));
        cursorY_ = std::clamp(cursorY_, 0, std::max(0, h - 1));
        TellUI();
    }
    if (keyCapture_) {
        const int32_t k = device_->GetFirstPressedKey();
        if (k != 0 && k != lastCapturedKey_) {
            if (HvGameMessage* msg = HvGameMessage::Create(kMsgKeyCaptured)) {
                msg->AddParam(HvLong::Create(k));
                msg->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(msg, false);
                msg->Release();
            }
        }
        lastCapturedKey_ = k;
    }
    if (centring) CentreCursor();
    SyncCursor();
}

void HvInputMgr::PostInputMessage(int32_t message, int32_t value, int32_t key, uint32_t flags)
{
    if (message < 0 || message > 0xFFFF) return;
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    int32_t object = -1;
    if (flags & kFlagObjectParam) {
        if (!(flags & kFlagDuringPlayback) && state && state->IsPlaybackActive()) return;
        object = state ? state->GetTrackedObjectA() : -1;
        if (object == -1) return;
    }
    HvGameMessage* msg = HvGameMessage::Create(static_cast<uint16_t>(message));
    if (!msg) return;
    if (flags & kFlagKeyParam) msg->AddParam(HvLong::Create(key));
    if (flags & kFlagObjectParam) msg->AddParam(HvLong::Create(object));
    if (flags & kFlagValueParam) msg->AddParam(HvLong::Create(value));
    if (flags & kFlagPressedParam) msg->AddParam(HvBool::Create(value > 0));
    if (flags & kFlagCursorParams) {
        msg->AddParam(HvLong::Create(cursorX_));
        msg->AddParam(HvLong::Create(cursorY_));
    }
    msg->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(msg, false);
    msg->Release();
}

void HvInputMgr::CentreCursor()
{
    cursorX_ = ScreenWidth() / 2;
    cursorY_ = ScreenHeight() / 2;
    TellUI();
}

void HvInputMgr::WindowSize(int32_t& windowW, int32_t& windowH) const
{
    windowW = std::max(1, ScreenWidth());
    windowH = std::max(1, ScreenHeight());
    if (HvDisplayMgr* display = HvDisplayMgr::GetInstance()) {
        RECT client{};
        if (display->GetWindow() && GetClientRect(display->GetWindow(), &client) && client.right > 0 &&
            client.bottom > 0)
            windowW = int32_t(client.right), windowH = int32_t(client.bottom);
    }
}

bool HvInputMgr::FollowPointer(bool always)
{
    // Until the pointer was first put at the cursor (at start, centred) it
    // stands for nothing.
    if (!always && !pointerKnown_) return false;
    int32_t x = 0, y = 0;
    device_->GetCursorPos(x, y);
    if (!always && x == pointerX_ && y == pointerY_) return false;
    const int32_t w = std::max(1, ScreenWidth()), h = std::max(1, ScreenHeight());
    int32_t windowW = w, windowH = h;
    WindowSize(windowW, windowH);
    pointerKnown_ = true;
    pointerX_ = x;
    pointerY_ = y;
    cursorX_ = std::clamp(int32_t(int64_t(x) * w / windowW), 0, w - 1);
    cursorY_ = std::clamp(int32_t(int64_t(y) * h / windowH), 0, h - 1);
    placedX_ = cursorX_;
    placedY_ = cursorY_;
    return true;
}

void HvInputMgr::SyncCursor()
{
    if (!enabled_) return;
    // The cursor lives in the back buffer's pixels; the pointer in the game
    // window's, which a full-screen window may make larger (a 640 x 480 back
    // buffer in a 1024 x 768 window): each is scaled to the other.
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (state && state->HasFlags(0x20)) {
        FollowPointer(true);
        TellUI();
        return;
    }
    // The desktop's pointer is the mouse here: the X server moves it (with
    // the person's acceleration, or to the very place an absolute device or a
    // test sends it), and the mouse device reports that motion. So the
    // cursor follows the pointer whenever it moved by itself, one to one in
    // the window's pixels however the window and back buffer differ in size;
    // the pointer is put at the cursor only when the cursor was moved without
    // it (the game's SetCursor, a scripted mouse, the centring in play, which
    // holds the pointer at the centre for the mouse look). Warping it back
    // every frame instead made the warp count again as motion.
    const bool centring = state && state->IsLevel3_6() && recentre_;
    if (!centring && FollowPointer()) {
        TellUI();
        return;
    }
    int32_t x = 0, y = 0;
    device_->GetCursorPos(x, y);
    const bool pointerStill = pointerKnown_ && x == pointerX_ && y == pointerY_;
    if (pointerStill && cursorX_ == placedX_ && cursorY_ == placedY_) return;
    const int32_t w = std::max(1, ScreenWidth()), h = std::max(1, ScreenHeight());
    int32_t windowW = w, windowH = h;
    WindowSize(windowW, windowH);
    // The middle of the cursor's back-buffer pixel, so that reading the
    // pointer back gives the same cursor.
    const int32_t px = int32_t((int64_t(cursorX_) * 2 + 1) * windowW / (int64_t(w) * 2));
    const int32_t py = int32_t((int64_t(cursorY_) * 2 + 1) * windowH / (int64_t(h) * 2));
    device_->SetCursorPos(px, py);
    pointerKnown_ = true;
    pointerX_ = px;
    pointerY_ = py;
    placedX_ = cursorX_;
    placedY_ = cursorY_;
}

int32_t HvInputMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}
