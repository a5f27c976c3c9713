#include "screens/MPPCConnectDialog.h"

#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "screens/HvScreen.h"
#include "screens/MultiText.h"
#include "screens/OrlScreenServices.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvUISurface.h"
#include "ui/widgets/HvDialog.h"

namespace {

constexpr uint16_t kConnectMsgState = 37, kConnectMsgCancelJoin = 125, kConnectMsgBrowse = 88;
constexpr uint32_t kConnectingId = 0x02600202u, kTimedOutId = 0x02600203u;

float ClockNow()
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

void PostConnectState(uint32_t word)
{
    if (HvGameMessage* m = HvGameMessage::Create(kConnectMsgState)) {
        m->AddParam(HvULong::Create(word));
        HvScreen::PostToLocal(m);
    }
}

} // namespace

std::array<MPPCConnectDialog::Quad, MPPCConnectDialog::kFrameQuads>
MPPCConnectDialog::FrameQuads(float x, float y, float w, float h, float W, float /*H*/)
{
    const float m = W / 2;
    return {{{x, y, x + 256, y + 25, false},
             {x + w - 32, y, x + w, y + 25, false},
             {x + 256, y, x + w - 32, y + 25, false},
             {x, y + 25, x + 256, y + 153, false},
             {x, h - 128, x + 256, h, false},
             {x, y + 153, x + 32, h - 128, false},
             {w - 256, y + 25, w, y + 153, true},
             {w - 256, h - 128, w, h, true},
             {w - 32, y + 153, w, h - 128, true},
             {m - 32, h - 32, m, h, false},
             {x + 256, h - 32, m - 32, h, false},
             {m - 1, h - 32, m + 31, h, true},
             {m + 31, h - 32, w - 256, h, false},
             {m - 32, y + 25, m, y + 57, false},
             {x + 256, y + 25, m - 32, y + 57, false},
             {m, y + 25, m + 32, y + 57, true},
             {m + 32, y + 25, w - 256, y + 57, false}}};
}

// By quad: top-left bar, top-right cap, top bar filler, upper side, lower
// side, side filler, the three sides mirrored, then the bottom ornament,
// its filler, the ornament mirrored, the filler, and the same for the top.
const std::array<std::array<float, 4>, MPPCConnectDialog::kFrameQuads> MPPCConnectDialog::kFramePieces = {{
    {0, 0, 256, 25}, {562, 0, 594, 25}, {256, 0, 272, 25}, {0, 25, 256, 153}, {0, 287, 256, 415},
    {0, 153, 32, 185}, {0, 25, 256, 153}, {0, 287, 256, 415}, {0, 153, 32, 185}, {265, 383, 297, 415},
    {265, 383, 267, 415}, {265, 383, 297, 415}, {265, 383, 267, 415}, {265, 25, 297, 57}, {265, 25, 267, 57},
    {265, 25, 297, 57}, {265, 25, 267, 57}}};

MPPCConnectDialog::MPPCConnectDialog() = default;

void MPPCConnectDialog::RestoreSurface()
{
    HvContainer::RestoreSurface();
    if (frame_) return;
    frame_ = std::make_unique<HvUISurface>(kFrameMeshQuads);
    frame_->texture = u"load-screen.hvb";
    LayOutFrame();
    ++frame_->buffersChanged;
}

void MPPCConnectDialog::ReleaseSurface()
{
    HvContainer::ReleaseSurface();
    frame_.reset();
}

void MPPCConnectDialog::LayOutFrame()
{
    if (!frame_) return;
    float W = 0, H = 0;
    ScreenSize(W, H);
    const auto quads = FrameQuads(float(screenX), float(screenY), float(width), float(height), W, H);
    const HvColor colour = HvUIColor(0x2B, HvColor{1, 1, 1, 1});
    const float dx = 0.5f / W, dy = 0.5f / H;
    for (int32_t q = 0; q < kFrameQuads; ++q) {
        const Quad& r = quads[size_t(q)];
        const auto& p = kFramePieces[size_t(q)];
        const float s0 = (r.mirrored ? p[2] : p[0]) / 1024.0f, s1 = (r.mirrored ? p[0] : p[2]) / 1024.0f;
        const float t0 = p[1] / 512.0f, t1 = p[3] / 512.0f;
        const float l = r.left / W - dx, rt = r.right / W - dx, t = r.top / H - dy, b = r.bottom / H - dy;
        const float xs[4] = {l, rt, l, rt}, ys[4] = {t, t, b, b}, ss[4] = {s0, s1, s0, s1}, ts[4] = {t0, t0, t1, t1};
        for (int i = 0; i < 4; ++i) {
            HvUIVertex& v = frame_->vertices[size_t(q * 4 + i)];
            v.x = xs[i], v.y = ys[i], v.z = 0.01f, v.s = ss[i], v.t = ts[i], v.colour = colour;
        }
    }
    frame_->activeQuads = kFrameQuads;
    ++frame_->verticesChanged;
}

MPPCConnectDialog::~MPPCConnectDialog()
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && registered_)
        router->UnregisterProcessor(kMsgHostSelected, static_cast<const void*>(this));
}

void MPPCConnectDialog::Activate()
{
    HvContainer::Activate();
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing(); router && !registered_) {
        router->RegisterProcessor(
            kMsgHostSelected, new HvGameMessageHandler<MPPCConnectDialog>(this, &MPPCConnectDialog::OnHostSelected), 0,
            true);
        registered_ = true;
    }
}

void MPPCConnectDialog::Update()
{
    if ((OrlScreenServices::Get().GetState() >> 24) == 6) return;
    HvContainer::Update();
}

void MPPCConnectDialog::Render()
{
    HvComponent::Render();
    if (frame_) {
        LayOutFrame();
        frame_->Draw();
    }
    CheckTimeout(ClockNow());
}

void MPPCConnectDialog::SetVisible(bool visible)
{
    HvContainer::SetVisible(visible);
    if (!visible) {
        ReleaseSurface();
        return;
    }
    int32_t w = width, h = height;
    OrlScreenServices::Get().GetDisplaySize(w, h);
    width = w;
    height = h;
    if (!connecting) return;
    HvContainer* root = parent;
    if (auto* d = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_CONNECT")) : nullptr) {
        d->SetTexts(MultiText::Text(kConnectingId), HvWString(), HvWString());
        OpenScreen("DIALOG_CONNECT", true);
    }
    connectStart = ClockNow();
}

void MPPCConnectDialog::OnHostSelected(HvGameMessage*)
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (state && state->HasFlags(HvGameStateMgr::kFlagClient)) StartConnect();
}

void MPPCConnectDialog::StartConnect()
{
    if (connecting) return;
    OrlScreenServices::Get().PushState();
    PostConnectState((OrlScreenServices::Get().GetState() & 0xFFu) | 0x03031000u);
    connecting = true;
}

void MPPCConnectDialog::CancelConnect()
{
    if (!connecting) return;
    const uint32_t word = OrlScreenServices::Get().GetState();
    PostConnectState((word & 0xFF0000FFu) | 0x00010F00u);
    HvScreen::PostToLocal(HvGameMessage::Create(kConnectMsgCancelJoin));
    HvScreen::PostToLocal(HvGameMessage::Create(kConnectMsgBrowse));
    connecting = false;
    connectStart = ClockNow();
}

void MPPCConnectDialog::CheckTimeout(float now)
{
    if (!connecting || now - connectStart < kTimeout) return;
    HvContainer* root = parent;
    if (auto* d = root ? dynamic_cast<HvEditDialog*>(root->FindComponent("DIALOG_CONNECT")) : nullptr) {
        d->keepOpen = 0;
        d->Close();
    }
    CancelConnect();
    if (auto* d = root ? dynamic_cast<HvDialog*>(root->FindComponent("DIALOG_INFO")) : nullptr) {
        d->SetTexts(MultiText::Text(kTimedOutId), HvWString(), HvWString());
        OpenScreen("DIALOG_INFO", true);
    }
}

void MPPCConnectDialog::Back()
{
    Close();
    OpenScreen("MULTI_SETUP", true);
}

void MPPCConnectDialog::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() == HvScreen::kMsgClicked) {
        HvComponent* clicked = HvScreen::ClickedComponent(message);
        const HvWString name = HvScreen::ClickedName(message);
        if (name == HvWString("CANCEL")) {
            if (auto* d = clicked ? dynamic_cast<HvEditDialog*>(clicked->parent) : nullptr) {
                d->keepOpen = 0;
                d->Close();
            }
            CancelConnect();
            Back();
            return;
        }
        if (name == HvWString("OK")) {
            Back();
            return;
        }
    }
    HvContainer::HandleGameMessage(message);
}
