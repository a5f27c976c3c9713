// The menus' 3-D view: its tracks sampled at times around their keys, its
// two framings, and a draw that sets the camera up for the view's rectangle
// and puts it back afterwards.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/HvClock.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "ui/game/UIView3D.h"

namespace view3dtest {

// The expected positions in the tests are worked out by hand from these keys, with the value
// running in a straight line between two of them.
HvLinearPositionKey PositionKey(float time, HvVector3 v)
{
    HvLinearPositionKey k;
    k.time = time;
    k.value = v;
    return k;
}

HvSlerpRotationKey RotationKey(float time, HvQuaternion q)
{
    HvSlerpRotationKey k;
    k.time = time;
    k.rotation = q;
    return k;
}

// Holds copies of the camera's values at the moment of the draw. Render puts the camera back
// before it returns, so a test reading the camera itself afterwards would see only the menu's
// values.
struct Seen {
    int draws = 0;
    float fov = 0, aspect = 0, left = 0, right = 0, top = 0, bottom = 0;
    HvVector3 position;
    HvRoom* room = nullptr;
};

// The view with its drawing step noted instead of drawn.
class NotedView : public UIView3D {
public:
    Seen seen;

protected:
    // Render calls this between setting the camera up and putting it back. Counting the draws lets
    // a test tell a skipped draw from one whose noted values happen to be zero.
    void DrawModel(HvCamera& c) override
    {
        ++seen.draws;
        seen.fov = c.fieldOfView;
        seen.aspect = c.aspect;
        seen.left = c.viewport.minX;
        seen.right = c.viewport.maxX;
        seen.top = c.viewport.minY;
        seen.bottom = c.viewport.maxY;
        seen.position = c.localPosition;
        // The cast holds only because every test here gives the view an HvSceneCamera; with a
        // plain HvCamera it would be undefined behaviour.
        seen.room = static_cast<HvSceneCamera&>(c).room;
    }
};

void ExpectNear(const HvVector3& a, const HvVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(UIView3DTest, PositionTrackAtTimesAroundItsKeys)
{
    struct Row {
        const char* what;
        std::vector<HvLinearPositionKey> keys;
        float t;
        HvVector3 value;
        uint32_t current; // the current key afterwards
    };
    // The segments differ in length, so the fraction must be taken over the segment's own time: at
    // 2.0 it is (2 - 1) / (3 - 1) = 0.5, and y is half of 20.
    const std::vector<HvLinearPositionKey> three = {PositionKey(0, {0, 0, 0}), PositionKey(1, {10, 0, 0}),
                                                    PositionKey(3, {10, 20, 0})};
    // Keys 1 and 2 share a time, so the segment between them has no length. Exactly at 1.0 the
    // first of the two is taken, x = 4; at 1.5 sampling runs from the second, index 2, and y is
    // half of 8.
    const std::vector<HvLinearPositionKey> equal = {PositionKey(0, {0, 0, 0}), PositionKey(1, {4, 0, 0}),
                                                    PositionKey(1, {8, 0, 0}), PositionKey(2, {8, 8, 0})};
    // At or past the last key the value is that key's, yet the current key is expected to be 0,
    // not the last index.
    const Row rows[] = {
        {"before the first key", three, -1.0f, {0, 0, 0}, 0},
        {"at the first key", three, 0.0f, {0, 0, 0}, 0},
        {"inside the first segment", three, 0.5f, {5, 0, 0}, 0},
        {"exactly an inner key", three, 1.0f, {10, 0, 0}, 1},
        {"inside the second segment", three, 2.0f, {10, 10, 0}, 1},
        {"at the last key", three, 3.0f, {10, 20, 0}, 0},
        {"past the last key", three, 7.0f, {10, 20, 0}, 0},
        {"one key at any time", {PositionKey(2, {1, 2, 3})}, 0.5f, {1, 2, 3}, 0},
        {"one key after it", {PositionKey(2, {1, 2, 3})}, 9.0f, {1, 2, 3}, 0},
        {"equal times: the first of them", equal, 1.0f, {4, 0, 0}, 1},
        {"before equal times", equal, 0.5f, {2, 0, 0}, 0},
        {"after equal times", equal, 1.5f, {8, 4, 0}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new view for each row keeps the current key one sample leaves behind from influencing
        // the next.
        UIView3D view;
        view.positionKeys = r.keys;
        view.FitPositionTrack();
        const HvVector3 v = view.SamplePosition(r.t);
        // Dividing by the zero length between equal keys would give an infinity or NaN, so this is
        // checked before the values are compared.
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        ExpectNear(v, r.value);
        EXPECT_EQ(view.currentPositionKey, r.current);
    }
}

TEST(UIView3DTest, RotationTrackTurnsBetweenItsKeys)
{
    UIView3D view;
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn, pi / 2, is
    // written with pi / 4.
    const float s = std::sin(3.14159265f / 4), c = std::cos(3.14159265f / 4);
    view.rotationKeys = {RotationKey(0, {0, 0, 0, 1}), RotationKey(2, {0, 0, s, c})};
    view.FitRotationTrack();
    const HvQuaternion half = view.SampleRotation(1.0f);
    // Halfway between no turn and a quarter turn about z: an eighth.
    EXPECT_NEAR(half.z, std::sin(3.14159265f / 8), 1e-5f);
    // The eighth turn is pi / 4, hence pi / 8 here. Interpolation rounds, so a tolerance is
    // allowed; past the last key that key's rotation comes back unchanged and is compared exactly.
    EXPECT_NEAR(half.w, std::cos(3.14159265f / 8), 1e-5f);
    const HvQuaternion end = view.SampleRotation(5.0f);
    EXPECT_EQ(end, (HvQuaternion{0, 0, s, c}));
}

TEST(UIView3DTest, FittingWidensTheTimeRangeAndUpdateMovesTheCamera)
{
    UIView3D view;
    // With no keys in either track, Update must leave the camera position at zero.
    view.Update(1.0f);
    ExpectNear(view.cameraPosition, {0, 0, 0});
    view.positionKeys = {PositionKey(0.5f, {0, 0, 0}), PositionKey(2.5f, {4, 0, 0})};
    view.rotationKeys = {RotationKey(1.0f, {0, 0, 0, 1}), RotationKey(4.0f, {0, 0, 0, 1})};
    // Set to something other than 0 so that the checks below prove each fit starts its track again
    // from the first key.
    view.currentPositionKey = view.currentRotationKey = 1;
    view.FitPositionTrack();
    view.FitRotationTrack();
    // The range covers both tracks: the start is the smaller of 0.5 and 1.0, the end the larger of
    // 2.5 and 4.0. Fitting the rotation track must not move the start up to 1.0.
    EXPECT_EQ(view.startTime, 0.5f);
    EXPECT_EQ(view.endTime, 4.0f);
    EXPECT_EQ(view.currentPositionKey, 0u);
    EXPECT_EQ(view.currentRotationKey, 0u);
    view.loopMode = 7; // the controller hands the time on as it is
    // Key times are absolute, not counted from the start: (1.5 - 0.5) / (2.5 - 0.5) = 0.5, half of
    // the way to x = 4.
    view.Update(1.5f);
    ExpectNear(view.cameraPosition, {2, 0, 0});
}

TEST(UIView3DTest, FramingsSetTheFieldOfViewAndTheCameraPosition)
{
    UIView3D view;
    const float pi = 3.14159265f;
    // A new view already has the normal framing's field of view, before any call to SetFraming.
    EXPECT_FLOAT_EQ(view.fieldOfView, 231 * pi * 0.25f / 640);
    view.closeFraming = 1;
    view.SetFraming();
    // About 0.206 radians against 0.283 for the normal framing. 168 is also the close rectangle's
    // width on a 640-wide display, as the scaling test shows: (410 - 74) / 2.
    EXPECT_FLOAT_EQ(view.fieldOfView, 168 * pi * 0.25f / 640);
    ExpectNear(view.cameraPosition, {-9.24f, 0, 0.912f});
    // Going back shows that the close framing leaves nothing behind in either value.
    view.closeFraming = 0;
    view.SetFraming();
    EXPECT_FLOAT_EQ(view.fieldOfView, 231 * pi * 0.25f / 640);
    ExpectNear(view.cameraPosition, {-4.8f, 0, 0.912f});
}

// A copy of the camera fields the view changes for its draw, taken before Render because Render
// works on the caller's own camera.
struct CameraState {
    explicit CameraState(const HvSceneCamera& c)
        : fov(c.fieldOfView), aspect(c.aspect), left(c.viewport.minX), right(c.viewport.maxX),
          top(c.viewport.minY), bottom(c.viewport.maxY),
          position(c.localPosition), room(c.room)
    {
    }
    // Compares member by member and exactly, without tolerance: the old values must be put back,
    // not worked out again. A field added below joins the comparison by itself but must also be
    // filled in the constructor.
    bool operator==(const CameraState&) const = default;
    float fov, aspect, left, right, top, bottom;
    HvVector3 position;
    HvRoom* room;
};

// Fills in values unlike those the view sets, such as a field of view of 1.0 against less than
// 0.3, so that a field not put back shows up. The rectangle's arguments go left, right, top,
// bottom.
HvSceneCamera& MenuCamera(HvSceneCamera& c, HvRoom* room)
{
    c.fieldOfView = 1.0f;
    c.aspect = 4.0f / 3.0f;
    c.viewport = HvScreenRect(0, 640, 0, 480);
    c.localPosition = {1, 2, 3};
    c.room = room;
    return c;
}

TEST(UIView3DTest, RenderFramesTheCameraForTheDrawAndPutsItBack)
{
    HvRoom menuRoom, viewRoom;
    HvSceneCamera camera;
    MenuCamera(camera, &menuRoom);
    const CameraState before(camera);
    UIModel model;
    struct Row {
        uint8_t close;
        UIView3D::Rect rect;
    };
    // On the 640 by 480 camera the view's rectangles apply unscaled, so the viewport seen must
    // equal them exactly. Both rows share one camera, so anything left over from the first would
    // also spoil the second.
    for (const Row& r : {Row{0, UIView3D::kNormal}, Row{1, UIView3D::kClose}}) {
        SCOPED_TRACE(int(r.close));
        NotedView view;
        view.camera = &camera;
        view.model = &model;
        view.startRoom = &viewRoom;
        view.closeFraming = r.close;
        view.SetFraming();
        view.Render();
        // Without a draw the noted values would still be their defaults, and the checks below
        // would mean nothing.
        ASSERT_EQ(view.seen.draws, 1);
        EXPECT_EQ(view.seen.left, r.rect.left);
        EXPECT_EQ(view.seen.right, r.rect.right);
        EXPECT_EQ(view.seen.top, r.rect.top);
        EXPECT_EQ(view.seen.bottom, r.rect.bottom);
        EXPECT_FLOAT_EQ(view.seen.aspect, (r.rect.right - r.rect.left) / (r.rect.bottom - r.rect.top));
        EXPECT_EQ(view.seen.fov, view.fieldOfView);
        ExpectNear(view.seen.position, view.cameraPosition);
        EXPECT_EQ(view.seen.room, &viewRoom);
        EXPECT_TRUE(CameraState(camera) == before) << "the menu's camera is as it was";
    }
}

TEST(UIView3DTest, TheRectangleScalesWithTheDisplay)
{
    HvRoom room;
    HvSceneCamera camera;
    MenuCamera(camera, &room);
    // Twice 640 by 480 in both directions, so each edge of the close rectangle doubles: 37 to 74,
    // 205 to 410, 95 to 190 and 276 to 552.
    camera.viewport = HvScreenRect(0, 1280, 0, 960);
    UIModel model;
    NotedView view;
    view.camera = &camera;
    view.model = &model;
    // SetFraming is not called here: Render picks the rectangle from this flag by itself, while
    // SetFraming supplies the field of view and position.
    view.closeFraming = 1;
    view.Render();
    EXPECT_EQ(view.seen.left, 74);
    EXPECT_EQ(view.seen.right, 410);
    EXPECT_EQ(view.seen.top, 190);
    EXPECT_EQ(view.seen.bottom, 552);
    EXPECT_EQ(camera.viewport.maxX, 1280);
}

TEST(UIView3DTest, RenderWithoutModelOrCameraDrawsNothing)
{
    HvRoom room;
    HvSceneCamera camera;
    MenuCamera(camera, &room);
    const CameraState before(camera);
    NotedView view;
    view.camera = &camera;
    view.closeFraming = 1;
    view.Render();
    EXPECT_EQ(view.seen.draws, 0);
    EXPECT_TRUE(CameraState(camera) == before);
    UIModel model;
    // The other half of the condition: first a camera without a model, now a model without a
    // camera. Either one missing must stop the draw.
    view.camera = nullptr;
    view.model = &model;
    view.Render();
    EXPECT_EQ(view.seen.draws, 0);
}

// A flight follows the game clock from its start, backwards when reversed,
// and stops at its end unless it repeats. (The caller starting a flight
// takes the controller's restart: track time is the flight's time.)
TEST(UIView3DTest, FlightFollowsTheGameClockAndEnds)
{
    HvRoom room;
    HvSceneCamera camera;
    MenuCamera(camera, &room);
    UIModel model;
    struct Row {
        const char* what;
        bool reverse;
        uint32_t loop;
        float now;
        float x;
        bool playing;
    };
    // The track moves one unit a second, so x equals the flight's time. At 11 that is 11 - 10 = 1,
    // or 4 - 1 = 3 reversed; at 15 the repeating flight wraps 5 to 1. At 14 the flight stops but
    // is still drawn at its end, x = 4.
    const Row rows[] = {
        {"a quarter in", false, 0, 11.0f, 1.0f, true},
        {"reversed, a quarter in", true, 0, 11.0f, 3.0f, true},
        {"at its end it stops", false, 0, 14.0f, 4.0f, false},
        {"a repeating one wraps and goes on", false, 1, 15.0f, 1.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        NotedView view;
        view.camera = &camera;
        view.model = &model;
        view.positionKeys = {PositionKey(0, {0, 0, 0}), PositionKey(4, {4, 0, 0})};
        view.FitPositionTrack();
        view.loopMode = r.loop;
        view.reverse = r.reverse;
        view.startClock = 10.0f;
        view.duration = 4.0f;
        view.playing = 1;
        view.restartPending = 0;
        // The clock is one shared object, and Render takes the flight's time from it, so it must
        // be set before each draw.
        HvClock::GetInstance()->gameTime = r.now;
        view.Render();
        EXPECT_NEAR(view.seen.position.x, r.x, 1e-5f);
        EXPECT_EQ(view.playing != 0, r.playing);
    }
}

// The record owns what the loader built (the sanitizer sees a leak).
TEST(UIView3DTest, ModelRecordDeletesItsScene)
{
    auto* model = new UIModel;
    model->fileName = HvString("menu.hvb");
    model->scene = new HvScene;
    EXPECT_EQ(model->refCount, 0);
    delete model;
}

} // namespace view3dtest

#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvSceneNode.h"

namespace view3dtest {

// A model of two objects: the first's geometry holds "door"; the second's
// geometry holds "window" and "door" again, and a node standing in it holds
// "hatch" and "window" in its geometry child. Lookups go object by object,
// geometry before the nodes.
TEST(UIView3DTest, PartsAreFoundObjectByObjectGeometryFirst)
{
    // The x given to each locator is unique, so it tells which of two parts with the same name was
    // found. None may use 0, which the table below keeps for "none".
    const auto locator = [](const char* name, float x) {
        HvNamedLocator l;
        l.name = HvString(name);
        l.position = HvVector3(x, 0, 0);
        return l;
    };
    HvGeometryNode first, second;
    first.locators.Append(locator("door", 1));
    second.locators.Append(locator("window", 2));
    second.locators.Append(locator("door", 3));
    UIModel model;
    model.scene = new HvScene;
    // The order of creation matters: lookups visit a before b.
    HvRoom* a = model.scene->CreateRoom();
    HvRoom* b = model.scene->CreateRoom();
    a->geometry = &first;
    b->geometry = &second;
    auto* held = new HvGeometryNode;
    held->locators.Append(locator("hatch", 4));
    held->locators.Append(locator("window", 5));
    auto* group = new HvNode;
    // The geometry hangs one level below the standing node's own node, so finding "hatch" needs a
    // search through children.
    group->AddChild(held);
    HvSceneNode standing;
    standing.SetNode(group);
    standing.SetRoom(b);

    struct Row {
        const char* name;
        float x;       // the part found's position; 0: none
        HvRoom* owner; // the object whose geometry holds it
    };
    // "door" gives 1, not 3, because a comes first; "window" gives 2, not 5, because b's geometry
    // comes before its nodes. "hatch" is found as a part but has no owner, since
    // FindObjectWithPart goes by the objects' own geometry alone.
    for (Row r : {Row{"door", 1, a}, Row{"window", 2, b}, Row{"hatch", 4, nullptr}, Row{"roof", 0, nullptr}}) {
        const HvNamedLocator* part = model.FindPart(HvString(r.name));
        if (r.x == 0) {
            EXPECT_EQ(part, nullptr) << r.name;
        } else {
            ASSERT_NE(part, nullptr) << r.name;
            EXPECT_EQ(part->position.x, r.x) << r.name;
        }
        EXPECT_EQ(model.FindObjectWithPart(HvString(r.name)), r.owner) << r.name;
    }
    UIModel empty;
    EXPECT_EQ(empty.FindPart(HvString("door")), nullptr) << "no scene";
    EXPECT_EQ(empty.FindObjectWithPart(HvString("door")), nullptr);

    // Takes the node out of b while b still exists; the rooms go with the model's scene when the
    // test ends.
    standing.SetRoom(nullptr);
    // Both geometries live on the stack, so the rooms let go of them before the scene is deleted.
    a->geometry = b->geometry = nullptr;
}

} // namespace view3dtest
