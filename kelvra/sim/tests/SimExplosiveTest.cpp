// Placed explosives: on the floor under the point (0.02 above it), unplaced
// where no level is found; the item's kind gives the side, the damage and
// the owner's link; a charge destroyed twice releases its owner once, and
// only while it is his; a device shares its contacts every 2.0 s; the save
// stream brings the owner's link back. With the simulation manager: a
// soldier's 441 sets the charge's blast off through the room, and a
// proximity device created by message 69 gets its awareness list (70).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DynamicPropKit.h"
#include "FireKit.h"
#include "data/HandHeldItemFile.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/props/SimExplosive.h"

namespace {

using dynkit::Recorder;
using firekit::Body;
using firekit::Capture;
using firekit::Gunner;

// The four items: a proximity sensor (kind 1), a flare that takes no damage
// (3), a charge linked to its owner (4) and a marker of no kind (0).
struct Items {
    Items()
    {
        const char* names[4] = {"sensor.itm", "flare.itm", "c4.itm", "marker.itm"};
        const int32_t kinds[4] = {1, 3, 4, 0};
        for (int i = 0; i < 4; ++i) {
            item[i].name = HvFileName(names[i]);
            item[i].modelFileName = HvFileName("c4.pob");
            item[i].itemType = kinds[i];
            item[i].explosion.blastRadius = 3.0f;
            item[i].explosion.blastRadiusSquared = 9.0f;
        }
        SimExplosive::SetItemSource([this](int32_t index, const HvString* name) -> const HandHeldItemFile* {
            for (int i = 0; i < 4; ++i)
                if (name ? std::string(name->CStr()) == item[i].name.CStr() : index == i) return &item[i];
            return nullptr;
        });
    }
    ~Items() { SimExplosive::SetItemSource(nullptr); }
    HandHeldItemFile item[4];
};

enum Item : uint16_t { kSensor = 0, kFlare = 1, kCharge = 2, kMarker = 3, kUnknown = 9 };

HvGameMessage* PlaceMessage(int32_t id, uint16_t item, const HvVector3& at, int32_t owner, float now)
{
    HvGameMessage* m = HvGameMessage::Create(SimExplosive::kMsgCreate);
    m->AddParam(HvStr::Create(HvString(("Explosive" + std::to_string(id)).c_str())));
    m->AddParam(HvUShort::Create(item));
    m->AddParam(HvFloat3::Create(at));
    HvFloat4* q = HvFloat4::Create();
    q->Set({0.0f, 0.0f, 0.0f, 1.0f});
    m->AddParam(q);
    m->AddParam(HvFloat::Create(now));
    m->AddParam(HvLong::Create(owner));
    return m;
}

class ExplosiveTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        HvClassUtils::GetInstance()->Register(SimExplosive::kClassId, &SimExplosive::Create);
        AddModel("c4.pob", dynkit::BoxModel("c4", "collision2d=box\ncollision3d=box\ndestroycatagory=light\n",
                                            {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 0.1f}));
    }
    SimExplosive* Place(uint16_t item, const HvVector3& at, int32_t owner = -1)
    {
        const int32_t id = nextId++;
        auto* e = dynamic_cast<SimExplosive*>(objects->CreateGameObject(SimExplosive::kClassId, id, 0));
        if (!e) return nullptr;
        HvGameMessage* m = PlaceMessage(id, item, at, owner, clock->gameTime);
        e->InitFromMessage(m);
        m->Release();
        return e;
    }
    Items items;
    dynkit::Services services;
    dynkit::Sounds sounds;
};

TEST_F(ExplosiveTest, LandsOnTheFloorUnderItOrStaysUnplaced)
{
    // Room "0": its level reaches 3.0 up, the floor at 0.
    SimExplosive* e = Place(kCharge, {5, 105, 1.5f});
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsExplosive());
    ASSERT_NE(e->Model(), nullptr);
    EXPECT_NEAR(e->WorldCentre().z, 0.02f, 1e-5f);
    EXPECT_EQ(e->room, room0);
    EXPECT_FALSE(e->IsPlaced());
    EXPECT_FALSE(e->voxelLinks.IsEmpty()); // the world's queries see it
    EXPECT_EQ(e->GetExplosionData(), &items.item[kCharge].explosion);
    EXPECT_EQ(e->name, HvString(("Explosive" + std::to_string(e->GetObjectId())).c_str()));

    const std::string before = DataGameFolder::LogText();
    SimExplosive* nowhere = Place(kCharge, {500, 500, 0});
    ASSERT_NE(nowhere, nullptr);
    EXPECT_EQ(nowhere->Model(), nullptr);
    EXPECT_EQ(nowhere->room, nullptr);
    EXPECT_EQ(DataGameFolder::LogText(), before); // and says nothing
    Tick(*nowhere, 3);                             // runs without a model

    SimExplosive* unknown = Place(kUnknown, {5, 105, 0});
    EXPECT_EQ(unknown->Model(), nullptr);
    EXPECT_NE(DataGameFolder::LogText().find("SimExplosive: Could not initialize models for hand held item index 9"),
              std::string::npos);
}

TEST_F(ExplosiveTest, TheKindGivesSideDamageAndTheOwnersLink)
{
    SimHuman* owner = Soldier({4, 104, 0});
    owner->index = 2;
    const struct {
        uint16_t item;
        bool damageable, takesSide, linked;
        uint32_t category; // of the awareness manager
    } kCases[] = {{kSensor, true, true, false, 8},
                  {kFlare, false, false, false, 9},
                  {kCharge, true, true, true, 9},
                  {kMarker, true, false, false, 9}};
    for (const auto& c : kCases) {
        owner->placedDeviceId = -1;
        SimExplosive* e = Place(c.item, {5, 105, 0}, owner->GetObjectId());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->IsDamageable(), c.damageable) << c.item;
        EXPECT_EQ(e->GetIndex(), c.takesSide ? 2 : -1) << c.item;
        EXPECT_EQ(owner->placedDeviceId, c.linked ? e->GetObjectId() : -1) << c.item;
        EXPECT_EQ(e->IsProximityDevice(), c.item == kSensor) << c.item;
        EXPECT_EQ(AwarenessMgr::GetContactCategory(e), c.category) << c.item;
    }
}

TEST_F(ExplosiveTest, AChargeDestroyedTwiceReleasesItsOwnerOnceAndOnlyWhileItIsHis)
{
    SimHuman* owner = Soldier({4, 104, 0});
    SimExplosive* first = Place(kCharge, {5, 105, 0}, owner->GetObjectId());
    owner->devicePlaced = 1;
    Recorder removals(SimDynamic::kMsgRemoveObject);
    first->Destroy(0x01, HvVector3(), HvVector3(), HvVector3());
    EXPECT_EQ(owner->placedDeviceId, -1);
    EXPECT_EQ(owner->devicePlaced, 0);
    owner->placedDeviceId = 77; // something else of his, since
    first->Destroy(0x01, HvVector3(), HvVector3(), HvVector3());
    EXPECT_EQ(owner->placedDeviceId, 77);
    EXPECT_EQ(removals.Count(), 1u); // the prop's destruction ran once

    // A soldier with a second charge keeps his link to it when the first goes.
    SimExplosive* a = Place(kCharge, {5, 105, 0}, owner->GetObjectId());
    SimExplosive* b = Place(kCharge, {6, 105, 0}, owner->GetObjectId());
    ASSERT_EQ(owner->placedDeviceId, b->GetObjectId());
    a->Destroy(0x01, HvVector3(), HvVector3(), HvVector3());
    EXPECT_EQ(owner->placedDeviceId, b->GetObjectId());
}

TEST_F(ExplosiveTest, ADeviceSharesEveryTwoSeconds)
{
    SimExplosive* e = Place(kSensor, {5, 105, 0});
    const float t = clock->gameTime;
    EXPECT_EQ(e->nextShareTime, t);
    e->Run(); // its first run at the time it was placed
    EXPECT_EQ(e->nextShareTime, t + 2.0f);
    clock->gameTime = t + 1.9f;
    e->Run();
    EXPECT_EQ(e->nextShareTime, t + 2.0f);
    clock->gameTime = t + 2.0f;
    e->Run();
    EXPECT_EQ(e->nextShareTime, t + 4.0f);
    SimExplosive* charge = Place(kCharge, {6, 105, 0});
    const float placed = charge->nextShareTime;
    clock->gameTime = t + 10.0f;
    charge->Run();
    EXPECT_EQ(charge->nextShareTime, placed); // a charge shares nothing: its time never moves
}

TEST_F(ExplosiveTest, TheSaveStreamBringsTheOwnersLinkBack)
{
    SimHuman* owner = Soldier({4, 104, 0});
    SimExplosive* e = Place(kSensor, {5, 105, 1.0f}, owner->GetObjectId());
    std::ostringstream out(std::ios::binary);
    e->Write(out);
    const std::string bytes = out.str();
    // The item's file name leads the stream.
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_NE(bytes.find("sensor.itm"), std::string::npos);
    EXPECT_LT(bytes.find("sensor.itm"), 8u);

    owner->placedDeviceId = -1;
    auto* back = dynamic_cast<SimExplosive*>(objects->CreateGameObject(SimExplosive::kClassId, nextId++, 0));
    std::istringstream in(bytes, std::ios::binary);
    back->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_EQ(back->item, &items.item[kSensor]);
    EXPECT_EQ(back->ownerId, owner->GetObjectId());
    EXPECT_EQ(back->room, room0);
    EXPECT_NEAR(back->WorldCentre().z, 0.02f, 1e-5f);
    EXPECT_EQ(owner->placedDeviceId, back->GetObjectId()); // whatever its kind
    std::ostringstream again(std::ios::binary);
    back->Write(again);
    EXPECT_EQ(again.str(), bytes);

    for (size_t cut : {size_t(3), size_t(20), bytes.size() - 1}) {
        auto* bad = dynamic_cast<SimExplosive*>(objects->CreateGameObject(SimExplosive::kClassId, nextId++, 0));
        std::istringstream shortIn(bytes.substr(0, cut), std::ios::binary);
        bad->Read(shortIn);
        EXPECT_TRUE(shortIn.fail()) << cut;
    }
    std::string renamed = bytes;
    renamed.replace(renamed.find("sensor.itm"), 10, "sensor.xyz");
    auto* stranger = dynamic_cast<SimExplosive*>(objects->CreateGameObject(SimExplosive::kClassId, nextId++, 0));
    std::istringstream unknown(renamed, std::ios::binary);
    stranger->Read(unknown);
    EXPECT_TRUE(unknown.fail());
    EXPECT_EQ(stranger->item, nullptr);
}

// ---- with the simulation manager

class ExplosiveBlastTest : public firekit::FireWorld {
protected:
    void SetUp() override
    {
        FireWorld::SetUp();
        HvClassUtils::GetInstance()->Register(SimExplosive::kClassId, &SimExplosive::Create);
        SimDynamic::SetModelSource([](const HvString&) {
            auto* n = new HvNode;
            n->propertyText = HvString("collision2d=box\ncollision3d=box\n");
            return n;
        });
    }
    void TearDown() override
    {
        SimDynamic::SetModelSource(nullptr);
        FireWorld::TearDown();
    }
    // Placed the way the simulation manager places one: request 69 around
    // creation message 340, which the object manager answers with 70.
    SimExplosive* Request(uint16_t item, const HvVector3& at, int32_t owner)
    {
        const int32_t id = objects->AllocateGameObjectId();
        HvGameMessage* create = HvGameMessage::Create(HvGameObjectMgr::kMsgCreateGameObject);
        create->AddParam(HvUShort::Create(SimExplosive::kClassId));
        create->AddParam(HvLong::Create(id));
        create->AddParam(HvChar::Create(0));
        create->AddParam(PlaceMessage(id, item, at, owner, clock->gameTime));
        Send(create);
        return dynamic_cast<SimExplosive*>(objects->GetGameObject(id));
    }
    Items items;
};

TEST_F(ExplosiveBlastTest, ASoldiersDetonationSetsTheChargesBlastOff)
{
    Capture effect(OrlSimulationMgr::kMsgExplosionEffect), gone(HvGameObjectMgr::kMsgDeleteGameObject);
    Gunner* setter = MakeGunner({2, 102, 1.2f}, "rifle.gun");
    setter->index = 1;
    Body* near = MakeBody({6, 102, 0}, 0.0f);
    near->human = true;
    SimExplosive* charge = Request(kCharge, {5, 102, 0.5f}, setter->GetObjectId());
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(charge->room, nullptr);
    HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgDetonateExplosive);
    m->AddParam(HvLong::Create(charge->GetObjectId()));
    m->AddParam(HvLong::Create(setter->GetObjectId()));
    Send(m);
    ASSERT_EQ(effect.Count(), 1u);
    ASSERT_EQ(near->blasts.size(), 1u);
    EXPECT_EQ(near->blasts[0].firer, setter);
    EXPECT_EQ(charge->movementMode, HvSimController::kShapeBox); // its shape is back after the blast
    EXPECT_EQ(gone.Count(), 1u);
}

// From another peer a soldier sets off only the charge he placed himself:
// not another soldier's, nor an object that is no placed explosive.
TEST_F(ExplosiveBlastTest, APeersSoldierSetsOffOnlyHisOwnCharge)
{
    Capture effect(OrlSimulationMgr::kMsgExplosionEffect);
    Gunner* mine = MakeGunner({2, 102, 1.2f}, "rifle.gun", 3);
    Gunner* theirs = MakeGunner({8, 102, 1.2f}, "rifle.gun", 4);
    SimExplosive* ownCharge = Request(kCharge, {5, 102, 0.5f}, mine->GetObjectId());
    SimExplosive* otherCharge = Request(kCharge, {5, 104, 0.5f}, theirs->GetObjectId());
    ASSERT_TRUE(ownCharge && otherCharge);
    auto detonate = [&](int32_t object, int32_t soldier) {
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgDetonateExplosive);
        m->AddParam(HvLong::Create(object));
        m->AddParam(HvLong::Create(soldier));
        Send(m, 3);
    };
    detonate(otherCharge->GetObjectId(), mine->GetObjectId());
    detonate(theirs->GetObjectId(), mine->GetObjectId());
    EXPECT_EQ(effect.Count(), 0u) << "another's charge, a soldier";
    EXPECT_FALSE(otherCharge->destroyed);
    detonate(ownCharge->GetObjectId(), mine->GetObjectId());
    EXPECT_EQ(effect.Count(), 1u) << "his own charge";
}

TEST_F(ExplosiveBlastTest, AProximityDeviceGetsItsAwarenessListWhenItIsCreated)
{
    ASSERT_EQ(sim->Startup(), 0); // the mission's start makes the awareness manager
    AwarenessMgr* awareness = sim->GetAwareness();
    ASSERT_NE(awareness, nullptr);
    awareness->EnsureBuilt();
    const int32_t lists = awareness->GetListCount();
    SimExplosive* sensor = Request(kSensor, {5, 102, 0}, -1);
    SimExplosive* charge = Request(kCharge, {6, 102, 0}, -1);
    ASSERT_NE(sensor, nullptr);
    ASSERT_NE(charge, nullptr);
    EXPECT_NE(awareness->GetList(sensor), nullptr);
    EXPECT_EQ(awareness->GetList(charge), nullptr);
    EXPECT_EQ(awareness->GetListCount(), lists + 1);
}

} // namespace
