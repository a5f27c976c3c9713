#include "ui/OrlUIMgr.h"

#include "ui/OrlRootContainer.h"

#include "display/HvDisplayMgr.h"
#include "framework/HvGameStateMgr.h"
#include "scene/camera/HvCamera.h"
#include "sim/OrlSimulationMgr.h"

namespace {

// The states whose frames show the simulation's view: a mission being
// played, and its end.
constexpr uint8_t kPlayingKind = 6, kMissionEndKind = 7;

} // namespace

OrlUIMgr* OrlUIMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlUIMgr();
    return s_instance;
}

OrlUIMgr::OrlUIMgr() = default;

OrlUIMgr::~OrlUIMgr()
{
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
    return OrlRootContainer::GetInstance()->RegisterHandlers();
}

void OrlUIMgr::Shutdown()
{
    OrlRootContainer::GetInstance()->UnregisterHandlers();
    HvUIMgr::Shutdown();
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
