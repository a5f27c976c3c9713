/*
 * The tests hand HvLight objects to an HvLightMgr and follow each one through three places: the
 * manager's record, found by the light's id, the hardware light index it is given, and the calls
 * that reach a recording Direct3D device. Rig supplies manager and device with an empty log, so
 * calls can be counted from zero. A light needs UpdateTransform before SetLight, because the world
 * values and the update count come from there. The remaining tests look at the record pool, at the
 * view frame and at a manager that has no device.
 */
#include "scene/lights/HvLightMgr.h"

#include "d3d8/RecordingDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A light manager on a recording Direct3D device.
struct Rig {
    Rig()
    {
        d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
        D3DPRESENT_PARAMETERS params;
        params.Windowed = 1;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
        manager.SetDevice(d3d, device);
        // SetDevice sends three render states of its own; they are dropped here so that the tests
        // count only what their lights cause.
        Log().Clear();
    }
    ~Rig()
    {
        device->Release();
        d3d->Release();
    }
    D3D8CallLog& Log() { return *D3D8RecordingAccess::Log(device); }
    uint32_t LastAmbient()
    {
        // Differs from every ambient value the tests expect, so a missing call shows up as a
        // failure and is not taken for black, which is 0.
        uint32_t value = 0xDEADBEEF;
        for (const D3D8Call& c : Log().Of("SetRenderState"))
            if (c.args[0] == D3DRS_AMBIENT) value = c.args[1];
        return value;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    HvLightMgr manager;
};

// The light comes back with an update count of 1, since a new light starts at 0 and
// UpdateTransform adds one.
std::unique_ptr<HvLight> Light(uint32_t type)
{
    auto light = std::make_unique<HvLight>();
    light->lightType = type;
    light->UpdateTransform();
    return light;
}

// A light of type 8 with a chosen mode word.
class ModeLight : public HvLight {
public:
    explicit ModeLight(int32_t m) : mode(m) { lightType = 8; }
    int32_t KindMode() const override { return mode; }
    int32_t mode;
};

} // namespace

TEST(HvLightMgr, DefaultLightAndDeviceSetUp)
{
    HvLightMgr manager;
    const HvLight& d = manager.DefaultLight();
    EXPECT_EQ(d.lightType, 2u);
    EXPECT_FLOAT_EQ(d.range, 200.0f);
    EXPECT_FLOAT_EQ(d.constantAttenuation, 0.0f);
    EXPECT_FLOAT_EQ(d.ambientColor.red, 0.2f);
    EXPECT_FLOAT_EQ(d.diffuseColor.red, 0.0f);
    EXPECT_EQ(d.updateCount, 1u);
    // The default light is not taken from the pool: all 16 records of the first block are still
    // free.
    EXPECT_EQ(manager.RecordCount(), 16);
    EXPECT_EQ(manager.FreeCount(), 16);

    IDirect3D8* d3d = CreateRecordingDirect3D8(D3D8RecordingConfig::Default());
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS params;
    params.Windowed = 1;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
    // Drops whatever creating the device may have logged, so the three calls below belong to
    // SetDevice alone.
    D3D8RecordingAccess::Log(device)->Clear();
    manager.SetDevice(d3d, device);
    const auto calls = D3D8RecordingAccess::Log(device)->Of("SetRenderState");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1}));
    EXPECT_EQ(calls[1].args, (std::vector<uint32_t>{D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}));
    EXPECT_EQ(calls[2].args, (std::vector<uint32_t>{D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR1}));
    device->Release();
    d3d->Release();
}

TEST(HvLightMgr, NinthPointLightFindsNoIndexAndIsNotWritten)
{
    Rig rig;
    // Declared after the rig and so destroyed before it: a dying light gives its record back to
    // the manager, which must still exist then.
    std::vector<std::unique_ptr<HvLight>> lights;
    for (int i = 0; i < 9; ++i) {
        lights.push_back(Light(2));
        rig.manager.SetLight(lights.back().get(), true);
    }
    for (int s = 0; s < 8; ++s) {
        EXPECT_TRUE(rig.manager.SlotUsed(s));
        EXPECT_EQ(rig.manager.Find(lights[s]->id)->managerData.slot, uint32_t(s));
    }
    EXPECT_EQ(rig.manager.EnabledCount(0), 8);
    // The ninth light does get a record, but it stays marked as off. That is why a later SetLight
    // with true still counts as a change and tries again for an index.
    EXPECT_EQ(rig.manager.Find(lights[8]->id)->enabled, 0);
    EXPECT_EQ(rig.Log().Count("SetLight"), 8u);
    EXPECT_EQ(rig.Log().Count("LightEnable"), 8u);

    // Once an index is free the ninth light gets it on its next enabling.
    rig.manager.SetLight(lights[3].get(), false);
    rig.manager.SetLight(lights[8].get(), true);
    EXPECT_EQ(rig.manager.Find(lights[8]->id)->managerData.slot, 3u);
}

TEST(HvLightMgr, AmbientLightsSumIntoTheAmbientState)
{
    Rig rig;
    auto a = Light(0);
    auto b = Light(0);
    for (HvLight* l : {a.get(), b.get()}) l->ambientColor.Set(0.5f, 0.5f, 0.5f, 1.0f);
    rig.manager.SetLight(a.get(), true);
    EXPECT_EQ(rig.LastAmbient(), 0xFF808080u); // 127.5 goes to the even 128
    rig.manager.SetLight(b.get(), true);
    // The colours add up to exactly 1; it is the alpha, 1 + 1 = 2, that would overflow its byte
    // without the clamp.
    EXPECT_EQ(rig.LastAmbient(), 0xFFFFFFFFu); // sums above 1 are clamped
    EXPECT_EQ(rig.manager.AmbientCount(), 2);
    EXPECT_EQ(rig.Log().Count("SetLight"), 0u);
    rig.manager.SetLight(a.get(), false);
    rig.manager.SetLight(b.get(), false);
    EXPECT_EQ(rig.LastAmbient(), 0u);
    // 0.5 and 1 have exact binary forms, so adding and removing them leaves no rounding rest and
    // the sum can be compared with 0 exactly.
    EXPECT_EQ(rig.manager.AmbientSum(), (HvColor{0, 0, 0, 0}));
}

TEST(HvLightMgr, UnchangedLightIsNotWrittenAgain)
{
    Rig rig;
    auto light = Light(2);
    rig.manager.SetLight(light.get(), true);
    const size_t after = rig.Log().Size();
    rig.manager.SetLight(light.get(), true);
    EXPECT_EQ(rig.Log().Size(), after);
    // A moved light is written again while it stays on.
    light->localPosition = HvVector3(1, 2, 3);
    // Carries the new local position into the world values and raises the update count; assigning
    // localPosition alone does neither.
    light->UpdateTransform();
    rig.manager.SetLight(light.get(), true);
    EXPECT_EQ(rig.Log().Count("SetLight"), 2u);
    EXPECT_FLOAT_EQ(rig.manager.HardwareLight(0).Position.z, 3.0f);
}

TEST(HvLightMgr, HardwareLightFromTheRecord)
{
    Rig rig;
    auto spot = Light(5);
    spot->coneAngle = 90.0f;
    spot->intensity = 2.0f;
    spot->diffuseColor.Set(0.25f, 0.5f, 0.5f, 1.0f);
    spot->localDirection = HvVector3(0, -1, 0);
    spot->UpdateTransform();
    rig.manager.SetLight(spot.get(), true);
    const D3DLIGHT8& h = rig.manager.HardwareLight(0);
    EXPECT_EQ(h.Type, D3DLIGHT_SPOT);
    // 90 degrees in radians. Inner and outer cone angle are the same, so the spot has a hard edge.
    EXPECT_FLOAT_EQ(h.Theta, 1.5707964f);
    EXPECT_FLOAT_EQ(h.Phi, 1.5707964f);
    EXPECT_FLOAT_EQ(h.Diffuse.r, 0.5f); // times intensity and diffuse scale
    // Alpha is scaled along with the colours, 1 × 2 = 2, and is not clamped to 1.
    EXPECT_FLOAT_EQ(h.Diffuse.a, 2.0f);
    EXPECT_FLOAT_EQ(h.Direction.y, -1.0f);
    EXPECT_FLOAT_EQ(h.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(h.Attenuation1, 0.0f);
    EXPECT_FLOAT_EQ(h.Falloff, 1.0f);
    const HvLight* r = rig.manager.Find(spot->id);
    // The squares are taken of the whole cone angle, not of half of it: cos² 90° = 0 and sin² 90°
    // = 1. The tolerance is there because the cosine of a float 90 degrees is not exactly 0.
    EXPECT_NEAR(r->coneCosSq, 0.0f, 1e-12f);
    EXPECT_FLOAT_EQ(r->coneSinSq, 1.0f);

    auto point = Light(3);
    point->range = 32.0f;
    // Set only to show that it has no effect: the hardware light below points along z all the
    // same.
    point->localDirection = HvVector3(0, -1, 0);
    point->UpdateTransform();
    rig.manager.SetLight(point.get(), true);
    // The spot holds index 0, so the point light comes next; both kinds draw on the same set of
    // indices.
    const D3DLIGHT8& p = rig.manager.HardwareLight(1);
    EXPECT_EQ(p.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(p.Direction.z, 1.0f); // points get a fixed direction
    EXPECT_FLOAT_EQ(p.Range, 32.0f);
    EXPECT_FLOAT_EQ(rig.manager.Find(point->id)->linearAttenuation, 2.0f); // 64 / range
}

TEST(HvLightMgr, RangeZeroGivesNoInfiniteAttenuation)
{
    Rig rig;
    auto light = Light(7);
    // 64 / range would be infinite here; the record has to hold 0 instead.
    light->range = 0.0f;
    light->UpdateTransform();
    rig.manager.SetLight(light.get(), true);
    EXPECT_EQ(rig.manager.Find(light->id)->linearAttenuation, 0.0f);
}

// Types 0, 1, 4 and 7 pass through unchanged. Type 8 is decided by KindMode: 0 gives 5, 1 gives 1
// and 2 gives 2. Where no rule applies, the record keeps the type it had.
TEST(HvLightMgr, RecordTypesByTheSourceLight)
{
    struct Case {
        uint32_t type;
        int32_t mode;
        // In the rows that do have a rule, previous differs from expected, so a type merely left
        // in place cannot pass.
        uint32_t previous, expected;
    } cases[] = {
        {0, 0, 3, 0}, {1, 0, 3, 1}, {4, 0, 3, 4}, {7, 0, 3, 7},
        {8, 0, 3, 5}, {8, 1, 3, 1}, {8, 2, 3, 2}, {8, 3, 6, 6}, // other modes keep the previous type
        {9, 0, 4, 4}, {0xFFFFFFFFu, 0, 2, 2},
    };
    for (const Case& c : cases) {
        ModeLight light(c.mode);
        light.lightType = c.type;
        EXPECT_EQ(HvLightMgr::RecordType(light, c.previous), c.expected) << c.type << " " << c.mode;
    }
}

TEST(HvLightMgr, RecordsComeInBlocksAndShareChainsById)
{
    HvLightMgr manager;
    HvLight* first = manager.FindOrCreate(0);
    HvLight* collide = manager.FindOrCreate(53); // same chain as 0
    EXPECT_NE(first, collide);
    EXPECT_EQ(manager.Find(0), first);
    EXPECT_EQ(manager.Find(53), collide);
    EXPECT_EQ(manager.Find(106), nullptr);
    EXPECT_EQ(first->enabled, 0);
    // The highest possible count, which no newly updated light has, so a fresh record does not
    // look up to date.
    EXPECT_EQ(first->updateCount, 0xFFFFFFFFu);
    // With ids 0 and 53 this makes 17 records, one more than a block of 16. A second block is
    // added, giving 32 in all and 32 - 17 = 15 free.
    for (uint32_t id = 1; id <= 15; ++id) manager.FindOrCreate(id * 1000);
    EXPECT_EQ(manager.RecordCount(), 32);
    EXPECT_EQ(manager.FreeCount(), 15);
    // The pointer is still the same after the pool has grown: new blocks must not move existing
    // records, since callers hold on to them.
    EXPECT_EQ(manager.FindOrCreate(53), collide);
}

TEST(HvLightMgr, DeadLightsGiveBackTheirRecordAndIndex)
{
    Rig rig;
    // Effect lights come and go for the whole game, each with a new id.
    for (int i = 0; i < 100; ++i) {
        // Destroyed at the end of each pass without being switched off. Its destruction frees
        // record and index, so the next light finds index 0 free again and the pool never grows
        // past its first block.
        auto flash = Light(2);
        rig.manager.SetLight(flash.get(), true);
        EXPECT_TRUE(rig.manager.SlotUsed(0));
    }
    EXPECT_FALSE(rig.manager.SlotUsed(0));
    EXPECT_EQ(rig.manager.EnabledCount(0), 0);
    EXPECT_EQ(rig.manager.RecordCount(), 16);
    EXPECT_EQ(rig.manager.FreeCount(), 16);
    EXPECT_EQ(rig.Log().Of("LightEnable").back().args, (std::vector<uint32_t>{0, 0}));

    // A dead ambient light leaves the ambient sum too.
    auto ambient = Light(0);
    ambient->ambientColor.Set(0.5f, 0.5f, 0.5f, 1);
    rig.manager.SetLight(ambient.get(), true);
    // Kept in a local because the light no longer exists when its record is looked up.
    const uint32_t id = ambient->id;
    ambient.reset();
    EXPECT_EQ(rig.manager.AmbientCount(), 0);
    EXPECT_EQ(rig.LastAmbient(), 0u);
    EXPECT_EQ(rig.manager.Find(id), nullptr);
}

TEST(HvLightMgr, ViewFrameMovesTheLightsAndRefreshBringsThemBack)
{
    Rig rig;
    auto light = Light(5);
    light->localPosition = HvVector3(10, 0, 0);
    light->UpdateTransform();
    rig.manager.SetLight(light.get(), true);
    // A frame at (10, 0, 0) turned a quarter about z.
    rig.manager.UpdateForView(HvVector3(10, 0, 0), HvMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1));
    const D3DLIGHT8& h = rig.manager.HardwareLight(0);
    EXPECT_FLOAT_EQ(h.Position.x, 0.0f);
    EXPECT_NEAR(h.Direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(h.Direction.y, -1.0f, 1e-6f); // (1, 0, 0)·M
    // Builds the hardware lights from the world values again; without it they would stay in the
    // frame of the last view.
    rig.manager.RefreshAll();
    EXPECT_FLOAT_EQ(rig.manager.HardwareLight(0).Position.x, 10.0f);
    EXPECT_FLOAT_EQ(rig.manager.HardwareLight(0).Direction.x, 1.0f);
}

TEST(HvLightMgr, WithoutADeviceRecordsAreKeptAndNothingIsSent)
{
    HvLightMgr manager;
    auto light = Light(2);
    manager.SetLight(light.get(), true);
    // Indices are handed out and taken back even with no device to tell.
    EXPECT_TRUE(manager.SlotUsed(0));
    manager.SetLight(light.get(), false);
    EXPECT_FALSE(manager.SlotUsed(0));
    manager.SetLight(nullptr, true);
}
