// ISimCombatServices: what the simulation manager's shot, control and blast
// handlers ask of the managers that lie above the simulation or are not the
// simulation's own: the awareness manager's contacts and fire events, the
// soldier AI's notices, the script manager's notices, the rules manager's
// companies and platoon values, the network manager's player records, and the
// effects manager's shot tracer. The layer that owns them installs an
// implementation (Install).
//
// With none installed: no awareness record, notice or tracer is made, every
// player belongs to no company (-1), no platoon value is known, no player name
// is known, this peer is not a dedicated server.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "foundation/HvWString.h"

class OrlSimController;

class ISimCombatServices {
public:
    virtual ~ISimCombatServices() = default;

    // Awareness: a soldier notes a shot that passed him; a kind-5 event (a
    // shot's sound by name) for the shooter; a contact update for a blast.
    virtual void AddShotContact(OrlSimController* human, OrlSimController* shooter, const HvVector3& origin) = 0;
    virtual void AddFireEvent(const HvString& name, OrlSimController* shooter) = 0;
    virtual void UpdateContact(OrlSimController* human, OrlSimController* source, const HvVector3& position,
                               int32_t value) = 0;
    // Soldier AI: the throw was made; a player's soldier pulled the trigger.
    virtual void OnThrowDone(OrlSimController* human) = 0;
    virtual void OnTriggerPulled(OrlSimController* human) = 0;
    // Scripts.
    virtual void OnExplosivePlaced(const HvVector3& position) = 0;
    virtual void OnObjectUsed(int32_t objectId) = 0;
    // Rules: the company of a player (-1 for none), the platoon value of a
    // shooter (false when unknown or 0). Whether a player may observe anyone
    // is the manager's own (CanObserveAnyone).
    virtual int32_t GetCompanyOfPlayer(int8_t player) = 0;
    virtual bool GetShooterPlatoonValue(int32_t objectId, int32_t& value) = 0;
    // Network: the player's name (false for an unknown player); this peer is
    // a dedicated server.
    virtual bool GetPlayerName(int8_t player, HvWString& name) = 0;
    virtual bool IsDedicatedServer() = 0;
    // Effects: a line effect of kind 0 from start to end with the first value,
    // the colour and the last value.
    virtual void AddTracer(const HvVector3& start, const HvVector3& end, float width, const float colour[4],
                           float last) = 0;

    // The name of the behaviour on top of a human's soldier AI ("* empty *"
    // for none); false when there is no AI to ask.
    virtual bool GetBehaviourName(int32_t, HvString&) { return false; }

    static ISimCombatServices* Installed() { return installed_; }
    static void Install(ISimCombatServices* services) { installed_ = services; }

private:
    static inline ISimCombatServices* installed_ = nullptr;
};
