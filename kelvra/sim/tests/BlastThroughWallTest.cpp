// A blast through a solid on the sample map with the data manager's own
// through-wall records, as the game hands them over: a projectile that
// bursts on the yard's platform hurts the soldier standing below its face,
// in the record's volume and out of the radial blast's reach; without the
// records, or with a through-wall radius too short to cross it or reach
// him, the platform stops everything. (The map's walls between rooms are single faces, which
// a blast never passes: it needs a far face to leave by.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FireKit.h"
#include "data/OrlDataMgr.h"
#include "world/HvSimRoom.h"

using namespace firekit;

namespace {

// A body with one blast point 0.8 m above its base that notes each
// through-wall hit.
class WallSoldier : public Body {
public:
    static constexpr uint16_t kClassId = 233;
    static HvObject* Make() { return new WallSoldier; }
    uint16_t GetTypeId() const override { return kClassId; }
    int32_t GetBlastPartCount() override { return 1; }
    HvVector3 GetBlastPartPosition(int32_t) override { return WorldCentre() + HvVector3(0, 0, 0.8f); }
    void ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t, bool, bool directed, bool,
                  bool inside, const OrlBlastVolume*, float distance, const HvVector3& origin, const HvVector3&,
                  bool first) override
    {
        wallHits.push_back({instigator, profile ? profile->explosion : nullptr, directed && inside, distance, origin,
                            first});
    }
    struct WallHit {
        OrlSimController* firer;
        const ExplosionData* record;
        bool inVolume;
        float distance;
        HvVector3 origin;
        bool first;
    };
    std::vector<WallHit> wallHits;
    // A radial blast in the same room is noted without the stamp: out of its
    // reach the soldier is not hurt, so the through-wall blast may still be.
    void ApplyBlast(OrlSimController* firer, bool struck, HvSimRoom*, const HvVector3&, const OrlBlastProfile*,
                    int32_t stamp) override
    {
        blasts.push_back({firer, struck, stamp, false});
    }
};

// A projectile flying north and down that bursts where it is.
class DiveBomb : public Bomb {
public:
    static constexpr uint16_t kClassId = 234;
    static HvObject* Make() { return new DiveBomb; }
    uint16_t GetTypeId() const override { return kClassId; }
    HvVector3 GetExplosionDirection() override { return HvVector3(0, 1.5f, -2.0f); }
};

class BlastThroughWallTest : public FireWorld {
protected:
    void SetUp() override
    {
        FireWorld::SetUp();
        HvClassUtils::GetInstance()->Register(WallSoldier::kClassId, &WallSoldier::Make);
        HvClassUtils::GetInstance()->Register(DiveBomb::kClassId, &DiveBomb::Make);
        data = OrlDataMgr::Existing();
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override
    {
        if (sim) sim->SetBlastRecords(nullptr, nullptr);
        FireWorld::TearDown();
    }
    // Without a shape only the blast point stands in the world; with one, the
    // point lies inside the soldier's own cylinder, as a real soldier's do.
    WallSoldier* MakeSoldier(const HvVector3& base, bool shaped = false)
    {
        auto* s = dynamic_cast<WallSoldier*>(objects->CreateGameObject(WallSoldier::kClassId, nextId++, 0));
        s->movementMode = shaped ? HvSimController::kShapeCylinder : HvSimController::kShapeNone;
        s->hitRadius = s->collisionRadius = 0.3f;
        s->hitHeight = s->collisionHeight = 1.8f;
        s->worldCentre = base;
        s->positionDirty = s->transformDirty = 0;
        s->human = true;
        s->UpdateRoom(scene->FindRoomAtPoint(base + HvVector3(0, 0, 1)));
        s->RelinkToVoxels();
        sim->RegisterController(s);
        return s;
    }
    DiveBomb* MakeDiveBomb(const HvVector3& at, float throughWall)
    {
        auto* b = dynamic_cast<DiveBomb*>(objects->CreateGameObject(DiveBomb::kClassId, nextId++, 0));
        b->data.blastRadius = 1.0f;
        b->data.blastRadiusSquared = 1.0f;
        b->data.damageThroughWalls = throughWall;
        b->worldCentre = at;
        b->positionDirty = b->transformDirty = 0;
        b->SetRoom(scene->FindRoomAtPoint(at));
        sim->RegisterController(b);
        return b;
    }
    void Detonate(DiveBomb* bomb, Gunner* firer)
    {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgDetonateProjectile);
        m->AddParam(HvLong::Create(bomb->GetObjectId()));
        m->AddParam(HvLong::Create(firer->GetObjectId()));
        m->AddParam(HvLong::Create(-1));
        Send(m);
    }
    OrlDataMgr* data = nullptr;
};

// The yard's platform stands 3 m up over x 60 to 100, y 0 to 20, its face
// the wall at y = 20. A round bursting 0.3 m above the platform's edge,
// flying north and down, enters the platform's top 0.375 m on and leaves by
// its face 0.44 m further, 2.63 m up; the soldier standing in the yard
// below, 2.29 m on along the line of flight, is in the volume.
TEST_F(BlastThroughWallTest, TheDataRecordsCarryABurstThroughThePlatformsFace)
{
    Services services;
    Gunner* firer = MakeGunner({80, 30, 1.2f}, "rifle.gun");
    WallSoldier* behind = MakeSoldier({80, 21.4f, 0});
    WallSoldier* beside = MakeSoldier({82.5f, 21.4f, 0});
    HvSimRoom* yard = scene->FindRoomByName(HvString("1"));
    ASSERT_EQ(behind->room, yard);
    ASSERT_EQ(beside->room, yard);
    const ExplosionData* walls = data->GetThroughWallRecords();
    const float exitDistance = 0.263f / 0.6f;
    const HvVector3 exitPoint(80, 20.02f, 2.984f - 0.8f * exitDistance);
    const float toSoldier = std::sqrt((HvVector3(80, 21.4f, 0.8f) - exitPoint).LengthSquared());

    struct Case {
        const char* what;
        bool records;
        float throughWall; // the round's through-wall radius R
        bool hurt;
    } cases[] = {
        {"without the records", false, 5.0f, false},
        {"with the data's records", true, 5.0f, true},
        {"a reach of (1.25 - 0.44) x R short of the soldier", true, 2.5f, false},
        {"half the radius ends inside the platform", true, 1.2f, false},
        {"half the radius stops short of the platform", true, 0.6f, false},
        {"no through-wall radius", true, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->SetBlastRecords(c.records ? walls : nullptr, c.records ? &data->GetPresetRecord0() : nullptr);
        behind->wallHits.clear();
        beside->wallHits.clear();
        Detonate(MakeDiveBomb({80, 19.5f, 3.3f}, c.throughWall), firer);
        EXPECT_TRUE(beside->wallHits.empty()) << "outside the record's volume";
        if (!c.hurt) {
            EXPECT_TRUE(behind->wallHits.empty());
            continue;
        }
        ASSERT_EQ(behind->wallHits.size(), 1u);
        const WallSoldier::WallHit& hit = behind->wallHits[0];
        EXPECT_EQ(hit.firer, firer);
        EXPECT_EQ(hit.record, &data->GetPresetRecord1()) << "the face has no material: the default record";
        EXPECT_TRUE(hit.inVolume);
        EXPECT_TRUE(hit.first);
        // The blast leaves the face 2 cm out along its normal.
        EXPECT_NEAR(hit.origin.x, exitPoint.x, 1e-3f);
        EXPECT_NEAR(hit.origin.y, exitPoint.y, 1e-3f);
        EXPECT_NEAR(hit.origin.z, exitPoint.z, 1e-3f);
        EXPECT_NEAR(hit.distance, toSoldier, 1e-3f);
    }
}

// The line from the exit point to a part inside the soldier's own shape meets
// that shape first: it must not count as a wall between them.
TEST_F(BlastThroughWallTest, TheSoldiersOwnShapeDoesNotShieldHim)
{
    Services services;
    Gunner* firer = MakeGunner({80, 30, 1.2f}, "rifle.gun");
    WallSoldier* behind = MakeSoldier({80, 21.4f, 0}, true);
    sim->SetBlastRecords(data->GetThroughWallRecords(), &data->GetPresetRecord0());
    Detonate(MakeDiveBomb({80, 19.5f, 3.3f}, 5.0f), firer);
    EXPECT_EQ(behind->wallHits.size(), 1u);
}

} // namespace
