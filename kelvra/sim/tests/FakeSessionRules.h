// A session for the simulation's tests: an organisation of companies,
// platoons, fire teams and members (object id, availability), team names and
// player masks, the game settings, the insertion queries, the observer flag,
// the subject and observee ids, player records, marks, and counters of what
// was asked.
// Installs itself while it lives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/ISimSessionRules.h"

// Tests fill the public fields directly and the queries read them at each call, so a change counts
// at once. Companies, platoons, teams and members are addressed by their indices in the nested
// vectors.
class FakeSessionRules : public ISimSessionRules {
public:
    struct Member {
        // The default id is also the answer for a member that does not exist.
        int32_t id = -1;
        bool available = true;
    };
    struct Team {
        std::string name;
        std::vector<Member> members;
    };
    struct Platoon {
        // Bit n stands for player n. The company's mask is a separate value that is not worked out
        // from its platoons.
        uint64_t players = 0;
        std::vector<Team> teams;
    };
    struct Company {
        uint64_t players = 0;
        std::vector<Platoon> platoons;
    };

    FakeSessionRules() { Install(this); }
    ~FakeSessionRules() override
    {
        // Clears the slot only if this session still holds it, so one installed later is not
        // removed when this one ends.
        if (Installed() == this) Install(nullptr);
    }

    bool IsNetworkGame() override { return network; }
    bool IsObserver() override { return observer; }
    void EnterObserverMode() override
    {
        // From here on IsObserver answers true; the counter also shows repeated requests.
        observer = true;
        ++observerEntered;
    }
    int32_t GetSubjectObjectId() override { return subject; }
    int32_t GetObserveeObjectId() override { return observee; }
    int32_t GetInitialObservee() override { return initialObservee; }
    int32_t GetLobbyConfiguration() override { return lobby; }
    // An index outside 0 to 3 gives 5, the same as an entry that was never set.
    int32_t GetTeamEntry(int32_t i) override { return i >= 0 && i < 4 ? teamEntries[i] : 5; }
    bool IsAutoStart() override { return autoStart; }
    float GetSetupTime() override { return setupTime; }
    bool IsUnlimitedAmmo() override { return unlimitedAmmo; }
    bool HasGameType() override { return gameType; }
    int32_t GetGameTypeIndex() override { return gameTypeIndex; }
    bool GetLobbyInsertionMode(int32_t& mode) override
    {
        // Any negative value means there is no mode, and the caller's variable is then left as it
        // was.
        if (insertionMode < 0) return false;
        mode = insertionMode;
        return true;
    }
    bool IsSinglePlayerState() override { return singlePlayer; }
    int32_t GetPlayerTeamSlot(int8_t player) override
    {
        // Looked up with find, so that asking does not add an entry. An unknown player gets 0,
        // just like one whose slot is 0.
        auto it = teamSlots.find(player);
        return it == teamSlots.end() ? 0 : it->second;
    }
    bool IsDedicatedServer() override { return dedicated; }
    bool FindPlayer(int8_t player, bool& isObserver) override
    {
        auto it = players.find(player);
        if (it == players.end()) return false;
        // The stored value is the observer flag; being in the map at all is what makes the player
        // known.
        isObserver = it->second;
        return true;
    }

    int32_t GetCompanyCount() override { return static_cast<int32_t>(companies.size()); }
    int32_t GetPlatoonCount(int32_t c) override
    {
        return C(c) ? static_cast<int32_t>(C(c)->platoons.size()) : 0;
    }
    int32_t GetTeamCount(int32_t c, int32_t p) override
    {
        return P(c, p) ? static_cast<int32_t>(P(c, p)->teams.size()) : 0;
    }
    int32_t GetMemberCount(int32_t c, int32_t p, int32_t t) override
    {
        return T(c, p, t) ? static_cast<int32_t>(T(c, p, t)->members.size()) : 0;
    }
    int32_t GetMemberId(int32_t c, int32_t p, int32_t t, int32_t m) override
    {
        const Member* x = M(c, p, t, m);
        return x ? x->id : -1;
    }
    bool IsMemberAvailable(int32_t c, int32_t p, int32_t t, int32_t m) override
    {
        // A missing member counts as unavailable, although a new Member is available by default.
        const Member* x = M(c, p, t, m);
        return x && x->available;
    }
    bool GetTeamName(int32_t c, int32_t p, int32_t t, HvString& name) override
    {
        const Team* team = T(c, p, t);
        // Only a missing team gives false. A team with an empty name gives true and that empty
        // name.
        if (!team) return false;
        name = HvString(team->name.c_str());
        return true;
    }
    uint64_t GetCompanyPlayerMask(int32_t c) override { return C(c) ? C(c)->players : 0; }
    uint64_t GetPlatoonPlayerMask(int32_t c, int32_t p) override { return P(c, p) ? P(c, p)->players : 0; }
    void RemovePlayerFromPlatoon(int32_t c, int32_t p, int8_t player) override
    {
        // Clears one bit: with players 1 and 3 in the mask (10), removing 3 leaves 2. The 64-bit
        // one is needed for players above 31, and the number must lie in 0 to 63. The company's
        // mask keeps its bit.
        if (Platoon* x = P(c, p)) x->players &= ~(uint64_t(1) << player);
    }
    bool GetTeamShortcut(int32_t shortcut, int32_t& c, int32_t& p, int32_t& t) override
    {
        auto it = shortcuts.find(shortcut);
        if (it == shortcuts.end()) return false;
        // Sets all three indices together; an unknown shortcut leaves them alone.
        std::tie(c, p, t) = it->second;
        return true;
    }
    bool CanRespawn(ISimHuman*) override { return respawn; }
    bool IsPlayerExcluded(int8_t) override { return false; }
    bool GetMark(int32_t which, HvVector3& point) override
    {
        auto it = marks.find(which);
        if (it == marks.end()) return false;
        point = it->second;
        return true;
    }
    void RequestEffect(const HvVector3& position, const HvVector3&, const float (&values)[11]) override
    {
        effects.push_back(position);
        // Of the eleven values only this one is kept, and only from the latest request, while
        // every position is kept.
        lastEffect5 = values[5];
    }
    void PlayWave(const char* name, float volume) override
    {
        waves.push_back(name);
        // Holds the latest volume only, though every name is kept.
        lastVolume = volume;
    }

    // Returns null for an index out of range, and the lookups below pass that null on: with two
    // platoons P(0, 2) is null, and so is every T and M under it. The pointers lead into the
    // vectors, so adding a company, platoon, team or member can make them invalid.
    Company* C(int32_t c) { return c >= 0 && c < int32_t(companies.size()) ? &companies[c] : nullptr; }
    Platoon* P(int32_t c, int32_t p)
    {
        Company* x = C(c);
        return x && p >= 0 && p < int32_t(x->platoons.size()) ? &x->platoons[p] : nullptr;
    }
    Team* T(int32_t c, int32_t p, int32_t t)
    {
        Platoon* x = P(c, p);
        return x && t >= 0 && t < int32_t(x->teams.size()) ? &x->teams[t] : nullptr;
    }
    Member* M(int32_t c, int32_t p, int32_t t, int32_t m)
    {
        Team* x = T(c, p, t);
        return x && m >= 0 && m < int32_t(x->members.size()) ? &x->members[m] : nullptr;
    }

    bool network = false;
    bool observer = false;
    bool dedicated = false;
    bool autoStart = false;
    bool unlimitedAmmo = false;
    bool respawn = false;
    bool gameType = false;
    int32_t gameTypeIndex = -1;
    // Any value of 0 or more is reported as the lobby's mode.
    int32_t insertionMode = -1; // none: no lobby configuration
    bool singlePlayer = true;
    std::map<int8_t, int32_t> teamSlots;
    int32_t subject = -1;
    int32_t observee = -1;
    int32_t initialObservee = -1;
    int32_t lobby = 3;
    int32_t teamEntries[4] = {5, 5, 5, 5};
    float setupTime = 30.0f;
    int observerEntered = 0;
    // Maps a player to whether he is an observer; players left out are reported as not found.
    std::map<int8_t, bool> players;
    std::vector<Company> companies;
    std::map<int32_t, std::tuple<int32_t, int32_t, int32_t>> shortcuts;
    std::map<int32_t, HvVector3> marks;
    std::vector<HvVector3> effects;
    float lastEffect5 = 0.0f;
    std::vector<std::string> waves;
    float lastVolume = 0.0f;
};
