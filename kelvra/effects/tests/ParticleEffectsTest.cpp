// The particle element and the particle-effect definitions on models read
// from bytes: the timing (delay, fades, the system's time), the emitter
// frame, the forces each definition gives and what they do to the
// particles, the durations, the trail, the room deflector, the checks of a
// model that cannot serve, the stream form and the restore step.
#include "effects/elements/ParticleEffectDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/tests/EffectTestKinds.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleAffector.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/tests/StateSetStub.h"
#include "testing/MapWriter.h"
#include "testing/SampleParticles.h"
#include "world/HvModelFileLoaders.h"
#include "CorvaneBuildPaths.h"

namespace {

// A plain emitter: 16 sprites a second along +z at speed 1, no forces of its
// own, keyframes to 9600 ticks (2 s of particle time).
std::string PlainEmitter(float endTicks = 9600.0f)
{
    // The time scale is 4800 ticks a second, so the default 9600 gives simEnd = 2 s and an effect
    // duration of 2000 ms, and 4800 gives 1000 ms. The variances are not zero, so a test that
    // scales them can tell a scaled value from an untouched one.
    mapwriter::ParticleSystem p;
    p.capacity = 16;
    p.speed = 1.0f;
    p.lifeTime = 1.5f;
    p.lifeVariance = 0.25f;
    p.size = 0.5f;
    p.sizeVariance = 0.1f;
    p.speedVariance = 0.2f;
    p.endTime = endTicks;
    p.simEnd = endTicks / 4800.0f;
    p.emitEnd = 1.0f;
    const std::string tree = mapwriter::NodeChunk(47, "effect", mapwriter::NodeRecord("", {0, 0, 0}),
                                                  {mapwriter::ParticleSystemChunk(p)});
    return mapwriter::WritePOB({}, tree);
}

// Models from bytes by file name; a name without bytes does not load.
class ParticleByteModels : public HvEffectResources {
public:
    // Surfaces, texture states and billboards come back null here; models are the one resource
    // this class serves.
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString& name) override
    {
        // A name that is not in the map gives null, which is how a test stands in for a file that
        // fails to load: it erases the entry.
        auto it = files.find(name.CStr());
        if (it == files.end()) return nullptr;
        std::istringstream in(it->second, std::ios::binary);
        POBLoader loader;
        return loader.ReadFile(in, name.CStr(), 1 | 2);
    }
    HvNode* CloneModel(const HvNode* m) override { return m ? HvNode::Clone(*m) : nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
    std::map<std::string, std::string> files;
};

// The log takes a plain function, which cannot carry the fixture with it, so the current test's
// line list is reached through this pointer. While it is null, lines are dropped.
std::vector<std::string>* g_particleLines = nullptr;
void CaptureParticleLog(const char* text)
{
    if (g_particleLines) g_particleLines->push_back(text);
}

// The effect manager, the particle definitions and the log are reached through static calls, so
// they outlast a test. SetUp installs them afresh and TearDown takes them down again; library is
// the one manager object the fixture owns, and lines collects what the log says during the test.
struct Particles : ::testing::Test {
    StateSetStub sets; // nodes stream their render-state sets
    ParticleByteModels models;
    EffectManager library;
    std::vector<std::string> lines;

    void SetUp() override
    {
        HvLog::CreateGlobal();
        HvLog::Get()->SetCallback(&CaptureParticleLog);
        g_particleLines = &lines;
        // Every definition gets the same plain model, so differences between effects in a test
        // come from the definitions. A test that needs another model changes the map before it
        // calls Load.
        for (int32_t i = 0; i < HvParticleEffects::kCount; ++i)
            models.files[HvParticleEffects::FileName(i)] = PlainEmitter();
        EffectManager::SetResources(&models);
        // A failed model is reported once and then marked. Without clearing the marks, a test that
        // counts log lines would depend on which tests ran before it.
        HvParticleEffects::ResetLogMarks();
        HvParticleEffects::Install();
    }
    // Kept apart from SetUp so that a test can replace or erase entries in models.files first.
    // Tests that create elements call this before Make.
    void Load()
    {
        library.Initialize();
        EffectManager::LoadSharedResources();
    }
    void TearDown() override
    {
        // Elements go first, while the resources that delete their models are still set. The
        // resources are unset only after the library, the installed kinds and the registries have
        // been cleared.
        HvParticleElement::ReleaseAll(false);
        library.Shutdown();
        EffectManager::SetFamilyTypes(1, nullptr, 0);
        HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Particle), nullptr);
        EffectManager::ClearRegistries();
        EffectManager::SetResources(nullptr);
        // The pointer is cleared before the line list is destroyed with the fixture, so a late
        // message cannot reach a dead vector.
        g_particleLines = nullptr;
        HvLog::Get()->SetCallback(nullptr);
        HvLog::DestroyGlobal();
        // The wind is one shared object, and the force test sets its strength to 2. Left at that,
        // it would push the particles of later tests.
        EffectManager::Wind().strength = 0.0f;
    }
    HvParticleElement* Make(int32_t index, HvParticleEffectRequest r = {})
    {
        return HvParticleEffects::Create(index, r);
    }
    // Counts the lines that contain the text, not its occurrences: a line holding it twice counts
    // once.
    int Logged(const std::string& part) const
    {
        int n = 0;
        for (const std::string& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

// Compares addresses: gravity, wind and lift are single objects shared by the effects, so finding
// the pointer in the list shows which force is attached.
bool ParticleHasAffector(const HvPtrList<HvParticleAffector>& list, const HvParticleAffector* a)
{
    return list.Contains(a);
}

// With no live particles the result is the plain sum, and the division by the count is skipped.
HvVector3 ParticleMeanVelocity(const HvParticleSystemNode& s)
{
    HvVector3 sum;
    for (uint32_t i = 0; i < s.liveCount; ++i) sum += s.velocities[i];
    return s.liveCount ? sum * (1.0f / float(s.liveCount)) : sum;
}

} // namespace

TEST_F(Particles, IndexSelectsItsFileAndTheDispatcherWritesIt)
{
    // File numbers start at 1 and indices at 0, so index n names file n + 1: 58 is the last valid
    // index and gives file 59. An index past the end gives an empty name rather than null.
    EXPECT_STREQ(HvParticleEffects::FileName(0), "particle_effect01.pob");
    EXPECT_STREQ(HvParticleEffects::FileName(6), "particle_effect07.pob");
    EXPECT_STREQ(HvParticleEffects::FileName(58), "particle_effect59.pob");
    EXPECT_STREQ(HvParticleEffects::FileName(59), "");
    models.files.erase("particle_effect59.pob");
    // The other files last 2000 ms. This one has 4800 ticks, or 1000 ms, so the duration checked
    // below shows that index 58 read its own file.
    models.files["particle_effect59.pob"] = PlainEmitter(4800.0f);
    Load();
    HvParticleElement* e = Make(58);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->effectIndex, 58);
    EXPECT_FLOAT_EQ(e->duration, 1000.0f) << "its own file's keyframes";
    EXPECT_EQ(Make(59), nullptr);
    EXPECT_EQ(Make(-1), nullptr);
    // Through the library's words: the type word is the index.
    HvParticleEffectRequest r;
    r.position = HvVector3(1, 2, 3);
    r.sustain = 500.0f;
    // The same creation by way of the packed words: the index must come back as effectIndex and
    // the request's position and sustain must survive the packing. With no fades, the sustain of
    // 500 is the whole duration and replaces the 2000 ms of the file.
    HvEffectElement* w = EffectManager::CreateParticleEffect(HvParticleEffects::Words(32, r));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->effectIndex, 32);
    auto* p = static_cast<HvParticleElement*>(w);
    EXPECT_EQ(p->fixedPosition, HvVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(p->duration, 500.0f);
}

// Delay, fades and expiry: one element per row, updated at the row's age.
struct ParticleTimingRow {
    float delay, duration, fadeIn, fadeOut, age;
    bool started, live;
    float f; // life base of the system over the saved base; -1: not checked
};

class ParticleTiming : public Particles, public ::testing::WithParamInterface<ParticleTimingRow> {};

// The duration and fades are written straight into the element, past the definition's own
// calculation, so a row tests Update alone. The fade factor is read as the system's current life
// time over the one it had before the first Update.
TEST_P(ParticleTiming, DelayFadesAndExpiry)
{
    const ParticleTimingRow& row = GetParam();
    Load();
    HvParticleEffectRequest r;
    r.delay = row.delay;
    HvParticleElement* e = Make(0, r);
    ASSERT_NE(e, nullptr);
    e->duration = row.duration;
    e->fadeInEnd = row.fadeIn;
    e->fadeOutStart = row.fadeOut;
    HvParticleSystemNode* s = e->System();
    const float base = s->lifeTime;
    e->Update(100.0f); // the start time
    // The first Update fixed the start time at 100, so this call sees exactly the row's age.
    // Starting at 100 rather than 0 shows that ages are counted from the start time and not from
    // zero.
    e->Update(100.0f + row.age);
    const bool live = HvParticleElement::Live().Contains(e);
    EXPECT_EQ(live, row.live);
    // An expired element has been released, so its fields are not read after this point.
    if (!live) return;
    EXPECT_EQ(e->started != 0, row.started);
    if (row.f >= 0.0f) {
        EXPECT_NEAR(s->lifeTime / base, row.f, 1e-5f);
    }
}

// The phase is (age - delay) / duration. Age 200 of 2000 is 0.1, and 0.1 / 0.25 = 0.4 while fading
// in. Age 1800 is 0.9, and 1 - (0.9 - 0.75) / 0.75 = 0.8 while fading out. Age 1000 with delay
// 1000 starts at phase 0, hence factor 0. The last two rows show the limit: delay 500 + duration
// 2000 = 2500 is still live, 2501 is not.
INSTANTIATE_TEST_SUITE_P(Element, ParticleTiming,
                         ::testing::Values(ParticleTimingRow{1000, 2000, 0.25f, 0.75f, 999, false, true, -1},
                                           ParticleTimingRow{1000, 2000, 0.25f, 0.75f, 1000, true, true, 0.0f},
                                           ParticleTimingRow{0, 2000, 0.25f, 0.75f, 200, true, true, 0.4f},
                                           ParticleTimingRow{0, 2000, 0.25f, 0.75f, 1000, true, true, 1.0f},
                                           ParticleTimingRow{0, 2000, 0.25f, 0.75f, 1800, true, true, 0.8f},
                                           ParticleTimingRow{0, 2000, 0.0f, 0.0f, 200, true, true, 1.0f},
                                           // a start below one half: 1 - 0.8 / 0.1 = -7 held at 0
                                           ParticleTimingRow{0, 1000, 0.0f, 0.1f, 900, true, true, 0.0f},
                                           ParticleTimingRow{0, 1000, 0.0f, 0.4f, 500, true, true, 0.75f},
                                           ParticleTimingRow{0, 0, 0.25f, 0.75f, 0, true, true, 0.0f},
                                           ParticleTimingRow{500, 2000, 0.25f, 0.75f, 2500, true, true, -1},
                                           ParticleTimingRow{500, 2000, 0.25f, 0.75f, 2501, true, false, -1}));

TEST(ParticleFade, HeldWithinZeroAndOne)
{
    // A fade bound of 0 switches that fade off, so three zeros give 1. The fade-out divides by its
    // own start: phase 1 with start 0.6 gives 1 - 0.4 / 0.6. A phase that is not a number must
    // come out as 0, because an ordinary comparison with it is false and would let it through into
    // the system's values.
    struct {
        float phase, in, out, f;
    } rows[] = {{0.1f, 0.25f, 0.75f, 0.4f}, {0.9f, 0.25f, 0.75f, 0.8f}, {0.9f, 0.0f, 0.1f, 0.0f},
                {1.0f, 0.0f, 0.6f, 1.0f - 0.4f / 0.6f}, {0.0f, 0.0f, 0.0f, 1.0f}, {NAN, 0.25f, 0.75f, 0.0f}};
    for (const auto& r : rows) EXPECT_NEAR(HvParticleElement::Fade(r.phase, r.in, r.out), r.f, 1e-6f) << r.phase;
}

TEST_F(Particles, EndlessKeepsItsBaseValuesAndStillSteps)
{
    Load();
    HvParticleElement* e = Make(0);
    e->endless = 1;
    // Without the endless flag this element would expire at 100 ms; the loop runs it to 5000.
    e->duration = 100.0f;
    HvParticleSystemNode* s = e->System();
    const float life = s->lifeTime, size = s->size, speed = s->speed;
    e->Update(0.0f);
    for (float t = 10.0f; t <= 5000.0f; t += 10.0f) {
        e->Update(t);
        // The system's controller runs in ticks, held at its range's end.
        if (t == 1000.0f) {
            EXPECT_FLOAT_EQ(s->lastTime, 4800.0f);
        }
    }
    ASSERT_TRUE(HvParticleElement::Live().Contains(e));
    // Exact equality, not nearness: an endless element leaves these values alone instead of
    // scaling them back and forth.
    EXPECT_EQ(s->lifeTime, life);
    EXPECT_EQ(s->size, size);
    EXPECT_EQ(s->speed, speed);
}

TEST_F(Particles, SixBaseValuesScaleTogether)
{
    Load();
    HvParticleElement* e = Make(0);
    e->duration = 1000.0f;
    e->fadeInEnd = 0.5f;
    // A start of 0 turns the fade-out off, so the fade-in alone sets the factor: phase 250 / 1000
    // = 0.25, and 0.25 / 0.5 = 0.5.
    e->fadeOutStart = 0.0f;
    HvParticleSystemNode* s = e->System();
    const float before[6] = {s->lifeTime, s->lifeVariance, s->size, s->sizeVariance, s->speed, s->speedVariance};
    // At phase 0 the factor is 0, so this call scales the six values to zero. The next one can
    // bring them to half only by working from the saved base values; scaling the current values
    // would leave them at zero.
    e->Update(0.0f);
    e->Update(250.0f);
    const float after[6] = {s->lifeTime, s->lifeVariance, s->size, s->sizeVariance, s->speed, s->speedVariance};
    // baseValues keeps the same order as the two arrays here, each value followed by its variance:
    // life time, size, speed.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(e->baseValues[i], before[i]) << i;
        EXPECT_FLOAT_EQ(after[i], 0.5f * before[i]) << i;
    }
}

// The emitter frame: third axis d, first normalize(d x r), second
// normalize(first x d), r = (0, 0, 1) unless d is (anti)parallel to it.
TEST(ParticleEmitterFrame, AxesAndTheirReference)
{
    // Near the z axis the product with (0, 0, 1) shrinks towards zero and cannot be normalized, so
    // (0, -1, 0) takes its place as the reference. The oblique row shows why normalizing matters:
    // (0.6, 0, 0.8) x (0, 0, 1) = (0, -0.6, 0), which becomes (0, -1, 0).
    struct {
        HvVector3 d, first;
    } rows[] = {
        {{1, 0, 0}, {0, -1, 0}},          // (1,0,0) x (0,0,1)
        {{0, 1, 0}, {1, 0, 0}},           // (0,1,0) x (0,0,1)
        {{0, 0, 1}, {1, 0, 0}},           // (0,0,1) x (0,-1,0)
        {{0, 0, -1}, {-1, 0, 0}},         // (0,0,-1) x (0,-1,0)
        {{0.6f, 0, 0.8f}, {0, -1, 0}},    // oblique: the usual reference
        {{0, 0.002f, 0.999998f}, {1, 0, 0}}, // within the parallel test
    };
    for (const auto& r : rows) {
        const HvMatrix3 m = HvParticleElement::EmitterFrame(r.d);
        const HvVector3 a = m.Column(0), b = m.Column(1), c = m.Column(2);
        EXPECT_NEAR(a.x, r.first.x, 1e-3f) << r.d.x << " " << r.d.y << " " << r.d.z;
        EXPECT_NEAR(a.y, r.first.y, 1e-3f);
        EXPECT_NEAR(a.z, r.first.z, 1e-3f);
        // The third column is the direction exactly as passed in, with no second normalizing, so
        // the caller has to pass a unit vector.
        EXPECT_EQ(c, r.d);
        EXPECT_NEAR(a.Dot(b), 0.0f, 1e-4f);
        EXPECT_NEAR(b.Dot(c), 0.0f, 1e-3f);
        EXPECT_NEAR(b.Length(), 1.0f, 1e-3f);
        HvVector3 z;
        HvMatrix3::Transform(z, m, HvVector3(0, 0, 1));
        EXPECT_NEAR((z - r.d).Length(), 0.0f, 1e-5f) << "local +z goes along d";
    }
}

TEST_F(Particles, StartPlacesTheNodeAlongTheDirectionOrOnTheOwner)
{
    Load();
    HvParticleEffectRequest r;
    r.position = HvVector3(5, 6, 7);
    // Start has to normalize this before it builds the emitter frame; the emission axis below
    // comes out with x = 1, not 2.
    r.direction = HvVector3(2, 0, 0); // not unit
    HvParticleElement* fixed = Make(0, r);
    fixed->Update(0.0f);
    EXPECT_EQ(fixed->Node()->localPosition, HvVector3(5, 6, 7));
    HvVector3 z;
    HvMatrix3::Transform(z, fixed->Node()->localRotation, HvVector3(0, 0, 1));
    EXPECT_NEAR(z.x, 1.0f, 1e-5f);

    // Declared in the test body, so it is destroyed before TearDown releases the elements. A
    // node's destructor detaches the elements attached to it, so the carried element is not left
    // with a dead owner.
    HvNode owner;
    owner.worldPosition = HvVector3(10, 0, 0);
    owner.worldScale = 2.0f;
    owner.worldRotation = HvMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1}; // a quarter turn about z
    r.owner = &owner;
    r.position = HvVector3(1, 0, 0);
    r.direction = HvVector3(1, 0, 0);
    // With an owner, position and direction are local to it, and the element is attached at
    // creation, before the first Update.
    HvParticleElement* carried = Make(0, r);
    EXPECT_EQ(owner.attachments.Count(), 1);
    carried->Update(0.0f);
    // 10 + 2 x R(1, 0, 0) = (10, 2, 0); the emission axis turned onto +y.
    EXPECT_NEAR((carried->worldPosition - HvVector3(10, 2, 0)).Length(), 0.0f, 1e-5f);
    HvMatrix3::Transform(z, carried->Node()->localRotation, HvVector3(0, 0, 1));
    EXPECT_NEAR(z.y, 1.0f, 1e-5f);
    // The world position is worked out again on Update, so moving the owner shows up at the next
    // call: 20 + 0 = 20 in x.
    owner.worldPosition = HvVector3(20, 0, 0);
    carried->Update(10.0f);
    EXPECT_NEAR(carried->worldPosition.x, 20.0f, 1e-5f) << "it follows the owner";
}

// The forces each definition attaches; the first spare flag marks gravity.
TEST_F(Particles, ForceTable)
{
    Load();
    HvRoom room;
    // The numbers count from 1, as in the file names, and Make takes number - 1. The rows sit on
    // both sides of changes in the table: 18 has gravity, 19 has none and 20 has it again; 32 has
    // wind and 33 has wind with lift.
    struct {
        int32_t number;
        bool gravity, wind, lift, deflector;
    } rows[] = {{1, false, false, false, false},  {2, true, false, false, false},  {18, true, false, false, false},
                {19, false, false, false, false}, {20, true, false, false, false}, {28, false, true, false, false},
                {32, false, true, false, false},  {33, false, true, true, false},  {37, false, true, false, false},
                {38, false, false, false, true},  {59, false, false, false, false}};
    for (const auto& row : rows) {
        HvParticleEffectRequest r;
        r.room = &room;
        r.roomId = 0;
        HvParticleElement* e = Make(row.number - 1, r);
        ASSERT_NE(e, nullptr) << row.number;
        HvParticleSystemNode* s = e->System();
        EXPECT_EQ(ParticleHasAffector(s->affectorsA, &EffectManager::Gravity()), row.gravity) << row.number;
        EXPECT_EQ(e->spareFlags[0] != 0, row.gravity) << row.number;
        EXPECT_EQ(ParticleHasAffector(s->affectorsA, &EffectManager::Wind()), row.wind) << row.number;
        EXPECT_EQ(ParticleHasAffector(s->affectorsA, &EffectManager::Lift()), row.lift) << row.number;
        // The deflector is checked by count, because it is made for one element and its room and
        // has no shared object to compare with.
        EXPECT_EQ(s->affectorsB.Count() == 1, row.deflector) << row.number;
    }
    HvParticleEffectRequest none;
    // Index 37 is definition 38, the same one that got a deflector in the loop above, now without
    // a room in the request.
    EXPECT_EQ(Make(37, none)->System()->affectorsB.Count(), 0u) << "no room, no deflector";
}

// What the forces do: the same emitter's particles after one second, with no
// force (01), gravity (02), wind (28) and wind with lift (33).
TEST_F(Particles, ParticlesFallLiftRisesSmokeDrifts)
{
    Load();
    // The assertions below fix the sign convention: gravity and lift accelerate particles against
    // their direction vector, so +z lowers them and -z raises them, while the wind pushes along
    // its direction.
    EffectManager::Gravity().magnitude = 9.8f;
    EffectManager::Gravity().direction = HvVector3(0, 0, 1);
    EffectManager::Lift().magnitude = 4.9f;
    EffectManager::Lift().direction = HvVector3(0, 0, -1);
    EffectManager::Wind().strength = 2.0f;
    EffectManager::Wind().falloff = 0.0f;
    EffectManager::Wind().direction = HvVector3(1, 0, 0);
    HvVector3 mean[4];
    const int32_t numbers[4] = {1, 2, 28, 33};
    for (int k = 0; k < 4; ++k) {
        // Every pass starts from the same seed, so the four emitters draw alike and a difference
        // between their means comes from the forces. Without it, the random speeds would blur the
        // comparison.
        EffectManager::Random().Seed(7);
        HvParticleEffectRequest r;
        r.sustain = 10000.0f;
        HvParticleElement* e = Make(numbers[k] - 1, r);
        // Both fades are turned off, since a fade would scale speed and life time and so disturb
        // the mean velocities.
        e->fadeInEnd = e->fadeOutStart = 0.0f;
        for (float t = 0.0f; t <= 1000.0f; t += 20.0f) e->Update(t);
        ASSERT_GT(e->System()->liveCount, 4u) << numbers[k];
        mean[k] = ParticleMeanVelocity(*e->System());
    }
    // The emitter's speed is 1 with a variance of 0.2, so 0.5 is a loose bound. The others are
    // loose too: particles emitted over one second have a mean age of about half a second, which
    // at 9.8 makes a change of nearly 5 against the 2 asked for.
    EXPECT_GT(mean[0].z, 0.5f) << "without a force they rise at their speed";
    EXPECT_LT(mean[1].z, mean[0].z - 2.0f) << "gravity pulls them down";
    EXPECT_GT(mean[2].x, mean[0].x + 0.5f) << "the wind pushes them along it";
    EXPECT_GT(mean[3].z, mean[0].z + 1.0f) << "lift raises them";
    EXPECT_GT(mean[3].x, mean[0].x + 0.5f) << "and the wind still drifts them";
}

// An effect's particles draw from the effects' generator alone: the game's
// shared one (the simulation's, the AI's) is not drawn however long they
// emit, and the same seed gives the same particles.
TEST_F(Particles, ParticlesDrawOnlyFromTheEffectsGeneratorAndRepeatFromItsSeed)
{
    Load();
    // One run seeds the effects' generator, steps a new element of definition 2 through a second
    // and flattens velocity, life time and age of its live particles, two vectors per particle.
    // Elements of earlier runs are still live but are not updated again, so they do not disturb
    // the later draws.
    const auto run = [this](uint32_t seed) {
        EffectManager::Random().Seed(seed);
        HvParticleEffectRequest r;
        r.sustain = 10000.0f;
        HvParticleElement* e = Make(1, r);
        EXPECT_EQ(e->System()->random, &EffectManager::Random()) << "the element gives its system the generator";
        for (float t = 0.0f; t <= 1000.0f; t += 20.0f) e->Update(t);
        std::vector<HvVector3> at;
        for (uint32_t i = 0; i < e->System()->liveCount; ++i) {
            at.push_back(e->System()->velocities[i]);
            at.push_back(HvVector3(e->System()->lifeTimes[i], e->System()->ages[i], 0.0f));
        }
        return at;
    };
    // A copy taken before the run keeps the state the shared generator had. If the particles had
    // drawn from the original, the four numbers compared below would come from different points of
    // the sequence.
    HvRandom shared = g_HvRandom;
    const std::vector<HvVector3> first = run(11);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_HvRandom.NextInt(), shared.NextInt()) << "the shared generator is not drawn";
    ASSERT_GT(first.size(), 4u);
    EXPECT_EQ(run(11), first);
    // Guards against a run that ignores its seed, which would pass the repeat check above just as
    // well.
    EXPECT_NE(run(12), first);
}

TEST_F(Particles, Durations)
{
    Load();
    // Row 2 adds up: 250 + 1000 + 750 = 2000, the fade-in ends at 250 / 2000 = 0.125 and the
    // fade-out starts at 1250 / 2000 = 0.625. With all times zero, definition 1 takes the 2000 ms
    // of its file, but 22 takes 9600. For 54 the fade-in comes on top of 2000: 2500, ending at 500
    // / 2500 = 0.2. In the last row the fade-in fills the whole duration, so both bounds are 1.
    struct {
        int32_t number;
        float sustain, fadeIn, fadeOut;
        float duration, inEnd, outStart;
    } rows[] = {{1, 0, 0, 0, 2000, 0, 1},           {1, 1000, 250, 750, 2000, 0.125f, 0.625f},
                {23, 1000, 0, 0, 2000, 0, 1},       {49, 1000, 0, 0, 2000, 0, 1},
                {54, 1000, 500, 0, 2500, 0.2f, 1},  {22, 0, 0, 0, 9600, 0, 1},
                {22, 300, 0, 0, 300, 0, 1},         {2, 0, 100, 0, 100, 1, 1}};
    for (const auto& row : rows) {
        HvParticleEffectRequest r;
        r.sustain = row.sustain;
        r.fadeIn = row.fadeIn;
        r.fadeOut = row.fadeOut;
        HvParticleElement* e = Make(row.number - 1, r);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->duration, row.duration) << row.number << " " << row.sustain;
        EXPECT_FLOAT_EQ(e->fadeInEnd, row.inEnd) << row.number;
        EXPECT_FLOAT_EQ(e->fadeOutStart, row.outStart) << row.number;
    }
}

TEST_F(Particles, AreaEffectIsEndlessUnsavedAndSizedByItsValues)
{
    Load();
    HvParticleEffectRequest r;
    r.valueA = 4.0f;
    r.valueB = 2.5f;
    // Index 20 is definition 21. It takes its emitter's width from valueA and its height from
    // valueB.
    HvParticleElement* e = Make(20, r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->endless, 1);
    EXPECT_EQ(e->saved, 0);
    EXPECT_EQ(e->System()->emitWidth, 4.0f);
    EXPECT_EQ(e->System()->emitHeight, 2.5f);
    std::stringstream out;
    HvParticleElement::Class::WriteAll(out);
    // The stream holds just a four-byte count of 0, although the element is live: unsaved elements
    // must be left out of the count as well as the body, or a reader would expect a record that is
    // not there.
    EXPECT_EQ(out.str(), effecttest::Bytes({0, 0, 0, 0})) << "left out of saved games";
}

TEST_F(Particles, TrailLivesWithItsOwnerAndEndsSixSecondsAfterIt)
{
    // The plain emitter is not a trail, so this definition gets its sample file. The check on the
    // log further down confirms that the model was accepted as a trail without complaint.
    models.files["particle_effect20.pob"] = sample::ParticleEffectFile(19);
    Load();
    // Held by a pointer so that the test can destroy the owner halfway through.
    auto owner = std::make_unique<HvNode>();
    HvParticleEffectRequest r;
    r.owner = owner.get();
    r.delay = 100.0f;
    HvParticleElement* e = Make(19, r);
    ASSERT_NE(e, nullptr);
    HvParticleSystemNode* s = e->System();
    EXPECT_EQ(s->particleKind, HvParticleSystemNode::kTrailParticleKind);
    EXPECT_EQ(s->capacity, 600u);
    EXPECT_EQ(s->trailCapacity, 1200u);
    EXPECT_EQ(s->lifeTime, 5.0f);
    // 48000 ticks at 4800 a second are 10 s, the same as the end of the emission.
    EXPECT_EQ(s->endTime, 48000.0f);
    EXPECT_EQ(s->emitEnd, 10.0f);
    EXPECT_EQ(Logged("trail"), 0);
    EXPECT_EQ(e->endless, 1);
    float t = 0.0f;
    // Sixty seconds is far beyond the 10 s of the system's range, so the element can be alive
    // afterwards only because it is endless.
    for (; t <= 60000.0f; t += 500.0f) e->Update(t);
    ASSERT_TRUE(HvParticleElement::Live().Contains(e)) << "alive while the owner lives";
    owner.reset(); // the owner goes away: its destructor detaches the element
    EXPECT_EQ(e->Owner(), nullptr);
    EXPECT_EQ(e->endless, 0);
    // Start and end both at 0 close the emission window: no new particles come, and those already
    // out live on. Their life time of 5 s fits within the six seconds the element still gets.
    EXPECT_EQ(s->emitStart, 0.0f);
    EXPECT_EQ(s->emitEnd, 0.0f);
    const float age = e->age;
    // The end is set by lengthening the duration from the current age and not by moving the start
    // time, so the element's age runs on without a jump.
    EXPECT_FLOAT_EQ(e->duration, age + 6000.0f);
    // Ends once its age passes delay + duration: 6000 ms (plus the delay) on.
    const float end = e->startTime + e->delay + e->duration;
    // The limit itself still counts as alive; expiry needs an age greater than delay + duration,
    // which the next call gives.
    e->Update(end);
    EXPECT_TRUE(HvParticleElement::Live().Contains(e));
    e->Update(end + 1.0f);
    // The list is asked for the pointer's value, so the expired element is not read.
    EXPECT_FALSE(HvParticleElement::Live().Contains(e));
}

TEST_F(Particles, ModelThatCannotServeCreatesNoneAndLogsOnce)
{
    // Two ways to fail: file 05 is missing, and file 06 below loads but holds a bare node. Both
    // have to be in place before Load.
    models.files.erase("particle_effect05.pob");
    // A model without a particle system.
    models.files["particle_effect06.pob"] =
        mapwriter::WritePOB({}, mapwriter::NodeChunk(47, "empty", mapwriter::NodeRecord("", {0, 0, 0}), {}));
    Load();
    // Three attempts for each effect must leave one log line each, so an effect that is triggered
    // often does not flood the log.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Make(4), nullptr);
        EXPECT_EQ(Make(5), nullptr);
    }
    EXPECT_EQ(Logged("\"particle_effect05.pob\" did not load: the effect is not shown"), 1);
    EXPECT_EQ(Logged("\"particle_effect06.pob\" holds no particle system"), 1);
    // A failed creation must not leave a half-made element in the live list, where the next Update
    // would find it.
    EXPECT_EQ(HvParticleElement::Live().Count(), 0);
}

TEST_F(Particles, ElementOwnsItsNodeInEveryState)
{
    Load();
    HvParticleEffectRequest r;
    // The delay keeps the element from starting, yet it already has its node, so the release must
    // free the node whether or not the effect ever began.
    r.delay = 1000.0f;
    HvParticleElement* waiting = Make(0, r);
    waiting->Update(0.0f);
    ASSERT_EQ(waiting->started, 0);
    ASSERT_NE(waiting->Node(), nullptr);
    HvParticleElement::Release(waiting); // LeakSanitizer reports a node left behind
    EXPECT_EQ(waiting->Node(), nullptr);
    HvParticleElement* released = Make(0);
    released->Update(0.0f);
    ASSERT_EQ(released->started, 1);
    HvParticleElement::ReleaseAll(false);
    EXPECT_EQ(released->Node(), nullptr);
}

TEST_F(Particles, DetachOwnerWithAnyNodeDropsItsOwnOwner)
{
    Load();
    HvNode owner, other;
    HvParticleEffectRequest r;
    r.owner = &owner;
    HvParticleElement* e = Make(0, r);
    // The argument does not have to be the owner: the call drops whatever owner the element has.
    // It must also clear the id and take the element off the owner's attachments, or the owner
    // would still refer to it.
    e->DetachOwner(&other);
    EXPECT_EQ(e->Owner(), nullptr);
    EXPECT_EQ(e->ownerId, -1);
    EXPECT_EQ(owner.attachments.Count(), 0);
    e->Update(0.0f);
    EXPECT_TRUE(HvParticleElement::Live().Contains(e)) << "it stays where it was";
}

// The body of an element without a node, byte by byte after the head.
TEST_F(Particles, StreamFixtureOfAnElementWithoutNode)
{
    using effecttest::Bytes;
    // Numbers are little-endian and floats are IEEE single precision: 0, 0, 0x80, 0x3F reads as
    // 0x3F800000 = 1.0.
    std::string s = Bytes({8, 0, 0, 0, 3, 0, 0, 0, 1, 1, 9, 0, 0, 0});             // head: kind 8, index 3
    s += Bytes({1, 0, 0, 0x80, 0x3F});                                            // started, scale 1
    s += Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40});              // local (1, 2, 3)
    s += std::string(12, '\0');                                                   // fixed position
    s += Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F});                       // local direction +z
    s += std::string(12, '\0');                                                   // fixed direction
    s += Bytes({5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});                             // owner id 5, no room
    s += Bytes({0});                                                              // no node
    s += std::string(24, '\0');                                                   // six base values
    s += Bytes({1, 0});                                                           // spare flags
    s += Bytes({0, 0, 0x20, 0x41, 0, 0, 0xA0, 0x40});                             // A 10, B 5
    s += Bytes({0, 0, 0xFA, 0x44, 0, 0, 0x80, 0x3E, 0, 0, 0x40, 0x3F, 0, 0, 0, 0}); // 2000, 0.25, 0.75, 0
    s += Bytes({0, 0, 0, 0x7A, 0x44, 0, 0, 0, 0, 0, 0, 0, 0});                    // not endless, 1000, words
    s += Bytes({0, 0, 0xC8, 0x42, 1, 0, 0, 0, 7});                                // start 100, count 1, C 7
    // 14 bytes of head and 134 of body. The check catches a slip in the table itself before Read
    // is blamed for it.
    ASSERT_EQ(s.size(), 14u + 134u);
    HvParticleElement e;
    std::istringstream in(s, std::ios::binary);
    ASSERT_EQ(e.Read(in), HvEffectElement::ReadResult::Ok);
    // Read must consume exactly the record. A byte left over would shift whatever follows it in a
    // saved game.
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_EQ(e.effectIndex, 3);
    EXPECT_EQ(e.serial, 9u);
    EXPECT_EQ(e.started, 1);
    EXPECT_EQ(e.localPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(e.ownerId, 5);
    EXPECT_EQ(e.roomId, -1);
    EXPECT_EQ(e.valueA, 10.0f);
    EXPECT_EQ(e.duration, 2000.0f);
    EXPECT_EQ(e.fadeOutStart, 0.75f);
    EXPECT_EQ(e.spareValue, 1000.0f);
    EXPECT_EQ(e.startTime, 100.0f);
    EXPECT_EQ(e.byteC, 7);
    std::ostringstream out(std::ios::binary);
    e.Write(out);
    // Writing back has to give the same bytes, so Read and Write must change together when a field
    // is added, moved or resized.
    EXPECT_EQ(out.str(), s);
    // Cuts at 0, 7, 14 and so on up to 147 fall in the head, between the two parts and inside
    // fields; the last one lacks a single byte. A short stream must be reported and not read as a
    // smaller element.
    for (size_t cut = 0; cut < s.size(); cut += 7) {
        HvParticleElement shortOne;
        std::istringstream part(s.substr(0, cut), std::ios::binary);
        EXPECT_NE(shortOne.Read(part), HvEffectElement::ReadResult::Ok) << cut;
    }
}

TEST_F(Particles, RoundTripAndRestore)
{
    Load();
    HvScene scene;
    // The test deletes this room itself at the end, after the scene's list has been emptied.
    HvRoom* room = new HvRoom;
    scene.rooms.Append(room);
    HvScene* before = HvScene::Current();
    // The stream keeps a room id, not a pointer, and Read looks the id up in the current scene.
    // The earlier scene is put back at the end, because this one is a local.
    HvScene::SetCurrent(&scene);
    HvNode host;
    host.hostId = 42;
    // Owners are saved by id as well, so a host has to be registered for Read to find it again.
    EffectManager::RegisterHost(&host);

    HvParticleEffectRequest r;
    r.owner = &host;
    r.room = room;
    r.roomId = 0;
    r.sustain = 3000.0f;
    r.valueA = 1.5f;
    // The elements are made in the order 37, 0, 19, 31. The list keeps that order through saving
    // and reading, and the walk from its head further down relies on it.
    Make(37, r)->Update(0.0f); // the deflector with a room
    r.owner = nullptr;
    HvParticleElement* b = Make(0, r);
    b->Update(0.0f);
    b->Update(300.0f);
    // The base life time is noted after the start, since starting is what fills baseValues.
    const float lifeBase = b->baseValues[0];
    r.room = nullptr;
    r.owner = &host;
    Make(19, r); // the trail: its callback comes back with the restore
    r.owner = nullptr;
    Make(31, r);

    std::stringstream saved;
    library.Write(saved);
    // The list is emptied before reading, so the four elements counted below can come only from
    // the stream.
    HvParticleElement::ReleaseAll(false);
    EffectManager::UnregisterHost(&host);
    host.hostId = 7; // the trail's owner id names no host now
    EffectManager::RegisterHost(&host);
    ASSERT_TRUE(library.Read(saved));
    ASSERT_EQ(HvParticleElement::Live().Count(), 4);
    auto* e38 = static_cast<HvParticleElement*>(HvParticleElement::Live().Head());
    auto* e1 = static_cast<HvParticleElement*>(HvEffectElementList::Next(e38));
    auto* e20 = static_cast<HvParticleElement*>(HvEffectElementList::Next(e1));
    auto* e32 = static_cast<HvParticleElement*>(HvEffectElementList::Next(e20));
    EXPECT_EQ(e38->effectIndex, 37);
    EXPECT_EQ(e38->Room(), room);
    EXPECT_EQ(e38->System()->affectorsB.Count(), 1u) << "the deflector made again";
    EXPECT_EQ(e38->Owner(), nullptr) << "owner id 42 is nobody's now";
    EXPECT_EQ(e1->started, 1);
    EXPECT_EQ(e1->baseValues[0], lifeBase);
    EXPECT_EQ(e1->valueA, 1.5f);
    EXPECT_FALSE(ParticleHasAffector(e1->System()->affectorsA, &EffectManager::Gravity())) << "as its create gave";
    // A function's address has no meaning in a saved game, so the callback is set again from the
    // definition's index. It is needed at once: the owner cannot be found, and endless goes from
    // the 1 its creation gave to 0.
    EXPECT_EQ(e20->ownerLost, &HvParticleEffects::TrailOwnerLost);
    EXPECT_EQ(e20->endless, 0) << "its owner did not come back: the trail ends";
    EXPECT_TRUE(ParticleHasAffector(e20->System()->affectorsA, &EffectManager::Gravity()));
    EXPECT_TRUE(ParticleHasAffector(e32->System()->affectorsA, &EffectManager::Wind())) << "definition 32 keeps its wind";
    EXPECT_FALSE(ParticleHasAffector(e32->System()->affectorsA, &EffectManager::Gravity()));
    // A started element is not started again: its saved base values stay.
    e1->Update(1000.0f);
    EXPECT_EQ(e1->baseValues[0], lifeBase);

    // A room id outside the scene's rooms gives no room.
    HvParticleElement::ReleaseAll(false);
    r.room = room;
    r.roomId = 0;
    r.owner = nullptr;
    Make(0, r);
    std::stringstream second;
    library.Write(second);
    HvParticleElement::ReleaseAll(false);
    // The rooms are removed between writing and reading, so the saved id 0 is now outside the
    // list. The element must still be restored, with a null room and the id set to -1.
    scene.rooms.SetSize(0);
    ASSERT_TRUE(library.Read(second));
    auto* lost = static_cast<HvParticleElement*>(HvParticleElement::Live().Head());
    EXPECT_EQ(lost->Room(), nullptr);
    EXPECT_EQ(lost->roomId, -1);
    // The elements go before the room is deleted, and the local scene stops being current before
    // it is destroyed.
    HvParticleElement::ReleaseAll(false);
    delete room;
    EffectManager::UnregisterHost(&host);
    HvScene::SetCurrent(before);
}

// The committed sample files are the generator's, and each reads as one
// emitter whose colour fits its role.
TEST(ParticleSampleFiles, CommittedAndFitTheirRoles)
{
    // Nodes read their render-state sets along with the rest, and this test does not use the
    // fixture that holds the stub.
    StateSetStub sets;
    struct Role {
        int32_t number;
        char dominant; // 'r' red, 'b' blue, 'g' grey (channels within 0.15)
    };
    const Role roles[] = {{7, 'r'}, {17, 'r'}, {33, 'r'}, {9, 'b'}, {36, 'b'}, {37, 'b'},
                          {19, 'g'}, {24, 'g'}, {28, 'g'}, {27, 'r'}, {2, 'r'}, {21, 'g'}};
    for (int32_t i = 0; i < HvParticleEffects::kCount; ++i) {
        const std::string bytes = sample::ParticleEffectFile(i);
        // A file that is absent reads as an empty string, so it fails the comparison in the same
        // way as one that is out of date.
        std::ifstream file(std::string(CORVANE_SAMPLE_DATA_DIR) + "/effects/" + HvParticleEffects::FileName(i),
                           std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << HvParticleEffects::FileName(i) << ": run script/make-sample-content";
        // The emitter is read from the generated bytes and not from the file, so the checks below
        // still say something when the committed copy is stale.
        std::istringstream in(bytes, std::ios::binary);
        POBLoader loader;
        // The root owns the tree, so the system found in it is valid until the end of this pass.
        std::unique_ptr<HvNode> root(loader.ReadFile(in, HvParticleEffects::FileName(i), 3));
        ASSERT_NE(root, nullptr) << i;
        auto* s = static_cast<HvParticleSystemNode*>(root->FindFirstParticleSystem(true));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_GT(s->capacity, 0u);
        EXPECT_LE(s->capacity, 600u) << "small emitters";
        EXPECT_GT(s->endTime, 0.0f);
        for (const Role& r : roles) {
            // Roles use numbers from 1: index 6 is number 7, which must be red. Indices without a
            // role skip the colour check but have passed the size checks above.
            if (r.number != i + 1) continue;
            const HvColor c = s->color;
            if (r.dominant == 'r') {
                EXPECT_GT(c.red, c.blue + 0.2f) << r.number;
            } else if (r.dominant == 'b') {
                EXPECT_GE(c.blue, c.red) << r.number;
            } else {
                EXPECT_NEAR(c.red, c.green, 0.15f) << r.number;
                EXPECT_NEAR(c.green, c.blue, 0.15f) << r.number;
            }
        }
        // Index 19 is the trail, definition 20; its model must carry the same kind and capacities
        // that the trail test relies on.
        if (i == 19) {
            EXPECT_EQ(s->particleKind, HvParticleSystemNode::kTrailParticleKind);
            EXPECT_EQ(s->capacity, 600u);
            EXPECT_EQ(s->trailCapacity, 1200u);
        }
    }
}
