// HvSimulationMgr: the engine's simulation manager base. It owns the two
// child managers, the game-object manager (HvGameObjectMgr) and the sim data
// manager, initialises them, updates them at the end of every tick, and
// forwards a saved game's stream to the game-object manager: a save holds
// the game objects, not the simulation manager's own fields.
//
// Rules:
// - Initialize runs the manager start-up, then initialises the game-object
//   manager and the sim data manager (the published ones: the game creates
//   them before), logs a failing one's code and returns it, and adds both as
//   children so the game manager's frame and shutdown reach them.
// - RegisterHandlers registers the manager hooks 38, 39 and 125 and the map
//   check 148.
// - The map check (148) compares a peer's map identity with the scene's, only
//   in a multiplayer game (the rules manager's IsMultiplayer): on a mismatch
//   the server tells the sender (149 with 8) and the local player learns
//   which player's map differs (81 with the sender's index).
// - The destructor deletes both children.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "framework/HvManager.h"

class HvGameMessage;
class HvGameObjectMgr;
class OrlSimDataMgr;

class HvSimulationMgr : public HvManager {
public:
    static constexpr uint16_t kMsgMapCheck = 148;
    static constexpr uint16_t kMsgMapMismatch = 149;
    static constexpr uint16_t kMsgPlayerMapDiffers = 81;
    static constexpr int16_t kMapMismatchCode = 8;
    static constexpr uint8_t kServerGroup = 1;
    // Whether the rules manager reports a multiplayer game (false without one).
    static bool IsMultiplayerGame();

    HvSimulationMgr() = default;
    ~HvSimulationMgr() override;

    int32_t Initialize() override;
    HvRunnable* GetRunnable() override { return this; }
    bool IsReplicationEnabled() const;
    virtual void HandleMapCheck(HvGameMessage* message);
    virtual int32_t InitMission(bool quick);
    int32_t RegisterHandlers() override;
    void Update() override;
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;

    HvGameObjectMgr* GetGameObjectMgr() const { return mGameObjectMgr; }
    OrlSimDataMgr* GetSimDataMgr() const { return mSimDataMgr; }

protected:
    HvGameObjectMgr* mGameObjectMgr = nullptr;
    OrlSimDataMgr* mSimDataMgr = nullptr;
};
