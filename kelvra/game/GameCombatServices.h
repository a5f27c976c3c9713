// GameCombatServices: the game's answers to what the simulation's shot,
// control and blast handlers ask of the managers above it (ISimCombatServices),
// and the awareness manager's hooks, each from the manager that owns it. The
// game manager installs both with its game managers and takes them back when
// it destroys them.
//
// Answered:
// - awareness: a shot that passed a soldier is the simulation's marked event
//   report (AddMarkedEventContact: category 7), a blast's alert its event
//   report with the flag set for a non-zero value (AddEventContact: category
//   9 or 3), a weapon's fire sound a sound by name from the shooter (EmitSound,
//   category 5);
// - rules: the company of a player (its company mask, key 1);
// - network: the names of known players; this peer is a dedicated server when
//   it runs as the server and the game information says so;
// - awareness hooks: who controls a soldier (the object's own control mode),
//   the AI's alert-observer test (an AI soldier without a fire team, or of
//   a team with its fire-team flag, `autonomous`, clear).
// - AI: a throw made by an AI soldier reaches his soldier controller
//   (OnPlacedCharge), a player's soldier pulling the trigger his fire team
//   (OnMemberFired).
// - effects: a shot's tracer is the effects manager's (OrlEffectsMgr::AddTracer).
// - scripts: a placed explosive's position is the script manager's position
//   report (trigger type 15), a used manipulatable object its manipulatable-
//   object event (type 40): the simulation reports nothing else through them.
// - rules: the platoon value of a shooter is the company number the server
//   gave his platoon (OrlRulesMgr::GetObjectTeam; false when 0 or unknown).
#pragma once

#include "sim/ISimCombatServices.h"

class GameCombatServices : public ISimCombatServices {
public:
    // Installs the one instance and the awareness hooks; Uninstall takes both
    // back (the hooks go back to answering no).
    static void Install();
    static void Uninstall();

    void AddShotContact(OrlSimController* human, OrlSimController* shooter, const HvVector3& origin) override;
    void AddFireEvent(const HvString& name, OrlSimController* shooter) override;
    void UpdateContact(OrlSimController* human, OrlSimController* source, const HvVector3& position,
                       int32_t value) override;
    // The thrower's soldier controller (its room-clearing throw goes on); a
    // player's soldier firing tells his fire team.
    void OnThrowDone(OrlSimController* human) override;
    void OnTriggerPulled(OrlSimController* human) override;
    void OnExplosivePlaced(const HvVector3& position) override;
    void OnObjectUsed(int32_t objectId) override;
    int32_t GetCompanyOfPlayer(int8_t player) override;
    bool GetShooterPlatoonValue(int32_t objectId, int32_t& value) override;
    bool GetPlayerName(int8_t player, HvWString& name) override;
    bool IsDedicatedServer() override;
    void AddTracer(const HvVector3& start, const HvVector3& end, float width, const float colour[4],
                   float speed) override;
    // The name of the current behaviour of the human's soldier controller
    // (the AI's own label's choice), "* empty *" without one.
    bool GetBehaviourName(int32_t humanId, HvString& name) override;
};
