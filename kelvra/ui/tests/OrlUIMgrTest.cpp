// The UI manager's mouse look: the game bindings' mouse movement (196, 197)
// and analog movement (209, 210) become the controlled object's turn (7),
// look up and down (8) and moves (9, 10), to the local player, while mouse
// input is on (172).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "ui/OrlUIMgr.h"

namespace {

constexpr int32_t kSoldier = 12;
// Ten pixels give 0.08727, whose arctangent is a turn of about 0.08705 radians.
constexpr float kPerPixel = 0.008727f; // the options' default radians per pixel

// Keeps every posted message instead of delivering it.
class CapturingRouter : public HvGameMessageMgr {
public:
    // Publishing makes this the router that Existing() returns, so it has to be made before the UI
    // manager registers its handlers.
    CapturingRouter() : HvGameMessageMgr(515) { Publish(this); }
    ~CapturingRouter() override
    {
        Clear();
        // Withdraws only itself; a router published later stays in place.
        if (Existing() == this) Publish(nullptr);
    }
    void Post(HvGameMessage* m, bool) override
    {
        if (!m) return;
        // The poster may release its message right after posting, so the list holds a reference of
        // its own, which Clear gives back.
        m->AddRef();
        posted.push_back(m);
    }
    void Clear()
    {
        for (HvGameMessage* m : posted) m->Release();
        posted.clear();
    }
    std::vector<HvGameMessage*> posted;
};

// An object manager that answers one field of view for every id.
class FixedViewObjects : public IOrlObjectMgr {
public:
    // previous_ is read before Publish replaces the current manager, and the destructor puts it
    // back. Such objects must therefore end in the reverse order of their making.
    explicit FixedViewObjects(float fov) : fov_(fov), previous_(Existing()) { Publish(this); }
    ~FixedViewObjects() { Publish(previous_); }
    int32_t Initialize() override { return 0; }
    HvRunnable* GetManager() override { return nullptr; }
    HvGameObject* GetGameObject(int32_t) const override { return nullptr; }
    uint16_t GetObjectType(int32_t) const override { return 0; }
    bool IsObjectLive(int32_t) const override { return false; }
    int32_t AllocateObjectId() override { return -1; }
    void RegisterObjectHandler(uint16_t, int32_t, IHvGameObjectMessageHandler*, bool) override {}
    void RegisterObjectHandlerUnowned(uint16_t, int32_t, IHvGameObjectMessageHandler*) override {}
    void UnregisterObjectHandler(uint16_t, int32_t) override {}
    uint8_t GetObjectMgrFlag() const override { return 0; }
    // The one answer these tests depend on; the other overrides are there only to complete the
    // interface.
    float GetFieldOfView(int32_t) override { return fov_; }
    IOrlSimController* GetSimController(int32_t) override { return nullptr; }
    ISimHuman* GetSimHuman(int32_t) override { return nullptr; }
    ISimVehicle* GetSimVehicle(int32_t) override { return nullptr; }

private:
    float fov_;
    IOrlObjectMgr* previous_;
};

class OrlUIMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HvFileData::CreateGlobal();
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        // The router comes before the state and UI managers, and TearDown takes everything down in
        // the reverse order.
        router = new CapturingRouter;
        router->Initialize();
        state = OrlStateMgr::GetInstance();
        state->Initialize("Kelvra", "");
        ui = OrlUIMgr::GetInstance();
        // A failed assertion here keeps the test body from running without handlers.
        ASSERT_EQ(ui->RegisterHandlers(), 0);
    }
    void TearDown() override
    {
        ui->Shutdown();
        ui->Release();
        // Releases the captured messages while the state manager, the class registry and the file
        // data still exist.
        router->Clear();
        state->Release();
        router->Release();
        delete classes;
        HvFileData::DestroyGlobal();
    }
    // Delivers a message from this machine to the registered handlers and
    // hands back what they posted.
    std::vector<HvGameMessage*>& Deliver(uint16_t id, std::vector<HvObject*> params)
    {
        // Drops the messages of the delivery before, so the result holds only what this one
        // caused.
        router->Clear();
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        router->DeliverLocal(m);
        // Gives back the reference from Create. What the handlers posted stays alive through the
        // router's own references.
        m->Release();
        // This is the router's own list, not a copy: the next Deliver or Mouse call empties it and
        // releases its messages, so results must be read before that.
        return router->posted;
    }
    // Mouse messages carry the object's id first and the movement second.
    std::vector<HvGameMessage*>& Mouse(uint16_t id, int32_t delta)
    {
        return Deliver(id, {HvLong::Create(kSoldier), HvLong::Create(delta)});
    }
    // Hands out the live options, so a change made by a test is what the handlers read at the next
    // message.
    OrlOptions& Options() { return *state->GetOptions(); }

    HvClassUtils* classes = nullptr;
    CapturingRouter* router = nullptr;
    OrlStateMgr* state = nullptr;
    OrlUIMgr* ui = nullptr;
};

// The angle is the arctangent of pixels times radians per pixel. For 196 the sign is turned round;
// for 197 it is kept unless mouseLookReverseY is set, so -4 gives about -0.0349, or +0.0349 with
// the option. A movement of 0 still posts a message.
TEST_F(OrlUIMgrTest, MouseMovementTurnsAndPitchesTheNamedObject)
{
    struct Case {
        uint16_t id;
        int32_t delta;
        bool reverseY;
        uint16_t posted;
        float angle;
    } cases[] = {
        {196, 10, false, 7, -std::atan(kPerPixel * 10.0f)}, // to the right: a negative turn
        {196, -3, false, 7, std::atan(kPerPixel * 3.0f)},
        {196, 0, false, 7, 0.0f},
        {197, -4, false, 8, std::atan(kPerPixel * -4.0f)},
        {197, -4, true, 8, std::atan(kPerPixel * 4.0f)}, // the option turns the vertical round
        {196, 10, true, 7, -std::atan(kPerPixel * 10.0f)},  // but not the horizontal
    };
    for (const Case& c : cases) {
        // Set for every case, because the options keep their value from one pass to the next.
        Options().mouseLookReverseY = c.reverseY;
        const auto& out = Mouse(c.id, c.delta);
        ASSERT_EQ(out.size(), 1u) << c.id << " " << c.delta;
        EXPECT_EQ(out[0]->GetId(), c.posted);
        ASSERT_EQ(out[0]->GetParamCount(), 2);
        EXPECT_EQ(out[0]->GetParam(0)->GetTypeId(), HvLong::kTypeId);
        EXPECT_EQ(out[0]->GetParam(0)->AsLong(), kSoldier);
        EXPECT_FLOAT_EQ(out[0]->GetParam(1)->AsFloat(), c.angle) << c.id << " " << c.delta;
        EXPECT_EQ(out[0]->GetRecipients(), 1u) << "the local player (0)";
    }
}

TEST_F(OrlUIMgrTest, AZoomedViewTurnsMoreSlowlyAndABrokenViewAngleTurnsUnzoomed)
{
    // A quarter circle, so the tangent of its half is 1. Halving that gives 0.5, and the zoomed
    // angle becomes 2 * atan(0.5), about 0.927 radians.
    const float defaultFov = 1.5707964f;
    // Zoom 2: the view's half-angle tangent is half the default one's.
    const float zoomed = 2.0f * std::atan(std::tan(defaultFov / 2.0f) / 2.0f);
    // Twenty pixels make 0.17454. Unzoomed the turn is about 0.1728; at zoom 2 the value is first
    // divided by 0.6 + 2 = 2.6, which leaves about 0.0670.
    struct Case {
        float fov;
        float expected;
    } cases[] = {
        {defaultFov, -std::atan(kPerPixel * 20.0f)},
        {zoomed, -std::atan(kPerPixel * 20.0f / (1.0f * 0.6f + 2.0f))},
        {0.0f, -std::atan(kPerPixel * 20.0f)},          // no angle: no zoom, no division by zero
        {std::nanf(""), -std::atan(kPerPixel * 20.0f)}, // nor a nonsense one
    };
    for (const Case& c : cases) {
        // Lives for one pass only, so each case puts the former object manager back before the
        // next one publishes its own.
        FixedViewObjects objects(c.fov);
        const auto& out = Mouse(196, 20);
        ASSERT_EQ(out.size(), 1u);
        // The tolerance leaves room for the rounding of the tangents and arctangents on the way to
        // the zoom.
        EXPECT_NEAR(out[0]->GetParam(1)->AsFloat(), c.expected, 1e-5f) << c.fov;
    }
}

TEST_F(OrlUIMgrTest, AnalogMovementGivesDirectionAndSpeedClassByTheThresholds)
{
    // The default thresholds: shuffle 10, normal 30, fast 100 (each strict).
    struct Case {
        // Direction is 1 or 0 for 209 and 3 or 2 for 210, the lower number for negative movement;
        // zero counts as positive. Speed goes by the size of the movement: up to 10 is 0, 11 to 30
        // is 3, 31 to 100 is 1 and above that 2. INT32_MIN has no positive counterpart in 32 bits,
        // so a plain negation would not do.
        uint16_t id;
        int32_t delta;
        uint16_t posted;
        int32_t direction;
        int32_t speed;
    } cases[] = {
        {209, 0, 9, 1, 0},    {209, 10, 9, 1, 0},  {209, 11, 9, 1, 3},   {209, -30, 9, 0, 3},
        {209, -31, 9, 0, 1},  {209, 100, 9, 1, 1}, {209, -101, 9, 0, 2}, {210, 0, 10, 3, 0},
        {210, -31, 10, 2, 1}, {210, 150, 10, 3, 2},
        {209, INT32_MIN, 9, 0, 2}, // the largest movement is fast, not a wrapped negative
    };
    for (const Case& c : cases) {
        const auto& out = Mouse(c.id, c.delta);
        ASSERT_EQ(out.size(), 1u) << c.id << " " << c.delta;
        EXPECT_EQ(out[0]->GetId(), c.posted);
        ASSERT_EQ(out[0]->GetParamCount(), 3);
        EXPECT_EQ(out[0]->GetParam(0)->AsLong(), kSoldier);
        EXPECT_EQ(out[0]->GetParam(1)->AsInt(), c.direction) << c.id << " " << c.delta;
        EXPECT_EQ(out[0]->GetParam(2)->AsInt(), c.speed) << c.id << " " << c.delta;
    }
    Options().moveFastThreshold = 20;
    // 25 is class 3 by default. With the fast threshold at 20 it becomes class 2, although it is
    // still below the normal threshold of 30, so the fast test has to win.
    EXPECT_EQ(Mouse(209, 25)[0]->GetParam(2)->AsInt(), 2) << "the options are read each time";
}

TEST_F(OrlUIMgrTest, MouseInputOffPostsNothingAndAShortMessageIsDropped)
{
    EXPECT_TRUE(ui->IsMouseInputOn()) << "on after construction";
    Deliver(172, {HvBool::Create(false)});
    EXPECT_FALSE(ui->IsMouseInputOn());
    // The switch covers the analog messages as well as the mouse look.
    for (uint16_t id : {196, 197, 209, 210}) EXPECT_TRUE(Mouse(id, 40).empty()) << id;
    Deliver(172, {HvBool::Create(true)});
    EXPECT_EQ(Mouse(196, 40).size(), 1u);
    // No delta, or nothing at all: there is nothing to turn.
    EXPECT_TRUE(Deliver(196, {HvLong::Create(kSoldier)}).empty());
    EXPECT_TRUE(Deliver(209, {}).empty());
    EXPECT_TRUE(Deliver(172, {}).empty());
    EXPECT_TRUE(ui->IsMouseInputOn()) << "an empty 172 changes nothing";
}

TEST_F(OrlUIMgrTest, ShutdownTakesTheHandlersOff)
{
    ui->Shutdown();
    // The manager itself still exists here; only its handlers are gone from the router.
    EXPECT_TRUE(Mouse(196, 5).empty());
    ASSERT_EQ(ui->RegisterHandlers(), 0); // for TearDown's shutdown
}

} // namespace

namespace {

// The cursor quad: 32 x 32 pixels, its top-left corner on the mouse pixel's
// centre, in fractions of the device.
struct CursorCase {
    int32_t mouseX, mouseY, width, height;
    // Edges as fractions of the width and height. They may fall below 0 or above 1.
    float left, top, right, bottom;
};

class OrlUICursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(OrlUICursorTest, QuadCornersFollowTheMouse)
{
    const CursorCase& c = GetParam();
    HvUISurface quad(1);
    OrlUIMgr::PlaceCursor(quad, c.mouseX, c.mouseY, c.width, c.height);
    // Vertices run top left, top right, bottom left, bottom right. For the mouse at 320, 240 on
    // 640 x 480, x goes from 319.5 / 640 to 351.5 / 640, which is 32 pixels.
    const float x[4] = {c.left, c.right, c.left, c.right}, y[4] = {c.top, c.top, c.bottom, c.bottom};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.vertices[size_t(i)].x, x[i], 1e-6f) << "vertex " << i;
        EXPECT_NEAR(quad.vertices[size_t(i)].y, y[i], 1e-6f) << "vertex " << i;
    }
    // One placement marks the vertices as changed exactly once.
    EXPECT_EQ(quad.verticesChanged, 1u);
}

// The first and last cases put the mouse in opposite corners of the screen, where the quad hangs
// over the edge: it is neither clamped nor shrunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrlUICursorTest,
    ::testing::Values(CursorCase{0, 0, 640, 480, -0.5f / 640, -0.5f / 480, 31.5f / 640, 31.5f / 480},
                      CursorCase{320, 240, 640, 480, 319.5f / 640, 239.5f / 480, 351.5f / 640, 271.5f / 480},
                      CursorCase{320, 240, 1024, 768, 319.5f / 1024, 239.5f / 768, 351.5f / 1024, 271.5f / 768},
                      CursorCase{1023, 767, 1024, 768, 1022.5f / 1024, 766.5f / 768, 1054.5f / 1024,
                                 798.5f / 768}));

TEST(OrlUICursorTest, NoDeviceSizeLeavesTheQuad)
{
    HvUISurface quad(1);
    // One zero size is enough to refuse the placement, which would otherwise divide by it. Vertex
    // 1, the top right one, would have moved to 41.5 / width, so its x staying 0 shows that
    // nothing was written.
    OrlUIMgr::PlaceCursor(quad, 10, 10, 0, 480);
    EXPECT_EQ(quad.verticesChanged, 0u);
    EXPECT_EQ(quad.vertices[1].x, 0.0f);
}

} // namespace
