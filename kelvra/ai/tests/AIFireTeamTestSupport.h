// Helpers of the fire-team and platoon tests: hand-made humans for the
// soldiers, a world of game objects answering by id, and a router that keeps
// what is posted.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/SimHumanState.h"
#include "world/HvRoomGroup.h"
#include "world/HvTransitionLine.h"

namespace aiteam {

// One game object of the test world; humans also drive soldiers.
struct Object {
    // The defaults describe a live, unwounded, AI-controlled human on foot with number 0 in
    // company, platoon, team and member, so a test sets just the fields it departs from.
    uint32_t id = 0;
    bool human = true;
    bool vehicle = false;
    bool turret = false;
    bool destroyed = false;
    bool outOfFight = false;
    bool aiControlled = true;
    bool wounded = false;
    bool alternate = false;
    int32_t alert = 0;
    int32_t company = 0, platoon = 0, team = 0, member = 0;
    // World::GetOwnerPlayer also answers 255 for an id it doesn't know, so an object left at this
    // default looks the same there as a missing one.
    uint8_t owner = 255;
    // Read live by both World::GetPosition and FakeHuman::GetWorldPosition, so moving an object
    // here moves it for both views at once. The soldier's own eyePosition is a copy and doesn't
    // follow.
    HvVector3 position;
    bool firearm = false, silenced = false;
};

class FakeHuman : public IAISoldierHuman {
public:
    // Identity, numbers, position, alert level and destruction are read through obj at each call;
    // the other answers are constants or plain fields a test may set. The object isn't owned and
    // must outlive this human at the same address.
    explicit FakeHuman(Object* o) : obj(o) {}
    Object* obj;
    SimHumanState state;
    // 0 stands for no request, so HasMotionRequest can't tell RequestMotion(0, ...) from a cleared
    // one. A new request replaces the one before it; there is no queue.
    int32_t requestedMotion = 0;
    // RequestMotion leaves the stance alone, so a test that needs a soldier crouched or prone has
    // to write the new stance here itself.
    int32_t stance = 0;

    int32_t GetObjectId() const override { return int32_t(obj->id); }
    // Stays true even when the object is marked destroyed; IsDestroyed and IsActive are
    // independent here.
    bool IsActive() override { return true; }
    bool IsDestroyed() override { return obj->destroyed; }
    bool IsAIControlled() override { return obj->aiControlled; }
    const SimHumanState* GetState() override { return &state; }
    int32_t GetCompanyNumber() override { return obj->company; }
    int32_t GetPlatoonNumber() override { return obj->platoon; }
    int32_t GetFireTeamNumber() override { return obj->team; }
    HvVector3 GetWorldPosition() override { return obj->position; }
    HvVector3 GetEyeOffset() override { return HvVector3(0, 0, 1.5f); }
    HvVector3 GetBodyForward() override { return HvVector3(1, 0, 0); }
    HvVector3 GetVelocity() override { return HvVector3(); }
    // Uses the same 1.5 offset as GetEyeOffset and World::GetEyePoint, so eye, aim point and
    // muzzle coincide. Change the height in all of them, and in Fixture::AddTeam, or distances and
    // rays seen from the two sides will disagree.
    HvVector3 GetAimPoint() override { return obj->position + HvVector3(0, 0, 1.5f); }
    HvVector3 GetMuzzlePosition() override { return GetAimPoint(); }
    float GetRadius() override { return 0.4f; }
    HvSimLevel* GetLevel() override { return nullptr; }
    HvSimRoom* GetRoom() override { return nullptr; }
    bool IsInVehicle() override { return false; }
    int32_t GetStance() override { return stance; }
    int32_t GetAlertLevel() override { return obj->alert; }
    // Writes into the shared object, so World::GetAlertLevel reports the new level for this id
    // straight away.
    void SetAlertLevel(int32_t level) override { obj->alert = level; }
    bool HasMotionRequest() override { return requestedMotion != 0; }
    void RequestMotion(int32_t motion, bool) override { requestedMotion = motion; }
    void ClearMotionRequests() override { requestedMotion = 0; }
    bool IsStanceChangeBlocked() override { return false; }
    int32_t TakeCompletedTurn() override { return 0; }
    int32_t GetAmbientAnimationCode() override { return 0; }
    void SetAmbientAnimationCode(int32_t) override {}
    void PrepareAnimation(int32_t) override {}
    // The human carries no items whatever the object's firearm flag says; that flag is answered
    // through World::HoldsFirearm alone.
    int32_t GetSlotCount() override { return 0; }
    AISoldierItem GetItem(int32_t) override { return AISoldierItem(); }
    int32_t GetHeldSlot() override { return kNoSlot; }
    bool IsHoldingItem() override { return false; }
    float GetFieldOfView() override { return 1.57f; }
    bool IsBusy() override { return false; }
    bool IsWeaponActionRunning() override { return false; }
    bool GetHoldFire() override { return false; }
    void SetHoldFire(bool) override {}
    bool IsFreeToMove() override { return true; }
    bool MaySidestep() override { return true; }
    bool IsSurrendered() override { return false; }
    void SetSurrendered() override {}
    bool IsNightVisionOn() override { return false; }
    bool IsLowActorClass() override { return false; }
    float GetLightLevel() override { return 1.0f; }
    bool IsFlashProtected() override { return false; }
    void SetCurrentTarget(int32_t) override {}
    void SetDebugText(const char*) override {}
    int32_t GetTouchingCount() override { return 0; }
    int32_t GetTouching(int32_t) override { return -1; }
    int32_t GetTouchingVehicle() override { return -1; }
    // Reports success with the point untouched, so positions a soldier computes pass through
    // unclamped.
    bool ClampPointToLevel(HvVector3&) override { return true; }
    bool IsStraightPathBlocked(const HvVector3&, const HvVector3&) override { return false; }
    // Reports no contact and leaves the float output unwritten, so it holds whatever the caller
    // put there.
    bool Sweep(const HvVector3&, const HvVector3&, float, float&) override { return false; }
    bool RayHits(const HvVector3&, const HvVector3&) override { return false; }
};

// The objects by id; installed as the team world while it lives.
class World : public AITeamWorld {
public:
    // The destructor installs null instead of an earlier world, so Worlds don't nest: when one of
    // two overlapping Worlds goes, neither remains installed.
    World() { Install(this); }
    ~World() override { Install(nullptr); }

    // Creates the object or returns the one already under this id with its fields kept. The
    // reference stays good while others are added, because std::map doesn't move its elements.
    Object& Add(uint32_t id)
    {
        Object& o = objects[id];
        o.id = id;
        return o;
    }
    Object* Find(uint32_t id)
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : &it->second;
    }

    bool Exists(uint32_t id) override { return Find(id) != nullptr; }
    // An unknown id counts as destroyed, whereas the other yes/no questions about objects answer
    // false for it.
    bool IsDestroyed(uint32_t id) override { return !Find(id) || Find(id)->destroyed; }
    bool IsHuman(uint32_t id) override { return Find(id) && Find(id)->human; }
    bool IsVehicle(uint32_t id) override { return Find(id) && Find(id)->vehicle; }
    bool HasTurret(uint32_t id) override { return Find(id) && Find(id)->turret; }
    bool IsOutOfFight(uint32_t id) override { return Find(id) && Find(id)->outOfFight; }
    bool IsAIControlled(uint32_t id) override { return Find(id) && Find(id)->aiControlled; }
    bool IsWounded(uint32_t id) override { return Find(id) && Find(id)->wounded; }
    bool UsesAlternateMotions(uint32_t id) override { return Find(id) && Find(id)->alternate; }
    int32_t GetAlertLevel(uint32_t id) override { return Find(id) ? Find(id)->alert : 0; }
    // An unknown id gets -1 here and in the platoon, team and member lookups, so it can't be
    // mistaken for the valid number 0.
    int32_t GetCompanyNumber(uint32_t id) override { return Find(id) ? Find(id)->company : -1; }
    int32_t GetPlatoonNumber(uint32_t id) override { return Find(id) ? Find(id)->platoon : -1; }
    int32_t GetTeamNumber(uint32_t id) override { return Find(id) ? Find(id)->team : -1; }
    int32_t GetMemberNumber(uint32_t id) override { return Find(id) ? Find(id)->member : -1; }
    int32_t GetVoiceType(uint32_t) override { return 2; }
    uint8_t GetOwnerPlayer(uint32_t id) override { return Find(id) ? Find(id)->owner : uint8_t(255); }
    HvVector3 GetPosition(uint32_t id) override { return Find(id) ? Find(id)->position : HvVector3(); }
    HvVector3 GetEyePoint(uint32_t id) override { return GetPosition(id) + HvVector3(0, 0, 1.5f); }
    HvVector3 GetAimPoint(uint32_t id) override { return GetEyePoint(id); }
    HvSimLevel* GetLevel(uint32_t) override { return nullptr; }
    // Bit 0 is skipped: company 0 gives 2, company 1 gives 4. The shift count company + 1 must
    // stay within 0 to 63, since shifting a 64-bit value further is undefined.
    uint64_t GetCompanyPlayerMask(int32_t company) override { return uint64_t(1) << (company + 1); }
    bool FindDoorwayAlongAim(uint32_t, float, HvString& line) override
    {
        // With no doorway name set, the answer is false and line keeps its old content.
        if (doorway.empty()) return false;
        line = HvString(doorway.c_str());
        return true;
    }
    bool HoldsFirearm(uint32_t id, bool& silenced) override
    {
        Object* o = Find(id);
        // Written on each path, so the caller's flag is defined even for an unknown id. It doesn't
        // depend on firearm: an object with silenced set but no firearm gives silenced true and
        // returns false.
        silenced = o && o->silenced;
        return o && o->firearm;
    }

    // The ground: with `field` set, a flat field at height 0 where every point
    // is a valid location on `field` (outdoors unless listed in `indoor`);
    // without it, the loaded scene's. And the mission's cover points.
    HvSimLevel* FindLevelAt(const HvVector3& p) override
    {
        // Listed areas win over the field, and they also apply when no field is set, ahead of the
        // loaded scene.
        if (HvSimLevel* l = LevelInAreas(p)) return l;
        return field ? field : AITeamWorld::FindLevelAt(p);
    }
    bool SetLocationTarget(LocationBehavior* walk, const HvVector3& point) override
    {
        if (!field) return AITeamWorld::SetLocationTarget(walk, point);
        // Target and level are stored before validity is judged, so a refused point still ends up
        // in the behaviour. The limit itself is valid: with invalidBeyondX at 50, x = 50 is
        // accepted and x = 50.1 refused.
        walk->target = point;
        walk->targetLevel = LevelInAreas(point) ? LevelInAreas(point) : field;
        return !(point.x > invalidBeyondX);
    }
    bool IsOutdoor(const HvSimLevel* level) override
    {
        if (!field) return AITeamWorld::IsOutdoor(level);
        // Being a key is what makes a level indoor; the mapped bool isn't read, so an entry set to
        // false still counts as indoor. A null level is not outdoor.
        return level && !indoor.count(level);
    }
    bool FloorHeightAt(const HvSimLevel* level, const HvVector3& p, float& height) override
    {
        if (!field) return AITeamWorld::FloorHeightAt(level, p, height);
        // Height is written even for a null level, where the result is false.
        height = 0.0f;
        return level != nullptr;
    }
    bool DropToLevelFloor(const HvSimLevel* level, HvVector3& point) override
    {
        if (!field) return AITeamWorld::DropToLevelFloor(level, point);
        point.z = 0.0f;
        return level != nullptr;
    }
    bool IsStraightPathBlocked(const HvVector3& a, const HvVector3& b, HvSimLevel* level, float height) override
    {
        return field ? false : AITeamWorld::IsStraightPathBlocked(a, b, level, height);
    }
    int32_t GetMissionCoverPoints(std::vector<AIMissionCoverPoint>& out) override
    {
        // Appends without clearing, and the return value counts the points added, not the size of
        // out: two points added to a list of three return 2.
        out.insert(out.end(), coverPoints.begin(), coverPoints.end());
        return int32_t(coverPoints.size());
    }
    // On the field every floor is at height 0, except beyond noFloorBeyondX.
    bool DropToFloor(HvVector3& point) override
    {
        if (!field) return AITeamWorld::DropToFloor(point);
        // Past the edge the point is left as it was; at exactly noFloorBeyondX there is still
        // floor.
        if (point.x > noFloorBeyondX) return false;
        point.z = 0.0f;
        return true;
    }
    bool FindDemolitionPoint(const HvVector3& point, float radius, HvVector3& out) override
    {
        // Takes the first match in list order, not the nearest: with radius 5 and points 4 and 1
        // away in that order, the one 4 away is returned. A point at exactly the radius doesn't
        // match.
        for (const HvVector3& p : demolitionPoints)
            if (p.DistanceSquared(point) < radius * radius) {
                out = p;
                return true;
            }
        return false;
    }
    // Every human stands in a room unless listed in roomless; the view ray
    // answers `view` (its hit only within the range).
    bool CastViewRay(uint32_t humanId, const HvVector3& from, const HvVector3& direction, float range,
                     RayView& out) override
    {
        // Recorded before the roomless check, so a test can inspect where a soldier looked even
        // when the cast fails. Each cast overwrites the last.
        rayFrom = from;
        rayDirection = direction;
        if (roomless.count(humanId)) return false;
        out = view;
        // Works on the copy, so view stays as the test set it. With view.distance 30 and range 20
        // the hit is dropped but the call still returns true; with range 30 the hit stands.
        if (out.hit && out.distance > range) out.hit = false;
        return true;
    }
    struct Mount {
        HvVector3 position, direction;
    };
    bool GetMount(uint32_t humanId, HvVector3& position, HvVector3& direction) override
    {
        auto it = mounts.find(humanId);
        // Without an entry the outputs aren't touched.
        if (it == mounts.end()) return false;
        position = it->second.position;
        direction = it->second.direction;
        return true;
    }
    void GetFreeGuns(std::vector<GunPost>& out) override { out.insert(out.end(), guns.begin(), guns.end()); }

    // Buildings, doorways and doors: levels by area (before the field),
    // lines by name, routes between rooms; doors are objects listed here too.
    struct Area {
        // Both borders are inclusive, so x0 <= x1 and y0 <= y1 must hold or the area matches
        // nothing. Height is ignored. Where areas touch or overlap, LevelInAreas gives the one
        // listed first.
        float x0, y0, x1, y1;
        HvSimLevel* level;
    };
    struct Door {
        bool locked = false;
        bool open = false;
        // A door without a line matches a null line in IsDoorOfLine, since the two pointers are
        // compared directly.
        const HvTransitionLine* line = nullptr;
    };
    HvTransitionLine* FindTransitionLine(const HvString& name) override
    {
        for (HvTransitionLine* l : lines)
            if (l->name == name) return l;
        return nullptr;
    }
    HvRoomGroup* FindBuildingOfRoom(const HvSimRoom* room) override
    {
        // The room test in the inner loop keeps a null room from matching a null member; it simply
        // belongs to no building.
        for (HvRoomGroup* g : buildings)
            for (int32_t i = 0; room && i < g->members.Count(); ++i)
                if (g->members[i] == room) return g;
        return nullptr;
    }
    HvRoomGroup* GetBuilding(int32_t i) override
    {
        // Out-of-range indices give null, including the -1 that IndexOfBuilding returns for an
        // unlisted building.
        return i >= 0 && i < int32_t(buildings.size()) ? buildings[size_t(i)] : nullptr;
    }
    int32_t IndexOfBuilding(const HvRoomGroup* g) override
    {
        for (size_t i = 0; i < buildings.size(); ++i)
            if (buildings[i] == g) return int32_t(i);
        return -1;
    }
    HvTransitionLine* FirstDoorwayOnRoute(const HvSimRoom* from, const HvSimRoom* to) override
    {
        // Routes have a direction: an entry for {A, B} doesn't answer {B, A}, so a test that walks
        // back has to list both.
        auto it = routes.find({from, to});
        return it == routes.end() ? nullptr : it->second;
    }
    bool IsDoor(uint32_t id) override { return doors.count(id) != 0; }
    // The count comes first because doors[id] would insert a default door for an unknown id, and
    // IsDoor would then report it as one. IsDoorOpen and IsDoorOfLine rely on the same order.
    bool IsDoorLocked(uint32_t id) override { return doors.count(id) && doors[id].locked; }
    bool IsDoorOpen(uint32_t id) override { return doors.count(id) && doors[id].open; }
    bool IsDoorOfLine(uint32_t id, const HvTransitionLine* l) override { return doors.count(id) && doors[id].line == l; }
    void PostLockedDoorNotice() override { ++lockedNotices; }
    HvSimLevel* LevelInAreas(const HvVector3& p) const
    {
        for (const Area& a : areas)
            if (p.x >= a.x0 && p.x <= a.x1 && p.y >= a.y0 && p.y <= a.y1) return a.level;
        return nullptr;
    }
    // The levels, lines and buildings listed here are plain pointers that World never deletes;
    // whoever makes them must keep them alive while the world answers.
    std::vector<Area> areas;
    std::vector<HvTransitionLine*> lines;
    std::vector<HvRoomGroup*> buildings;
    std::map<std::pair<const HvSimRoom*, const HvSimRoom*>, HvTransitionLine*> routes;
    std::map<uint32_t, Door> doors;
    int32_t lockedNotices = 0;

    // Must stay a container that keeps element addresses when it grows: each FakeHuman holds a
    // pointer into it, and a vector would leave those dangling after a later Add.
    std::map<uint32_t, Object> objects;
    std::string doorway;
    HvSimLevel* field = nullptr;
    std::map<const HvSimLevel*, bool> indoor;
    float invalidBeyondX = 1.0e9f;
    std::vector<AIMissionCoverPoint> coverPoints;
    float noFloorBeyondX = 1.0e9f;
    std::vector<HvVector3> demolitionPoints;
    RayView view{true, false, 0.0f, false};
    std::set<uint32_t> roomless;
    HvVector3 rayFrom, rayDirection;
    std::map<uint32_t, Mount> mounts;
    std::vector<GunPost> guns;
};

// A message as posted: id, recipients and parameters as text.
struct Posted {
    uint16_t id = 0;
    uint64_t recipients = 0;
    std::vector<std::string> params;
    // Joins id and parameters with single spaces: id 12 with an int 3 and a float 0.5 gives "12 3
    // 0.500". Recipients are left out, so a test that cares about them compares that field itself.
    std::string Text() const
    {
        std::string s = std::to_string(id);
        for (const std::string& p : params) s += " " + p;
        return s;
    }
};

// The type id picks the cast, so each case must name the class it casts to. Rounding hides small
// differences: floats keep three decimals and vector components two, so 1.2341 and 1.2344 both
// read 1.234. Vector text has no spaces and stays one word in Posted::Text. p must not be null.
inline std::string ParamText(HvObject* p)
{
    char buf[96];
    switch (p->GetTypeId()) {
    case HvInt::kTypeId: return std::to_string(static_cast<HvInt*>(p)->Get());
    case HvULong::kTypeId: return std::to_string(static_cast<HvULong*>(p)->Get());
    case HvFloat::kTypeId: std::snprintf(buf, sizeof buf, "%.3f", double(static_cast<HvFloat*>(p)->Get())); return buf;
    case HvFloat3::kTypeId: {
        const float* v = static_cast<HvFloat3*>(p)->Get();
        // snprintf cuts the text at 95 characters, which can happen only with components of
        // enormous size.
        std::snprintf(buf, sizeof buf, "(%.2f,%.2f,%.2f)", double(v[0]), double(v[1]), double(v[2]));
        return buf;
    }
    // Other types show as "?" followed by their type id, so an unhandled parameter is visible in a
    // failed comparison instead of being lost.
    default: return std::string("?").append(std::to_string(p->GetTypeId()));
    }
}

// Keeps every posted message; dispatches nothing. Stands in for the router
// published before it only while it lives: the game's router, made once a
// process (OrlMessageMgr::GetInstance), must be the published one again
// after it, or the managers a later case initialises register with none.
class Router : public HvGameMessageMgr {
public:
    // The published router is read in the initialiser list, before Publish replaces it. Read
    // afterwards, previous_ would be this object, and the destructor would publish a router that
    // is going away.
    Router() : HvGameMessageMgr(600), previous_(Existing()) { Publish(this); }
    ~Router() override
    {
        // Restores only if this router is still the published one, so one published later isn't
        // displaced.
        if (Existing() == this) Publish(previous_);
    }
    uint16_t GetTypeId() const override { return 28; }
    // Parameters are turned into text at once, so the record doesn't depend on how long the
    // message lives or on later changes to it.
    void Post(HvGameMessage* m, bool) override
    {
        Posted p;
        p.id = m->GetId();
        p.recipients = m->GetRecipients();
        for (int32_t i = 0; i < m->GetParamCount(); ++i) p.params.push_back(ParamText(m->GetParam(i)));
        seen.push_back(p);
    }
    // Returns copies in posting order, empty if the id was never posted; clearing seen afterwards
    // doesn't affect them.
    std::vector<Posted> Of(uint16_t id) const
    {
        std::vector<Posted> r;
        for (const Posted& p : seen)
            if (p.id == id) r.push_back(p);
        return r;
    }
    std::vector<Posted> seen;

private:
    HvGameMessageMgr* previous_;
};

// The fake humans of the world's objects, found by the soldiers by id.
inline std::map<int32_t, FakeHuman*>& Humans()
{
    // One map for the whole program, since the function is inline, and it outlives each Fixture.
    // It owns its humans by convention: AddTeam creates them and ~Fixture deletes them.
    static std::map<int32_t, FakeHuman*> h;
    return h;
}

inline IAISoldierHuman* FindHuman(int32_t id)
{
    auto it = Humans().find(id);
    return it == Humans().end() ? nullptr : it->second;
}

// A company 0, platoon 0 of the AI manager with teams of soldiers whose
// humans are world objects (id = 100 * (team + 1) + member).
class Fixture {
public:
    Fixture()
    {
        // By this point the members world and router are already built, so the test world is
        // installed and the test router published before the manager creates anything.
        HvClock* c = HvClock::GetInstance();
        c->gameTime = 100.0f;
        c->frameTime = 0.1f;
        mgr = OrlAIMgr::GetInstance();
        // The manager is a single instance shared by the test cases, so companies left by an
        // earlier one are dropped before company 0 is created.
        mgr->ClearCompanies();
        mgr->SetAIEnabled(true);
        company = mgr->CreateCompany(0, "C0");
        platoon = company->CreatePlatoon(0, 0, "P0");
        // The links are read, changed and set back as a whole, so the hooks other than findHuman
        // keep their values; the destructor does the same.
        AISoldierController::Links links = AISoldierController::GetLinks();
        links.findHuman = &FindHuman;
        AISoldierController::SetLinks(links);
    }
    ~Fixture()
    {
        // Companies go first because their soldiers hold raw pointers to the humans deleted next.
        // The humans in turn point into world, which is destroyed after this body ends.
        mgr->ClearCompanies();
        for (auto& [id, h] : Humans()) delete h;
        Humans().clear();
        AISoldierController::Links links = AISoldierController::GetLinks();
        links.findHuman = nullptr;
        AISoldierController::SetLinks(links);
        HvClock::GetInstance()->gameTime = 0.0f;
    }

    // A team of n soldiers standing in a row along y, attached to their humans.
    AIFireTeamController* AddTeam(int32_t n, const HvVector3& at = HvVector3(), bool autonomous = true)
    {
        // The current count becomes the new team's number, so teams are numbered 0, 1, 2 in the
        // order they are added.
        const int32_t k = platoon->GetFireTeamCount();
        AIFireTeamController* t = platoon->CreateFireTeam(0, k, std::string("T").append(std::to_string(k)).c_str());
        t->autonomous = autonomous;
        for (int32_t m = 0; m < n; ++m) {
            // The third member of the second team has k = 1 and m = 2, so its id is 202 and it
            // stands 2 along y from the start. Teams must stay at 100 members or fewer: member 100
            // of team 0 would take id 200, the first of team 1.
            const uint32_t id = uint32_t(100 * (k + 1) + m);
            Object& o = world.Add(id);
            o.team = k;
            o.member = m;
            o.position = at + HvVector3(0.0f, float(m), 0.0f);
            // Registered before AddMember, so a lookup through FindHuman already succeeds while
            // the soldier is being added.
            Humans()[int32_t(id)] = new FakeHuman(&world.objects[id]);
            AISoldierController* s = t->AddMember(k, m, std::string("S").append(std::to_string(m)).c_str(), id);
            // Human and eye position are set by hand so the soldier is usable without a first
            // update. The eye matches what World::GetEyePoint answers for the same id.
            s->human = Humans()[int32_t(id)];
            s->eyePosition = o.position + HvVector3(0, 0, 1.5f);
            s->formationSlot = uint32_t(m);
        }
        return t;
    }
    // Moves the clock alone: no controller is updated, and frameTime stays at 0.1 however large
    // the step. A test runs the updates it wants afterwards.
    void Advance(float seconds) { HvClock::GetInstance()->gameTime += seconds; }

    // Members are destroyed in reverse order after the destructor body: the router hands back its
    // predecessor first, then the world uninstalls itself and frees the objects.
    World world;
    Router router;
    OrlAIMgr* mgr = nullptr;
    AICompanyController* company = nullptr;
    AIPlatoonController* platoon = nullptr;
};

} // namespace aiteam
