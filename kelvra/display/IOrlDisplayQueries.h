// IOrlDisplayQueries: what the game display's overlays and team notices ask
// of the game above it: the simulated humans with their names and places,
// the local player's controller and team, the object under the reticle, what
// the line of sight hits, the name options and the rules' fire-team records.
// The game implements it over the simulation, the humans, the options and
// the rules, and installs it while they live. Without one installed the
// frame draws no labels and the notices post nothing.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

class IOrlDisplayQueries {
public:
    // One human of the simulation's object list.
    struct Human {
        HvString name;
        HvString fileName;
        HvVector3 position; // world
        bool dead = false;
        bool hidden = false;
        int32_t team = -1;
        HvString characterType; // the character type record's name
        HvVector3 headPoint;    // the human's camera position
        std::u16string playerName;
    };
    // The object under the local player's reticle.
    struct Target {
        bool localTeam = false;
        float distance = 0.0f;
        bool human = false;
        bool dead = false;
        HvString name;
        std::u16string playerName;
        HvString characterType;
    };
    // What the local player's line of sight hits: flags bit 0 gunshot,
    // bit 1 grenade, bit 2 line of sight; material type 0 to 26.
    struct SightHit {
        uint32_t flags = 0;
        uint32_t material = 0;
        float distance = 0.0f;
        HvString textureName;
    };
    struct FireTeamRecord {
        bool valid = false;
        uint32_t indices[3] = {0, 0, 0};
    };

    // The humans of the object list, in list order.
    virtual void CollectHumans(HvArray<Human>& out) = 0;
    virtual bool HasLocalPlayerController() = 0;
    virtual int32_t GetLocalTeamIndex() = 0;
    virtual bool GetReticleTarget(Target& out) = 0;
    // False without a local view.
    virtual bool GetSightHit(SightHit& out) = 0;
    virtual bool ReticleCondition() = 0;

    // The options' name level (0 to 2) and player-name colour (bytes); in a
    // multiplayer game the server's limit on the name level.
    virtual int32_t GetOptionsNameLevel() = 0;
    virtual void GetPlayerNameColour(uint8_t rgb[3]) = 0;
    virtual bool IsMultiplayer() = 0;
    virtual int32_t GetServerNameLevelLimit() = 0;

    // ---- the team notices
    // The local player's object exists and passes the rules' team test.
    virtual bool LocalPlayerQualifies() = 0;
    // The rules' three local fire-team index records.
    virtual void GetLocalFireTeamRecords(FireTeamRecord out[3]) = 0;
    virtual uint64_t GetPlayerMask(uint32_t index, uint8_t relation) = 0;
    // The id of the object the local player's view targets within range;
    // -1 when none.
    virtual int32_t GetViewTargetId(float range) = 0;

    // ---- the dedicated-server script
    // The state manager's script folder; empty (the name keeps its own
    // folder) for a game that keeps none.
    virtual HvString GetScriptFolder() { return HvString(""); }

    static IOrlDisplayQueries* Installed() { return s_installed; }
    static void Install(IOrlDisplayQueries* queries) { s_installed = queries; }

protected:
    ~IOrlDisplayQueries() = default;

private:
    static inline IOrlDisplayQueries* s_installed = nullptr;
};
