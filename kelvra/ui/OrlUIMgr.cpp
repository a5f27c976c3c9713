#include "ui/OrlUIMgr.h"

#include <cmath>
#include <cstdlib>

#include "display/HvDisplayMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlConstants.h"
#include "multiplayer/OrlStateMgr.h"
#include "scene/camera/HvCamera.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "ui/OrlRootContainer.h"

namespace {

// The states whose frames show the simulation's view: a mission being
// played, and its end.
constexpr uint8_t kPlayingKind = 6, kMissionEndKind = 7;

constexpr uint16_t kOwnIds[] = {OrlUIMgr::kMsgMouseX, OrlUIMgr::kMsgMouseY, OrlUIMgr::kMsgAnalogForward,
                                OrlUIMgr::kMsgAnalogSide, OrlUIMgr::kMsgMouseInput};

// The game constants' default field of view (tuning value 2), pi/2 without them.
float DefaultFieldOfView()
{
    const OrlConstants* constants = OrlConstants::Existing();
    const float fov = constants ? constants->GetFloat(2) : 0.0f;
    return fov > 0.0f ? fov : 1.5707964f;
}

const OrlOptions* Options()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

void PostToLocalPlayer(HvGameMessage* message)
{
    message->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(message, false);
    message->Release();
}

} // namespace

OrlUIMgr* OrlUIMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlUIMgr();
    return s_instance;
}

OrlUIMgr::OrlUIMgr() = default;

OrlUIMgr::~OrlUIMgr()
{
    UnregisterOwnHandlers();
    if (s_instance == this) s_instance = nullptr;
}

bool OrlUIMgr::HandleWindowMessage(uintptr_t a, uintptr_t b, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam)
{
    return HvUIMgr::HandleWindowMessage(a, b, window, message, wParam, lParam);
}

int32_t OrlUIMgr::RegisterHandlers()
{
    const int32_t r = HvUIMgr::RegisterHandlers();
    if (r != 0) return r;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : kOwnIds)
            router->RegisterProcessor(id, new HvGameMessageHandler<OrlUIMgr>(this, &OrlUIMgr::HandleGameMessage), 0,
                                      true);
    return OrlRootContainer::GetInstance()->RegisterHandlers();
}

void OrlUIMgr::UnregisterOwnHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    for (uint16_t id : kOwnIds) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

void OrlUIMgr::Shutdown()
{
    UnregisterOwnHandlers();
    OrlRootContainer::GetInstance()->UnregisterHandlers();
    HvUIMgr::Shutdown();
}

float OrlUIMgr::MouseDeltaToAngle(int32_t delta, int32_t objectId)
{
    const OrlOptions* options = Options();
    const float perPixel = options ? options->mouseRadiansPerPixel : 0.0f;
    const float defaultFov = DefaultFieldOfView();
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    const float fov = objects ? objects->GetFieldOfView(objectId) : defaultFov;
    // A view angle outside (0, pi) has no zoom to speak of: it turns as an
    // unzoomed view (zoom 1) instead of dividing by a zero or negative tangent.
    float zoom = 1.0f;
    if (std::isfinite(fov) && fov > 0.0f && fov < 3.1415927f) zoom = std::tan(defaultFov / 2.0f) / std::tan(fov / 2.0f);
    return std::atan(perPixel * static_cast<float>(delta) / ((zoom - 1.0f) * 0.6f + zoom));
}

int32_t OrlUIMgr::ClassifyMouseDelta(int32_t delta)
{
    const OrlOptions* options = Options();
    if (!options) return 0;
    const int64_t d = std::llabs(static_cast<int64_t>(delta));
    if (d > options->moveFastThreshold) return 2;
    if (d > options->moveNormalThreshold) return 1;
    if (d > options->moveShuffleThreshold) return 3;
    return 0;
}

void OrlUIMgr::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    HvObject* first = message->GetParam(0);
    if (id == kMsgMouseInput) {
        if (first) mouseInput_ = first->AsBool() ? 1 : 0;
        return;
    }
    if (id != kMsgMouseX && id != kMsgMouseY && id != kMsgAnalogForward && id != kMsgAnalogSide) {
        HvUIMgr::HandleGameMessage(message);
        return;
    }
    HvObject* second = message->GetParam(1);
    // A movement without its object or its delta names nothing to turn; the
    // player options (sensitivity, thresholds) come with the state manager,
    // and without them nothing is turned or moved.
    if (!mouseInput_ || !first || !second || !Options()) return;
    const int32_t objectId = first->AsLong();
    int32_t delta = second->AsLong();
    HvGameMessage* out = nullptr;
    switch (id) {
    case kMsgMouseX:
        out = HvGameMessage::Create(kMsgTurn);
        if (!out) return;
        out->AddParam(HvLong::Create(objectId));
        out->AddParam(HvFloat::Create(-MouseDeltaToAngle(delta, objectId)));
        break;
    case kMsgMouseY: {
        const OrlOptions* options = Options();
        if (options && options->mouseLookReverseY) delta = -delta;
        out = HvGameMessage::Create(kMsgPitch);
        if (!out) return;
        out->AddParam(HvLong::Create(objectId));
        out->AddParam(HvFloat::Create(MouseDeltaToAngle(delta, objectId)));
        break;
    }
    default:
        out = HvGameMessage::Create(id == kMsgAnalogForward ? kMsgMoveForward : kMsgMoveSide);
        if (!out) return;
        out->AddParam(HvLong::Create(objectId));
        if (id == kMsgAnalogForward) out->AddParam(HvInt::Create(delta >= 0 ? 1 : 0));
        else out->AddParam(HvInt::Create(delta >= 0 ? 3 : 2));
        out->AddParam(HvInt::Create(ClassifyMouseDelta(delta)));
        break;
    }
    PostToLocalPlayer(out);
}

void OrlUIMgr::Update()
{
    HvDisplayMgr* display = GetDisplayMgr();
    if (!display || !display->GetDevice()) {
        HvUIMgr::Update();
        return;
    }
    display->BeginFrame();
    HvUIMgr::Update();
    // The simulation can draw once its map is loaded (its own drawing step
    // tests that too); before that, and in every other state, only the
    // interface camera is set up, for what draws on the screen.
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    const uint8_t kind = state ? state->GetCurrentLevel3() : 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (sim && ((kind == kPlayingKind && sim->IsMapLoaded()) || kind == kMissionEndKind))
        sim->Render();
    else if (HvCamera* overlay = display->GetOverlayCamera())
        overlay->Apply();
    display->EndFrame();
}
