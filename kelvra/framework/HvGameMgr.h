// HvGameMgr: the engine's game manager, root of the manager tree.
//
// Initialize creates the core and the game managers, initialises them
// (InitializeManagers, the game's class) and then itself as a manager (its
// children, objects, pools, handlers); the first non-zero result is returned
// unchanged and leaves the managers created but not shut down. The game's
// class OrlGameMgr fills in the hooks; here they do nothing.
//
// Handlers (priority 0, owned): the state hooks 38, 39, 125; 122 resets the
// tree with the message's flag; 92 and 93 (a connection ended) post 157.
// Reset(b) also tells the clients (message 122 to the server group's ordinary
// members, posted only on the server). Main thread only.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "win/WindowClass.h"

class HvGameMessage;

class HvGameMgr : public HvManager {
public:
    static constexpr uint16_t kTypeId = 23;
    static constexpr uint16_t kMsgStateRequest = 37;
    static constexpr uint16_t kMsgReset = 122;
    static constexpr uint16_t kMsgConnectionLost = 92;
    static constexpr uint16_t kMsgConnectionClosed = 93;
    static constexpr uint16_t kMsgQuit = 151;
    static constexpr uint16_t kMsgReturnToMenu = 157;
    static constexpr uint32_t kStateMainMenu = 0x03010000;
    static constexpr uint32_t kStateDirectStartEngine = 0x06010000;

    // The published game manager, or null.
    static HvGameMgr* Existing() { return s_instance; }

    HvGameMgr();
    ~HvGameMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Game"; }
    HvRunnable* GetRunnable() override { return this; }

    virtual void GoToMainMenu();
    virtual void ReportTimings();
    using HvManager::Initialize;
    virtual int32_t Initialize(int32_t a, uint32_t b, uint32_t c, const char* title, int32_t gameArg,
                               HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine,
                               int32_t showCommand);
    virtual void SelectInitialState();
    virtual int32_t InitializeManagers(int32_t a, uint32_t b, uint32_t c, const char* title, HINSTANCE instance,
                                       HINSTANCE previousInstance, const char* commandLine, int32_t showCommand);
    virtual void CreateCoreManagers(const char* title);
    virtual void CreateGameManagers(int32_t gameArg);
    virtual void PostCreate();
    virtual void DestroyCoreManagers();
    virtual void DestroyGameManagers();
    void OnReset(HvGameMessage* message);
    void OnConnectionEnded(HvGameMessage* message);

    void Reset(bool arg) override;
    void Setup() override;
    int32_t RegisterHandlers() override;

    // Posts (or enqueues) a message to the local player and drops the caller's
    // reference; a null message does nothing.
    static void PostToSelf(HvGameMessage* message);
    static void EnqueueToSelf(HvGameMessage* message);
    // Recipients: the server group's members of the relation; posted only when
    // the local player is the server.
    static void PostToServerGroup(HvGameMessage* message, uint8_t relation);

protected:
    static void Publish(HvGameMgr* manager) { s_instance = manager; }

private:
    static inline HvGameMgr* s_instance = nullptr;
};
