// The script manager's test world: a fake IOrlScriptWorld with objects, areas,
// locations and a small force organisation built by each test, and the
// framework pieces that the manager's Update and its handlers need (router,
// rules manager, state manager, clock), published as the game would.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/MissionScriptBlock.h"
#include "foundation/HvString.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/OrlMessageMgr.h"
#include "script/IOrlScriptWorld.h"
#include "script/OrlScriptMgr.h"
#include "testsupport/ScriptAssembler.h"

// Tests fill the public containers directly or through the Add helpers, and the overrides only
// read them back, apart from the call counter missionAreaWalks. An unknown id gets a fixed answer
// (false, 0, -1 or kNoObject), so a script that names something absent can be tested without extra
// set-up.
class FakeScriptWorld : public IOrlScriptWorld {
public:
    // The defaults describe an intact human at the origin who belongs to no unit. Kind matters to
    // several getters: kills, team and last attacker are reported only for kHuman, knockedDown
    // only for kTarget and doorOpen only for kDoor.
    struct Object {
        std::string name;
        int32_t kind = kHuman;
        float pos[3] = {0, 0, 0};
        bool destroyed = false;
        int32_t kills = 0;
        int32_t company = -1;
        int32_t platoon = -1;
        int32_t team = -1;
        bool disabled = false;
        bool levelOk = true;
        int32_t lastAttacker = -1;
        bool knockedDown = false;
        bool doorOpen = false;
        int32_t spotlightTarget = -1;
        bool eventStamp = false;
        std::vector<OrlScriptAwareness> awareness[2]; // lists A and B
        std::vector<OrlScriptItem> inventory;
    };
    struct Room {
        int32_t id = 0;
        int32_t light = 0;
        float min[3] = {0, 0, 0};
        float max[3] = {0, 0, 0};
    };
    struct Team {
        std::string name;
        std::vector<OrlScriptMember> members;
    };
    struct Platoon {
        std::string name;
        std::vector<Team> teams;
    };
    struct Company {
        std::string name;
        bool flagged = false;
        int32_t value1 = 0; // next-to-last record value
        int32_t value2 = 0; // last record value
        uint64_t relation1Players = 0;
        std::vector<Platoon> platoons;
    };

    bool ready = true;
    MissionScriptBlock mission;
    bool hasMission = true;
    std::map<int32_t, std::string> worldObjects;
    // Each vector needs at least three floats, because FindLocation reads elements 0 to 2.
    std::map<int32_t, std::vector<float>> locations;
    std::map<int32_t, OrlScriptAreaRecord> areas;
    std::map<int32_t, Object> objects; // by game-object id, in id order
    std::vector<Company> companies;
    // Not linked to the flag1 that AddMember sets: IsMemberActive reads this map alone, and an id
    // without an entry counts as inactive. A test that wants IsMemberActive to say yes has to set
    // it here.
    std::map<int32_t, bool> activeMembers;
    std::map<int32_t, bool> respawn;
    int32_t player = -1;
    int32_t rulesValue = 0;
    std::vector<Room> rooms;
    std::vector<OrlScriptMissionArea> missionAreas;
    std::map<uint32_t, OrlScriptHeldState> held; // by fire-team address
    bool arcade = false;
    bool flaggedCampaign = false;
    // Goes up by one at each GetMissionAreaCount call, so a test can tell how often the list was
    // looked at; mutable because that getter is const.
    mutable int missionAreaWalks = 0;

    // For an id already present only name, kind and position are overwritten; its destroyed flag,
    // inventory and unit numbers stay as they were. The returned reference stays valid while other
    // objects are added, since std::map does not move its nodes.
    Object& AddObject(int32_t id, const std::string& name, float x, float y, float z, int32_t kind = kHuman)
    {
        Object& o = objects[id];
        o.name = name;
        o.kind = kind;
        o.pos[0] = x;
        o.pos[1] = y;
        o.pos[2] = z;
        return o;
    }
    // The record holds two points, not a radius: the centre, and a point on the surface one radius
    // along x. Centre (10, 0, 0) with radius 2 is stored as (10, 0, 0) and (12, 0, 0). An area
    // with the same id is replaced.
    void AddSphere(int32_t id, float x, float y, float z, float radius, int32_t level = -1)
    {
        OrlScriptAreaRecord a;
        a.id = id;
        a.shape = 1;
        a.first[0] = x, a.first[1] = y, a.first[2] = z;
        a.second[0] = x + radius, a.second[1] = y, a.second[2] = z;
        a.level = level;
        areas[id] = a;
    }
    // Corners are stored as given, without sorting. Only the second corner gets a height, 10;
    // first[2] and level keep the defaults of OrlScriptAreaRecord.
    void AddBox(int32_t id, float x0, float y0, float x1, float y1)
    {
        OrlScriptAreaRecord a;
        a.id = id;
        a.shape = 0;
        a.first[0] = x0, a.first[1] = y0;
        a.second[0] = x1, a.second[1] = y1, a.second[2] = 10;
        areas[id] = a;
    }
    // A member of company c, platoon p, team t (created as needed).
    void AddMember(int32_t c, int32_t p, int32_t t, int32_t objectId, bool active = true, bool flag2 = false)
    {
        // Growing to c + 1 also creates the unnamed companies below it: company 2 in an empty
        // world makes 0, 1 and 2. Platoons and teams grow the same way, so the counts the getters
        // report include those empty units. The indices must not be negative.
        if (companies.size() <= size_t(c)) companies.resize(c + 1);
        auto& plats = companies[c].platoons;
        if (plats.size() <= size_t(p)) plats.resize(p + 1);
        auto& teams = plats[p].teams;
        if (teams.size() <= size_t(t)) teams.resize(t + 1);
        OrlScriptMember m;
        m.objectId = objectId;
        m.flag1 = active;
        m.flag2 = flag2;
        teams[t].members.push_back(m);
        // The object learns its unit only if it was added first; otherwise its company, platoon
        // and team stay at -1 although the team lists it. Adding it to a second team leaves it
        // listed in both, with its own numbers taken from the later one.
        auto it = objects.find(objectId);
        if (it != objects.end()) {
            it->second.company = c;
            it->second.platoon = p;
            it->second.team = t;
        }
    }

    bool IsMissionReady() const override { return ready; }
    const MissionScriptBlock* GetMissionRecord() const override { return hasMission ? &mission : nullptr; }
    bool FindWorldObjectName(int32_t id, HvString& name) const override
    {
        auto it = worldObjects.find(id);
        if (it == worldObjects.end()) return false;
        name = it->second.c_str();
        return true;
    }
    bool FindLocation(int32_t id, float p[3]) const override
    {
        auto it = locations.find(id);
        if (it == locations.end()) return false;
        for (int i = 0; i < 3; ++i) p[i] = it->second[i];
        return true;
    }
    bool FindAreaRecord(int32_t id, OrlScriptAreaRecord& area) const override
    {
        auto it = areas.find(id);
        if (it == areas.end()) return false;
        area = it->second;
        return true;
    }
    // With duplicate names the lowest id wins, because the map is walked in id order. The
    // comparison is exact and case-sensitive.
    int32_t FindObjectByName(const char* name) const override
    {
        for (const auto& [id, o] : objects)
            if (o.name == name) return id;
        return -1;
    }
    const Object* Find(int32_t id) const
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : &it->second;
    }
    int32_t GetObjectKind(int32_t id) const override { return Find(id) ? Find(id)->kind : kNoObject; }
    bool GetObjectName(int32_t id, HvString& name) const override
    {
        if (!Find(id)) return false;
        name = Find(id)->name.c_str();
        return true;
    }
    bool GetObjectPosition(int32_t id, float p[3]) const override
    {
        const Object* o = Find(id);
        if (!o) return false;
        std::memcpy(p, o->pos, sizeof o->pos);
        return true;
    }
    bool IsObjectDestroyed(int32_t id) const override { return Find(id) && Find(id)->destroyed; }
    // The level argument is ignored: a test decides the outcome per object through levelOk, and an
    // unknown id fails.
    bool PassesLevelTest(int32_t id, int32_t) const override { return Find(id) && Find(id)->levelOk; }
    int32_t GetObjectCount() const override { return static_cast<int32_t>(objects.size()); }
    // The index must lie from 0 to GetObjectCount() - 1. It counts objects in id order: with ids
    // 1, 5 and 9, index 1 gives 5.
    int32_t GetObjectAt(int32_t index) const override
    {
        auto it = objects.begin();
        std::advance(it, index);
        return it->first;
    }
    int32_t GetKillCount(int32_t id) const override
    {
        const Object* o = Find(id);
        return o && o->kind == kHuman ? o->kills : -1;
    }
    int32_t GetObjectCompany(int32_t id) const override { return Find(id) ? Find(id)->company : -1; }
    int32_t GetObjectPlatoon(int32_t id) const override { return Find(id) ? Find(id)->platoon : -1; }
    int32_t GetObjectFireTeam(int32_t id) const override
    {
        return Find(id) && Find(id)->kind == kHuman ? Find(id)->team : -1;
    }
    int32_t GetPlayerObject() const override { return player; }
    bool IsObjectDisabled(int32_t id) const override { return Find(id) && Find(id)->disabled; }
    int32_t GetLastAttacker(int32_t id) const override
    {
        return Find(id) && Find(id)->kind == kHuman ? Find(id)->lastAttacker : -1;
    }
    bool IsTargetKnockedDown(int32_t id) const override
    {
        return Find(id) && Find(id)->kind == kTarget && Find(id)->knockedDown;
    }
    bool IsDoorOpen(int32_t id) const override { return Find(id) && Find(id)->kind == kDoor && Find(id)->doorOpen; }
    int32_t GetSpotlightTarget(int32_t id) const override { return Find(id) ? Find(id)->spotlightTarget : -1; }
    bool HasEventTimeStamp(int32_t id) const override { return Find(id) && Find(id)->eventStamp; }
    // list picks awareness[0] or awareness[1]; another value counts as an empty list, which keeps
    // the array index in range.
    int32_t GetAwarenessCount(int32_t id, int32_t list) const override
    {
        return Find(id) && (list == 0 || list == 1) ? static_cast<int32_t>(Find(id)->awareness[list].size()) : 0;
    }
    bool GetAwareness(int32_t id, int32_t list, int32_t index, OrlScriptAwareness& out) const override
    {
        // GetAwarenessCount is 0 for an unknown id or list, so no index passes this test and the
        // Find below cannot be null. GetInventoryItem leans on GetInventoryCount in the same way.
        if (index < 0 || index >= GetAwarenessCount(id, list)) return false;
        out = Find(id)->awareness[list][index];
        return true;
    }
    int32_t GetInventoryCount(int32_t id) const override
    {
        return Find(id) ? static_cast<int32_t>(Find(id)->inventory.size()) : 0;
    }
    bool GetInventoryItem(int32_t id, int32_t index, OrlScriptItem& out) const override
    {
        if (index < 0 || index >= GetInventoryCount(id)) return false;
        out = Find(id)->inventory[index];
        return true;
    }
    int32_t GetRoomLightFlag(int32_t id) const override
    {
        for (const Room& r : rooms)
            if (r.id == id) return r.light;
        return -1;
    }
    int32_t FindRoomAt(const float p[3]) const override
    {
        // Faces are inclusive, so a point on a shared wall lies in two rooms; the one earlier in
        // the vector wins.
        for (const Room& r : rooms)
            if (r.min[0] <= p[0] && p[0] <= r.max[0] && r.min[1] <= p[1] && p[1] <= r.max[1] && r.min[2] <= p[2] &&
                p[2] <= r.max[2])
                return r.id;
        return -1;
    }
    int32_t GetMissionAreaCount() const override
    {
        ++missionAreaWalks;
        return static_cast<int32_t>(missionAreas.size());
    }
    bool GetMissionArea(int32_t i, OrlScriptMissionArea& out) const override
    {
        if (i < 0 || size_t(i) >= missionAreas.size()) return false;
        out = missionAreas[i];
        return true;
    }
    bool GetFireTeamHeldState(int32_t c, int32_t p, int32_t t, OrlScriptHeldState& out) const override
    {
        // The key packs company into bits 24 to 31, platoon into 16 to 23 and team into 8 to 15,
        // with a low byte of 0. Company 1, platoon 2, team 3 is 0x01020300. The masks turn -1 into
        // 0xFF, so that its sign bits do not spill into the company.
        auto it = held.find((uint32_t(c) << 24) | (uint32_t(p & 0xFF) << 16) | (uint32_t(t & 0xFF) << 8));
        if (it == held.end()) return false;
        out = it->second;
        return true;
    }
    bool IsArcadeMode() const override { return arcade; }
    bool IsFlaggedCampaign() const override { return flaggedCampaign; }

    int32_t GetCompanyCount() const override { return static_cast<int32_t>(companies.size()); }
    bool GetCompanyName(int32_t c, HvString& name) const override
    {
        if (c < 0 || c >= GetCompanyCount()) return false;
        name = companies[c].name.c_str();
        return true;
    }
    // Range check for company and platoon shared by the getters below, Tm included. The pointer is
    // good until a vector above it grows, for instance through AddMember.
    const Platoon* P(int32_t c, int32_t p) const
    {
        if (c < 0 || c >= GetCompanyCount() || p < 0 || size_t(p) >= companies[c].platoons.size()) return nullptr;
        return &companies[c].platoons[p];
    }
    const Team* Tm(int32_t c, int32_t p, int32_t t) const
    {
        const Platoon* pl = P(c, p);
        if (!pl || t < 0 || size_t(t) >= pl->teams.size()) return nullptr;
        return &pl->teams[t];
    }
    int32_t GetPlatoonCount(int32_t c) const override
    {
        return c >= 0 && c < GetCompanyCount() ? static_cast<int32_t>(companies[c].platoons.size()) : 0;
    }
    bool GetPlatoonName(int32_t c, int32_t p, HvString& name) const override
    {
        if (!P(c, p)) return false;
        name = P(c, p)->name.c_str();
        return true;
    }
    int32_t GetTeamCount(int32_t c, int32_t p) const override
    {
        return P(c, p) ? static_cast<int32_t>(P(c, p)->teams.size()) : 0;
    }
    bool GetTeamName(int32_t c, int32_t p, int32_t t, HvString& name) const override
    {
        if (!Tm(c, p, t)) return false;
        name = Tm(c, p, t)->name.c_str();
        return true;
    }
    int32_t GetMemberCount(int32_t c, int32_t p, int32_t t) const override
    {
        return Tm(c, p, t) ? static_cast<int32_t>(Tm(c, p, t)->members.size()) : 0;
    }
    bool GetMember(int32_t c, int32_t p, int32_t t, int32_t m, OrlScriptMember& out) const override
    {
        const Team* team = Tm(c, p, t);
        if (!team || m < 0 || size_t(m) >= team->members.size()) return false;
        out = team->members[m];
        return true;
    }
    bool IsMemberActive(int32_t id) const override
    {
        auto it = activeMembers.find(id);
        return it != activeMembers.end() && it->second;
    }
    bool CanRespawn(int32_t id) const override
    {
        auto it = respawn.find(id);
        return it != respawn.end() && it->second;
    }
    bool IsCompanyFlagged(int32_t c) const override { return c >= 0 && c < GetCompanyCount() && companies[c].flagged; }
    int32_t GetRulesValue() const override { return rulesValue; }
    bool GetCompanyValues(int32_t c, int32_t& v1, int32_t& v2) const override
    {
        if (c < 0 || c >= GetCompanyCount()) return false;
        v1 = companies[c].value1;
        v2 = companies[c].value2;
        return true;
    }
    uint64_t GetCompanyPlayerMask(int32_t c, int32_t relation) const override
    {
        return c >= 0 && c < GetCompanyCount() && relation == 1 ? companies[c].relation1Players : 0;
    }
};

class TestScriptRules : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
};

// The using-declaration puts SetState in this class's public section, which lets a test move the
// state directly.
class TestScriptState : public HvGameStateMgr {
public:
    using HvGameStateMgr::SetState;
};

// The framework around the manager, and the manager itself, reset.
struct ScriptTestEnv {
    // Router, rules, state, clock and world are all in place before mgr->Reset(), so whatever the
    // manager looks up from then on is already published.
    ScriptTestEnv()
    {
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        router = OrlMessageMgr::GetInstance();
        router->Initialize();
        rules = new TestScriptRules;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        state = new TestScriptState;
        HvGameStateMgr::Publish(state);
        // Class 6 is the top byte, 0x06, and the next byte is 0x01. With the world ready and the
        // local player left as it is, Update does its work in this state.
        state->SetState(0x06010000u);
        clock = HvClock::GetInstance();
        // Ten frames make one second of script time; tests that need exact sums set 0.25 or 0.5,
        // which floats hold exactly.
        clock->frameTime = 0.1f;
        IOrlScriptWorld::Publish(&world);
        // This struct never releases the manager, so what one test loads would still be there for
        // the next without the Reset here and in the destructor.
        mgr = OrlScriptMgr::GetInstance();
        mgr->Reset();
    }
    ~ScriptTestEnv()
    {
        mgr->Reset();
        while (mgr->OperandCount()) mgr->PopOperand();
        // world is a member of this struct, so its pointer has to be withdrawn before the struct
        // goes away; the state and rules managers are likewise unpublished before their release.
        IOrlScriptWorld::Publish(nullptr);
        HvGameStateMgr::Publish(nullptr);
        state->Release();
        HvGameRulesMgr::Publish(nullptr);
        rules->Release();
        router->Release();
        delete classes;
    }

    // Loads an assembled listing; the result of LoadCompiledScript.
    bool Load(const std::string& listing) { return mgr->LoadCompiledScript(scriptasm::Assemble(listing).c_str()); }
    // n frames of the clock's step.
    void Frames(int n)
    {
        // Only Update is called; frameTime stays at whatever the test set last, and may be changed
        // between two calls of Frames.
        for (int i = 0; i < n; ++i) mgr->Update();
    }

    FakeScriptWorld world;
    HvClassUtils* classes;
    OrlMessageMgr* router;
    TestScriptRules* rules;
    TestScriptState* state;
    HvClock* clock;
    OrlScriptMgr* mgr;
};
