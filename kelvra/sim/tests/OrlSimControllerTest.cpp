/*
 * Drives the simulation object's base class through its public methods and fields, without any
 * game running. The first tests use bare objects on the stack; the placement tests use a fixture
 * whose environment creates objects by class id, delivers numbered messages and finds objects
 * again by id. The blast tests share state that outlives a test: a static ray test hook on the
 * class and the wall flag it reads, so both have to be set before a blast is fired. The last test
 * walks a hand-built node tree and compares the collision models listed by address.
 */
#include "sim/OrlSimController.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SimTestEnv.h"
#include "WorldRoomsFixture.h"
#include "scene/HvSceneInterface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimRoom.h"

namespace {

// Two target points at (2, 0, 0) and (6, 0, 0); notes every ApplyHit.
class TwoPointObject : public OrlSimController {
public:
    // Filled by position in ApplyHit. The six bools stand side by side, so a change of order here
    // or there still compiles and only mixes up the answers.
    struct Hit {
        bool force, directed, frontSide, inside, hasVolume, first;
        float distance;
        HvVector3 direction;
    };
    uint32_t GetTargetPointCount() override { return 2; }
    // Writes into the caller's storage and returns the same pointer. Index 0 gives x = 2, any
    // other index x = 6.
    HvVector3* GetTargetPoint(HvVector3* out, int32_t i) override
    {
        *out = HvVector3(i == 0 ? 2.0f : 6.0f, 0.0f, 0.0f);
        return out;
    }
    void ApplyHit(OrlSimController*, const OrlBlastProfile*, uint32_t, bool force, bool directed, bool frontSide,
                  bool inside, const OrlBlastVolume* volume, float distance, const HvVector3&,
                  const HvVector3& direction, bool first) override
    {
        // Only whether a volume was passed is kept, not the pointer, so the records stay usable
        // after the volumes are gone.
        hits.push_back({force, directed, frontSide, inside, volume != nullptr, first, distance, direction});
    }
    std::vector<Hit> hits;
};

// Keeps its value from one test to the next; a blast test sets it before it fires.
bool g_wallBetween = false;
// True means blocked. Only the length counts, not the end points: from the origin, the way of 2 to
// the near point is clear and the way of 6 to the far point is blocked.
bool RayTest(HvSimRoom*, const HvVector3&, const HvVector3&, float length, const OrlSimController*)
{
    return g_wallBetween && length > 4.0f; // a wall between 4 and 6
}

// Ranges and their squares are separate fields and have to agree. The back range is half the front
// one, so its square is a quarter: a range of 8 gives 8 and 64 in front, 4 and 16 behind.
OrlBlastProfile Profile(float range)
{
    OrlBlastProfile p;
    p.frontRange = range;
    p.frontRangeSquared = range * range;
    p.backRange = range / 2;
    p.backRangeSquared = range * range / 4;
    return p;
}

TEST(OrlSimControllerTest, ANewObjectAnswersTheDefaults)
{
    OrlSimController c;
    EXPECT_EQ(c.GetRoomId(), -1);
    EXPECT_EQ(c.GetLevelId(), 0);
    EXPECT_EQ(c.GetRoomNumber(), 0);
    EXPECT_EQ(c.GetIndex(), -1);
    EXPECT_EQ(c.GetSightFactor(), 1.0f);
    EXPECT_EQ(c.GetVisibilityFactor(), 1.0f);
    EXPECT_EQ(c.GetOwnerName(), HvString("AI"));
    EXPECT_EQ(c.GetOwnerPlayer(), 255);
    EXPECT_TRUE(c.IsAIControlled());
    EXPECT_EQ(c.GetUpdateInterval(), 2.0f);
    EXPECT_EQ(*c.GetEquipmentFileName(3), HvString("Bad Filename"));
    // Compares the pointers, not the text: both slots answer with the very same string.
    EXPECT_EQ(c.GetEquipmentFileName(0), c.GetEquipmentFileName(1));
    EXPECT_EQ(c.GetOrientation()->x, 1.0f);
    EXPECT_EQ(c.GetViewPosition(), c.GetWorldPosition());
    EXPECT_EQ(c.GetSimHuman(), nullptr);
    EXPECT_EQ(c.GetSimVehicle(), nullptr);
    EXPECT_EQ(c.GetSimController(), static_cast<HvSimController*>(&c));
    EXPECT_EQ(c.GetParent(), nullptr);
    EXPECT_EQ(c.GetNextObject(), nullptr);
    EXPECT_FALSE(c.IsInWorld());
    EXPECT_FALSE(c.IsHuman() || c.IsVehicle() || c.IsDoor() || c.IsGun() || c.IsDisabled());
    EXPECT_EQ(c.GetStateRecord(), nullptr);
    EXPECT_EQ(c.sensible + c.destructible, 2);
    EXPECT_EQ(c.lastInstigatorId, -1);
    EXPECT_EQ(c.streamValueC, -1);
    EXPECT_EQ(c.streamValueA, 1);
    // Starts away from zero, so the 0 expected next cannot be the input handed back untouched.
    HvVector3 p(5, 5, 5);
    EXPECT_EQ(c.GetTorsoPoint(&p)->x, 0.0f);
    OrlSimController named(HvString("crate"));
    EXPECT_EQ(*named.GetName(), HvString("crate"));
}

TEST(OrlSimControllerTest, CollisionShapeWordsMatchExactly)
{
    const struct {
        // Kind 4 is the answer for no match. The last three cases show that case counts, that an
        // empty word is accepted as input, and that a known word followed by more letters does not
        // match.
        const char* word;
        uint32_t kind;
    } cases[] = {{"box", 0}, {"cylinder", 1}, {"polygon", 2}, {"sphere", 3}, {"Box", 4}, {"", 4}, {"boxes", 4}};
    for (const auto& c : cases) EXPECT_EQ(OrlSimController::ParseCollisionShape(HvString(c.word)), c.kind) << c.word;
}

TEST(OrlSimControllerTest, AlertLevelRisesByTheOffsetAndDecaysToTheFloor)
{
    // The same clock that DecayAlertLevel reads its frame time from; the matching Release comes at
    // the end of the test.
    HvClock* clock = HvClock::GetInstance();
    OrlSimController c;
    c.alertLevel = 20.0f;
    c.RaiseAlertLevel(23.0f); // 23 - 3 equals the level: unchanged
    EXPECT_EQ(c.alertLevel, 20.0f);
    // 53 - 3 = 50 lies above 20 and is taken. The 40 that follows would give 37, below the present
    // 50, so the level stays: raising never lowers it.
    c.RaiseAlertLevel(53.0f);
    EXPECT_EQ(c.alertLevel, 50.0f);
    c.RaiseAlertLevel(40.0f);
    EXPECT_EQ(c.alertLevel, 50.0f);
    // The decay is 30 a second, so a frame of half a second takes off 15: 50 to 35, then 35 to 20.
    clock->frameTime = 0.5f;
    c.DecayAlertLevel();
    EXPECT_EQ(c.alertLevel, 35.0f);
    c.DecayAlertLevel();
    EXPECT_EQ(c.alertLevel, 20.0f); // never below the floor
    c.alertLevel = 15.0f;
    c.DecayAlertLevel(); // at or below the floor: nothing
    EXPECT_EQ(c.alertLevel, 15.0f);
    clock->Release();
}

TEST(OrlSimControllerTest, StreamFormHoldsTheFieldsInOrder)
{
    OrlSimController c(HvString("ab"));
    // The id and the three numbers after the alert level all differ, so two fields written in the
    // wrong order show up in the bytes.
    c.SetObjectId(7);
    c.alertLevel = 1.0f;
    c.index = 2;
    c.streamValueA = 3;
    c.streamValueB = 4;
    c.sensePoint = HvVector3(1.0f, 2.0f, 0.5f);
    c.detached = 1;
    c.sensible = 0;
    c.destructible = 1;
    c.streamValueC = -1;
    std::ostringstream out;
    c.Write(out);
    const std::string bytes = out.str();
    // Numbers lie low byte first: 1.0 is 0x3F800000 and appears as 00 00 80 3F. The name's
    // capacity of 3 counts the two letters and the closing zero.
    const unsigned char expected[] = {
        7, 0, 0, 0,                          // objectId
        3, 0, 0, 0, 'a', 'b', 0,             // name: capacity, then that many bytes
        0, 0, 0x80, 0x3F,                    // alertLevel 1.0
        2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,  // index, alert state, awareness index
        0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0x3F, // sense point
        1, 0, 1,                             // detached, sensible, destructible
        0xFF, 0xFF, 0xFF, 0xFF};             // streamValueC
    // The length is given because the data holds zero bytes; built from the pointer alone, the
    // string would end after the first byte.
    const std::string want(reinterpret_cast<const char*>(expected), sizeof expected);
    // The name's form is the string's own; compare around it.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), want.substr(0, 4));
    // The fields after the name take 35 bytes: 4 for the alert level, 12 for three integers, 12
    // for the point, 3 flags and 4 for the last value. The other 5 are the end of the name: the
    // upper half of its capacity, the two letters and the zero.
    EXPECT_EQ(bytes.substr(bytes.size() - 40), want.substr(want.size() - 40));

    OrlSimController back;
    std::istringstream in(bytes);
    back.Read(in);
    EXPECT_TRUE(in);
    EXPECT_EQ(back.GetObjectId(), 7);
    EXPECT_EQ(back.name, HvString("ab"));
    EXPECT_EQ(back.alertLevel, 1.0f);
    EXPECT_EQ(back.index, 2);
    EXPECT_EQ(back.streamValueA, 3);
    EXPECT_EQ(back.streamValueB, 4);
    EXPECT_EQ(back.sensePoint.z, 0.5f);
    EXPECT_EQ(back.detached, 1);
    EXPECT_EQ(back.sensible, 0);
    EXPECT_EQ(back.destructible, 1);
    EXPECT_EQ(back.streamValueC, -1);

    // Every short prefix fails and changes nothing.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // The name, id and index checked below come early in the stream, yet they must survive
        // even a cut one byte before the end. Read therefore may not store a field until the whole
        // record has arrived.
        OrlSimController partial(HvString("keep"));
        std::istringstream cut(bytes.substr(0, n));
        partial.Read(cut);
        EXPECT_FALSE(cut) << n;
        EXPECT_EQ(partial.name, HvString("keep")) << n;
        EXPECT_EQ(partial.GetObjectId(), -1) << n;
        EXPECT_EQ(partial.index, -1) << n;
    }
}

TEST(OrlSimControllerTest, BlastReachesTargetPointsInRangeAndClearOfWalls)
{
    // The hook is static and serves every object, so it is set here and cleared again before the
    // blind case below.
    OrlSimController::SetBlastRayTest(&RayTest);
    const HvVector3 origin(0, 0, 0);
    // The points lie 2 and 6 from the origin: a range of 10 covers both, a range of 3 only the
    // near one.
    const OrlBlastProfile wide = Profile(10.0f), narrow = Profile(3.0f), none = Profile(0.0f);

    OrlSimController plain; // no target points: never reached, forced or not
    plain.ApplyBlast(nullptr, true, nullptr, origin, &wide, 9);
    EXPECT_EQ(plain.lastInstigatorId, -1);

    TwoPointObject a;
    g_wallBetween = false;
    a.ApplyBlast(nullptr, false, nullptr, origin, &wide, 9);
    ASSERT_EQ(a.hits.size(), 2u);
    EXPECT_TRUE(a.hits[0].first);
    EXPECT_FALSE(a.hits[1].first);
    EXPECT_EQ(a.hits[1].distance, 6.0f);
    EXPECT_EQ(a.hits[0].direction.x, -1.0f); // from the point back to the origin
    // An undirected blast has no dividing plane, and its hits are reported as front side and
    // inside.
    EXPECT_FALSE(a.hits[0].directed);
    EXPECT_TRUE(a.hits[0].frontSide && a.hits[0].inside);
    EXPECT_EQ(a.lastInstigatorId, 9);

    const struct {
        const OrlBlastProfile* profile;
        bool wall, force;
        size_t hits;
    } cases[] = {
        {&narrow, false, false, 1}, // the far point is out of range
        {&narrow, false, true, 2},  // force reaches beyond the range
        {&wide, true, false, 1},    // the wall hides the far point
        {&wide, true, true, 2},     // force reaches behind the wall
        {&none, false, false, 0},   // a range of 0 reaches nothing without force
        {&none, false, true, 2},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so hits do not add up and the first flag is checked anew.
        TwoPointObject b;
        g_wallBetween = c.wall;
        b.ApplyBlast(nullptr, c.force, nullptr, origin, c.profile, 4);
        EXPECT_EQ(b.hits.size(), c.hits) << c.profile->frontRange << c.wall << c.force;
        if (!b.hits.empty()) {
            EXPECT_TRUE(b.hits[0].first);
        }
    }

    // Without the world's ray test every way counts as blocked.
    OrlSimController::SetBlastRayTest(nullptr);
    TwoPointObject blind;
    blind.ApplyBlast(nullptr, false, nullptr, origin, &wide, 1);
    EXPECT_TRUE(blind.hits.empty());
    // Force needs no ray test: both points are reached though no hook is set.
    blind.ApplyBlast(nullptr, true, nullptr, origin, &wide, 1);
    EXPECT_EQ(blind.hits.size(), 2u);
}

TEST(OrlSimControllerTest, DirectedBlastUsesTheRangeAndVolumeOfEachSide)
{
    OrlSimController::SetBlastRayTest(&RayTest);
    g_wallBetween = false;
    TwoPointObject a;
    const OrlBlastProfile profile = Profile(8.0f); // back range 4
    // A point is in front when normal * point + 4 is not negative. The near point gives -2 + 4 =
    // 2, the far one -6 + 4 = -2, so it is judged by the back range. At distance 6 it would have
    // been within the front range of 8.
    const HvPlane split(HvVector3(-1, 0, 0), 4.0f); // front: x <= 4
    OrlBlastVolume front, back;
    // Every plane of a volume is the same here, so one comparison decides. Both target points have
    // z = 0: 0 + 1 is positive and inside the front volume, 0 - 1 is negative and outside the back
    // one.
    for (HvPlane& p : front.planes) p = HvPlane(HvVector3(0, 0, 1), 1.0f); // z >= -1: everything
    for (HvPlane& p : back.planes) p = HvPlane(HvVector3(0, 0, 1), -1.0f); // z >= 1: nothing here
    a.ApplyDirectedBlast(nullptr, false, nullptr, HvVector3(0, 0, 0), nullptr, split, front, back, &profile, 3);
    // The far point lies behind the plane, beyond the back range of 4.
    ASSERT_EQ(a.hits.size(), 1u);
    EXPECT_TRUE(a.hits[0].directed);
    EXPECT_TRUE(a.hits[0].frontSide);
    EXPECT_TRUE(a.hits[0].inside && a.hits[0].hasVolume);
    a.hits.clear();
    a.ApplyDirectedBlast(nullptr, true, nullptr, HvVector3(0, 0, 0), nullptr, split, front, back, &profile, 3);
    ASSERT_EQ(a.hits.size(), 2u);
    EXPECT_FALSE(a.hits[1].frontSide);
    EXPECT_FALSE(a.hits[1].inside); // outside its volume, still processed
    // A hit outside its volume gets a null volume pointer, so an ApplyHit override has to allow
    // for null.
    EXPECT_FALSE(a.hits[1].hasVolume);
    // Left set, the static hook would carry over into whichever test runs next.
    OrlSimController::SetBlastRayTest(nullptr);
}

class PlacementTest : public ::testing::Test {
protected:
    // Room "12": a 4 m square floor, and a wall along x = 4 when asked.
    static HvSimRoom* LoadRoom(worldrooms::World& w, bool wall = false)
    {
        mapwriter::Room r;
        // The room number comes from this name: GetRoomNumber is expected to answer 12 for an
        // object placed here.
        r.name = "12";
        worldrooms::Floor(r.floors, 0, 0, 4, 4, 0);
        // Runs along y from 0 to 4 and up z from 0 to 3, on the far edge of the floor.
        if (wall) worldrooms::WallX(r.walls, 4, 0, 4, 0, 3);
        return w.Load(r);
    }
    // A plain simulated object of id 3.
    OrlSimController* MakeObject()
    {
        // Registration comes first, since the object is created through its class id. The pointer
        // is then looked up by object id and is no longer valid once message 76 has deleted the
        // object.
        env.classes->Register(OrlSimController::kClassId, &OrlSimController::Create);
        SimTestEnv::Create(OrlSimController::kClassId, 3);
        return env.objects->FindSimController(3);
    }

    // Declared before the environment, so it is built first and destroyed last, and covers the
    // environment's whole life.
    LogCapture capture;
    SimTestEnv env;
};

TEST_F(PlacementTest, DetachAndPlaceAgainThroughTheObjectsMessages)
{
    worldrooms::World w;
    HvSimRoom* room = LoadRoom(w);
    ASSERT_NE(room, nullptr);
    OrlSimController* c = MakeObject();
    ASSERT_NE(c, nullptr);
    c->worldCentre = HvVector3(1, 1, 0);
    // With both flags down, the centre written by hand counts as current.
    c->positionDirty = c->transformDirty = 0;
    c->PlaceInWorld();
    EXPECT_EQ(c->room, room);
    EXPECT_EQ(c->viewRoom, room);
    EXPECT_EQ(c->cameraRoom, room);
    ASSERT_NE(c->level, nullptr);
    EXPECT_EQ(c->GetRoomId(), room->id);
    EXPECT_EQ(c->GetRoomNumber(), 12);
    EXPECT_EQ(c->GetLevelId(), c->level->id);
    // Remembered now because detaching clears the object's own pointer; placing it again must find
    // the same level.
    HvSimLevel* level = c->level;

    // Message 336 detaches the object and 335 places it again by its centre, which detaching
    // leaves alone.
    SimTestEnv::Send(336, 3);
    EXPECT_EQ(c->room, nullptr);
    EXPECT_EQ(c->level, nullptr);
    EXPECT_EQ(c->viewRoom, nullptr);
    EXPECT_EQ(c->detached, 1);
    EXPECT_EQ(c->GetRoomId(), -1);
    SimTestEnv::Send(335, 3);
    EXPECT_EQ(c->room, room);
    EXPECT_EQ(c->level, level);
    EXPECT_EQ(c->detached, 0);

    // Outside every room: detached, said once.
    c->worldCentre = HvVector3(50, 50, 0);
    // Cleared so that only the two failed placements below can supply the text searched for.
    LogCapture::Text().clear();
    SimTestEnv::Send(335, 3);
    SimTestEnv::Send(335, 3);
    EXPECT_EQ(c->room, nullptr);
    EXPECT_EQ(c->level, nullptr);
    EXPECT_EQ(c->detached, 1);
    const std::string& log = LogCapture::Text();
    const size_t first = log.find("stands in no room");
    EXPECT_NE(first, std::string::npos) << log;
    // Searching from one past the first find looks for a repeat: two failures in a row may log
    // only one line.
    EXPECT_EQ(log.find("stands in no room", first + 1), std::string::npos) << log;
    SimTestEnv::Send(76, 3); // deleted with its room links
    EXPECT_EQ(env.objects->GetGameObject(3), nullptr);
}

// Doors and panes are linked with the room polygons they touch when the
// voxel test relinks them: a small box 0.1 m from a wall at x = 4 touches
// the wall's lower triangle (the upper one's nearest edge is 0.41 m off, the
// floor 1 m); 0.3 m off it touches nothing. The room and the object both let
// go of the link when either goes, and linking again adds nothing twice.
TEST_F(PlacementTest, AnObjectLinksWithThePolygonsWithinAQuarterMetreOfItsCentre)
{
    worldrooms::World w;
    HvSimRoom* room = LoadRoom(w, true);
    ASSERT_NE(room, nullptr);
    OrlSimController* c = MakeObject();
    ASSERT_NE(c, nullptr);
    // Has to be set before the first placeAt.
    c->movementMode = 0; // linked by its box
    c->localBox = HvBoundingBox(HvVector3(-0.05f, -0.05f, -0.05f), HvVector3(0.05f, 0.05f, 0.05f));
    // Moves the object along x and redoes its links in order: room, voxels, then polygons.
    auto placeAt = [&](float x) {
        // At y = 2 the wall's diagonal is at z = 1.5, so a centre at z = 1 faces the lower
        // triangle. The distance to the wall is 4 - x: 0.1 for x = 3.9, within the quarter metre,
        // and 0.3 for x = 3.7, beyond it.
        c->worldCentre = HvVector3(x, 2, 1);
        c->positionDirty = c->transformDirty = 0;
        c->SetRoom(room);
        c->RelinkToVoxels();
        OrlSimulationMgr::LinkObjectToPolygons(c);
    };

    placeAt(3.9f);
    ASSERT_FALSE(c->voxelLinks.IsEmpty());
    ASSERT_EQ(c->linkedPolygons.size(), 1u);
    HvModelPolygon* wall = c->linkedPolygons[0];
    EXPECT_EQ(wall->owner, room->model);
    EXPECT_EQ(wall->vertex[0]->x, 4.0f);
    EXPECT_EQ(wall->vertex[2]->y, 4.0f) << "the lower triangle, its third corner at the top far end";
    EXPECT_EQ(wall->vertex[2]->z, 3.0f);
    EXPECT_EQ(c->polygonRoom, room);
    // The link is kept on both sides, the object's list and the room's, and each is checked after
    // every change.
    EXPECT_EQ(room->ObjectsOfPolygon(wall), std::vector<HvSimController*>{c});
    placeAt(3.9f);
    EXPECT_EQ(c->linkedPolygons.size(), 1u) << "a relink starts afresh";
    EXPECT_EQ(room->ObjectsOfPolygon(wall).size(), 1u);

    placeAt(3.7f);
    EXPECT_TRUE(c->linkedPolygons.empty());
    EXPECT_TRUE(room->ObjectsOfPolygon(wall).empty());

    placeAt(3.9f);
    {
        // The inner block ends this room's life while the object is still linked to it, which is
        // what the two expectations after the block examine. The polygon itself belongs to the
        // first room and stays valid.
        HvSimRoom other; // linking in another room drops this room's side
        other.LinkPolygonObject(wall, c);
        EXPECT_EQ(c->polygonRoom, &other);
        EXPECT_TRUE(room->ObjectsOfPolygon(wall).empty());
    }
    EXPECT_EQ(c->polygonRoom, nullptr) << "the room went: the object forgets its polygons";
    EXPECT_TRUE(c->linkedPolygons.empty());

    placeAt(3.9f);
    // Makes sure a link exists before the deletion; otherwise the empty list at the end would
    // prove nothing.
    ASSERT_EQ(room->ObjectsOfPolygon(wall).size(), 1u);
    SimTestEnv::Send(76, 3); // deleted
    EXPECT_EQ(env.objects->GetGameObject(3), nullptr);
    EXPECT_TRUE(room->ObjectsOfPolygon(wall).empty()) << "the object went: the room forgets it";
}

TEST_F(PlacementTest, TypedLookUpsAnswerNullForAnotherKind)
{
    env.classes->Register(OrlSimController::kClassId, &OrlSimController::Create);
    SimTestEnv::Create(OrlSimController::kClassId, 1);
    SimTestEnv::Create(TestObject::kClassId, 2); // a game object that is no simulated object
    EXPECT_NE(env.objects->GetSimController(1), nullptr);
    EXPECT_EQ(env.objects->GetSimController(1)->GetObjectId(), 1);
    // Both look-ups reach the same object through different types, so the general pointer is
    // converted before they are compared.
    EXPECT_EQ(env.objects->FindSimController(1), env.objects->GetSimController(1)->GetOrlSimController());
    EXPECT_EQ(env.objects->GetSimHuman(1), nullptr);
    EXPECT_EQ(env.objects->GetSimVehicle(1), nullptr);
    // Four ways to miss: an object of another kind, an id not in use, a negative id and one far
    // beyond those created.
    for (int32_t id : {2, 3, -1, 100000}) {
        EXPECT_EQ(env.objects->GetSimController(id), nullptr) << id;
        EXPECT_EQ(env.objects->GetSimHuman(id), nullptr) << id;
        EXPECT_EQ(env.objects->GetSimVehicle(id), nullptr) << id;
        EXPECT_EQ(env.objects->FindSimController(id), nullptr) << id;
    }
    EXPECT_EQ(env.objects->GetObjectType(1), OrlSimController::kClassId);
    EXPECT_EQ(env.objects->GetObjectType(-1), 0);
    // A quarter turn in radians, 90 degrees, is the answer for a plain object and also for an id
    // that names nothing.
    EXPECT_NEAR(env.objects->GetFieldOfView(1), 1.5707963f, 1e-6f);
    EXPECT_NEAR(env.objects->GetFieldOfView(99), 1.5707963f, 1e-6f);
}

TEST_F(PlacementTest, ControlChangeRenamesTheOwner)
{
    env.classes->Register(OrlSimController::kClassId, &OrlSimController::Create);
    SimTestEnv::Create(OrlSimController::kClassId, 4, 0);
    OrlSimController* c = env.objects->FindSimController(4);
    EXPECT_EQ(c->GetOwnerName(), HvString("AI_4"));
    // A name unlike the default, so that the message's reset can be seen.
    c->SetOwnerName(HvString("someone"));
    // The parameters go by position: the object id, then whether a player takes control. False
    // hands the object to the AI, and its name is rebuilt from the id as AI_4.
    HvGameMessage* m = HvGameMessage::Create(75);
    m->AddParam(HvLong::Create(4));
    m->AddParam(HvBool::Create(false));
    // Gives up the test's hold on the message, so it is not touched afterwards.
    env.router->PostAndRelease(m);
    EXPECT_EQ(c->GetOwnerName(), HvString("AI_4"));
    c->SetAIControlled(0); // a player takes over: message 75 (id, true)
    EXPECT_TRUE(c->IsPlayerControlled());
    // Owned here, but no state manager knows the local player's name.
    EXPECT_EQ(c->GetOwnerName(), HvString("AI_4"));
    std::ostringstream text;
    c->SetOwnerName(HvString("Ann"));
    OrlSimController::DescribeForLog(text, *c);
    EXPECT_EQ(text.str(), "[ Ann (4) ]");
}

} // namespace

namespace {

// A geometry node standing for a mesh with the collision model given.
HvGeometryNode* CollisionMesh(int& tag)
{
    auto* g = new HvGeometryNode;
    // The address of a test's integer stands in for a collision model. It serves only as an
    // identity and is never read as a model, so the integer has to outlive the node.
    g->userObject = &tag;
    return g;
}

HvNode* Group(const char* properties)
{
    auto* n = new HvNode;
    n->propertyText = HvString(properties);
    return n;
}

std::vector<void*> Listed(const OrlSimController& object)
{
    // Plain addresses in list order, so a comparison checks which models were taken and in what
    // sequence.
    std::vector<void*> out;
    for (HvPolygonModel* m : object.polygonModels) out.push_back(m);
    return out;
}

// Geometry children go back to no model cache here: take them out first.
void Dismantle(HvNode& node)
{
    // Runs backwards because children are removed on the way: taking out a later one leaves the
    // earlier indices as they were.
    for (int32_t i = node.children.Count() - 1; i >= 0; --i) {
        HvTransformNode* c = node.children[i];
        if (c->IsGeometry()) {
            // Cleared before the delete, since the address is a test's integer and not a model
            // that could be given back.
            static_cast<HvGeometryNode*>(c)->userObject = nullptr;
            node.RemoveChild(c);
            delete c;
        } else if (HvNode* g = HvNode::AsGroup(c)) {
            // Groups are emptied of their meshes at every depth but stay attached to their parent.
            Dismantle(*g);
        }
    }
}

} // namespace

// The model's tree: the root says "collision3d=polygon" and holds mesh a and
// three groups: one keyed "box" with mesh b (itself holding a "polygon" group
// with mesh c), one without a key holding mesh d, and a hidden "polygon"
// group with mesh e.
TEST(OrlSimControllerTest, CollisionGeometryFollowsTheCollision3dKeysOfTheModelsNodes)
{
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    HvNode root;
    // The key stands between two other lines, so it has to be found within the text and its value
    // has to end at the line break.
    root.propertyText = HvString("hitSound=x.wav\r\ncollision3d=polygon\r\ndebris=rock");
    root.AddChild(CollisionMesh(a));
    HvNode* boxed = Group("collision3d=box");
    boxed->AddChild(CollisionMesh(b));
    HvNode* inner = Group("collision3d=polygon");
    inner->AddChild(CollisionMesh(c));
    boxed->AddChild(inner);
    HvNode* plain = Group("");
    plain->AddChild(CollisionMesh(d));
    HvNode* hidden = Group("collision3d=polygon");
    hidden->AddChild(CollisionMesh(e));
    hidden->SetHidden(true);
    root.AddChild(boxed);
    root.AddChild(plain);
    root.AddChild(hidden);

    OrlSimController object;
    object.InitCollisionGeometry(root.AsInterface(), false);
    EXPECT_TRUE(object.polygonModels.Count() == 0) << "no scene interface published: nothing listed";

    HvSceneInterface scene;
    HvSceneInterface::Publish(&scene);
    // The same object is used again: the call without a scene listed nothing, so no entry is left
    // over from it.
    object.InitCollisionGeometry(root.AsInterface(), false);
    // The box node's own mesh b is passed over, but the walk still goes down into it and finds c.
    // Mesh d has no key above it in its own group, and e is hidden.
    EXPECT_EQ(Listed(object), (std::vector<void*>{&a, &c})) << "polygon nodes only, children unforced";

    OrlSimController forced;
    forced.InitCollisionGeometry(boxed->AsInterface(), true);
    // Force holds for the node passed in only; c is listed because its own group says polygon.
    EXPECT_EQ(Listed(forced), (std::vector<void*>{&b, &c})) << "force takes the box node's own meshes";

    OrlSimController unkeyed;
    unkeyed.InitCollisionGeometry(plain->AsInterface(), true);
    EXPECT_TRUE(unkeyed.polygonModels.Count() == 0) << "a node without the key adds nothing, even forced";

    OrlSimController all;
    all.CollectAllCollisionGeometry(root.AsInterface());
    // Parents come before their children and siblings in the order added. Hidden e stays out here
    // too.
    EXPECT_EQ(Listed(all), (std::vector<void*>{&a, &b, &c, &d})) << "every collidable node, keys or not";
    // A null root is accepted and leaves the four entries in place.
    all.CollectAllCollisionGeometry(nullptr);
    EXPECT_EQ(all.polygonModels.Count(), 4);

    // The published pointer refers to a local, so it is withdrawn before that local goes out of
    // scope.
    HvSceneInterface::Publish(nullptr);
    Dismantle(root);
}
