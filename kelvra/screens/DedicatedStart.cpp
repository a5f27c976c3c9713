/*
 * Posts a fixed series of game messages around one or two script loads, so that the test for a
 * locked mission sees what the first script brought about. The state and display managers are each
 * optional: a missing one skips only its own steps.
 */
#include "screens/DedicatedStart.h"

#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"

namespace DedicatedStart {

void Run()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (display) display->LoadDedServerScript(HvFileName("current.but"));
    if (HvGameMessage* m = HvGameMessage::Create(305)) {
        m->AddParam(HvChar::Create(static_cast<int8_t>(HvGameMessage::LocalPlayer())));
        HvGameMgr::PostToServerGroup(m, 1);
    }
    if (display) display->PostScriptSettings(true);
    // The mission the settings hold locked (the rules manager's answer to a
    // script's 384).
    const OrlGameInfo* info = state ? state->GetGameInfo() : nullptr;
    // A missing state manager, missing game info and an unset mission index all lead to the
    // default script; 317 goes out even without a display.
    if (!info || info->missionIndex == OrlGameSettings::kNoIndex) {
        if (display) {
            display->LoadDedServerScript(HvFileName("default.ass"));
            display->PostScriptSettings(true);
        }
        if (HvGameMessage* m = HvGameMessage::Create(317)) {
            m->SetRecipientsRelation2(1);
            // Post leaves the reference here, so the Release below is needed with or without a
            // router.
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
            m->Release();
        }
    } else if (state && state->HasFlags(0x1000) && display && display->GetDedServerScript()) {
        display->GetDedServerScript()->SetLoadedScript(true);
    }
    HvGameMgr::PostToServerGroup(HvGameMessage::Create(304), 1);
}

} // namespace DedicatedStart
