/*
 * Brings the game's managers up in a fixed order, asks for the first state and answers reset and
 * connection messages. Its requests go out as messages through small helpers that take over the
 * caller's reference and accept null, so the result of Create can be passed straight in.
 * RegisterHandlers binds this object to the router by address, and the destructor has to undo that
 * while the router exists.
 */
#include "framework/HvGameMgr.h"

#include "foundation/HvMemoryLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"

HvGameMgr::HvGameMgr()
{
    if (!s_instance) s_instance = this;
}

HvGameMgr::~HvGameMgr()
{
    // The router's handlers hold bare pointers to this object, so they must go before it does. The
    // key is cast to HvGameMgr, the class the handlers were made for, because the address of
    // another part of the object might not match.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        const void* key = static_cast<const void*>(static_cast<HvGameMgr*>(this));
        for (uint16_t id : {kMsgReset, kMsgConnectionLost, kMsgConnectionClosed}) router->UnregisterProcessor(id, key);
    }
    UnregisterManagerHooks();
    if (s_instance == this) s_instance = nullptr;
}

void HvGameMgr::PostToSelf(HvGameMessage* message)
{
    if (!message) return;
    message->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(message, false);
    message->Release();
}

// Handlers run from the router's Update, whereas PostToSelf runs them before it returns unless a
// deferral is on.
void HvGameMgr::EnqueueToSelf(HvGameMessage* message)
{
    if (!message) return;
    message->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Enqueue(message);
    message->Release();
}

// On a peer whose local player is not in group 1 the message is released unsent.
void HvGameMgr::PostToServerGroup(HvGameMessage* message, uint8_t relation)
{
    if (!message) return;
    message->SetRecipients(HvGameMessage::PlayerMask(1, relation));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, message, false);
    message->Release();
}

void HvGameMgr::GoToMainMenu()
{
    if (HvGameMessage* msg = HvGameMessage::Create(kMsgStateRequest)) {
        msg->AddParam(HvULong::Create(kStateMainMenu));
        PostToSelf(msg);
    }
    PostToSelf(HvGameMessage::Create(kMsgGameCleared));
}

void HvGameMgr::ReportTimings() {}

int32_t HvGameMgr::Initialize(int32_t a, uint32_t b, uint32_t c, const char* title, int32_t gameArg,
                              HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
                              int32_t showCommand)
{
    CreateCoreManagers(title);
    CreateGameManagers(gameArg);
    PostCreate();
    // A nonzero result here returns before the base class is initialized.
    int32_t r = InitializeManagers(a, b, c, title, instance, previousInstance, commandLine, showCommand);
    if (r != 0) return r;
    r = HvManager::Initialize();
    if (r != 0) {
        initialized_ = false;
        return r;
    }
    HvMemoryLog::WriteLine("HvGameMgr::Initialize: Game fully initialized");
    initialized_ = true;
    return 0;
}

void HvGameMgr::SelectInitialState()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Both flags are needed; with one alone, or without a state manager, the main menu is
    // requested.
    if (state && state->HasFlags(HvGameStateMgr::kFlagMission) && state->HasFlags(HvGameStateMgr::kFlagToe)) {
        if (HvGameMessage* msg = HvGameMessage::Create(kMsgStateRequest)) {
            msg->AddParam(HvULong::Create(kStateDirectStartEngine));
            PostToSelf(msg);
        }
        return;
    }
    GoToMainMenu();
}

int32_t HvGameMgr::InitializeManagers(int32_t, uint32_t, uint32_t, const char*, HINSTANCE, HINSTANCE, const char*,
                                      int32_t)
{
    return 0;
}

void HvGameMgr::CreateCoreManagers(const char*) {}
void HvGameMgr::CreateGameManagers(int32_t) {}
void HvGameMgr::PostCreate() {}
void HvGameMgr::DestroyCoreManagers() {}
void HvGameMgr::DestroyGameManagers() {}

void HvGameMgr::OnReset(HvGameMessage* message)
{
    HvObject* flag = message ? message->GetParam(0) : nullptr;
    Reset(flag ? flag->AsBool() : false);
}

void HvGameMgr::OnConnectionEnded(HvGameMessage*)
{
    PostToSelf(HvGameMessage::Create(kMsgReturnToMenu));
}

// The base reset runs on this peer even when no message could be made or the local player is
// outside group 1.
void HvGameMgr::Reset(bool arg)
{
    if (HvGameMessage* msg = HvGameMessage::Create(kMsgReset)) {
        msg->AddParam(HvBool::Create(arg));
        PostToServerGroup(msg, 3);
    }
    HvManager::Reset(arg);
}

void HvGameMgr::Setup()
{
    SelectInitialState();
}

int32_t HvGameMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return RegisterManagerHooks();
    RegisterManagerHooks(*router);
    using H = HvGameMessageHandler<HvGameMgr>;
    // Ownership passes to the router, which also deletes a handler it refuses, so nothing is freed
    // here. The same object can be bound three times because each binding has its own id.
    router->RegisterProcessor(kMsgReset, new H(this, &HvGameMgr::OnReset), 0, true);
    router->RegisterProcessor(kMsgConnectionLost, new H(this, &HvGameMgr::OnConnectionEnded), 0, true);
    router->RegisterProcessor(kMsgConnectionClosed, new H(this, &HvGameMgr::OnConnectionEnded), 0, true);
    return 0;
}
