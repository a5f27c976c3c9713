// MPPCConnectDialog (type 61, the screen "CONNECTING"): the panel a game
// started with "-client <host>" shows while it connects. Message 102 (the
// host to join is known) starts the connection only in that mode (start flag
// 0x100): the current state word is remembered and the joining state
// ((word & 0xFF) | 0x03031000) requested. While shown and connecting,
// "DIALOG_CONNECT" stands open; 300 s on the game clock after the start the
// connection is given up once ("DIALOG_INFO"); "CANCEL" and "OK" return to
// "MULTI_SETUP". Both dialogs are siblings of this one.
//
// Decisions:
// - The frame: 17 pieces of "load-screen.hvb" (taken as 1024 x 512) around
//   the dialog, one surface of 24 quads (the last seven stay empty) held
//   between RestoreSurface and ReleaseSurface and laid out on every Render.
// - A missing sibling dialog is skipped: the connection still starts and
//   times out, with nothing shown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/components/HvContainer.h"

class HvUISurface;

class MPPCConnectDialog : public HvContainer {
public:
    static constexpr uint16_t kMsgHostSelected = 102;
    static constexpr float kTimeout = 300.0f;
    static constexpr int32_t kFrameQuads = 17;

    struct Quad {
        float left, top, right, bottom;
        bool mirrored;
    };
    // The frame's screen rectangles for a dialog at (x, y) of w x h on a
    // device of W x H pixels.
    static std::array<Quad, kFrameQuads> FrameQuads(float x, float y, float w, float h, float W, float H);
    static constexpr int32_t kFrameMeshQuads = 24;

    MPPCConnectDialog();
    ~MPPCConnectDialog() override;
    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    // The frame's surface (null without surfaces).
    const HvUISurface* GetFrame() const { return frame_.get(); }
    void LayOutFrame();
    void Update() override;
    void Render() override;
    void SetVisible(bool visible) override;
    void HandleGameMessage(HvGameMessage* message) override;

    void StartConnect();
    void CancelConnect();
    // The time-out test, from Render (tests call it with the clock set).
    void CheckTimeout(float now);

    bool connecting = false;
    float connectStart = 0;

private:
    void OnHostSelected(HvGameMessage* message);
    void Back();
    bool registered_ = false;
    std::unique_ptr<HvUISurface> frame_;
};
