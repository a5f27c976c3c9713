// The effect messages: one row per id with what it makes, then every row
// spoiled (a parameter of the wrong class, NaN, a null pointer, a room
// index past the scene's rooms, a parameter missing) making nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "scene/camera/HvCamera.h"
#include "scene/rooms/HvPortal.h"
#include "effects/tests/EffectMessageFakes.h"
#include "effects/tests/RecordingManager.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvMessageOrigin.h"
#include "sim/OrlSimulationMgr.h"

using namespace effectmsg;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The parameters are built by a function because each message uses them up and some point into the
// World of that one run.
struct Row {
    const char* name;
    uint16_t id;
    // The message's parameters on the world.
    std::function<std::vector<HvObject*>(World&)> params;
    // What it makes: family and kind, in order.
    std::vector<std::pair<int32_t, int32_t>> made;
    // Parameter indices that are room indices, and the first index past the rooms there.
    std::vector<int32_t> roomParams = {};
};

struct EffectMessages : RecordingManager {
    void SetUp() override
    {
        RecordingManager::SetUp();
        // With this seed the rustle gives kind 32, as its row expects, and not the rare kind 57.
        mgr->Library().Random().Seed(1); // the rustle's draw: its common leaves
    }
    // The message takes over the parameters and drops them when it is released, so a caller that
    // needs one afterwards must hold its own reference.
    void Send(uint16_t id, const std::vector<HvObject*>& params)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        mgr->HandleEffectMessage(m);
        m->Release();
    }
};

std::vector<Row> Rows()
{
    using P = std::vector<HvObject*>;
    // An empty list of made effects means the message is accepted but produces nothing, which is
    // not the same as refused. A new row is also picked up by the spoiling test, so its room
    // parameters must be listed there as well.
    return {
        {"PrepareEffects", 376, [](World&) { return P{}; }, {}},
        {"ShellCasingNotBuilt", 386, [](World&) { return P{HvLong::Create(7), HvChar::Create(int8_t(1))}; }, {}},
        {"BulletImpactWood", 387,
         [](World& w) { return P{V(1, 2, 3), V(0, 0, 1), HvUShort::Create(uint16_t(2 << 8)), Ptr(w.hit.AsInterface())}; },
         {{1, 31}}},
        {"DebrisNotBuilt", 388, [](World& w) { return P{Str("crate.qob"), V(0, 0, 0), V(0, 0, 1), Ptr(w.room0)}; }, {}},
        {"TypedFire", 389, [](World&) { return P{HvLong::Create(0), V(1, 1, 1), V(0, 0, 1)}; }, {{1, 0}}},
        {"ExplosionAirBurst", 391,
         [](World&) {
             // In order: point, normal, kind, room, in the air, over water, water depth. Kind 4 in
             // the air makes the burst billboard, the scorch and the flash. The room at index 3 is
             // valid at 1, since the World has rooms 0 and 1.
             return P{V(0, 0, 0), V(0, 0, 1), HvUChar::Create(uint8_t(4)), HvUChar::Create(uint8_t(1)),
                      HvBool::Create(true), HvBool::Create(false), HvFloat::Create(0.0f)};
         },
         {{2, 1}, {0, 2}, {6, 1}},
         {3}},
        {"Empty392", 392, [](World&) { return P{}; }, {}},
        {"DarkenBelowPlane", 393, [](World& w) { return P{V(0, 0, -1), HvFloat::Create(1.0f), Ptr(w.object)}; }, {}},
        {"Empty394", 394, [](World&) { return P{}; }, {}},
        {"WoundHit", 404, [](World&) { return P{V(1, 2, 3)}; }, {{2, 6}}},
        {"Empty395", 395, [](World&) { return P{}; }, {}},
        {"SmallFloorDecal", 396, [](World&) { return P{V(1, 2, 3), HvInt::Create(1)}; }, {{0, 8}}, {1}},
        {"LargeFloorDecal", 397, [](World&) { return P{V(1, 2, 3), HvInt::Create(0)}; }, {{0, 9}}, {1}},
        {"NamedEffectAnyCase", 400,
         [](World&) { return P{Str("FIRE_Small_Type1(30)"), V(1, 2, 3), V(1, 0, 0), HvUShort::Create(uint16_t(1))}; },
         {{1, 0}},
         {3}},
        {"Weather", 401, [](World&) { return P{HvInt::Create(1), HvFloat::Create(0.33f), HvFloat::Create(0.0f)}; }, {}},
        {"SkyWithoutSky", 402, [](World&) { return P{HvUChar::Create(uint8_t(0)), HvUChar::Create(uint8_t(0)), V(0, 0, 1)}; },
         {}},
        {"FoliageRustle", 399, [](World&) { return P{V(1, 2, 3)}; }, {{1, 32}}},
        {"ParticleDetail", 403, [](World&) { return P{HvULong::Create(2u)}; }, {}},
    };
}

// A value of another class than v's (an HvStr for any other, an HvInt for a string).
HvObject* OtherClass(const HvObject* v)
{
    // The replacement must differ in class from the original, so a string gets an integer and
    // everything else gets a string.
    if (v->GetTypeId() == HvStr::kTypeId) return HvInt::Create(0);
    return Str("x");
}

TEST_F(EffectMessages, EveryIdMakesWhatItsRowSays)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        World w;
        // Each row starts on a fresh mission and an empty log, since both the manager and the log
        // outlive the World.
        mgr->PrepareMission();
        Log().clear();
        const uint32_t before = mgr->RefusedMessages();
        Send(row.id, row.params(w));
        EXPECT_EQ(Kinds(), row.made);
        // Messages whose row makes nothing must still count as understood.
        EXPECT_EQ(mgr->RefusedMessages(), before);
        // Has to run while the World is alive, because the manager may still hold things placed in
        // its scene.
        mgr->Reset(false, true);
    }
}

TEST_F(EffectMessages, TheEighteenIdsAreTheRows)
{
    std::vector<uint16_t> rows;
    for (const Row& r : Rows()) rows.push_back(r.id);
    rows.push_back(402);
    // Checks that each handled id has a row, so an id added to the manager's list fails here until
    // its row is written.
    for (uint16_t id : OrlEffectsMgr::kEffectMessageIds)
        EXPECT_NE(std::find(rows.begin(), rows.end(), id), rows.end()) << id;
}

TEST_F(EffectMessages, SpoiledMessagesMakeNothing)
{
    for (const Row& row : Rows()) {
        // This first set only tells how many parameters the row has. It is released by hand
        // because no message takes it over.
        World probe;
        const std::vector<HvObject*> good = row.params(probe);
        const int32_t n = int32_t(good.size());
        for (HvObject* v : good) v->Release();
        // Each parameter in turn: another class, then NaN / null / past the rooms, then left out.
        for (int32_t i = 0; i < n; ++i) {
            // Spoil 0 swaps the class, 1 puts in a NaN, a null pointer or room 2, the first index
            // past the World's two rooms, and 2 puts in room -1, which only a signed room
            // parameter can hold.
            for (int spoil = 0; spoil < 3; ++spoil) {
                SCOPED_TRACE(std::string(row.name) + " parameter " + std::to_string(i) + " spoil " +
                             std::to_string(spoil));
                World w;
                mgr->PrepareMission();
                Log().clear();
                std::vector<HvObject*> p = row.params(w);
                // Read before the original is released below.
                const uint16_t type = p[i]->GetTypeId();
                const bool isRoom = std::find(row.roomParams.begin(), row.roomParams.end(), i) != row.roomParams.end();
                HvObject* bad = nullptr;
                if (spoil == 0) bad = OtherClass(p[i]);
                else if (spoil == 1 && type == HvFloat3::kTypeId) bad = V(0, kNaN, 0);
                else if (spoil == 1 && type == HvFloat::kTypeId) bad = HvFloat::Create(kNaN);
                else if (spoil == 1 && type == HvVoidPtr::kTypeId) bad = Ptr(nullptr);
                else if (spoil == 1 && isRoom && type == HvUChar::kTypeId) bad = HvUChar::Create(uint8_t(2));
                else if (spoil == 1 && isRoom && type == HvUShort::kTypeId) bad = HvUShort::Create(uint16_t(2));
                else if (spoil == 1 && isRoom && type == HvInt::kTypeId) bad = HvInt::Create(2);
                else if (spoil == 2 && isRoom && type == HvInt::kTypeId) bad = HvInt::Create(-1);
                // This spoil does not apply to this parameter, such as NaN for a bool. No message
                // will take the set over, so it is released here.
                if (!bad) {
                    for (HvObject* v : p) v->Release();
                    continue;
                }
                // The original never reaches a message, so its reference is dropped here. The
                // replacement then goes with the rest.
                p[i]->Release();
                p[i] = bad;
                const uint32_t before = mgr->RefusedMessages();
                Send(row.id, p);
                EXPECT_TRUE(Log().empty()) << Log().size() << " made";
                // Making nothing is not enough, since some good rows make nothing either; the
                // refusal has to be counted.
                EXPECT_GT(mgr->RefusedMessages(), before);
                if (row.id == 387) {
                    // A hole is not made through the recorded creators, so the log would not show
                    // it and the cursor is checked too.
                    EXPECT_EQ(mgr->BulletHoles().Cursor(), 0) << "no hole";
                }
                mgr->Reset(false, true);
            }
        }
        if (n > 0) {
            World w;
            mgr->PrepareMission();
            Log().clear();
            std::vector<HvObject*> p = row.params(w);
            // The last parameter is released before it is removed, because the shortened message
            // no longer owns it.
            p.back()->Release();
            p.pop_back();
            Send(row.id, p);
            EXPECT_TRUE(Log().empty()) << row.name << " without its last parameter";
            mgr->Reset(false, true);
        }
    }
}

TEST_F(EffectMessages, WrongKindOfPointer)
{
    World w;
    mgr->PrepareMission();
    const uint32_t before = mgr->RefusedMessages();
    // A pointer parameter carries no type of its own, so both messages pass the class check and
    // are refused only if the manager finds out what the address belongs to.
    Send(388, {Str("crate.qob"), V(0, 0, 0), V(0, 0, 1), Ptr(&w.hit)}); // a node, not a room
    Send(393, {V(0, 0, -1), HvFloat::Create(1.0f), Ptr(w.room0)});      // a room, not a scene object
    EXPECT_EQ(mgr->RefusedMessages() - before, 2u);
    // The second refused message would have darkened this vertex, so its colour must be untouched.
    EXPECT_EQ(w.model->parts[0]->Vertex(1).colour.r, 1.0f);
}

TEST_F(EffectMessages, DarkensWhatLiesAboveTheHeight)
{
    World w;
    // Brings the world transforms up to date before the message compares the vertices with the
    // plane.
    w.object->GetNode()->UpdateWorld();
    // Normal (0, 0, -1) and offset 1: behind the plane means z >= 1.
    Send(393, {V(0, 0, -1), HvFloat::Create(1.0f), Ptr(w.object)});
    // The distance to the plane is -z + 1: 0.5 for this vertex, in front, and -0.5 for the other,
    // behind.
    EXPECT_EQ(w.model->parts[0]->Vertex(0).colour.r, 1.0f) << "z 0.5 stays";
    EXPECT_EQ(w.model->parts[0]->Vertex(1).colour.r, 0.25f) << "z 1.5 darkens";
    // Alpha stays full, so darkening does not make the model see-through.
    EXPECT_EQ(w.model->parts[0]->Vertex(1).colour.a, 1.0f);
}

TEST_F(EffectMessages, ImpactSurfacesAndTheThroughHole)
{
    struct Case {
        // The surface number sits in the high byte and the top bit marks a shot that went through:
        // 0x8000 | (3 << 8) is 0x8300, surface 3 with a second hole.
        uint16_t code;
        int32_t holes; // cursor afterwards
        std::pair<int32_t, int32_t> visual;
    };
    const Case cases[] = {
        {uint16_t(7 << 8), 0, {2, 7}},           // grass: the billboard, no hole
        {uint16_t(9 << 8), 0, {1, 33}},          // 9: particle kind 33, no hole
        {uint16_t(2 << 8), 1, {1, 31}},          // wood: a hole and its puff
        {uint16_t(0x8000 | (3 << 8)), 2, {2, 7}}, // through: two holes, facing both ways
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        World w;
        mgr->PrepareMission();
        Log().clear();
        Send(387, {V(0, 0, 0), V(0, 0, 1), HvUShort::Create(c.code), Ptr(w.hit.AsInterface())});
        EXPECT_EQ(mgr->BulletHoles().Cursor(), c.holes);
        // Two holes still give one visual.
        ASSERT_EQ(Kinds().size(), 1u);
        EXPECT_EQ(Kinds()[0], c.visual);
        if (c.holes == 2) {
            // Holes sit 0.02 off the surface along the normal, on the far side with the sign
            // turned, so they do not lie in the same plane as the wall.
            EXPECT_NEAR(mgr->BulletHoles().Slot(0).node->localPosition.z, 0.02f, 1e-6f);
            EXPECT_NEAR(mgr->BulletHoles().Slot(1).node->localPosition.z, -0.02f, 1e-6f) << "the far face";
            EXPECT_EQ(w.hit.children.Count(), 2);
        }
        // The holes hang under this World's hit node, so they are taken back before the node goes.
        mgr->Reset(false, true);
    }
}

TEST_F(EffectMessages, CulledImpactKeepsItsHoleAndSound)
{
    // The camera at the origin looks along +x: an impact behind it is culled.
    HvCamera camera;
    camera.nearZ = 1.0f;
    camera.farZ = 1000.0f;
    camera.UpdateTransform();
    mgr->SetViewCamera(&camera);
    // The first point is behind the camera and the second in front, within the far distance of
    // 1000.
    for (float x : {-50.0f, 50.0f}) {
        SCOPED_TRACE(x);
        World w;
        mgr->PrepareMission();
        Log().clear();
        Send(387, {V(x, 0, 0), V(0, 0, 1), HvUShort::Create(uint16_t(2 << 8)), Ptr(w.hit.AsInterface())});
        EXPECT_EQ(mgr->BulletHoles().Cursor(), 1) << "the hole is placed";
        EXPECT_EQ(Log().size(), x < 0 ? 0u : 1u) << "the puff only when seen";
        mgr->Reset(false, true);
    }
    // The camera is a local, so the manager must let go of it before the test returns.
    mgr->SetViewCamera(nullptr);
}

TEST_F(EffectMessages, TypedEffects)
{
    const struct {
        int32_t type;
        std::vector<std::pair<int32_t, int32_t>> made;
        float size;
    } cases[] = {{3, {}, 0}, {79, {{2, 3}}, 4.0f}, {69, {{2, 0}}, 2.0f}, {19, {{1, 19}}, 0}, {99, {}, 0}, {-1, {}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Log().clear();
        Send(389, {HvLong::Create(c.type), V(1, 2, 3), V(0, 0, 1)});
        EXPECT_EQ(Kinds(), c.made);
        if (!Log().empty() && Log()[0].family == 2) {
            // Only billboards are compared, because the recorder notes no size for particles.
            EXPECT_EQ(Log()[0].size, c.size);
        }
    }
}

TEST_F(EffectMessages, ExplosionKinds)
{
    using K = std::vector<std::pair<int32_t, int32_t>>;
    const struct {
        const char* name;
        uint8_t kind;
        bool air, water;
        float depth;
        K made;
        int32_t sound; // the effect sound played; -1 none
    } cases[] = {
        {"AirBurst4", 4, true, false, 0, {{2, 1}, {0, 2}, {6, 1}}, 71},
        {"AirBurstOverWater1", 1, true, true, 1.0f, {{2, 1}, {0, 2}}, 71},
        {"Ground1", 1, false, false, 0, {{2, 2}, {0, 2}}, 68},
        {"Ground4", 4, false, false, 0, {{2, 2}, {0, 2}, {6, 1}}, 68},
        {"ShallowWater1", 1, false, true, 1.5f, {{1, 35}, {1, 36}, {0, 2}}, 83},
        {"DeepWater1", 1, false, true, 2.5f, {{2, 3}, {0, 2}}, 83},
        {"Kind2", 2, false, false, 0, {{1, 26}, {1, 27}, {0, 2}}, 69},
        {"Kind2Air", 2, true, false, 0, {{1, 26}, {1, 27}, {0, 2}}, 69},
        {"Kind3Water", 3, false, true, 1.0f, {{1, 35}, {1, 36}, {0, 2}}, 68},
        {"Kind5", 5, false, false, 0, {}, -1},
        {"Kind0", 0, false, false, 0, {}, -1},
    };
    // Publishes itself as the sound manager while it lives, so it has to stay in scope for all the
    // cases.
    EffectSounds sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Log().clear();
        sounds.played.clear();
        Send(391, {V(1, 2, 3), V(0, 0, 1), HvUChar::Create(c.kind), HvUChar::Create(uint8_t(0)), HvBool::Create(c.air),
                   HvBool::Create(c.water), HvFloat::Create(c.depth)});
        EXPECT_EQ(Kinds(), c.made);
        if (c.sound < 0) {
            EXPECT_TRUE(sounds.played.empty());
        } else {
            // One sound for the whole blast, however many effects it makes.
            ASSERT_EQ(sounds.played.size(), 1u);
            EXPECT_EQ(sounds.played[0].type, c.sound);
            EXPECT_EQ(sounds.played[0].position, HvVector3(1, 2, 3));
            EXPECT_EQ(sounds.played[0].room, 0);
            EXPECT_EQ(sounds.played[0].delay, 0.0f);
        }
        for (const Made& m : Log()) {
            if (m.family == 0) {
                // Kind 2 scorches with 4 and the other kinds with 3.
                EXPECT_EQ(m.size, c.kind == 2 ? 4.0f : 3.0f) << "the scorch's radius";
                EXPECT_EQ(m.room, w.room0);
            }
            if (m.family == 6) {
                EXPECT_EQ(m.size, c.air ? 20.0f : 30.0f) << "the flash value";
            }
            if (m.family == 1 && c.water) {
                // The point lies at the bottom, so the depth is added to its height: 3 + 1.5 = 4.5
                // in the shallow case.
                EXPECT_FLOAT_EQ(m.position.z, 3.0f + c.depth) << "at the water's surface";
            }
            // Billboards in water cases are left out, because this height is only checked over dry
            // ground.
            if (m.family == 2 && c.kind != 2 && !c.water) {
                EXPECT_FLOAT_EQ(m.position.z, 4.0f) << "a metre above";
            }
        }
    }
}

TEST_F(EffectMessages, ScorchReachesThroughNearbyPortals)
{
    World w;
    // An opening at x = 2 between room 0 and room 1.
    HvPortal* p = w.scene.CreatePortal();
    p->roomA = w.room0;
    p->roomB = w.room1;
    // The plane is x - 2 = 0, the same one the four corners lie in; the two have to agree.
    p->plane = HvPlane(1, 0, 0, -2);
    p->corners[0] = HvVector3(2, -1, 0);
    p->corners[1] = HvVector3(2, 1, 0);
    p->corners[2] = HvVector3(2, 1, 2);
    p->corners[3] = HvVector3(2, -1, 2);
    // The bounds and edge planes are derived from the corners and the plane, so both are computed
    // after those are set and before the portal is used.
    p->ComputeBounds();
    p->ComputeEdgePlanes();
    // The portal is added to both rooms so it can be found from either side.
    w.room0->AddPortal(p);
    w.room1->AddPortal(p);
    const struct {
        float x;
        std::vector<const void*> rooms;
    } cases[] = {{0.5f, {w.room0, w.room1}}, {-5.0f, {w.room0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Log().clear();
        Send(391, {V(c.x, 0, 0.5f), V(0, 0, 1), HvUChar::Create(uint8_t(4)), HvUChar::Create(uint8_t(0)),
                   HvBool::Create(true), HvBool::Create(false), HvFloat::Create(0.0f)});
        std::vector<const void*> scorched;
        for (const Made& m : Log())
            if (m.family == 0) scorched.push_back(m.room);
        // The order counts as well: the blast's own room comes first.
        EXPECT_EQ(scorched, c.rooms);
    }
}

TEST_F(EffectMessages, NamedEffects)
{
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> made;
    } cases[] = {{"fire_small_type1", {{1, 0}}},
                 {"Fire_Small_Type1_extra", {{1, 0}}},
                 {"SMOKE_LARGE_TYPE1", {{1, 11}}},
                 {"explosion_large_type1", {{2, 0}}},
                 {"damage(3)", {}},
                 {"fire", {}},
                 {"", {}}};
    World w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        HvStr* name = HvStr::Create(HvString(c.name));
        // The message drops one reference when it is released; this second one keeps the name
        // alive for the check after sending.
        name->AddRef();
        Send(400, {name, V(1, 2, 3), V(0, 1, 0), HvUShort::Create(uint16_t(0))});
        EXPECT_EQ(Kinds(), c.made);
        EXPECT_STREQ(name->AsStr(), c.name) << "the sender's name is not lower-cased";
        name->Release();
    }
}

// A name beginning "damage" in any case is the simulation's damage request:
// the name lower-cased, the room's simulation room and the position; other
// names that no effect type begins are nothing, and without a simulation
// manager a request goes nowhere.
TEST_F(EffectMessages, DamageNamesAreTheSimulationsDamageRequests)
{
    World w;
    // Only its address matters: it stands for room 1's simulation room and is compared, not used.
    int simRoom = 0;
    w.room1->simRoom = &simRoom;
    Send(400, {Str("damage(1)"), V(0, 0, 0), V(0, 1, 0), HvUShort::Create(uint16_t(0))}); // no manager yet
    auto* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    const struct {
        const char* name;
        const char* recorded; // null: no request
    } cases[] = {{"Damage_Crate(3, 0.5)", "damage_crate(3, 0.5)"},
                 {"damage", "damage"},
                 {"DAMAGEx", "damagex"},
                 {"damag", nullptr},
                 {"xdamage", nullptr},
                 {"fire_small_type1", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up over the cases, so each one is checked by how much the list grows.
        const size_t before = sim->DamageRequests().size();
        Send(400, {Str(c.name), V(1, 2, 3), V(0, 1, 0), HvUShort::Create(uint16_t(1))});
        ASSERT_EQ(sim->DamageRequests().size(), before + (c.recorded ? 1 : 0));
        if (!c.recorded) continue;
        const OrlSimulationMgr::DamageRecord& r = sim->DamageRequests().back();
        EXPECT_STREQ(r.name.CStr(), c.recorded);
        // The message says room index 1, and the request must carry that room's simulation room
        // rather than the index.
        EXPECT_EQ(static_cast<void*>(r.room), static_cast<void*>(&simRoom));
        EXPECT_EQ(r.position, HvVector3(1, 2, 3));
    }
    const size_t made = sim->DamageRequests().size();
    // The World has two rooms, so index 9 drops the request instead of passing on a null room.
    Send(400, {Str("damage"), V(1, 2, 3), V(0, 1, 0), HvUShort::Create(uint16_t(9))}); // no such room
    EXPECT_EQ(sim->DamageRequests().size(), made);
    sim->Release();
    states->Release();
}

TEST_F(EffectMessages, NamedEffectDirectionIsTheRotationOfUp)
{
    // The particle's direction is (0, 0, 1) turned by FromTwoVectors((0, 0, 1), d).
    World w;
    HvVector3 seen;
    // With the registries emptied, the creator registered below becomes particle type 0, the one
    // "fire_small_type1" asks for.
    EffectManager::ClearRegistries();
    // Only a lambda without captures converts to the plain function pointer that Register takes,
    // so the result leaves through a static.
    static HvVector3* out = nullptr;
    out = &seen;
    EffectManager::Register(1, nullptr, [](const HvEffectWords& words) -> HvEffectElement* {
        *out = VecOf(words[1]);
        return nullptr;
    }, nullptr);
    Send(400, {Str("fire_small_type1"), V(0, 0, 0), V(0, 1, 0), HvUShort::Create(uint16_t(0))});
    // Turning (0, 0, 1) onto (0, 1, 0) must give (0, 1, 0) back, within the rounding of the
    // rotation.
    EXPECT_NEAR(seen.x, 0.0f, 1e-5f);
    EXPECT_NEAR(seen.y, 1.0f, 1e-5f);
    EXPECT_NEAR(seen.z, 0.0f, 1e-5f);
}

TEST_F(EffectMessages, FloorDecalsProjectDownFromAMetreAbove)
{
    World w;
    Send(396, {V(1, 2, 3), HvInt::Create(1)});
    Send(397, {V(1, 2, 3), HvInt::Create(0)});
    ASSERT_EQ(Log().size(), 2u);
    // The decal starts at 3 + 1 = 4 and projects down from there. The small one is 1 wide, the
    // large one 2.
    EXPECT_FLOAT_EQ(Log()[0].position.z, 4.0f);
    EXPECT_EQ(Log()[0].size, 1.0f);
    EXPECT_EQ(Log()[0].room, w.room1);
    EXPECT_EQ(Log()[1].size, 2.0f);
    EXPECT_EQ(Log()[1].room, w.room0);
}

// A rustle sounds the leaves (effect sound 42) at its point, in no room; a
// blast in a room that does not exist is silent as well as unseen.
TEST_F(EffectMessages, TheRustleSoundsTheLeavesAndARefusedBlastIsSilent)
{
    World w;
    EffectSounds sounds;
    Send(399, {V(4, 5, 6)});
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].type, 42);
    EXPECT_EQ(sounds.played[0].position, HvVector3(4, 5, 6));
    // 0xFFFF stands for no room, since 0 is a real one.
    EXPECT_EQ(sounds.played[0].room, 0xFFFF);
    sounds.played.clear();
    // Room 9 does not exist, and the refusal must come before the sound is played.
    Send(391, {V(1, 2, 3), V(0, 0, 1), HvUChar::Create(uint8_t(1)), HvUChar::Create(uint8_t(9)), HvBool::Create(false),
               HvBool::Create(false), HvFloat::Create(0.0f)});
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(EffectMessages, RustleRateFromTheLibrarysGenerator)
{
    // A copy of the shared generator, compared with it at the end to show that it did not move.
    HvRandom shared = g_HvRandom;
    mgr->Library().Random().Seed(12345);
    int rare = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        Log().clear();
        Send(399, {V(0, 0, 0)});
        ASSERT_EQ(Log().size(), 1u);
        // Kind 57 is the rare leaves and 32 the common ones; each message makes exactly one of
        // them.
        rare += Log()[0].kind == 57;
        if (Log()[0].kind != 57) {
            ASSERT_EQ(Log()[0].kind, 32);
        }
    }
    // Exactly the draws of the library's generator divisible by 2000 (this
    // generator gives about one in 600 of those, not one in 2000).
    HvRandom same;
    // The same seed replays the library's sequence. The counts agree only if each rustle takes one
    // draw and nothing else uses that generator in between.
    same.Seed(12345);
    int divisible = 0;
    for (int i = 0; i < n; ++i) divisible += same.NextInt() % 2000 == 0;
    EXPECT_EQ(rare, divisible);
    // For 200000 rustles the bounds are 40 and 666, with about 333 expected at one in 600.
    EXPECT_GE(rare, n / 5000);
    EXPECT_LE(rare, n / 300) << "rare leaves";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shared.NextInt(), g_HvRandom.NextInt()) << "the shared generator is not drawn";
}

TEST_F(EffectMessages, WeatherLevels)
{
    EXPECT_EQ(OrlEffectsMgr::WeatherLevelOf(0.32f), 0);
    // The lower bound belongs to the middle level: 0.33 is already 1, while 0.32 is still 0.
    EXPECT_EQ(OrlEffectsMgr::WeatherLevelOf(0.33f), 1);
    EXPECT_EQ(OrlEffectsMgr::WeatherLevelOf(0.67f), 1);
    EXPECT_EQ(OrlEffectsMgr::WeatherLevelOf(0.9f), 2);
    Send(401, {HvInt::Create(5), HvFloat::Create(0.5f), HvFloat::Create(0.0f)});
    // The message is well formed, but with no weather object to take it the kind stays at -1.
    EXPECT_EQ(mgr->WeatherKind(), -1) << "no weather object";
}

TEST(EffectMessageCasing, ViewCone)
{
    // The look vector is 10 long, so it has to be normalised before the angle test. For the point
    // (5, 3, 0) the cosine is 0.857, below cos 0.5 = 0.878, but ten times that would wrongly pass.
    const HvVector3 eye(0, 0, 0), look(10, 0, 0); // f not normalised
    const float fov = 1.0f;                        // half angle 0.5 rad
    EXPECT_TRUE(OrlEffectsMgr::CasingInView(eye, look, fov, HvVector3(5, 0, 0)));
    EXPECT_TRUE(OrlEffectsMgr::CasingInView(eye, look, fov, HvVector3(5, 2.5f, 0))) << "0.46 rad off the axis";
    EXPECT_FALSE(OrlEffectsMgr::CasingInView(eye, look, fov, HvVector3(5, 3.0f, 0))) << "0.54 rad off the axis";
    EXPECT_FALSE(OrlEffectsMgr::CasingInView(eye, look, fov, HvVector3(30, 0, 0))) << "30 units: too far";
    EXPECT_FALSE(OrlEffectsMgr::CasingInView(eye, look, fov, HvVector3(-5, 0, 0))) << "behind";
}

TEST(EffectMessageOrigins, PointersStayHomeAndTheServerSendsTheSky)
{
    using namespace HvMessageOrigin;
    // These three carry addresses, which mean nothing on another machine, so they are refused from
    // the server and from clients alike.
    for (uint16_t id : {387, 388, 393}) {
        EXPECT_EQ(Of(id), kLocalOnly) << id;
        EXPECT_FALSE(Accepts(id, false, true)) << id;
        EXPECT_FALSE(Accepts(id, true, false)) << id;
    }
    // The server may send these three, but a client may not make them happen for others.
    for (uint16_t id : {400, 401, 402}) {
        EXPECT_TRUE(Accepts(id, false, true)) << id << " from the server";
        EXPECT_FALSE(Accepts(id, true, false)) << id << " from a client";
    }
    for (uint16_t id : {389, 391, 392, 394, 395, 396, 397, 399, 403, 404}) EXPECT_EQ(Of(id), kLocalOnly) << id;
}

} // namespace
