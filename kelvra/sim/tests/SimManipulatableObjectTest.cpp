// Manipulatable objects on the sample map's yard: creation from message 346,
// the collision keys of the main and the alternate model, operating once
// (message 425 for a removable item, the alternate model for a device),
// reset, the operating motion, and the save stream with its truncations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "PropGame.h"
#include "scene/HvSimShape.h"
#include "sim/props/SimManipulatableObject.h"
#include "testing/MapWriter.h"

namespace {

// Builds a one-box room. The name matters beyond the room itself: Shows() refers to geometry by
// the same string, so the two have to match for a node to display the box.
mapwriter::Room Box(const std::string& name, const mapwriter::Vec3& lo, const mapwriter::Vec3& hi)
{
    mapwriter::Room r;
    r.name = name;
    mapwriter::AddBox(r, lo, hi);
    return r;
}

// A group node whose model record string (its property text) is keys.
std::string Node(const std::string& name, const std::string& keys, const mapwriter::Vec3& at,
                 const std::vector<std::string>& children = {})
{
    // The children are chunks that are already serialized, so a tree is built from the inside out.
    // The position is relative to the parent node.
    return mapwriter::NodeChunk(47, name, mapwriter::NodeRecord(keys, at), children);
}

std::string Shows(const std::string& geometry) { return mapwriter::ModelReference(geometry, true); }

// "console.pob": no 2-D key on its root, a 3-D box; a 1.0 x 0.6 x 1.2 panel
// keyed "box" and a screen keyed "cylinder" (not a box). "console_used.pob":
// a 3-D cylinder and no 2-D key, 2.0 x 1.0 x 0.5.
std::string ConsoleModel()
{
    // The panel is 1.2 high and the screen's node sits at z 1.2 with 0.3 of height, so the whole
    // model reaches z 1.5. The screen is there to show that a node with geometry but another key
    // than "box" adds no collision box.
    const std::vector<mapwriter::Room> g = {Box("mo_panel", {-0.5f, -0.3f, 0.0f}, {0.5f, 0.3f, 1.2f}),
                                            Box("mo_screen", {-0.2f, -0.05f, 0.0f}, {0.2f, 0.05f, 0.3f})};
    const std::string tree =
        Node("console", "collision3d=box\n", {0, 0, 0},
             {Node("panel", "collision2d=box\n", {0, 0, 0}, {Shows("mo_panel")}),
              Node("screen", "collision2d=cylinder\n", {0, 0, 1.2f}, {Shows("mo_screen")})});
    return mapwriter::WritePOB(g, tree);
}

std::string UsedConsoleModel()
{
    // Each figure differs from the console's, so a test can tell which model the collision was
    // taken from: height 0.5 against 1.5, and a larger horizontal half extent of 1.0 against 0.5.
    const std::vector<mapwriter::Room> g = {Box("mo_used", {-1.0f, -0.5f, 0.0f}, {1.0f, 0.5f, 0.5f})};
    return mapwriter::WritePOB(g, Node("console_used", "collision3d=cylinder\n", {0, 0, 0}, {Shows("mo_used")}));
}

// Fixture for driving the object the way the game does. Place() makes an object and feeds it a
// creation message directly, while Operate() goes through the message manager and reaches the
// object by its id. The tests then read the object's fields, the log text and the count of posted
// messages.
class ManipTest : public ::testing::Test, public propkit::PropGame {
protected:
    void SetUp() override
    {
        game.Write("data/equip/console.pob", ConsoleModel());
        game.Write("data/equip/console_used.pob", UsedConsoleModel());
        ASSERT_TRUE(StartProps()) << DataGameFolder::LogText();
        // Make() asks for the object by class id, so the factory has to be registered first. If
        // StartProps() fails, the assertion above leaves SetUp and the test body is not run.
        HvClassUtils::GetInstance()->Register(SimManipulatableObject::kClassId, &SimManipulatableObject::Create);
    }
    // Message 346 as the simulation manager builds it.
    HvGameMessage* CreationMessage(const HvVector3& at, float heading, const char* model, bool removable,
                                   const char* alternate, int32_t motion = 619)
    {
        // The lookup is raised by 1.0 so that a point on the floor, z 0, is searched for at z 1,
        // clear of the floor plane. When no level is found the message carries id 0.
        HvSimLevel* l = scene->FindLevelAtPoint(at + HvVector3(0, 0, 1.0f));
        HvGameMessage* m = HvGameMessage::Create(SimManipulatableObject::kMsgCreate);
        // Parameters are read by position, so this order is the message format. The fixed 2.5,
        // 0.75 and false come back in the tests as operatingTime, extraValue and extraFlag.
        m->AddParam(HvStr::Create(HvString("switch1")));
        m->AddParam(HvFloat3::Create(at));
        // The heading is sent as a unit vector in the ground plane: 0 gives (1, 0, 0), and a
        // quarter turn gives (0, 1, 0) to within rounding.
        m->AddParam(HvFloat3::Create(HvVector3(std::cos(heading), std::sin(heading), 0.0f)));
        m->AddParam(HvUShort::Create(l ? l->id : 0));
        m->AddParam(HvFloat::Create(2.5f));
        m->AddParam(HvInt::Create(motion));
        m->AddParam(HvStr::Create(HvString(model)));
        m->AddParam(HvBool::Create(removable));
        m->AddParam(HvStr::Create(HvString(alternate)));
        m->AddParam(HvFloat::Create(0.75f));
        m->AddParam(HvBool::Create(false));
        // The caller owns the returned message and releases it after InitFromMessage.
        return m;
    }
    SimManipulatableObject* Make()
    {
        // Each object takes a fresh id, which keeps a posted operate message from reaching an
        // object made earlier in the same test.
        return dynamic_cast<SimManipulatableObject*>(
            objects->CreateGameObject(SimManipulatableObject::kClassId, nextId++, 0));
    }
    SimManipulatableObject* Place(const HvVector3& at, bool removable, const char* alternate,
                                  const char* model = "console.pob", float heading = 0.0f, int32_t motion = 619)
    {
        SimManipulatableObject* o = Make();
        if (!o) return nullptr;
        HvGameMessage* m = CreationMessage(at, heading, model, removable, alternate, motion);
        o->InitFromMessage(m);
        m->Release();
        // The object is returned even when its models failed to load, so a non-null result does
        // not mean it was placed. Tests that depend on placement check mainModel or room as well.
        return o;
    }
    void Operate(const SimManipulatableObject& o)
    {
        // The first parameter addresses the object. PostAndRelease gives up the reference, so
        // there is no Release here, and the tests look at the result straight after, relying on
        // delivery within the call.
        HvGameMessage* m = HvGameMessage::Create(SimManipulatableObject::kMsgOperate);
        m->AddParam(HvLong::Create(o.GetObjectId()));
        m->AddParam(HvLong::Create(99));
        OrlMessageMgr::GetInstance()->PostAndRelease(m);
    }
};

TEST_F(ManipTest, CreationPlacesTheModelInTheYardWithItsCollisionKeys)
{
    // A quarter turn swaps the panel's x and y extents, so a placement that moved the model
    // without turning it would fail the checks below.
    SimManipulatableObject* o = Place({50, 50, 0}, false, "console_used.pob", "console.pob", 3.14159265f / 2);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->mainModel, nullptr) << DataGameFolder::LogText();
    EXPECT_TRUE(o->IsManipulatable());
    EXPECT_FALSE(o->IsDamageable());
    EXPECT_FALSE(o->IsDisabled());
    EXPECT_EQ(o->room, yard);
    EXPECT_EQ(o->level && o->level->room, true);
    EXPECT_EQ(std::string(o->name.CStr()), "switch1");
    EXPECT_EQ(o->operatingTime, 2.5f);
    EXPECT_EQ(o->extraValue, 0.75f);
    EXPECT_EQ(o->extraFlag, 0);
    EXPECT_EQ(o->currentModel, o->mainModel);
    ASSERT_NE(o->alternateModel, nullptr);
    EXPECT_NEAR(o->worldCentre.x, 50.0f, 1e-5f);
    // Facing +y: the reference forward (1, 0, 0) turns onto the direction.
    HvVector3 f;
    o->worldRotation.RotateVector(f, HvVector3(1, 0, 0));
    EXPECT_NEAR(f.y, 1.0f, 1e-5f);
    EXPECT_NEAR(o->rootNode()->worldPosition.x, 50.0f, 1e-5f);

    // No "collision2d=" on the main model: box; its "collision3d=box".
    EXPECT_EQ(o->collisionKind, HvSimController::kShapeBox);
    EXPECT_EQ(o->movementMode, HvSimController::kShapeBox);
    ASSERT_EQ(o->modelBoxValid, 1);
    EXPECT_NEAR(o->modelBox.max.z, 1.5f, 1e-5f) << "the screen stands on the panel";
    // Only the panel is a keyed box holding geometry; the screen says cylinder.
    ASSERT_EQ(o->collisionBoxes.size(), 1u);
    EXPECT_EQ(std::string(o->collisionBoxes[0].node->GetName().CStr()), "panel");
    EXPECT_NEAR(o->collisionBoxes[0].box.max.x, 0.5f, 1e-5f);
    ASSERT_EQ(o->subBoxes.Count(), 1);
    // The world reads the box where the placed panel stands, turned with it.
    EXPECT_NEAR(o->subBoxes[0].node->GetLocalCentre().x, 50.0f, 1e-4f);
    HvVector3 boxForward;
    o->subBoxes[0].node->GetLocalRotation().RotateVector(boxForward, HvVector3(1, 0, 0));
    EXPECT_NEAR(boxForward.y, 1.0f, 1e-4f);
    // A ray along +y meets the turned panel (0.5 deep along x, 1.0 wide along y) at y = 49.5.
    const HvVector3 from(50.0f, 47.0f, 0.5f), along(0, 1, 0);
    HvVector3 localHit, hit, localNormal, normal;
    float distance = 100.0f;
    const HvModelPolygon* polygon = nullptr;
    uint8_t hitKind = 0;
    uint32_t hitCode = 0;
    ASSERT_TRUE(o->IntersectRay(HvRay(from, along), from, localHit, hit, distance, localNormal, normal, 100.0f,
                                polygon, hitKind, hitCode, 0, 0));
    EXPECT_NEAR(hit.y, 49.5f, 1e-4f);
    EXPECT_NEAR(distance, 2.5f, 1e-4f);
    // The first call wrote 2.5 here, so the distance is set back before the second ray.
    distance = 100.0f;
    // x 50.4 lies outside the turned panel's 50.3 but inside the 50.5 an unturned one would reach,
    // so this miss proves that the ray test uses the rotation.
    const HvVector3 beside(50.4f, 47.0f, 0.5f);
    EXPECT_FALSE(o->IntersectRay(HvRay(beside, along), beside, localHit, hit, distance, localNormal, normal, 100.0f,
                                 polygon, hitKind, hitCode, 0, 0))
        << "0.4 to the side passes the 0.6-deep panel";
    EXPECT_GT(o->voxelLinks.Count(), 0) << "linked into the yard's voxels";
}

TEST_F(ManipTest, ARemovableObjectPostsOne425AndCountsAsDestroyed)
{
    SimManipulatableObject* o = Place({50, 50, 0}, true, "");
    ASSERT_NE(o, nullptr);
    MessageRecorder removals(SimManipulatableObject::kMsgRemove);
    Operate(*o);
    Operate(*o);
    EXPECT_EQ(removals.count, 1) << "a second 459 is ignored";
    EXPECT_TRUE(o->IsDisabled());
    EXPECT_EQ(o->currentModel, o->mainModel);

    // Reset makes it operable again.
    o->Reset();
    EXPECT_FALSE(o->IsDisabled());
    Operate(*o);
    // Three operate messages, two removals: the second was swallowed while the object was
    // disabled, and the third counted because Reset had cleared the flag.
    EXPECT_EQ(removals.count, 2);
}

TEST_F(ManipTest, ADeviceShowsItsAlternateModelWithItsOwnCollision)
{
    SimManipulatableObject* o = Place({50, 50, 0}, false, "console_used.pob");
    ASSERT_NE(o, nullptr);
    MessageRecorder removals(SimManipulatableObject::kMsgRemove);
    Operate(*o);
    EXPECT_EQ(removals.count, 0);
    EXPECT_TRUE(o->IsDisabled()) << "the placement after the switch keeps the operated flag";
    ASSERT_EQ(o->currentModel, o->alternateModel);
    // Both models remain children of the root, so the child count does not tell which one is in
    // use; currentModel does.
    EXPECT_EQ(o->rootNode()->children.Count(), 2) << "the main model stays attached";
    // After a switch a missing "collision2d=" means none; "collision3d=cylinder".
    EXPECT_EQ(o->collisionKind, HvSimController::kShapeNone);
    EXPECT_EQ(o->movementMode, HvSimController::kShapeCylinder);
    // Both figures come from the alternate model's 2.0 x 1.0 x 0.5 box: the height is 0.5 and the
    // radius is max(2.0, 1.0) / 2 = 1.0.
    EXPECT_NEAR(o->hitHeight, 0.5f, 1e-5f);
    EXPECT_NEAR(o->hitRadius, 1.0f, 1e-5f) << "half the larger horizontal extent";
    // The alternate has no node keyed as a 2-D box, so the list must be emptied on the switch. A
    // leftover panel box would keep blocking where the old model stood.
    EXPECT_TRUE(o->collisionBoxes.empty());
    EXPECT_EQ(o->room, yard);

    // Reset clears the flag but keeps the changed model.
    o->Reset();
    EXPECT_FALSE(o->IsDisabled());
    // After a reset the flag and the model no longer agree, so IsDisabled() cannot be used to work
    // out which model is current.
    EXPECT_EQ(o->currentModel, o->alternateModel);
}

TEST_F(ManipTest, WithoutAnAlternateModelOperatingOnlySetsTheFlag)
{
    // No alternate named, and one that fails to load: both work without it.
    for (const char* alternate : {"", "missing.pob"}) {
        // Cleared on each pass so that the search below sees this object's messages alone. An
        // empty name must log nothing, while a missing file must log its name.
        DataGameFolder::LogText().clear();
        SimManipulatableObject* o = Place({50, 50, 0}, false, alternate);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->mainModel, nullptr);
        EXPECT_EQ(o->alternateModel, nullptr);
        const bool logged = DataGameFolder::LogText().find(
                                "SimManipulatableObject::InitializeModels: Couldn't load model missing.pob\n") !=
                            std::string::npos;
        EXPECT_EQ(logged, std::string(alternate) == "missing.pob");
        MessageRecorder removals(SimManipulatableObject::kMsgRemove);
        Operate(*o);
        EXPECT_TRUE(o->IsDisabled());
        EXPECT_EQ(o->currentModel, o->mainModel);
        // Without a switch the collision is left as first set up. Working it out again by the rule
        // used after a switch would turn the missing 2-D key into no shape.
        EXPECT_EQ(o->collisionKind, HvSimController::kShapeBox);
        EXPECT_EQ(removals.count, 0);
    }
}

TEST_F(ManipTest, AMainModelThatFailsToLoadLeavesTheObjectUnplaced)
{
    SimManipulatableObject* o = Place({50, 50, 0}, false, "", "nowhere.pob");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->mainModel, nullptr);
    // Two messages are expected: one names the file, the other reports that the object gave up on
    // its models.
    EXPECT_NE(DataGameFolder::LogText().find("SimManipulatableObject::InitializeModels: Couldn't load model "
                                             "nowhere.pob\n"),
              std::string::npos);
    EXPECT_NE(DataGameFolder::LogText().find("SimManipulatableObject: Could not initialize models\n"),
              std::string::npos);
    EXPECT_EQ(o->voxelLinks.Count(), 0);
    // Operating it still only sets the flag.
    Operate(*o);
    EXPECT_TRUE(o->IsDisabled());
}

TEST_F(ManipTest, AMalformedCreationMessageIsDroppedWhole)
{
    SimManipulatableObject* o = Make();
    ASSERT_NE(o, nullptr);
    HvGameMessage* m = HvGameMessage::Create(SimManipulatableObject::kMsgCreate);
    m->AddParam(HvStr::Create(HvString("short")));
    m->AddParam(HvFloat3::Create(HvVector3(50, 50, 0)));
    o->InitFromMessage(m); // ten parameters missing
    m->Release();
    EXPECT_EQ(o->mainModel, nullptr);
    // The name was present as the first parameter, so an empty name shows that nothing is stored
    // until the whole message has been accepted.
    EXPECT_EQ(std::string(o->name.CStr()), "");

    // This message is complete, so it is the value check and not the parameter count that has to
    // refuse it.
    HvGameMessage* n = CreationMessage({std::numeric_limits<float>::quiet_NaN(), 50, 0}, 0, "console.pob", false, "");
    o->InitFromMessage(n);
    n->Release();
    EXPECT_EQ(o->mainModel, nullptr) << "a position that is not a number";
}

TEST_F(ManipTest, TheStateMessageIsAcceptedAndIgnored)
{
    SimManipulatableObject* o = Place({50, 50, 0}, true, "");
    ASSERT_NE(o, nullptr);
    HvGameMessage* m = HvGameMessage::Create(SimManipulatableObject::kMsgState);
    m->AddParam(HvLong::Create(o->GetObjectId()));
    OrlMessageMgr::GetInstance()->PostAndRelease(m);
    EXPECT_FALSE(o->IsDisabled());
    // The record is a pointer to the object's own first state, not a copy, so it must not be used
    // after the object is gone.
    EXPECT_EQ(o->GetStateRecord(), &o->states[0]);
    EXPECT_EQ(o->GetStateRecord()->GetTypeId(), 174);
}

TEST_F(ManipTest, NoMotionAndItsCrouchedVariantLiePastTheMotionTable)
{
    struct Case {
        int32_t motion;
        bool has;
        int32_t standing, crouched;
    } cases[] = {
        {619, false, 619, 619}, // the mission named no motion
        {620, false, 619, 619}, // 619's crouched variant
        {5, true, 5, 6},
        {0, true, 0, 1},
        {-1, false, 619, 619},
        {700, false, 619, 619},
    };
    for (const Case& c : cases) {
        SimManipulatableObject* o = Place({50, 50, 0}, false, "", "console.pob", 0.0f, c.motion);
        ASSERT_NE(o, nullptr);
        // The raw number is kept even when it is out of range; the fallback is applied on request.
        // So 700 is stored as 700, yet OperatingMotionFor gives 619 for both stances. A valid
        // motion's crouched variant is the next number, 5 giving 6, and 0 is a real motion, so it
        // cannot stand for "none".
        EXPECT_EQ(o->operatingMotion, c.motion);
        EXPECT_EQ(o->HasOperatingMotion(), c.has) << c.motion;
        EXPECT_EQ(o->OperatingMotionFor(0), c.standing) << c.motion;
        EXPECT_EQ(o->OperatingMotionFor(1), c.crouched) << c.motion;
    }
}

TEST_F(ManipTest, TheSaveStreamRestoresFieldsPlacementAndTheOperatedLook)
{
    // Position, heading and motion differ from the helper's usual values, so a field that was not
    // restored shows up.
    SimManipulatableObject* device = Place({50, 52, 0}, false, "console_used.pob", "console.pob", 1.0f, 7);
    ASSERT_NE(device, nullptr);
    Operate(*device);
    std::stringstream bytes;
    device->Write(bytes);

    SimManipulatableObject* back = Make();
    ASSERT_NE(back, nullptr);
    back->Read(bytes);
    // Read returns no result; the stream's state is how it reports failure.
    ASSERT_TRUE(bytes) << DataGameFolder::LogText();
    EXPECT_EQ(back->operatingTime, 2.5f);
    EXPECT_EQ(back->operatingMotion, 7);
    EXPECT_EQ(std::string(back->modelFile.CStr()), "console.pob");
    EXPECT_EQ(std::string(back->alternateFile.CStr()), "console_used.pob");
    EXPECT_TRUE(back->IsDisabled());
    EXPECT_EQ(back->currentModel, back->alternateModel) << "an operated device shows its alternate model";
    EXPECT_EQ(back->room, yard);
    EXPECT_NEAR(back->worldCentre.y, 52.0f, 1e-5f);
    EXPECT_NEAR(back->direction.x, std::cos(1.0f), 1e-6f);
    // The heading lies in the ground plane, so the turn is about z, and w and z are the components
    // that carry it.
    EXPECT_NEAR(back->worldRotation.w, device->worldRotation.w, 1e-6f);
    EXPECT_NEAR(back->worldRotation.z, device->worldRotation.z, 1e-6f);
    std::stringstream again;
    back->Write(again);
    // str() returns the whole buffer whatever has been read from it, so the original bytes can
    // still be compared after Read.
    EXPECT_EQ(again.str(), bytes.str()) << "the read object writes the same bytes";

    // An operated removable object comes back out of the world, silently.
    SimManipulatableObject* item = Place({50, 50, 0}, true, "");
    ASSERT_NE(item, nullptr);
    Operate(*item);
    std::stringstream itemBytes;
    item->Write(itemBytes);
    // Created after the item was operated, so the item's own removal message is not counted and
    // any message seen here would come from Read.
    MessageRecorder removals(SimManipulatableObject::kMsgRemove);
    SimManipulatableObject* gone = Make();
    ASSERT_NE(gone, nullptr);
    gone->Read(itemBytes);
    ASSERT_TRUE(itemBytes);
    EXPECT_TRUE(gone->IsDisabled());
    // The operated flag decides this: the fresh object below has the same position and setup, but
    // is put back in the yard.
    EXPECT_EQ(gone->room, nullptr);
    EXPECT_EQ(gone->voxelLinks.Count(), 0);
    EXPECT_EQ(removals.count, 0);

    // A fresh object comes back operable.
    SimManipulatableObject* fresh = Place({50, 50, 0}, true, "");
    std::stringstream freshBytes;
    fresh->Write(freshBytes);
    SimManipulatableObject* freshBack = Make();
    freshBack->Read(freshBytes);
    ASSERT_TRUE(freshBytes);
    EXPECT_FALSE(freshBack->IsDisabled());
    EXPECT_EQ(freshBack->room, yard);
}

TEST_F(ManipTest, ATruncatedOrNonFiniteStreamIsRefused)
{
    SimManipulatableObject* o = Place({50, 50, 0}, false, "console_used.pob");
    ASSERT_NE(o, nullptr);
    std::stringstream bytes;
    o->Write(bytes);
    const std::string whole = bytes.str();
    // Tries each proper prefix, from empty to one byte short. The full length is left out because
    // it is valid. A new object per cut keeps one attempt from influencing the next.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::stringstream cut(whole.substr(0, n));
        SimManipulatableObject* r = Make();
        ASSERT_NE(r, nullptr);
        r->Read(cut);
        EXPECT_TRUE(cut.fail()) << "cut at " << n;
        // Read has to take in and check the entire stream before it loads a model, or a late cut
        // would leave a half-built object.
        EXPECT_EQ(r->mainModel, nullptr) << "nothing half-taken at " << n;
    }
    // The root position's x (12 + 16 bytes from the end) becomes NaN.
    std::string bad = whole;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The stream ends with three position floats, 12 bytes, and then 16 more, so x starts 28 bytes
    // from the end. Anything appended to Write moves this offset.
    std::memcpy(&bad[whole.size() - 28], &nan, 4);
    std::stringstream in(bad);
    SimManipulatableObject* r = Make();
    r->Read(in);
    // The length is intact here, so the stream does not run out by itself; Read must mark it as
    // failed when it meets the bad value.
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(r->mainModel, nullptr);
}

} // namespace
