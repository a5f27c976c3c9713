// GameDisplayQueries: the game's answers to what the display's labels,
// material display and team notices ask of the managers above it
// (IOrlDisplayQueries), each from the manager that owns it. The game manager
// installs the one instance with its game managers and takes it back when it
// destroys them.
//
// Answered:
// - simulation manager: the humans of its object list (name, file name,
//   world position, dead, hidden when not in the world, side, the actor
//   record's name, head point, displayed name); the local player's
//   controller is the session's subject, and its side the local team; the
//   object under the reticle is the subject's look target, the line of
//   sight's hit its look surface, the view target its aimed object; the
//   reticle condition is the first-person view;
// - options (state manager): the name level is the IFF word (0 off, 1
//   reticle, 2 names) and the player-name colour the IFF colour; in a network
//   game the host's IFF setting limits the level;
// - rules manager: the three local fire-team records, the player masks
//   (group, relation); the local player's object qualifies for the team
//   notices when it is a human whose fire team the organisation holds;
// - the dedicated-server script's folder is the state manager's script save
//   folder;
// - the simulation's mini-map (its hooks): its player is the human the
//   camera follows, its rectangle the HUD map's (small or full), the screen
//   the options' resolution. The rules' script values and texts, plan and
//   nearby-enemy settings, the mission choice and the held locator are not
//   answered yet: no route, objective caption or zone highlight is drawn.
#pragma once

#include "display/IOrlDisplayQueries.h"
#include "sim/human/HumanMotion.h"

class GameDisplayQueries : public IOrlDisplayQueries {
public:
    static GameDisplayQueries& Instance();
    static void Install();
    static void Uninstall();

    void CollectHumans(HvArray<Human>& out) override;
    bool HasLocalPlayerController() override;
    int32_t GetLocalTeamIndex() override;
    bool GetReticleTarget(Target& out) override;
    bool GetSightHit(SightHit& out) override;
    bool ReticleCondition() override;

    int32_t GetOptionsNameLevel() override;
    void GetPlayerNameColour(uint8_t rgb[3]) override;
    bool IsMultiplayer() override;
    int32_t GetServerNameLevelLimit() override;

    bool LocalPlayerQualifies() override;
    void GetLocalFireTeamRecords(FireTeamRecord out[3]) override;
    uint64_t GetPlayerMask(uint32_t index, uint8_t relation) override;
    int32_t GetViewTargetId(float range) override;
    HvString GetScriptFolder() override;
};

// GameProgressView: the soldiers' progress views (reload, item use, bolt
// cycle, item switch, throw and the timed actions) shown as the display's HUD
// item, the ring around the screen centre. Installed into the human motion
// with the display queries and taken back with them.
class GameProgressView : public IHumanProgressView {
public:
    static GameProgressView& Instance();
    static void Install();
    static void Uninstall();

    // The HUD item at the progress with the kind's icon; answers its handle
    // (0 without a display or a HUD).
    int32_t ShowProgressView(float progress, int32_t kind) override;
    // Only the current handle's request counts.
    void SetViewVisible(bool visible, int32_t id) override;
};
