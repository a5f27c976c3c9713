// A hand-made vehicle for the vehicle controller's tests and benchmark: it
// keeps the controls it is given, turns to the heading it was last given and,
// when told, drives along it at the given speed.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "ai/controllers/AIVehicleController.h"
#include "sim/state/SimVehicleState.h"

namespace aitest {

// Tests set the public fields to choose what the controller is told, then read them back to see
// what it ordered. The answers are independent: `stopped` stays as set even while the vehicle
// moves, and `withinTolerance` takes no account of `tolerance`.
class FakeVehicle : public IAIVehicle {
public:
    explicit FakeVehicle(int32_t id = 1) : id(id) {}

    int32_t GetObjectId() const override { return id; }
    bool IsActive() override { return active; }
    bool IsDestroyed() override { return destroyed; }
    HvVector3 GetPosition() override { return position; }
    HvSimLevel* GetLevel() override { return nullptr; }
    // Headings are radians in the ground plane: 0 looks along +x and pi/2 along +y.
    HvVector3 GetRotatedForward() override { return HvVector3(std::cos(heading), std::sin(heading), 0.0f); }
    HvVector3 GetVelocity() override { return velocity; }
    HvVector3 GetLocalBoundsMin() override { return boundsMin; }
    float GetTurnRate() override { return turnRate; }
    bool IsWheeled() override { return wheeled; }
    bool IsStopped() override { return stopped; }
    bool HasTurret() override { return turret; }
    int32_t GetAlertState() override { return alert; }
    void SetAlertState(int32_t s) override { alert = s; }
    // Fills in only the fields below; `driveBits` and `weaponBits` stay as the caller has them in
    // `r`.
    void ReadControls(SimVehicleState& r) override
    {
        r.aimPoint = aimPoint;
        // The starting value 255 becomes -1 here, and WriteControls turns -1 back into 255.
        r.weaponIndex = int8_t(selected);
        r.heading = heading;
        r.desiredHeading = wantedHeading;
        r.headingDir = HvVector3(std::cos(heading), std::sin(heading), 0.0f);
        r.desiredHeadingDir = HvVector3(std::cos(wantedHeading), std::sin(wantedHeading), 0.0f);
        r.speed = speed;
    }
    void WriteControls(const SimVehicleState& r) override
    {
        driveBits = r.driveBits;
        weaponBits = r.weaponBits;
        heading = r.heading;
        wantedHeading = r.desiredHeading;
        aimPoint = r.aimPoint;
        selected = uint8_t(r.weaponIndex);
        speed = r.speed;
        ++writes;
        // The step uses the heading and speed just stored. At heading 0, speed 5 and step 0.1 the
        // position moves 0.5 along x. Without the forward bit, or with `drives` off, the position
        // stays and the velocity is cleared.
        if (drives && (driveBits & AIVehicleController::kDriveForward)) {
            velocity = HvVector3(std::cos(heading), std::sin(heading), 0.0f) * speed;
            position = position + velocity * step;
        } else {
            velocity = HvVector3();
        }
    }
    AIVehicleItem GetItem(int32_t slot) override { return slot >= 0 && slot < 2 ? items[slot] : AIVehicleItem{}; }
    HvVector3 GetAimOrigin() override { return position + HvVector3(0.0f, 0.0f, 2.0f); }
    HvVector3 GetMuzzlePosition(int32_t) override { return position + HvVector3(0.0f, 0.0f, 2.0f); }
    HvVector3 GetMuzzleDirection(int32_t) override { return muzzleDirection; }
    bool IsTurretTargetReachable() override { return reachable; }
    bool IsTurretWithinTolerance() override { return withinTolerance; }
    bool IsTurretOnTarget() override { return onTarget; }
    void SetTurretTolerance(float r) override { tolerance = r; }
    void SetTurretAimPoint(const HvVector3& p) override
    {
        turretAim = p;
        ++turretAims;
    }
    bool IsLineClearOfFriends(const HvVector3&, float) override { return lineClear; }
    HvVector3 GetLocalBoundsMax() override { return boundsMax; }
    HvVector3 GetBodyDirection() override { return GetRotatedForward(); }
    HvVector3 ToWorld(const HvVector3& local) override { return RotateDirection(local) + position; }
    HvVector3 RotateDirection(const HvVector3& d) override
    {
        const float c = std::cos(heading), s = std::sin(heading);
        // A turn about z: with heading pi/2, (1, 0, 0) becomes (0, 1, 0), and the height is
        // unchanged.
        return HvVector3(d.x * c - d.y * s, d.x * s + d.y * c, d.z);
    }
    bool HasRoom() override { return room; }
    // Returns the number copied, not the number held: three humans with `max` 2 give 2.
    int32_t GetRoomHumans(AIVehicleHuman* out, int32_t max) override
    {
        int32_t n = 0;
        for (const AIVehicleHuman& h : humans)
            if (n < max) out[n++] = h;
        return n;
    }
    bool DropToFloor(const HvVector3& from, HvVector3& f) override
    {
        // Without a floor `f` is left untouched; otherwise the ground is flat at height 0,
        // whatever the height of `from`.
        if (!floor) return false;
        f = HvVector3(from.x, from.y, 0.0f);
        return true;
    }
    // List 0 is `seen` and every other number is `heard`. The pointer leads into the vector
    // itself, so changes made through it reach the fake, and adding contacts to that list can
    // leave it dangling.
    AIVehicleContact* GetContacts(int32_t list, int32_t& count) override
    {
        std::vector<AIVehicleContact>& c = list == 0 ? seen : heard;
        count = int32_t(c.size());
        return c.empty() ? nullptr : c.data();
    }
    bool FindObject(int32_t objectId, AIVehicleObject& out) override
    {
        auto it = objects.find(objectId);
        if (it == objects.end()) return false;
        out = it->second;
        return true;
    }

    int32_t id;
    bool active = true;
    bool destroyed = false;
    HvVector3 position;
    HvVector3 velocity;
    HvVector3 boundsMin{-2.0f, -1.0f, 0.0f};
    HvVector3 boundsMax{2.0f, 1.0f, 1.5f};
    bool room = true;
    bool floor = true;
    std::vector<AIVehicleHuman> humans;
    float heading = 0.0f;
    float wantedHeading = 0.0f;
    float turnRate = 1.0f;
    bool wheeled = true;
    bool stopped = false;
    bool turret = true;
    int32_t alert = 0;
    HvVector3 aimPoint;
    uint8_t selected = 255;
    float speed = 0.0f;
    uint8_t driveBits = 0;
    uint8_t weaponBits = 0;
    int32_t writes = 0;
    // Move along the heading in WriteControls, `step` seconds a tick.
    bool drives = false;
    float step = 0.1f;
    AIVehicleItem items[2];
    HvVector3 muzzleDirection{1.0f, 0.0f, 0.0f};
    bool reachable = true;
    bool withinTolerance = true;
    bool onTarget = true;
    float tolerance = 0.0f;
    HvVector3 turretAim;
    int32_t turretAims = 0;
    bool lineClear = true;
    std::vector<AIVehicleContact> seen;
    std::vector<AIVehicleContact> heard;
    std::map<int32_t, AIVehicleObject> objects;
};

// The vehicles the controllers find, by object id.
inline std::map<uint32_t, IAIVehicle*>& FakeVehicles()
{
    // Being in an inline function, this is one map for all source files that include the header.
    // It holds plain pointers and owns none of them, so a vehicle must outlive its entry.
    static std::map<uint32_t, IAIVehicle*> v;
    return v;
}

inline IAIVehicle* FindFakeVehicle(uint32_t id)
{
    // `find` is used because `[]` would add a null entry for an unknown id.
    auto it = FakeVehicles().find(id);
    return it == FakeVehicles().end() ? nullptr : it->second;
}

// Installs the fake finder for a scope.
struct FakeVehicleLinks {
    FakeVehicleLinks()
    {
        // The map is emptied here, so vehicles must be registered after this object is made.
        FakeVehicles().clear();
        AIVehicleController::Links l;
        l.findVehicle = FindFakeVehicle;
        AIVehicleController::SetLinks(l);
    }
    ~FakeVehicleLinks()
    {
        FakeVehicles().clear();
        // Puts in default links, not the ones set before, so the end of an inner scope also
        // removes an outer scope's finder.
        AIVehicleController::SetLinks({});
    }
};

inline AIVehicleContact Contact(int32_t objectId, int32_t level, int32_t state, const HvVector3& at, float stamp)
{
    AIVehicleContact c;
    c.objectId = objectId;
    // Level takes bits 0 to 2 and state bits 5 to 8, and the masks keep each within its field:
    // level 3 and state 2 give 3 + 64 = 67, while level 9 is cut to 1.
    c.flags = uint32_t(level & 7) | (uint32_t(state & 15) << 5);
    c.position = at;
    c.firstStamp = c.secondStamp = stamp;
    return c;
}

} // namespace aitest
