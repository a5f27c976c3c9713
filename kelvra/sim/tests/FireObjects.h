// The shot and blast tests' objects: a gunner, targets that note what they
// are asked, a projectile with an explosion, and what the upper layers would
// be told. Shared by the tests and the shot benchmark (no test framework).
#pragma once

#include <string>
#include <vector>

#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/OrlMessageMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimController.h"

namespace firekit {

// A gun file: pellets, spread, range, weapon type, silenced.
inline std::string GunXml(int pellets, float spread, float range, int type, int silenced = 0)
{
    // The weapon type is written as a bare number and silenced as 0 or 1. All guns made here have
    // one selective option, full automatic at a rate of 600.
    return "<GunFile><NameToken>g</NameToken><MaxRange>" + std::to_string(range) + "</MaxRange><ProjectileCount>" +
           std::to_string(pellets) + "</ProjectileCount><ProjectileSpread>" + std::to_string(spread) +
           "</ProjectileSpread><WeaponMotionType>" + std::to_string(type) + "</WeaponMotionType><Silenced>" +
           std::to_string(silenced) +
           "</Silenced><Selective><SelectiveOption RateOfFire=\"600\" IsFullAuto=\"1\"/></Selective></GunFile>";
}

// A firing object with one firearm in slot 0; it may fire while armed.
class Gunner : public OrlSimController {
public:
    // The ids 230, 231 and 232 of the classes here must stay distinct, since whoever registers
    // them tells the factories apart by id.
    static constexpr uint16_t kClassId = 230;
    static HvObject* Make() { return new Gunner; }
    uint16_t GetTypeId() const override { return kClassId; }
    // Slot 0 hands out the member itself, not a copy, so a change made through the pointer shows
    // in gun.
    InventoryItem* GetInventoryItem(int32_t slot) override { return slot == 0 ? &gun : nullptr; }
    // Both conditions are needed: a disarmed gunner refuses slot 0, and an armed one refuses every
    // other slot.
    bool CanFireItem(int32_t slot) override { return armed && slot == 0; }
    bool CanThrowItem(int32_t) override { return false; }
    HvVector3* GetMuzzleFlashPoint(HvVector3* out, int32_t) override
    {
        *out = muzzle;
        return out;
    }
    // The count rises once per call and the sound name is fixed, so a test can match the name
    // wherever it turns up later.
    HvString ConsumeShot(int32_t) override
    {
        ++shots;
        return HvString("shot.wav");
    }
    void UseItem(int32_t, const HvVector3&) override { ++uses; }
    bool IsHuman() override { return human; }
    FirearmItem gun;
    HvVector3 muzzle;
    bool armed = true;
    bool human = false;
    int shots = 0, uses = 0;
};

// A standing cylinder that notes each hit and keeps a share of the power.
class Body : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 231;
    static HvObject* Make() { return new Body; }
    uint16_t GetTypeId() const override { return kClassId; }
    bool IsHuman() override { return human; }
    // The part number is ignored, so aiming at any part gives one point, 1.0 above the centre.
    HvVector3 GetPartPoint(uint32_t) override { return WorldCentre() + HvVector3(0, 0, 1.0f); }
    // The noted power is that before this body's share is taken. Of two bodies in line, the first
    // with keep 0.25 and hit at 100, the reference comes back as 25 for whatever the caller does
    // next.
    void ApplyRayHit(OrlSimController* shooter, uint16_t, uint32_t, float distance, const HvVector3& point,
                     const HvVector3& normal, const HvVector3&, const HvVector3& direction, float& power) override
    {
        hits.push_back({shooter, distance, point, normal, direction, power});
        power *= keep;
    }
    void ApplyWound(uint8_t, uint8_t, const HvVector3&, const HvVector3&, int32_t) override { ++wounds; }
    void ApplyBulletHit(uint32_t, uint8_t, const HvVector3&, const HvVector3&, const HvVector3&) override
    {
        ++bulletHits;
    }
    void Fire() override { ++fires; }
    bool IsVehicle() override { return vehicle; }
    // The stamp is also stored in lastInstigatorId, so the body carries the mark of its latest
    // blast. Nothing is filtered here: two calls with one stamp give two entries, which lets a
    // test see a body struck twice.
    void ApplyBlast(OrlSimController* firer, bool struck, HvSimRoom*, const HvVector3&, const OrlBlastProfile*,
                    int32_t stamp) override
    {
        blasts.push_back({firer, struck, stamp, false});
        lastInstigatorId = stamp;
    }
    // Directed blasts go into the same list as plain ones, so the order between the two kinds is
    // kept and the last field tells them apart. The volumes and the plane are not noted.
    void ApplyDirectedBlast(OrlSimController* firer, bool struck, HvSimRoom*, const HvVector3&, void*,
                            const HvPlane&, const OrlBlastVolume&, const OrlBlastVolume&, const OrlBlastProfile*,
                            int32_t stamp) override
    {
        blasts.push_back({firer, struck, stamp, true});
        lastInstigatorId = stamp;
    }
    // ApplyBlast and ApplyDirectedBlast fill this by position, so a new field must go in at the
    // same place in both. The firer is not owned.
    struct Blast {
        OrlSimController* firer;
        bool struck;
        int32_t stamp;
        bool directed;
    };
    std::vector<Blast> blasts;
    // Tests set this to make the body answer as a vehicle. It changes nothing else in this class.
    bool vehicle = false;
    void Reload() override { ++reloads; }
    // Only the number of calls is kept, so a test checks that a block was cleared but has no block
    // state to read.
    void ClearFireBlock() override { ++blockClears; }
    int wounds = 0, bulletHits = 0, fires = 0, reloads = 0, blockClears = 0;
    struct Hit {
        OrlSimController* shooter;
        float distance;
        HvVector3 point, normal, direction;
        float powerIn;
    };
    std::vector<Hit> hits;
    // The default of 0 makes a body use up all the power. A test that wants a shot to pass through
    // must raise it.
    float keep = 0.0f;
    bool human = false;
};

// A projectile that carries an explosion.
class Bomb : public OrlSimController {
public:
    static constexpr uint16_t kClassId = 232;
    static HvObject* Make() { return new Bomb; }
    uint16_t GetTypeId() const override { return kClassId; }
    // The result points at this object's own data and is not null even if the test never filled
    // it. It must not be used after the bomb is gone.
    const ExplosionData* GetExplosionData() override { return &data; }
    // The blast starts exactly at the centre, with no offset, so distances in a test can be worked
    // out from worldCentre.
    HvVector3 GetExplosionPoint() override { return WorldCentre(); }
    ExplosionData data;
};

// Whole messages of one id as they reach this peer.
struct Capture {
    // The handler calls back into this object by address, so it must not be copied or moved while
    // registered.
    explicit Capture(uint16_t messageId) : id(messageId)
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Capture>(this, &Capture::On), 9,
                                                        true);
    }
    // A Capture that is local to a test body ends before the fixture's TearDown, while the message
    // manager is still up. Messages taken from seen must not be used after that unless the test
    // holds its own reference.
    ~Capture()
    {
        OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
        for (HvGameMessage* m : seen) m->Release();
    }
    void On(HvGameMessage* m)
    {
        m->AddRef();
        seen.push_back(m);
    }
    size_t Count() const { return seen.size(); }
    // The three floats are copied out, so the result outlives the message. An n at or past Count
    // is not caught.
    HvVector3 Vec(size_t n, int32_t p) const
    {
        const float* f = seen[n]->GetParam(p)->AsFloat3();
        return HvVector3(f[0], f[1], f[2]);
    }
    uint16_t id;
    std::vector<HvGameMessage*> seen;
};

// What the upper layers would be told.
struct Services : ISimCombatServices {
    // Building the object is enough to put it in place, and leaving the scope takes it out again,
    // so later calls cannot reach a dead object.
    Services() { Install(this); }
    ~Services() override { Install(nullptr); }
    void AddShotContact(OrlSimController* human, OrlSimController*, const HvVector3&) override
    {
        shotContacts.push_back(human);
    }
    void AddFireEvent(const HvString& name, OrlSimController*) override { fireEvents.push_back(name.CStr()); }
    // The value kept is that of the last contact. It starts at -1, which lets a test see that no
    // call came as long as real values are not -1.
    void UpdateContact(OrlSimController* human, OrlSimController*, const HvVector3&, int32_t value) override
    {
        blastContacts.push_back(human);
        lastValue = value;
    }
    void OnThrowDone(OrlSimController*) override { ++throws; }
    void OnTriggerPulled(OrlSimController*) override { ++triggers; }
    void OnExplosivePlaced(const HvVector3&) override { ++placed; }
    void OnObjectUsed(int32_t) override { ++used; }
    int32_t GetCompanyOfPlayer(int8_t player) override { return player < 8 ? companies[player] : -1; }
    // The output is written in both cases, so a caller must go by the result: platoonValue 0 gives
    // false, 3 gives true and 3.
    bool GetShooterPlatoonValue(int32_t, int32_t& value) override
    {
        value = platoonValue;
        return platoonValue != 0;
    }
    bool GetPlayerName(int8_t, HvWString& name) override
    {
        name = HvWString(u"Kim");
        return true;
    }
    bool IsDedicatedServer() override { return dedicated; }
    // The colour array is not kept beyond its first component, so nothing here depends on how long
    // the caller's array lives.
    void AddTracer(const HvVector3& start, const HvVector3& end, float width, const float colour[4],
                   float last) override
    {
        tracers.push_back({start, end, width, colour[0], last});
    }
    struct Tracer {
        HvVector3 start, end;
        float width, red, last;
    };
    std::vector<OrlSimController*> shotContacts, blastContacts;
    std::vector<std::string> fireEvents;
    std::vector<Tracer> tracers;
    // The eight entries are indexed by player. Tests may overwrite them to put players in the same
    // company or in different ones.
    int32_t companies[8] = {0, 0, 1, 1, -1, -1, -1, -1};
    int32_t platoonValue = 0, lastValue = -1;
    int throws = 0, triggers = 0, placed = 0, used = 0;
    bool dedicated = false;
};

} // namespace firekit
