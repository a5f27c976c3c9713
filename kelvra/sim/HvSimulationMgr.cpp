/*
 * Runs the game-object manager and the sim data manager as a pair and checks that a peer's map
 * matches the local one. Initialize fetches and starts both; mission reset, tick and save calls
 * then pass to one or both, skipping a manager whose pointer is still null. RegisterHandlers hooks
 * the map check into the message router, and the destructor takes it out again.
 */
#include "sim/HvSimulationMgr.h"

#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimDataMgr.h"
#include "world/HvSimScene.h"

HvSimulationMgr::~HvSimulationMgr()
{
    // The registered handler holds a pointer to this object, so it must leave the router before
    // the object is gone.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->UnregisterProcessor(kMsgMapCheck, this);
    // The children are this manager's, also when Initialize never took them.
    if (HvGameObjectMgr* objects = mGameObjectMgr ? mGameObjectMgr : HvGameObjectMgr::Existing()) objects->Release();
    if (OrlSimDataMgr* data = mSimDataMgr ? mSimDataMgr : OrlSimDataMgr::Existing()) data->Release();
}

int32_t HvSimulationMgr::Initialize()
{
    int32_t r = HvManager::Initialize();
    if (r != 0) {
        initialized_ = false;
        return r;
    }
    if (!mGameObjectMgr) {
        mGameObjectMgr = HvGameObjectMgr::GetInstance();
    }
    r = mGameObjectMgr->Initialize();
    if (r != 0) {
        HvLog::Line("HvGameDataMgr::Initialize() : Could not initialize mGameObjectMgr: ", r);
        return r;
    }
    HvMemoryLog::WriteLine("HvSimulationMgr::Initialize: Game Object manager initialized");
    if (!mSimDataMgr) {
        mSimDataMgr = OrlSimDataMgr::GetInstance();
    }
    r = mSimDataMgr->Initialize();
    if (r != 0) {
        HvLog::Line("mSimDataMgr::Initialize() : Could not initialize mSimDataMgr: ", r);
        return r;
    }
    HvMemoryLog::WriteLine("HvSimulationMgr::Initialize: Sim data manager initialized");
    // Attached only once both have initialised, so an early return above leaves neither as a
    // child.
    AddChild(mGameObjectMgr->GetRunnable());
    AddChild(mSimDataMgr->GetRunnable());
    initialized_ = true;
    return 0;
}

bool HvSimulationMgr::IsReplicationEnabled() const { return mGameObjectMgr && mGameObjectMgr->IsReplicationEnabled(); }

bool HvSimulationMgr::IsMultiplayerGame()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsMultiplayer();
}

// For example, player 3 sends 500 while the scene holds 700: player 3 is sent message 149 with 8
// if this peer has the server role, and the local player gets 81 with 3 in either case.
void HvSimulationMgr::HandleMapCheck(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1 || !IsMultiplayerGame()) return;
    const HvSimScene* scene = HvSimScene::Get();
    // Without a scene the identity counts as 0, so a peer that sends 0 matches and any other value
    // is a mismatch.
    const uint32_t ours = scene ? scene->mapIdentity : 0;
    if (message->GetParamU32(0) == ours) return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    const uint8_t sender = message->GetSender();
    HvGameMessage* refused = HvGameMessage::Create(kMsgMapMismatch);
    refused->AddParam(HvShort::Create(int16_t(kMapMismatchCode)));
    refused->SetRecipient(static_cast<int8_t>(sender));
    router->PostIfLocalRole(kServerGroup, refused, false);
    refused->Release();
    HvGameMessage* notice = HvGameMessage::Create(kMsgPlayerMapDiffers);
    notice->AddParam(HvChar::Create(static_cast<int8_t>(sender)));
    notice->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    router->Post(notice, false);
    notice->Release();
}

int32_t HvSimulationMgr::InitMission(bool quick)
{
    HvMemoryLog::WriteLine("HvSimulationMgr::ResetMission: Started initializing");
    HvMemoryLog::WriteLine("HvSimulationMgr::InitMission: Finished initializing");
    // Before Initialize there is nothing to reset, and that still counts as success.
    if (!mGameObjectMgr) return 0;
    if (quick) mGameObjectMgr->InitMission(true);
    else mGameObjectMgr->Shutdown();
    return 0;
}

int32_t HvSimulationMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return -1;
    // A failing hook returns its code here, before the map check is registered.
    const int32_t r = RegisterManagerHooks(*router);
    if (r != 0) return r;
    router->RegisterProcessor(kMsgMapCheck,
                              new HvGameMessageHandler<HvSimulationMgr>(this, &HvSimulationMgr::HandleMapCheck), 0,
                              true);
    return 0;
}

void HvSimulationMgr::Update()
{
    if (mGameObjectMgr) mGameObjectMgr->Update();
    if (mSimDataMgr) mSimDataMgr->Update();
}

// Adds no marker or field of its own to the stream, so Read and Write must stay symmetrical: data
// written with an object manager present needs one present to consume it.
void HvSimulationMgr::Read(std::istream& in)
{
    if (mGameObjectMgr) mGameObjectMgr->Read(in);
}

void HvSimulationMgr::Write(std::ostream& out) const
{
    if (mGameObjectMgr) mGameObjectMgr->Write(out);
}
