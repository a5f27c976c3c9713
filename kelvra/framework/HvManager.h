// HvManager: a runnable that is also a reference-counted object and a game-message
// processor, and that forwards its life-cycle operations to up to 32 children.
//
// Rules:
// - Children are not owned; they receive every forwarded operation in the order
//   they were added (one added twice receives it twice). The 33rd AddChild is
//   dropped and answers 32.
// - Start, Stop, the flag setters and clearers and Reset act on the manager
//   itself first, then on every child. Shutdown does nothing when already shut
//   down, else shuts down itself and then every child.
// - Initialize runs CreateChildren, CreateObjects, CreatePools, RegisterHandlers
//   and PostInitialize in that order, stops at the first non-zero result and
//   returns it; only a full success sets IsInitialized. Managers that add work
//   call this first.
// - Every manager registers the three state hooks (messages 38, 39 and 125 call
//   OnStateChanging, OnStateChanged and OnGameCleared) in its RegisterHandlers
//   through RegisterManagerHooks, and takes them off with UnregisterManagerHooks.
#pragma once

#include <cstdint>

#include "framework/HvGameMessageProcessor.h"
#include "framework/HvObject.h"
#include "framework/HvRunnable.h"

class HvGameMessage;
class HvGameMessageMgr;

class HvManager : public HvRunnable, public HvObject, public HvGameMessageProcessor {
public:
    static constexpr int32_t kMaxChildren = 32;
    static constexpr uint16_t kMsgStateChanging = 38;
    static constexpr uint16_t kMsgStateChanged = 39;
    static constexpr uint16_t kMsgGameCleared = 125;

    HvManager() = default;
    ~HvManager() override;

    void Update() override;
    void Start() override;
    void Stop() override;
    void SetFlag2() override;
    void ClearFlag2() override;
    void SetFlag1() override;
    void ClearFlag1() override;
    void Reset(bool arg) override;
    void Shutdown() override;

    virtual int32_t Initialize();
    virtual bool IsInitialized() const;
    virtual HvRunnable* GetRunnable() = 0;
    virtual void Setup();
    // The new child count, or 32 when the child was dropped.
    virtual int32_t AddChild(HvRunnable* child);
    int32_t RegisterHandlers() override = 0;
    virtual int32_t PostInitialize();
    virtual int32_t CreateChildren();
    virtual int32_t CreateObjects();
    virtual int32_t CreatePools();
    virtual void OnStateChanging(HvGameMessage* message);
    virtual void OnStateChanged(HvGameMessage* message);
    virtual void OnGameCleared(HvGameMessage* message);

    int32_t GetChildCount() const { return childCount_; }
    HvRunnable* GetChild(int32_t i) const { return i >= 0 && i < childCount_ ? children_[i] : nullptr; }

protected:
    // Registers 38, 39 and 125 (priority 0, owned) on the given router, or on the
    // published one. -1 when there is no router.
    int32_t RegisterManagerHooks(HvGameMessageMgr& router);
    int32_t RegisterManagerHooks();
    void UnregisterManagerHooks();

    bool initialized_ = false;

private:
    HvRunnable* children_[kMaxChildren] = {};
    int32_t childCount_ = 0;
};
