/*
 * Passes each life-cycle call down a tree of runnables: a manager is itself a runnable, so it can
 * be another manager's child. Start, Stop, Shutdown and the flag calls run the base version before
 * the children, while Update and Reset only loop over the children. Initialize drives the set-up
 * stages, whose defaults here do nothing and report success, so a subclass overrides just those it
 * needs. The hook methods connect the manager to the message router and take it off again.
 */
#include "framework/HvManager.h"

#include "foundation/HvLog.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"

HvManager::~HvManager() = default;

void HvManager::Update()
{
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->Update();
}

void HvManager::Start()
{
    HvRunnable::Start();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->Start();
}

void HvManager::Stop()
{
    HvRunnable::Stop();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->Stop();
}

void HvManager::SetFlag2()
{
    HvRunnable::SetFlag2();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->SetFlag2();
}

void HvManager::ClearFlag2()
{
    HvRunnable::ClearFlag2();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->ClearFlag2();
}

void HvManager::SetFlag1()
{
    HvRunnable::SetFlag1();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->SetFlag1();
}

void HvManager::ClearFlag1()
{
    HvRunnable::ClearFlag1();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->ClearFlag1();
}

void HvManager::Reset(bool arg)
{
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->Reset(arg);
}

void HvManager::Shutdown()
{
    // Guards the whole subtree: a repeated call stops here and does not reach the children again.
    if (IsShutDown()) return;
    HvRunnable::Shutdown();
    for (int32_t i = 0; i < childCount_; ++i) children_[i]->Shutdown();
}

// A failing stage ends the sequence without undoing the earlier ones, so children or objects
// already created stay in place.
int32_t HvManager::Initialize()
{
    int32_t r = CreateChildren();
    if (r != 0) return r;
    r = CreateObjects();
    if (r != 0) return r;
    r = CreatePools();
    if (r != 0) return r;
    r = RegisterHandlers();
    if (r != 0) return r;
    r = PostInitialize();
    if (r == 0) initialized_ = true;
    return r;
}

bool HvManager::IsInitialized() const
{
    return initialized_;
}

void HvManager::Setup() {}

int32_t HvManager::AddChild(HvRunnable* child)
{
    // Null is refused like a full array, which lets the forwarding loops call each child without a
    // check.
    if (childCount_ >= kMaxChildren || !child) return kMaxChildren;
    children_[childCount_++] = child;
    return childCount_;
}

int32_t HvManager::PostInitialize()
{
    return 0;
}

int32_t HvManager::CreateChildren()
{
    return 0;
}

int32_t HvManager::CreateObjects()
{
    return 0;
}

int32_t HvManager::CreatePools()
{
    return 0;
}

void HvManager::OnStateChanging(HvGameMessage*) {}

void HvManager::OnStateChanged(HvGameMessage*) {}

void HvManager::OnGameCleared(HvGameMessage*) {}

int32_t HvManager::RegisterManagerHooks(HvGameMessageMgr& router)
{
    // The member pointer names a virtual method, so a subclass's override is the one that runs.
    // The handler is allocated here and handed over with the final true.
    router.RegisterProcessor(kMsgStateChanging,
                             new HvGameMessageHandler<HvManager>(this, &HvManager::OnStateChanging), 0, true);
    router.RegisterProcessor(kMsgStateChanged,
                             new HvGameMessageHandler<HvManager>(this, &HvManager::OnStateChanged), 0, true);
    router.RegisterProcessor(kMsgGameCleared,
                             new HvGameMessageHandler<HvManager>(this, &HvManager::OnGameCleared), 0, true);
    return 0;
}

int32_t HvManager::RegisterManagerHooks()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvManager: No message manager to register " << GetName() << " with\n";
            log->Flush();
        }
        // A RegisterHandlers that passes this on makes Initialize stop before PostInitialize and
        // leaves the manager uninitialized.
        return -1;
    }
    return RegisterManagerHooks(*router);
}

void HvManager::UnregisterManagerHooks()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Without a router there is nothing to take off, so this can be called after the router is
    // gone.
    if (!router) return;
    // With several base classes, the address of a base part can differ from that of the manager.
    // The key must therefore be the HvManager pointer, the same one given to the handlers at
    // registration.
    const void* key = static_cast<const void*>(static_cast<HvManager*>(this));
    router->UnregisterProcessor(kMsgStateChanging, key);
    router->UnregisterProcessor(kMsgStateChanged, key);
    router->UnregisterProcessor(kMsgGameCleared, key);
}
