// The effect library: the registration table, creation by family, the shared
// resources on a fake resource source, the host registry, saving through the
// families, and the wind and gusts.
#include "effects/EffectManager.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effects/tests/EffectTestKinds.h"
#include "scene/nodes/HvNode.h"

using effecttest::Billboard;
using effecttest::Halo;

namespace {

// Surfaces and models are tagged pointers into the fake's own tables.
class FakeResources : public HvEffectResources {
public:
    // The name is logged before the lookup, so the first surface gets slot 1 and slot 0 stays free
    // for the billboard model. A missing file still uses up a slot. The pointers are only
    // compared, so nothing may read through them.
    HvSurface* AcquireSurface(const HvString& name) override
    {
        acquired.push_back(name.CStr());
        if (std::string(name.CStr()) == "missing.hvb") return nullptr;
        return reinterpret_cast<HvSurface*>(&surfaceSlots[acquired.size()]);
    }
    void ReleaseSurface(HvSurface*) override { ++surfacesReleased; }
    // The state is the surface's address plus one, which lets a test tell from the pointer alone
    // which surface a state was made from.
    void* MakeTextureState(HvSurface* s) override
    {
        ++statesMade;
        return reinterpret_cast<char*>(s) + 1;
    }
    void ReleaseTextureState(void*) override { ++statesReleased; }
    // Each loaded model is a real heap node that comes back through DeleteModel, while a clone
    // belongs to whoever asked for it.
    HvNode* LoadModel(const HvString& name) override
    {
        return std::string(name.CStr()) == "missing.qob" ? nullptr : new HvNode;
    }
    HvNode* CloneModel(const HvNode*) override { return new HvNode; }
    void DeleteModel(HvNode* m) override
    {
        delete m;
        ++modelsDeleted;
    }
    void* LoadBillboardModel(const HvString&) override { return billboard ? &surfaceSlots[0] : nullptr; }
    void ReleaseBillboardModel(void*) override { ++billboardsReleased; }

    std::vector<std::string> acquired;
    char surfaceSlots[256] = {};
    int surfacesReleased = 0, statesMade = 0, statesReleased = 0, modelsDeleted = 0, billboardsReleased = 0;
    bool billboard = true;
};

// The fake is declared before the library, so it is destroyed after it.
struct Library : ::testing::Test {
    FakeResources fake;
    EffectManager library;
    void SetUp() override { EffectManager::SetResources(&fake); }
    void TearDown() override
    {
        // Shutdown has to come before the resources are unset, because its releases go through the
        // fake. The registries are static and would carry one test's types into the next if they
        // were not cleared.
        library.Shutdown();
        EffectManager::ClearRegistries();
        EffectManager::SetResources(nullptr);
    }
};

// Words not given stay zero. The list must not be longer than HvEffectWords, since the index is
// not checked.
HvEffectWords Words(std::initializer_list<uint32_t> w)
{
    HvEffectWords out{};
    int i = 0;
    for (uint32_t v : w) out[i++] = v;
    return out;
}

TEST_F(Library, RegistersTheTableInItsOrder)
{
    ASSERT_TRUE(library.Initialize());
    EXPECT_EQ(EffectManager::LoadFunctionCount(), 96);
    // One count per family, and together they make the 96 registrations: 10 + 59 + 10 + 1 + 5 + 7
    // + 1 + 3. A type added to the table changes its family's entry here and the total in both
    // tests that check it.
    const std::vector<int32_t> sizes = {10, 59, 10, 0, 0, 1, 5, 7, 0, 1, 3};
    for (int32_t f = 0; f < EffectManager::kFamilyCount; ++f) EXPECT_EQ(EffectManager::FamilySize(f), sizes[f]) << f;
    EXPECT_STREQ(EffectManager::RegistrationFile(42), "particle_effect33.pob");
    EXPECT_STREQ(EffectManager::RegistrationFile(72), "kelvra_under.hvb");
    EXPECT_EQ(library.BillboardModelCount(), 1);
}

TEST_F(Library, InitializeTwiceRegistersOnce)
{
    library.Initialize();
    library.Initialize();
    EXPECT_EQ(EffectManager::LoadFunctionCount(), 96);
    EXPECT_EQ(EffectManager::FamilySize(1), 59);
}

TEST_F(Library, CreationReachesTheTypesGlobalRegistration)
{
    library.Initialize();
    // Particle effects: type index is the third word.
    EXPECT_EQ(EffectManager::CreateParticleEffect(Words({0, 0, 32})), nullptr) << "the bare library installs no particle types";
    // Registrations are numbered across families: the 10 decals take 0 to 9, so particle type 32
    // is registration 10 + 32 = 42.
    EXPECT_EQ(EffectManager::LastPendingRegistration(), 42);
    EffectManager::CreateLight(Words({0, 0, 6})); // built: nothing pending
    // Still 42, because only a type without a built creator records itself as pending.
    EXPECT_EQ(EffectManager::LastPendingRegistration(), 42);
    // The decal family keeps its type index in the sixth word, not the third.
    EffectManager::CreateDecal(Words({0, 0, 0, 0, 0, 9}));
    EXPECT_EQ(EffectManager::LastPendingRegistration(), 9);
}

struct OutOfRange {
    int32_t family;
    uint32_t type;
};

// Each row runs as its own test on a fresh library with the full table registered.
class RefusedCreation : public Library, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(RefusedCreation, GivesNoneAndCallsNoCreator)
{
    library.Initialize();
    EffectManager::CreateDecal(Words({0, 0, 0, 0, 0, 9})); // a known last pending: 9
    HvEffectWords w{};
    // The type word's position differs by family, so it is looked up. All other words stay zero.
    w[EffectManager::kFamilyTypeWord[GetParam().family]] = GetParam().type;
    EXPECT_EQ(EffectManager::Create(GetParam().family, w), nullptr);
    // Had any unbuilt type's creator been reached, it would have replaced the 9.
    EXPECT_EQ(EffectManager::LastPendingRegistration(), 9);
}

// The first eleven rows use each family's own size, the first index past its end; for the empty
// families 3, 4 and 8 that is already 0. The last two are negative when read as signed, so a check
// for type < size on a signed value would let them through.
INSTANTIATE_TEST_SUITE_P(Table, RefusedCreation,
                         ::testing::Values(OutOfRange{0, 10}, OutOfRange{1, 59}, OutOfRange{2, 10},
                                           OutOfRange{3, 0}, OutOfRange{4, 0}, OutOfRange{5, 1}, OutOfRange{6, 5},
                                           OutOfRange{7, 7}, OutOfRange{8, 0}, OutOfRange{9, 1},
                                           OutOfRange{10, 3}, OutOfRange{10, 0xffffffffu},
                                           OutOfRange{1, 0x80000000u}));

HvEffectWords g_rest;
// Keeps the words it was handed, so the test can see what dispatch passed on, and makes a real
// halo.
HvEffectElement* MakeHalo(const HvEffectWords& rest)
{
    g_rest = rest;
    return Halo::Class::Create();
}
std::vector<std::pair<int, HvEffectElement*>> g_restored;
// The template number gives each registration its own function, so the recorded number tells which
// type's restore was called.
template <int N>
void RestoreHalo(HvEffectElement* e)
{
    g_restored.emplace_back(N, e);
}

TEST_F(Library, DispatchWritesTheTypeIndexAndPassesTheOtherWords)
{
    Halo::Install();
    // Starting from empty registries makes the three registrations below halo types 0, 1 and 2.
    EffectManager::ClearRegistries();
    EffectManager::RegisterHalo(nullptr, &MakeHalo, &RestoreHalo<0>);
    EffectManager::RegisterHalo(nullptr, &MakeHalo, &RestoreHalo<1>);
    EffectManager::RegisterHalo(nullptr, &MakeHalo, &RestoreHalo<2>);
    HvEffectElement* e = EffectManager::CreateHalo(Words({11, 12, 2, 14, 15, 16, 17, 18, 19}));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->effectIndex, 2);
    // The third word, 2, was the type index and is taken out. The words behind it move up one
    // place, and the tail reads zero.
    EXPECT_EQ(g_rest, Words({11, 12, 14, 15, 16, 17, 18, 19}));

    // Saved and read back, the halo goes to the third type's restore.
    std::ostringstream out;
    library.Write(out);
    // All live elements go before the read, so the halo found afterwards can only come from the
    // stream.
    library.Reset(false);
    g_restored.clear();
    std::istringstream in(out.str());
    ASSERT_TRUE(library.Read(in));
    ASSERT_EQ(g_restored.size(), 1u);
    EXPECT_EQ(g_restored[0].first, 2);
    EXPECT_EQ(g_restored[0].second->effectIndex, 2);
    Halo::Uninstall();
}

TEST_F(Library, SavedFormIsElevenEmptyCountsWithoutElements)
{
    library.Initialize();
    std::ostringstream out;
    library.Write(out);
    // Eleven families with a four-byte count each give 44 bytes, all zero when nothing is alive.
    EXPECT_EQ(out.str(), std::string(44, '\0'));
    std::istringstream in(out.str());
    EXPECT_TRUE(library.Read(in));
}

TEST_F(Library, ReadRefusesAnIndexTheFamilyDoesNotHave)
{
    Halo::Install();
    EffectManager::ClearRegistries();
    // Halo type 0 is the only one, so any higher index in the stream is past the family's end.
    EffectManager::RegisterHalo(nullptr, &MakeHalo, &RestoreHalo<0>);
    std::string bytes(40, '\0'); // families 0..9 empty
    bytes += effecttest::Bytes({1, 0, 0, 0, 14, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::istringstream in(bytes);
    g_restored.clear();
    EXPECT_FALSE(library.Read(in));
    EXPECT_TRUE(g_restored.empty());
    // A refused read must leave no half-made element behind.
    EXPECT_EQ(Halo::Class::Live().Count(), 0);
    Halo::Uninstall();
}

TEST_F(Library, ResetKeepsPersistentAndClearsAll)
{
    Billboard::Install();
    Billboard::Class::Create()->persistent = 1;
    Billboard::Class::Create();
    // True spares elements marked persistent, so one of the two survives. The second reset, with
    // false, takes that one as well.
    library.Reset(true);
    EXPECT_EQ(Billboard::Class::Live().Count(), 1);
    library.Reset(false);
    EXPECT_EQ(Billboard::Class::Live().Count(), 0);
    Billboard::Uninstall();
}

// ---- shared resources ----

int g_bases[3][2];
template <int N, int Surfaces>
void LoadSurfaces(int32_t s, int32_t m)
{
    g_bases[N][0] = s;
    g_bases[N][1] = m;
    for (int i = 0; i < Surfaces; ++i) EffectManager::AddSharedSurface(HvString(N == 2 ? "missing.hvb" : "s.hvb"));
}

TEST_F(Library, LoadFunctionsGetTheirBaseIndices)
{
    EffectManager::ClearRegistries();
    EffectManager::RegisterBillboard(&LoadSurfaces<0, 2>, nullptr, nullptr);
    EffectManager::RegisterBillboard(&LoadSurfaces<1, 3>, nullptr, nullptr);
    EffectManager::RegisterBillboard(&LoadSurfaces<2, 1>, nullptr, nullptr);
    // Each function's base is the number of surfaces added before it: 0, then 0 + 2 = 2, then 2 +
    // 3 = 5, with 6 in the end.
    EffectManager::LoadSharedResources();
    EXPECT_EQ(g_bases[0][0], 0);
    EXPECT_EQ(g_bases[1][0], 2);
    EXPECT_EQ(g_bases[2][0], 5);
    EXPECT_EQ(EffectManager::SharedSurfaceCount(), 6);
    EXPECT_EQ(EffectManager::SharedTextureStateCount(), 6);
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(EffectManager::GetSharedTextureState(i),
                  reinterpret_cast<char*>(EffectManager::GetSharedSurface(i)) + 1);
    // The missing file: a null surface, no state.
    EXPECT_EQ(EffectManager::GetSharedSurface(5), nullptr);
    EXPECT_EQ(EffectManager::GetSharedTextureState(5), nullptr);
    // Six slots but five states: the missing file keeps its place, so the indices of surfaces
    // added after it do not shift.
    EXPECT_EQ(fake.statesMade, 5);
    // Just below, just past the end, and an index so large that multiplying it by a four-byte size
    // wraps to 0 in 32 bits. No shared model was added, so every model index is out of range too.
    for (int32_t bad : {-1, 6, 1 << 30}) {
        EXPECT_EQ(EffectManager::GetSharedTextureState(bad), nullptr);
        EXPECT_EQ(EffectManager::GetSharedSurface(bad), nullptr);
        EXPECT_EQ(EffectManager::CreateSharedModelInstance(bad), nullptr);
    }
    // TearDown shuts the library down a second time, so Shutdown has to work on an empty library.
    library.Shutdown();
    // The null surface and its null state are not passed to the release calls.
    EXPECT_EQ(fake.surfacesReleased, 5);
    EXPECT_EQ(fake.statesReleased, 5);
    EXPECT_EQ(EffectManager::SharedSurfaceCount(), 0);
}

TEST_F(Library, SharedModelsAndTheirInstances)
{
    EffectManager::AddSharedModel(HvString("a.qob"));
    EffectManager::AddSharedModel(HvString("missing.qob"));
    HvNode* copy = EffectManager::CreateSharedModelInstance(0);
    ASSERT_NE(copy, nullptr);
    // The instance is the caller's to delete. It does not go through DeleteModel and so is not in
    // the count below.
    delete copy;
    EXPECT_EQ(EffectManager::CreateSharedModelInstance(1), nullptr) << "a model that did not load";
    library.Shutdown();
    EXPECT_EQ(fake.modelsDeleted, 1);
}

TEST_F(Library, MissingBillboardModelReleasesNothing)
{
    // Must be set before Initialize, which is when the billboard model is loaded.
    fake.billboard = false;
    library.Initialize();
    EXPECT_EQ(library.BillboardModelCount(), 0);
    library.Shutdown();
    EXPECT_EQ(fake.billboardsReleased, 0);
}

// ---- hosts ----

TEST_F(Library, HostRegistry)
{
    HvTransformNode a, b, c;
    a.hostId = 1;
    b.hostId = 2;
    c.hostId = 3;
    for (HvTransformNode* n : {&a, &b, &c, &a}) EffectManager::RegisterHost(n);
    EXPECT_EQ(EffectManager::HostCount(), 3) << "a duplicate is ignored";
    EffectManager::UnregisterHost(&a);
    // Removal moves the last host into the gap, so a, b, c becomes c, b. Positions are therefore
    // not stable across an unregister, and code should look hosts up by id.
    EXPECT_EQ(EffectManager::HostAt(0), &c);
    EXPECT_EQ(EffectManager::HostAt(1), &b);
    EXPECT_EQ(EffectManager::FindHost(2), &b);
    EXPECT_EQ(EffectManager::FindHost(1), nullptr);
    EXPECT_EQ(EffectManager::FindHost(-1), nullptr);
    {
        // The node is never unregistered by hand; leaving this scope destroys it, and that alone
        // must remove the entry or the registry would hold a dangling pointer.
        HvTransformNode gone;
        gone.hostId = 9;
        EffectManager::RegisterHost(&gone);
        EXPECT_EQ(EffectManager::FindHost(9), &gone);
    }
    EXPECT_EQ(EffectManager::FindHost(9), nullptr) << "a destroyed node leaves the registry";
    EXPECT_EQ(EffectManager::HostCount(), 2);
    EffectManager::UnregisterHost(&b);
    EffectManager::UnregisterHost(&c);
}

TEST_F(Library, LoadFindsItsHostAgain)
{
    Halo::Install();
    EffectManager::ClearRegistries();
    // The stream holds the host's id, not its address, so the restore function has to look the
    // node up and attach again.
    EffectManager::RegisterHalo(nullptr, &MakeHalo, [](HvEffectElement* e) {
        e->AttachTo(EffectManager::FindHost(e->ownerId));
    });
    HvTransformNode node;
    node.hostId = 5;
    EffectManager::RegisterHost(&node);
    HvEffectElement* e = EffectManager::CreateHalo(Words({0, 0, 0}));
    e->AttachTo(&node);
    std::ostringstream out;
    library.Write(out);
    // Destroying the element also takes it off the node, so the single attachment counted at the
    // end comes from the load.
    library.Reset(false);
    EXPECT_EQ(node.attachments.Count(), 0);
    std::istringstream in(out.str());
    ASSERT_TRUE(library.Read(in));
    ASSERT_EQ(Halo::Class::Live().Count(), 1);
    EXPECT_EQ(Halo::Class::Live().Head()->Owner(), &node);
    EXPECT_EQ(node.attachments.Count(), 1);
    Halo::Uninstall();
    EffectManager::UnregisterHost(&node);
}

// ---- wind and gusts ----

TEST_F(Library, FixedWindAndItsGusts)
{
    library.SetFixedWind(true);
    library.Random().Seed(5);
    // The wind must stay at full strength along x whatever the time step.
    for (float t : {0.0f, 16.0f, 33.0f}) {
        library.Update(t, nullptr);
        EXPECT_EQ(EffectManager::Wind().strength, 1.0f);
        EXPECT_EQ(EffectManager::Wind().direction, HvVector3(1, 0, 0));
    }
    for (int i = 0; i < EffectGustTable::kChannels; ++i) {
        EXPECT_GE(library.Channel(i).amplitude, 2.0f);
        EXPECT_LT(library.Channel(i).amplitude, 4.0f);
    }
    library.SetFixedWind(false);
}

TEST_F(Library, WanderingWindStaysBounded)
{
    library.Random().Seed(9);
    // The wind is static and may hold another test's values, so the starting point is set here to
    // match last.
    EffectManager::Wind().strength = 1.0f;
    EffectManager::Wind().direction = HvVector3(1, 0, 0);
    float last = 1.0f;
    for (int i = 0; i < 2000; ++i) {
        library.Update(float(i) * 16.0f, nullptr);
        const float s = EffectManager::Wind().strength;
        // One update moves the strength by at most 0.1, with a little room for float rounding.
        // Negative strengths are allowed, and the direction stays level.
        EXPECT_LE(std::abs(s - last), 0.1f + 1e-6f);
        EXPECT_GE(s, -1.0f);
        EXPECT_LE(s, 1.0f);
        EXPECT_EQ(EffectManager::Wind().direction.z, 0.0f);
        last = s;
    }
}

TEST_F(Library, GustRowsAtAFixedSeed)
{
    library.Random().Seed(1234);
    library.Update(1000.0f, nullptr);
    // A copy, so the rows below compare with the gust as it started even while the library goes on
    // updating.
    const EffectManager::GustChannel g = library.Channel(0);
    EXPECT_GE(g.attack, 2000.0f);
    EXPECT_LT(g.attack, 4000.0f);
    EXPECT_EQ(g.decay, g.attack);
    EXPECT_EQ(g.hold, 5.0f);
    EXPECT_NEAR(g.direction.Length(), 1.0f, 1e-5f);
    // The sway is the level direction turned a quarter turn and halved.
    EXPECT_EQ(g.sway, HvVector3(g.direction.y, -g.direction.x, 0) * 0.5f);
    // Rows through the gust's life: (time into the gust, amplitude, direction offset along sway).
    struct Row {
        float age, amplitude, swayFactor;
    };
    constexpr float kHalfPi = 1.570796326795f;
    const float a = g.attack;
    // Strength is the sine of fraction times amplitude times a quarter turn, so the amplitude
    // scales the angle and not the height: at amplitude 2 the halfway point gives 1 and the full
    // fraction 0. The sway climbs to 0.5 at mid-attack, returns to 0 at the hold and mirrors to
    // -0.5 in the decay.
    const std::vector<Row> rows = {
        {0.0f, 0.0f, 0.0f},
        {a * 0.25f, std::sin(0.25f * g.amplitude * kHalfPi), 0.25f},
        {a * 0.5f, std::sin(0.5f * g.amplitude * kHalfPi), 0.5f},
        {a * 0.75f, std::sin(0.75f * g.amplitude * kHalfPi), 0.25f},
        {a + 2.0f, std::sin(g.amplitude * kHalfPi), 0.0f},
        {a + 5.0f + a * 0.5f, std::sin(0.5f * g.amplitude * kHalfPi), -0.5f},
        {a + 5.0f + a + 2.0f, 0.0f, 0.0f},
    };
    // The rows must stay in rising time order, because a time that goes back restarts the
    // channels.
    for (const Row& r : rows) {
        library.Update(1000.0f + r.age, nullptr);
        const HvBendEntry& e = library.Gusts().entries[0];
        EXPECT_NEAR(e.strength, r.amplitude, 1e-4f) << r.age;
        const HvVector3 want = g.direction + g.sway * r.swayFactor;
        EXPECT_NEAR(e.direction.x, want.x, 1e-3f) << r.age;
        EXPECT_NEAR(e.direction.y, want.y, 1e-3f) << r.age;
        EXPECT_EQ(library.Channel(0).start, 1000.0f) << "no restart inside the gust";
    }
    // The last row, at 2a + 7, was still in the rest; 2a + 11 is past it.
    library.Update(1000.0f + 2 * a + 11.0f, nullptr);
    EXPECT_EQ(library.Channel(0).start, 1000.0f + 2 * a + 11.0f) << "restarts after the rest";
    // A time that goes backwards restarts every channel.
    library.Update(10.0f, nullptr);
    for (int i = 0; i < EffectGustTable::kChannels; ++i) EXPECT_EQ(library.Channel(i).start, 10.0f) << i;
}

TEST_F(Library, GustsDrawOnlyFromTheEffectsGenerator)
{
    const uint32_t shared = g_HvRandom.NextInt();
    g_HvRandom.Seed(77);
    // Drawing from a copy tells the next value without advancing the shared generator.
    const uint32_t expect = HvRandom(g_HvRandom).NextInt();
    library.Update(0.0f, nullptr);
    // Going back in time restarts every channel and so forces fresh draws, which must not touch
    // the shared generator.
    library.Update(-5.0f, nullptr);
    EXPECT_EQ(g_HvRandom.NextInt(), expect);
    (void)shared;
}

TEST_F(Library, UpdateAndDrawFanOutToBuiltKinds)
{
    Billboard::Install();
    Halo::Install();
    Billboard::Class::Create();
    Halo::Class::Create();
    // The counters are static, so they are zeroed after the elements exist and right before the
    // calls being counted.
    Billboard::updates = Billboard::draws = Halo::draws = 0;
    library.Update(250.0f, nullptr);
    library.Render(nullptr);
    EXPECT_EQ(Billboard::updates, 1);
    EXPECT_EQ(Billboard::lastTime, 250.0f);
    EXPECT_EQ(Billboard::draws, 1);
    EXPECT_EQ(Halo::draws, 0) << "halos draw in their own pass";
    library.RenderHalos(nullptr);
    EXPECT_EQ(Halo::draws, 1);
    Billboard::Uninstall();
    Halo::Uninstall();
}

} // namespace
