/*
 * Shows a display-sized panel while a game started as a client joins its host, and gives the
 * attempt up after a time limit. Host message 102 leads through OnHostSelected to StartConnect,
 * which requests the joining state and sets connecting; a showing after that opens the sibling
 * dialog and stamps connectStart. Render compares that stamp with the game clock and, at the
 * limit, cancels and opens the information dialog. The connecting flag ties the steps together:
 * StartConnect does nothing while it is set, CancelConnect and CheckTimeout nothing while it is
 * clear.
 */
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
#include "screens/UILoadingScreen.h"
#include "ui/components/HvColorTable.h"
#include "ui/components/HvUISurface.h"
#include "ui/widgets/HvDialog.h"

namespace {

constexpr uint16_t kConnectMsgState = 37, kConnectMsgCancelJoin = 125, kConnectMsgBrowse = 88;
constexpr uint32_t kConnectingId = 0x02600202u, kTimedOutId = 0x02600203u;

// Without a clock both the stamp and the test read 0, so the attempt does not time out.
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

// FrameQuads copies the loading screen's pieces index by index, so the two counts must agree.
static_assert(MPPCConnectDialog::kFrameQuads == UILoadingScreen::kFrameQuads);

// The loading screen's frame, its ornaments about the display's middle.
std::array<MPPCConnectDialog::Quad, MPPCConnectDialog::kFrameQuads>
MPPCConnectDialog::FrameQuads(float x, float y, float w, float h, float W, float /*H*/)
{
    std::array<Quad, kFrameQuads> quads{};
    const auto pieces = UILoadingScreen::FramePieces(x, y, w, h, W / 2);
    for (size_t q = 0; q < quads.size(); ++q)
        quads[q] = {pieces[q].left, pieces[q].top, pieces[q].right, pieces[q].bottom, pieces[q].mirrored};
    return quads;
}

MPPCConnectDialog::MPPCConnectDialog() = default;

// A frame that already exists is kept, so repeated calls allocate nothing new.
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

// Reads the position and display size afresh, so one call after a move or a resize brings the
// frame along.
void MPPCConnectDialog::LayOutFrame()
{
    if (!frame_) return;
    float W = 0, H = 0;
    ScreenSize(W, H);
    UILoadingScreen::WriteFrame(*frame_,
                                UILoadingScreen::FramePieces(float(screenX), float(screenY), float(width),
                                                             float(height), W / 2),
                                W, H, HvUIColor(0x2B, HvColor{1, 1, 1, 1}));
    frame_->activeQuads = kFrameQuads;
}

// The registered handler holds a raw pointer to this dialog, so it has to go before the dialog
// does.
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
    // While the top byte of the state word is 6 the container gets no update; Render has no such
    // test.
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
    // The limit counts from this showing, and showing the panel again while connecting restarts
    // it.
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
    // The present state is pushed before the request replaces it. A word of 0x03010F05 keeps its
    // low byte and asks for 0x03031005.
    OrlScreenServices::Get().PushState();
    PostConnectState((OrlScreenServices::Get().GetState() & 0xFFu) | 0x03031000u);
    connecting = true;
}

void MPPCConnectDialog::CancelConnect()
{
    if (!connecting) return;
    const uint32_t word = OrlScreenServices::Get().GetState();
    // The top and low bytes stay and the middle two are replaced: 0x03031005 becomes 0x03010F05.
    PostConnectState((word & 0xFF0000FFu) | 0x00010F00u);
    HvScreen::PostToLocal(HvGameMessage::Create(kConnectMsgCancelJoin));
    HvScreen::PostToLocal(HvGameMessage::Create(kConnectMsgBrowse));
    connecting = false;
    connectStart = ClockNow();
}

void MPPCConnectDialog::CheckTimeout(float now)
{
    // With connectStart at 100 nothing happens at 399; at 400 the attempt ends. CancelConnect
    // clears connecting, so later frames stop here.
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
            // The button's parent is the dialog to close, whichever one it sits in.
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
