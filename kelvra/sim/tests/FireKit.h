// The shot and blast tests' game: the vehicles' test game (the sample map,
// the data manager with the sample rifle and the guns below, the object
// manager, the rules) with the simulation manager on it, a gunner and
// targets that note what they are asked, and a recorder of whole messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VehicleGame.h"
#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "framework/HvGameStateMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimulationMgr.h"

namespace firekit {

// A gun file: pellets, spread, range, weapon type, silenced.
inline std::string GunXml(int pellets, float spread, float range, int type, int silenced = 0)
{
    // std::to_string writes a float with six decimals, so a spread of 0.05f goes in as 0.050000.
    // The name token is the same in every gun made here, so tests tell guns apart by file name, as
    // GunId does.
    return "<GunFile><NameToken>g</NameToken><MaxRange>" + std::to_string(range) + "</MaxRange><ProjectileCount>" +
           std::to_string(pellets) + "</ProjectileCount><ProjectileSpread>" + std::to_string(spread) +
           "</ProjectileSpread><WeaponMotionType>" + std::to_string(type) + "</WeaponMotionType><Silenced>" +
           std::to_string(silenced) +
           "</Silenced><Selective><SelectiveOption RateOfFire=\"600\" IsFullAuto=\"1\"/></Selective></GunFile>";
}

// A firing object with one firearm in slot 0; it may fire while armed.
class Gunner : public OrlSimController {
public:
    // The id must differ from Body's 231, because SetUp registers both classes by id and
    // CreateGameObject is given just the id to pick the class.
    static constexpr uint16_t kClassId = 230;
    static HvObject* Make() { return new Gunner; }
    uint16_t GetTypeId() const override { return kClassId; }
    // The pointer leads into this object, so the caller must not free it and it is good as long as
    // the gunner lives. Any slot but 0 gives null.
    InventoryItem* GetInventoryItem(int32_t slot) override { return slot == 0 ? &gun : nullptr; }
    // Clearing armed refuses the shot while slot 0 still returns its gun, so a test can tell a
    // refusal from a missing item.
    bool CanFireItem(int32_t slot) override { return armed && slot == 0; }
    bool CanThrowItem(int32_t) override { return false; }
    // The muzzle is a plain point that the test sets. It does not follow worldCentre, so a gunner
    // that is moved needs both changed.
    HvVector3* GetMuzzleFlashPoint(HvVector3* out, int32_t) override
    {
        *out = muzzle;
        return out;
    }
    // Only the count changes here: no round is taken from the gun, so a gunner does not run dry
    // through this call.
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
    // The same point is given for every part, 1.0 above the centre. MakeBody puts worldCentre at
    // the foot of a cylinder 1.7 high, so the point lies inside it.
    HvVector3 GetPartPoint(uint32_t) override { return WorldCentre() + HvVector3(0, 0, 1.0f); }
    // The power is passed by reference, and what is left in it is what the caller gets back. With
    // keep at 0.5, a power of 80 is noted as 80 and leaves as 40.
    void ApplyRayHit(OrlSimController* shooter, uint16_t, uint32_t, float distance, const HvVector3& point,
                     const HvVector3& normal, const HvVector3&, const HvVector3& direction, float& power) override
    {
        // The hit must be noted before the power is cut, or powerIn would hold the power on
        // leaving.
        hits.push_back({shooter, distance, point, normal, direction, power});
        power *= keep;
    }
    // Wounds and bullet hits are counted and have no other effect, so a body stands as it was
    // however often it is struck.
    void ApplyWound(uint8_t, uint8_t, const HvVector3&, const HvVector3&, int32_t) override { ++wounds; }
    void ApplyBulletHit(uint32_t, uint8_t, const HvVector3&, const HvVector3&, const HvVector3&) override
    {
        ++bulletHits;
    }
    void Fire() override { ++fires; }
    void Reload() override { ++reloads; }
    int wounds = 0, bulletHits = 0, fires = 0, reloads = 0;
    // The field order must match the braces in ApplyRayHit, which fills a Hit by position. The
    // shooter pointer is not owned.
    struct Hit {
        OrlSimController* shooter;
        float distance;
        HvVector3 point, normal, direction;
        float powerIn;
    };
    std::vector<Hit> hits;
    // At the default of 0 the body leaves no power, and at 1 it passes the power on unchanged.
    float keep = 0.0f;
    bool human = false;
};

// Whole messages of one id as they reach this peer.
struct Capture {
    // The handler holds the address of this object, so a Capture must stay where it was built
    // until its destructor unregisters it.
    explicit Capture(uint16_t messageId) : id(messageId)
    {
        OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Capture>(this, &Capture::On), 9,
                                                        true);
    }
    // Unregistering comes first so that no message arrives while the list is being released. Each
    // Release pairs with the AddRef in On.
    ~Capture()
    {
        OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
        for (HvGameMessage* m : seen) m->Release();
    }
    // The extra reference keeps the message and its parameters readable after the sender has
    // released its own.
    void On(HvGameMessage* m)
    {
        m->AddRef();
        seen.push_back(m);
    }
    size_t Count() const { return seen.size(); }
    // Neither index is checked, so a test should assert Count before it asks for message n.
    // Parameter p must be a float triple.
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
    // Constructor and destructor install and clear one shared pointer. The destructor installs
    // null whichever Services is current, so a test should keep one alive at a time.
    Services() { Install(this); }
    ~Services() override { Install(nullptr); }
    void AddShotContact(OrlSimController* human, OrlSimController*, const HvVector3&) override
    {
        shotContacts.push_back(human);
    }
    void AddFireEvent(const HvString& name, OrlSimController*) override { fireEvents.push_back(name.CStr()); }
    // Each call adds to the list, repeats included, while lastValue holds the value of the latest
    // call alone.
    void UpdateContact(OrlSimController* human, OrlSimController*, const HvVector3&, int32_t value) override
    {
        blastContacts.push_back(human);
        lastValue = value;
    }
    void OnThrowDone(OrlSimController*) override { ++throws; }
    void OnTriggerPulled(OrlSimController*) override { ++triggers; }
    void OnExplosivePlaced(const HvVector3&) override { ++placed; }
    void OnObjectUsed(int32_t) override { ++used; }
    // By the table below, players 0 and 1 share company 0, players 2 and 3 share company 1, and
    // players from 4 up have none, given as -1.
    int32_t GetCompanyOfPlayer(int8_t player) override { return player < 8 ? companies[player] : -1; }
    // A platoonValue of 0 stands for no value: the result is false, though 0 is still written to
    // the output.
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
    void AddTracer(const HvVector3& start, const HvVector3& end, float width, const float colour[4],
                   float last) override
    {
        // Of the colour just the first component is kept, so tests can compare red but not the
        // other channels.
        tracers.push_back({start, end, width, colour[0], last});
    }
    struct Tracer {
        HvVector3 start, end;
        float width, red, last;
    };
    std::vector<OrlSimController*> shotContacts, blastContacts;
    std::vector<std::string> fireEvents;
    std::vector<Tracer> tracers;
    int32_t companies[8] = {0, 0, 1, 1, -1, -1, -1, -1};
    int32_t platoonValue = 0, lastValue = -1;
    int throws = 0, triggers = 0, placed = 0, used = 0;
    bool dedicated = false;
};

class FireWorld : public ::testing::Test, public vehiclekit::VehicleGame {
protected:
    // The gun files are written before Start so that they are in place when the data is loaded,
    // and the classes are registered before any MakeGunner or MakeBody. A failed ASSERT ends SetUp
    // early and skips the test body, but TearDown still runs.
    void SetUp() override
    {
        game.Write("data/equip/shotgun.gun", GunXml(3, 0.05f, 200.0f, 2));
        game.Write("data/equip/rifle.gun", GunXml(1, 0.0f, 300.0f, 1));
        game.Write("data/equip/quiet.gun", GunXml(1, 0.0f, 300.0f, 1, 1));
        game.Write("data/equip/launcher.gun", GunXml(1, 0.0f, 300.0f, 5));
        ASSERT_TRUE(Start()) << DataGameFolder::LogText();
        HvClassUtils::GetInstance()->Register(Gunner::kClassId, &Gunner::Make);
        HvClassUtils::GetInstance()->Register(Body::kClassId, &Body::Make);
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        ownsObjects = false;
        ASSERT_EQ(sim->Initialize(), 0);
        objects->SetReplication(true);
        room0 = scene->FindRoomByName(HvString("0"));
        ASSERT_NE(room0, nullptr);
    }
    void TearDown() override
    {
        // Either pointer can still be null if SetUp stopped early. The simulation goes before the
        // states, the reverse of the order in which they were set up.
        if (sim) sim->Release();
        if (states) states->Release();
    }
    uint16_t GunId(const char* file) { return OrlDataMgr::Existing()->FindGunIndex(HvString(file)); }
    // The centre is set by hand and both dirty flags cleared so that it stands as given. The
    // gunner is registered last, once gun, place and room are set. Muzzle and centre start at the
    // same point.
    Gunner* MakeGunner(const HvVector3& at, const char* gunFile, uint8_t owner = 0)
    {
        auto* g = dynamic_cast<Gunner*>(objects->CreateGameObject(Gunner::kClassId, nextId++, owner));
        g->gun.SetById(GunId(gunFile));
        g->muzzle = at;
        g->worldCentre = at;
        g->positionDirty = g->transformDirty = 0;
        g->SetRoom(scene->FindRoomAtPoint(at));
        sim->RegisterController(g);
        return g;
    }
    // The base is the foot of the cylinder. The room is looked up 1 above it, so a body standing
    // right on the floor is not searched for on the room's edge. Radius, height and centre must be
    // set before the relink to the voxels.
    Body* MakeBody(const HvVector3& base, float keep, uint8_t owner = 0)
    {
        auto* b = dynamic_cast<Body*>(objects->CreateGameObject(Body::kClassId, nextId++, owner));
        b->keep = keep;
        b->hitRadius = 0.35f;
        b->hitHeight = 1.7f;
        b->worldCentre = base;
        b->positionDirty = b->transformDirty = 0;
        b->UpdateRoom(scene->FindRoomAtPoint(base + HvVector3(0, 0, 1)));
        b->RelinkToVoxels();
        sim->RegisterController(b);
        return b;
    }
    // A message from this peer (unrouted) or, with a sender, from that peer.
    static void Send(HvGameMessage* m, int sender = -1)
    {
        // Dispatch leaves the caller's reference alone, so it is released here, while
        // PostAndRelease gives it up itself. Either way the message must not be used after Send.
        if (sender >= 0) {
            m->SetSender(static_cast<uint8_t>(sender));
            m->SetRouted(true);
            OrlMessageMgr::GetInstance()->Dispatch(m, false);
            m->Release();
            return;
        }
        OrlMessageMgr::GetInstance()->PostAndRelease(m);
    }
    // The order of parameters is the message's layout: shooter, then item. A caller adds the rest
    // after these, as Resolve does with muzzle and aim.
    static HvGameMessage* Shot(uint16_t id, int32_t shooter, int8_t item)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvLong::Create(shooter));
        m->AddParam(HvChar::Create(item));
        return m;
    }
    // Item 0 is the one slot in which a Gunner has a gun, so any other item tests a shot with
    // nothing to fire.
    void Resolve(Gunner* g, const HvVector3& aim, int sender = -1, int8_t item = 0)
    {
        HvGameMessage* m = Shot(OrlSimulationMgr::kMsgResolveShot, g->GetObjectId(), item);
        m->AddParam(HvFloat3::Create(g->muzzle));
        m->AddParam(HvFloat3::Create(aim));
        Send(m, sender);
    }

    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimRoom* room0 = nullptr;
};

} // namespace firekit
