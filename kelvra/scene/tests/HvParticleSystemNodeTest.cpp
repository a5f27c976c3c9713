/*
 * Builds the stream forms of a particle system by hand, byte by byte, reads them into
 * HvParticleSystemNode and compares every stored value, then covers allocation, ownership,
 * copying, parameter text, bounds and drawing. The builders in the anonymous namespace append
 * fields in stream order, so a builder and the reader it feeds have to change together. Two forms
 * are covered: the model chunk read by ReadModelChunk, and the full state that Read and Write
 * exchange. A failed read is expected to change nothing, which the tests check by giving a node
 * odd values first and looking for them afterwards. The model reader and the capacity limit are
 * static state of the class, so tests that set them also put them back.
 */
#include "scene/particles/HvParticleSystemNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "NodeTestSupport.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/nodes/HvNode.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/particles/HvParticleAffector.h"

using nodetest::Bytes;

namespace {

// ------------------------------------------------------------------ fixtures

// The controller's short form: startMode 1, loopMode 1, ownerWord 7, times
// 0..10, speed 1.5, offset 0.25, restartPending 0, held 0, ownerByte 9.
void ControllerShort(Bytes& b)
{
    // Both stream forms carry this same 31-byte block: seven 4-byte fields and three single bytes.
    // Speed 1.5 and offset 0.25 are exact in binary, so they survive a round trip unchanged.
    b.u32(1).u32(1).u32(7).f32(0).f32(10).f32(1.5f).f32(0.25f).u8(0).u8(0).u8(9);
}

// A constant force (type 1): magnitude, direction.
void ConstantForce(Bytes& b, float magnitude)
{
    b.u32(1).f32(magnitude).f32(0).f32(0).f32(-1);
}

// A sphere collider (type 4): restitution, auxA, centre, auxB, radius², auxC, auxD.
void SphereCollider(Bytes& b, float restitution)
{
    b.u32(4).f32(restitution).f32(0).f32(1).f32(2).f32(3).f32(0).f32(4).f32(0).f32(0);
}

// Holds the parts of a chunk that tests vary; a default-built layout is a complete, readable
// version 3 chunk. The renderer kind decides what the particles callback has to append: a texture
// flag byte and perhaps a name for kinds 0 (sprites) and 2 (triangles), spawn records with models
// for kind 1, and nothing for the default kind 3.
struct ChunkLayout {
    uint32_t version = 3;
    uint32_t rendererKind = 3;
    uint32_t particleKind = 0;
    uint32_t capacity = 4;
    // The words after 0.5 show that a number ends where it stops parsing. The trailMultiplier line
    // also feeds the trail slot count, so changing it changes the 150 slots expected of the trail
    // case further down.
    std::string paramText = "colorRed=0.5 and more\ntrailMultiplier=2\ntrailInheritParentSpeed=0";
    std::function<void(Bytes&)> particles;  // item 17
    std::function<void(Bytes&)> affectors;  // items 18 and 19
};

// The body of chunk 51, every field distinct.
Bytes Chunk(const ChunkLayout& s)
{
    Bytes b;
    // As rows these are (0,2,0), (-2,0,0) and (0,0,2). Each has length 2, which becomes
    // localScale, and dividing by it leaves the pure rotation that the reading test compares
    // transposed.
    for (float f : {0.0f, 2.0f, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f}) b.f32(f); // scale 2, a quarter turn
    b.f32(1).f32(2).f32(3);                                                            // translation
    ControllerShort(b);
    b.u32(s.rendererKind).u32(6);
    // The text exists from version 3 on. Writing it for version 2 would push each later field out
    // of step, so the version given to the layout and the one given to ReadChunk must agree.
    if (s.version >= 3) b.str(s.paramText);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}) b.f32(f); // emitWidth .. sizeOut
    b.fill(8, 0xAA);                                                    // ignored
    b.f32(2).f32(0.5f).f32(0.25f).f32(0.125f).f32(11).u32(0);           // life .. emitContinuously
    b.u32(1).f32(0).f32(0).f32(1).f32(12);                              // fixed axis
    // The direction has length 3 on purpose: the chunk reader stores it as it stands, whereas
    // SetDirection would shorten it to 1.
    b.f32(0).f32(0).f32(3).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);   // direction, U, V
    b.f32(1).u32(2);                                                    // jitter, mode
    // Nine consecutive values make a swapped or skipped field visible: thetaCentre must come out
    // as 21, phiRange as 24, spinVariance as 26 and reserved6 as 29.
    for (int i = 21; i <= 29; ++i) b.f32(float(i));                     // angles, spin, reserved4..6
    b.u32(s.particleKind).f32(31);
    b.f32(0).f32(10).f32(32);
    b.f32(1).f32(9).u32(33);
    b.u32(s.capacity);
    // A kind that needs particle data but gets no callback yields a chunk whose next bytes are the
    // affector counts. One of the failure cases relies on that.
    if (s.particles) s.particles(b);
    if (s.affectors) {
        s.affectors(b);
    } else {
        // Two zero counts, one for each affector list. They cannot be left out, since a chunk that
        // ends before them is refused like any other truncated one.
        b.u32(0).u32(0);
    }
    return b;
}

// Opens a new stream over the bytes on each call, so one Bytes object can be read several times.
// The context goes through untouched to the installed model reader; the tests use it to pass a
// counter.
bool ReadChunk(HvParticleSystemNode& node, const Bytes& b, uint32_t version, void* context = nullptr)
{
    std::istringstream in(b.data);
    return node.ReadModelChunk(in, context, version);
}

// The full-state parameter block (items 2 to 9) with distinct values.
void FullParameters(Bytes& b, uint32_t rendererKind, uint32_t particleKind, float trailMultiplier = 0)
{
    // The text asks for a red of 0.5 while the colour block below stores 0. A reader that applied
    // the text in this form would therefore be caught.
    b.u32(rendererKind).u32(3).str("colorRed=0.5");
    // Steps of a quarter from 0.25 to 3.0: sampleInterval is the first at 0.25, boundScale the
    // third at 0.75 and alphaOut the twelfth at 3.0.
    for (int i = 1; i <= 12; ++i) b.f32(float(i) / 4);                 // sampleInterval .. alphaOut
    b.f32(3.25f).f32(3.5f);                                             // colorIn, colorOut
    // Sixteenths from 0 to 11/16 in the order color, colorStart, colorEnd. The fifth value, 4/16,
    // is colorStart.red, and the last, 11/16, is colorEnd.alpha. Sixteenths are exact floats, so
    // writing them back gives the same bytes.
    for (int i = 0; i < 12; ++i) b.f32(float(i) / 16);                  // three colours
    b.f32(2).f32(0.5f).f32(0.25f).f32(0.125f).f32(11).u32(1);          // lifeTime .. emitContinuously
    b.u32(1).f32(0).f32(1).f32(0).f32(12);                              // fixed axis, reserved3
    b.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);  // direction, U, V
    b.f32(0).u32(1);                                                    // jitter, mode
    for (int i = 21; i <= 29; ++i) b.f32(float(i));
    // Unlike the chunk, this form stores the trail settings as fields of their own: the
    // multiplier, trailDirectionChaos at 0.75 and the trailInheritParentSpeed byte, here 0 because
    // the default is 1.
    b.u32(particleKind).f32(31).f32(trailMultiplier).f32(0.75f).u8(0);
    b.f32(0).f32(10).f32(32).f32(1).f32(9).u32(33);
}

// Appends the 65 bytes that close the full-state form: nine rotation floats, the position, two
// times, a count and five flag bytes. The test that patches the spawn-record count works back from
// the end of the stream with this same size.
void RunState(Bytes& b)
{
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}) b.f32(f);
    b.f32(5).f32(6).f32(7);  // last emitter position
    b.f32(2.5f).f32(0.125f); // lastTime, carriedTime
    b.u32(3);                // carriedCount
    // The flags alternate so that each differs from its neighbours, and a reader that is off by
    // one byte shows up. The first is boundsDirty, the second moveParticles and the last
    // colorParticles.
    b.u8(0).u8(1).u8(0).u8(1).u8(0);
}

// A kind-3 system in the full-state form: no slots, one saved force.
Bytes FullKind3()
{
    Bytes b;
    nodetest::TransformPart(b, "smoke", 5, 1, 2, 3);
    b.u8(1).u8(0);
    ControllerShort(b);
    FullParameters(b, 3, 0);
    // A capacity of 2 is stored, yet no slot data follows, because kind 3 writes none. The
    // affector count comes directly after these three numbers.
    b.u32(2).u32(0).u32(0); // capacity, liveCount, trailCount
    b.u32(1);
    ConstantForce(b, 9.5f);
    b.u32(0);
    RunState(b);
    return b;
}

// An affector that counts its destruction.
// A scene node that counts its destructions, as CountedForce counts an affector's.
struct CountedNode : HvNode {
    // Keeps a reference to the caller's counter, so the counter has to outlive the node. Tests
    // declare it outside the scope in which the node dies and read it afterwards.
    explicit CountedNode(int& counter) : destroyed(counter) {}
    ~CountedNode() override { ++destroyed; }
    int& destroyed;
};

struct CountedForce : HvConstantForce {
    explicit CountedForce(int& counter) : destroyed(counter) {}
    CountedForce(const CountedForce&) = default;
    ~CountedForce() override { ++destroyed; }
    // Returns the derived type, so a clone made by CopyFrom carries the same counter reference and
    // its destruction is counted too. The inherited Clone would not promise that.
    std::unique_ptr<HvParticleAffector> Clone() const override { return std::make_unique<CountedForce>(*this); }
    int& destroyed;
};

struct CountingSprites : HvSpriteListNode {
    // Counts instead of drawing and never touches the camera, which is why the render test can
    // pass a null one.
    void Render(HvCamera*, int32_t) override { ++draws; }
    int draws = 0;
};

struct CountingModel : HvNode {
    void Render(HvCamera*, int32_t) override { ++draws; }
    int draws = 0;
};

std::string Written(const HvParticleSystemNode& node)
{
    std::ostringstream out;
    // EXPECT rather than ASSERT, because the fatal macros of GoogleTest return without a value and
    // do not compile in a function that returns a string.
    EXPECT_TRUE(node.Write(out));
    return out.str();
}

// Collects the ids in list order, so a comparison with a vector checks the number, kind and order
// of the affectors in one step.
std::vector<uint32_t> TypeIds(const HvPtrList<HvParticleAffector>& list)
{
    std::vector<uint32_t> ids;
    for (auto* n = list.Begin(); n; n = n->next) ids.push_back(n->value->typeId);
    return ids;
}

} // namespace

// ---------------------------------------------------------------- defaults

TEST(HvParticleSystemNode, StartsWithTheDefaultsOfItsFields)
{
    // Locals are destroyed in reverse order, so declaring the stub ahead of the node keeps it
    // alive until the node is gone. The other tests follow the same order.
    StateSetStub sets;
    HvParticleSystemNode node;
    EXPECT_EQ(node.typeId, 5);
    EXPECT_EQ(node.rendererKind, 3u);
    EXPECT_EQ(node.directionStyle, 6u);
    EXPECT_FLOAT_EQ(node.boundScale, 1.0f);
    EXPECT_EQ(node.color, (HvColor{1, 1, 1, 1}));
    EXPECT_EQ(node.colorEnd, (HvColor{1, 1, 1, 1}));
    EXPECT_EQ(node.emitContinuously, 1u);
    EXPECT_EQ(node.trailInheritParentSpeed, 1);
    EXPECT_EQ(node.reserved9, 1u);
    // The value before any update has run. A copy starts with it again, even when its source has
    // been running.
    EXPECT_FLOAT_EQ(node.lastTime, -1.0f);
    EXPECT_EQ(node.lastEmitterRotation, (HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Adds the five flags to check them at once: the sum reaches 5 when each of them is 1.
    EXPECT_EQ(node.boundsDirty + node.moveParticles + node.rotateParticles + node.scaleParticles +
                  node.colorParticles,
              5);
    EXPECT_EQ(node.capacity, 0u);
    EXPECT_EQ(node.spriteRenderer, nullptr);
    EXPECT_EQ(node.affectorsA.Count(), 0u);
    EXPECT_FLOAT_EQ(HvParticleSystemNode::kTwoPi, 6.2831855f);
}

// ---------------------------------------------------------------- chunk 51

TEST(HvParticleSystemNode, ReadsAHandBuiltChunkIntoEveryField)
{
    StateSetStub sets;
    ChunkLayout layout;
    // The force list announces two entries but only one is a force. The collider id takes up an
    // entry without any data behind it, so the count of the second list follows at once; reading
    // collider fields there would swallow that count.
    layout.affectors = [](Bytes& b) {
        b.u32(2);
        ConstantForce(b, 2.5f);
        b.u32(4); // a collider id in the force list: skipped, nothing read for it
        b.u32(1);
        SphereCollider(b, 0.75f);
    };
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, Chunk(layout), 3));

    EXPECT_EQ(node.localPosition, HvVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(node.localScale, 2.0f);
    // Axes (0,1,0), (-1,0,0), (0,0,1) as rows; the node keeps the transpose.
    const float expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    // The values come from dividing the rows by the scale, so a small tolerance is used here
    // instead of exact equality.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(node.localRotation.m[i], expected[i], 1e-5f) << i;

    EXPECT_EQ(node.loopMode, 1u);
    EXPECT_EQ(node.ownerWord, 7u);
    EXPECT_FLOAT_EQ(node.endTime, 10.0f);
    EXPECT_FLOAT_EQ(node.HvKeyframeController::speed, 1.5f);
    EXPECT_EQ(node.ownerByte, 9);

    EXPECT_EQ(node.rendererKind, 3u);
    EXPECT_EQ(node.directionStyle, 6u);
    EXPECT_STREQ(node.paramText.CStr(), layout.paramText.c_str());
    EXPECT_FLOAT_EQ(node.color.red, 0.5f);
    EXPECT_FLOAT_EQ(node.color.green, 1.0f);
    EXPECT_FLOAT_EQ(node.trailMultiplier, 2.0f);
    EXPECT_EQ(node.trailInheritParentSpeed, 0);

    EXPECT_FLOAT_EQ(node.emitWidth, 1);
    EXPECT_FLOAT_EQ(node.emitHeight, 2);
    EXPECT_FLOAT_EQ(node.reserved1, 3);
    EXPECT_FLOAT_EQ(node.speed, 4);
    EXPECT_FLOAT_EQ(node.speedVariance, 5);
    EXPECT_FLOAT_EQ(node.sizeIn, 6);
    EXPECT_FLOAT_EQ(node.sizeOut, 7);
    EXPECT_FLOAT_EQ(node.lifeTime, 2);
    EXPECT_FLOAT_EQ(node.lifeVariance, 0.5f);
    EXPECT_FLOAT_EQ(node.size, 0.25f);
    EXPECT_FLOAT_EQ(node.sizeVariance, 0.125f);
    EXPECT_FLOAT_EQ(node.reserved2, 11);
    // The default is 1, so the 0 must come from the chunk.
    EXPECT_EQ(node.emitContinuously, 0u);
    EXPECT_EQ(node.useFixedAxis, 1u);
    EXPECT_EQ(node.fixedAxis, HvVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(node.reserved3, 12);
    EXPECT_EQ(node.direction, HvVector3(0, 0, 3)); // as stored, not normalised
    EXPECT_EQ(node.directionU, HvVector3(1, 0, 0));
    EXPECT_EQ(node.directionV, HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(node.jitterDirection, 1);
    EXPECT_EQ(node.directionMode, 2u);
    EXPECT_FLOAT_EQ(node.thetaCentre, 21);
    EXPECT_FLOAT_EQ(node.phiRange, 24);
    EXPECT_FLOAT_EQ(node.spinVariance, 26);
    EXPECT_FLOAT_EQ(node.reserved6, 29);
    EXPECT_FLOAT_EQ(node.reserved7, 31);
    EXPECT_FLOAT_EQ(node.simEnd, 10);
    EXPECT_FLOAT_EQ(node.reserved8, 32);
    EXPECT_FLOAT_EQ(node.emitStart, 1);
    EXPECT_FLOAT_EQ(node.emitEnd, 9);
    EXPECT_EQ(node.reserved9, 33u);
    EXPECT_EQ(node.capacity, 4u);
    // The slot arrays are sized to the capacity even though kind 3 has no renderer and reads no
    // particle data.
    EXPECT_EQ(node.spawnRecords.size(), 4u);
    EXPECT_EQ(node.positions.size(), 4u);

    // The saved count keeps the number found in the stream, 2, although only one force was
    // created. It is therefore not the length of the list.
    EXPECT_EQ(node.savedAffectorCountA, 2u);
    EXPECT_EQ(TypeIds(node.affectorsA), std::vector<uint32_t>{1});
    EXPECT_EQ(node.savedAffectorCountB, 1u);
    // Fatal on purpose, since the collider below is taken from the front of this list and cast by
    // its type id.
    ASSERT_EQ(TypeIds(node.affectorsB), std::vector<uint32_t>{4});
    auto* force = static_cast<HvConstantForce*>(node.affectorsA.Begin()->value);
    EXPECT_FLOAT_EQ(force->magnitude, 2.5f);
    // Affectors that come from a stream are marked persistent, which tells them apart from those
    // added at run time when the system is written again.
    EXPECT_EQ(force->persistent, 1);
    auto* collider = static_cast<HvSphereCollider*>(node.affectorsB.Begin()->value);
    EXPECT_FLOAT_EQ(collider->restitution, 0.75f);
    EXPECT_EQ(collider->persistent, 1);
}

// Without the text no key is applied, so every value a key could set must still have its default.
// The checks on emitWidth and capacity show that the reader did not consume text bytes that are
// not there.
TEST(HvParticleSystemNode, ChunkVersion2HasNoParameterTextAndKeepsTheDefaults)
{
    StateSetStub sets;
    ChunkLayout layout;
    layout.version = 2;
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, Chunk(layout), 2));
    EXPECT_TRUE(node.paramText.IsNull());
    EXPECT_EQ(node.color, (HvColor{1, 1, 1, 1}));
    EXPECT_EQ(node.colorStart, (HvColor{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(node.alphaIn + node.alphaOut + node.colorIn + node.colorOut, 0.0f);
    EXPECT_FLOAT_EQ(node.trailMultiplier, 0.0f);
    EXPECT_EQ(node.trailInheritParentSpeed, 1);
    EXPECT_FLOAT_EQ(node.emitWidth, 1); // the fields after the missing text are in step
    EXPECT_EQ(node.capacity, 4u);
}

// Kind 0 needs one sprite for each particle, but a trail system draws its segments and needs one
// for each trail slot. For two particles that is (2 + 0.5) × 2 × 2 × 15 = 150, where the middle 2
// is the trailMultiplier from the parameter text. The text must therefore be applied before the
// slots are sized.
TEST(HvParticleSystemNode, ChunkBuildsTheSpriteRendererForParticlesAndTrails)
{
    StateSetStub sets;
    const struct {
        uint32_t particleKind;
        uint32_t capacity;
        uint32_t records; // capacity, or (0.5 + 2) × 2 × capacity × 15 for trails
    } cases[] = {{0, 8, 8}, {4, 2, 150}};
    for (const auto& c : cases) {
        ChunkLayout layout;
        layout.rendererKind = 0;
        layout.particleKind = c.particleKind;
        layout.capacity = c.capacity;
        // A flag byte of 0 means no texture name follows, and the renderer ends up with
        // texSetCount 0.
        layout.particles = [](Bytes& b) { b.u8(0); };
        HvParticleSystemNode node;
        ASSERT_TRUE(ReadChunk(node, Chunk(layout), 3)) << c.particleKind;
        ASSERT_NE(node.spriteRenderer, nullptr);
        const HvSpriteListNode& r = *node.spriteRenderer;
        EXPECT_EQ(r.sprites.size(), c.records);
        EXPECT_EQ(r.activeSpriteCount, c.records);
        // Checks the last sprite, so it shows that the size was set over the whole array and not
        // just on the first entry.
        EXPECT_FLOAT_EQ(r.sprites.back().size, 0.25f);
        EXPECT_FLOAT_EQ(r.boundsPadding, 0.375f); // size + sizeVariance
        EXPECT_EQ(r.texSetCount, 0);
        EXPECT_EQ(r.parent, &node);
        EXPECT_EQ(r.cullTest, 0);
        EXPECT_EQ(node.liveCount, 0u);
        EXPECT_EQ(node.trailCapacity, c.particleKind == 4 ? c.records : 0u);
    }
}

// A flag byte of 1 is followed by the texture name. The surface is requested once under exactly
// that name, and the states built from it are put together in one set on the renderer.
TEST(HvParticleSystemNode, ChunkTextureGivesTheRendererItsStatesThroughTheDevice)
{
    rendertest::CountingDevice device;
    ChunkLayout layout;
    layout.rendererKind = 0;
    layout.particles = [](Bytes& b) { b.u8(1).str("spark.hvb"); };
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, Chunk(layout), 3));
    ASSERT_NE(node.spriteRenderer, nullptr);
    EXPECT_EQ(node.spriteRenderer->texSetCount, 1);
    auto* set = reinterpret_cast<HvRenderStateSet*>(node.spriteRenderer->stateSet);
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kBaseTexture), nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kBlend), nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kDepth), nullptr);
    EXPECT_EQ(set->FindState(HvRenderState::kCull), nullptr); // the triangle kind's
    EXPECT_EQ(device.surfaces.created, std::vector<std::string>{"spark.hvb"});
}

// A missing surface does not fail the read. The renderer still counts as textured, because the
// chunk names a texture, but its set holds neither base texture nor blend state and keeps only the
// depth state.
TEST(HvParticleSystemNode, ChunkTextureThatCannotBeFoundLeavesTheRendererTexturedWithoutTextureStates)
{
    struct NoSurfaces : HvSurfaceMgr {
        HvSurface* LoadSurface(const HvString&, uint32_t, uint32_t) override { return nullptr; }
    };
    struct Device : rendertest::CountingDevice {
        HvSurfaceMgr* GetSurfaceMgr() override { return &none; }
        NoSurfaces none;
    } device;
    ChunkLayout layout;
    layout.rendererKind = 0;
    layout.particles = [](Bytes& b) { b.u8(1).str("missing.hvb"); };
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, Chunk(layout), 3));
    EXPECT_EQ(node.spriteRenderer->texSetCount, 1);
    auto* set = reinterpret_cast<HvRenderStateSet*>(node.spriteRenderer->stateSet);
    EXPECT_EQ(set->FindState(HvRenderState::kBaseTexture), nullptr);
    EXPECT_EQ(set->FindState(HvRenderState::kBlend), nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kDepth), nullptr);
}

namespace {

// Stands in for the model loader and checks how it is called: mode 2 and no parent, otherwise it
// returns null. It takes one 4-byte tag from the stream, treats 0 or a short stream as failure,
// and counts through the context only once a tag has been read. The new node belongs to the
// caller.
HvNode* ReadTaggedModel(std::istream& in, void* context, int32_t mode, HvNode* parent)
{
    uint32_t tag = 0;
    if (mode != 2 || parent || !ReadLE(in, tag) || tag == 0) return nullptr;
    ++*static_cast<int*>(context);
    auto* model = new HvNode;
    model->name = std::to_string(tag).c_str();
    return model;
}

// Installs a reader for one scope. The reader is static and shared by all nodes, so the destructor
// clears it even when an ASSERT leaves the test early. It sets null and does not restore an
// earlier reader, so scopes must not be nested.
struct ModelReaderScope {
    explicit ModelReaderScope(HvParticleSystemNode::ModelNodeReader r) { HvParticleSystemNode::SetModelNodeReader(r); }
    ~ModelReaderScope() { HvParticleSystemNode::SetModelNodeReader(nullptr); }
};

} // namespace

// Each record is 56 bytes of floats followed by its model: position, axis and angle, direction,
// then four values. The second record is checked because its numbers depend on the loop index: x
// is 2, the last value is 2 and the tag 102 becomes the model's name.
TEST(HvParticleSystemNode, ChunkOfTheModelKindReadsSpawnRecordsWithTheInjectedModelReader)
{
    StateSetStub sets;
    ChunkLayout layout;
    layout.rendererKind = 1;
    layout.capacity = 2;
    layout.particles = [](Bytes& b) {
        for (uint32_t i = 1; i <= 2; ++i) {
            b.f32(float(i)).f32(0).f32(0);         // position
            b.f32(0).f32(0).f32(1).f32(0.5f);      // axis, angle
            b.f32(0).f32(1).f32(0);                // direction
            b.f32(7).f32(8).f32(9).f32(float(i));  // the four record values
            b.u32(100 + i);                        // the model, as the reader takes it
        }
    };
    const Bytes bytes = Chunk(layout);
    {
        HvParticleSystemNode node;
        // The same bytes fail while no reader is installed, since the models cannot be skipped
        // without one. This block must come before the scope object below.
        EXPECT_FALSE(ReadChunk(node, bytes, 3)) << "no reader installed";
        EXPECT_EQ(node.capacity, 0u);
    }
    ModelReaderScope scope(&ReadTaggedModel);
    int models = 0;
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, bytes, 3, &models));
    EXPECT_EQ(models, 2);
    EXPECT_EQ(node.modelCount, 2u);
    ASSERT_EQ(node.spawnRecordCount, 2u);
    const HvSpawnRecord& r = node.spawnRecords[1];
    EXPECT_EQ(r.position, HvVector3(2, 0, 0));
    EXPECT_EQ(r.axis, HvVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(r.angle, 0.5f);
    EXPECT_EQ(r.direction, HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(r.values[3], 2.0f);
    ASSERT_NE(r.model, nullptr);
    EXPECT_STREQ(r.model->name.CStr(), "102");
}

// The limit is static, so this test works on shared state. A capacity equal to the limit, 8, is
// accepted and 9 is refused.
TEST(HvParticleSystemNode, ALowerCapacityLimitRefusesLargerChunks)
{
    StateSetStub sets;
    HvParticleSystemNode::SetCapacityLimit(8);
    for (uint32_t capacity : {8u, 9u}) {
        ChunkLayout layout;
        layout.capacity = capacity;
        HvParticleSystemNode node;
        EXPECT_EQ(ReadChunk(node, Chunk(layout), 3), capacity <= 8) << capacity;
    }
    // Trails follow the limit: 4 slots a particle at most.
    HvParticleSystemNode trails;
    trails.particleKind = HvParticleSystemNode::kTrailParticleKind;
    trails.lifeTime = 1e6f;
    trails.trailMultiplier = 1e6f;
    // The formula asks for about 1e12 × 8 × 15 slots, far beyond any bound, so what remains is the
    // bound itself: 4 × 8 = 32.
    trails.Allocate(8);
    EXPECT_EQ(trails.trailCapacity, 32u);
    // Zero and a value above the maximum both mean the maximum. The loop also puts the shared
    // limit back for later tests, and the chunk of 9 below shows that it worked.
    for (uint32_t limit : {0u, HvParticleSystemNode::kMaxCapacity + 1}) {
        HvParticleSystemNode::SetCapacityLimit(limit);
        EXPECT_EQ(HvParticleSystemNode::CapacityLimit(), HvParticleSystemNode::kMaxCapacity) << limit;
    }
    ChunkLayout large;
    large.capacity = 9;
    HvParticleSystemNode node;
    EXPECT_TRUE(ReadChunk(node, Chunk(large), 3));
}

// A read must either succeed as a whole or leave the node alone. The cases fail at different
// depths of the chunk, some after many parameters have already been parsed, so values may reach
// the node only once everything has been read.
TEST(HvParticleSystemNode, ChunkThatCannotBeReadLeavesTheNodeAsItWas)
{
    StateSetStub sets;
    struct Case {
        const char* what;
        ChunkLayout layout;
    };
    std::vector<Case> cases;
    {
        Case c{"an affector type id of no list", {}};
        // An id that belongs to neither list fails the read, in contrast to a collider id in the
        // force list, which is skipped.
        c.layout.affectors = [](Bytes& b) { b.u32(2).u32(9); ConstantForce(b, 1); b.u32(0); };
        cases.push_back(c);
    }
    {
        Case c{"more affectors than the stream holds", {}};
        // The count times 4 bytes is 2^32, which wraps to 0 in 32-bit arithmetic. A size check on
        // such a count has to be done in a wider type or by division.
        c.layout.affectors = [](Bytes& b) { b.u32(0x40000000).u32(1); };
        cases.push_back(c);
    }
    {
        Case c{"a capacity beyond the limit", {}};
        c.layout.capacity = HvParticleSystemNode::kMaxCapacity + 1;
        cases.push_back(c);
    }
    {
        Case c{"model-kind particles the stream cannot hold", {}};
        c.layout.rendererKind = 1;
        // A thousand records need at least 56,000 bytes, while only the two affector counts
        // follow.
        c.layout.capacity = 1000;
        cases.push_back(c);
    }
    // With a reader installed, the model-kind case fails for lack of data and not for lack of a
    // reader.
    ModelReaderScope scope(&ReadTaggedModel);
    for (const Case& c : cases) {
        HvParticleSystemNode node;
        // Three slots, a speed of -1 and one affector of type 0 are marks that none of the chunks
        // contains, so any partial change shows.
        node.Allocate(3);
        node.speed = -1;
        node.affectorsA.Append(HvParticleAffector::Create(0).release());
        int models = 0;
        EXPECT_FALSE(ReadChunk(node, Chunk(c.layout), 3, &models)) << c.what;
        EXPECT_EQ(node.capacity, 3u) << c.what;
        EXPECT_FLOAT_EQ(node.speed, -1) << c.what;
        EXPECT_EQ(node.localScale, 1.0f) << c.what;
        // Braces make this a list holding the single id 0; with parentheses it would be an empty
        // vector.
        EXPECT_EQ(TypeIds(node.affectorsA), std::vector<uint32_t>{0}) << c.what;
    }

    // Every truncation of a good chunk fails and changes nothing.
    ChunkLayout good;
    // Both lists are filled so that the cuts also fall inside affector data and between the two
    // lists.
    good.affectors = [](Bytes& b) { b.u32(1); ConstantForce(b, 2.5f); b.u32(1); SphereCollider(b, 1); };
    const Bytes full = Chunk(good);
    // Runs over each length from 0 to one byte short of the whole. ASSERT stops at the first bad
    // length and prints it, rather than repeating the failure for each longer one.
    for (size_t n = 0; n < full.data.size(); ++n) {
        Bytes cut;
        cut.data = full.data.substr(0, n);
        HvParticleSystemNode node;
        node.speed = -1;
        ASSERT_FALSE(ReadChunk(node, cut, 3)) << n;
        ASSERT_FLOAT_EQ(node.speed, -1) << n;
        ASSERT_EQ(node.affectorsA.Count(), 0u) << n;
        ASSERT_EQ(node.HvKeyframeController::loopMode, 0u) << n;
    }
}

// ----------------------------------------------------------- full-state form

TEST(HvParticleSystemNode, ReadsAHandBuiltFullStateAndWritesTheSameBytes)
{
    // Comparing the fields shows that each value went to the right place; comparing the written
    // bytes at the end covers the fields that are not listed one by one.
    StateSetStub sets;
    const Bytes b = FullKind3();
    std::istringstream in(b.data);
    HvParticleSystemNode node;
    ASSERT_TRUE(node.Read(in));
    EXPECT_STREQ(node.name.CStr(), "smoke");
    EXPECT_EQ(node.localPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(node.playing, 1);
    EXPECT_EQ(node.ownerWord, 7u);
    EXPECT_EQ(node.directionStyle, 3u);
    EXPECT_FLOAT_EQ(node.sampleInterval, 0.25f);
    EXPECT_FLOAT_EQ(node.boundScale, 0.75f);
    EXPECT_FLOAT_EQ(node.alphaOut, 3.0f);
    EXPECT_FLOAT_EQ(node.colorOut, 3.5f);
    EXPECT_FLOAT_EQ(node.colorStart.red, 0.25f);
    EXPECT_FLOAT_EQ(node.colorEnd.alpha, 11.0f / 16);
    EXPECT_FLOAT_EQ(node.color.red, 0.0f); // the text is stored, not applied
    EXPECT_FLOAT_EQ(node.trailDirectionChaos, 0.75f);
    EXPECT_EQ(node.trailInheritParentSpeed, 0);
    EXPECT_EQ(node.reserved9, 33u);
    EXPECT_EQ(node.capacity, 2u);
    EXPECT_EQ(node.savedAffectorCountA, 1u);
    EXPECT_EQ(TypeIds(node.affectorsA), std::vector<uint32_t>{1});
    EXPECT_EQ(node.lastEmitterPosition, HvVector3(5, 6, 7));
    EXPECT_FLOAT_EQ(node.lastTime, 2.5f);
    EXPECT_EQ(node.carriedCount, 3u);
    EXPECT_EQ(node.boundsDirty, 0);
    EXPECT_EQ(node.moveParticles, 1);
    EXPECT_EQ(node.colorParticles, 0);
    EXPECT_EQ(Written(node), b.data);
}

// Uses a trail system so that particle slots, trail slots, renderer and spawn records are all in
// the stream. Writing the restored node again and comparing the bytes covers whatever the single
// checks leave out.
TEST(HvParticleSystemNode, WriteThenReadRestoresASpriteSystemWithItsSavedAffectors)
{
    StateSetStub sets;
    int destroyed = 0;
    HvParticleSystemNode node;
    node.name = "sparks";
    // The kind, life time and multiplier must be set before Allocate, which derives the trail
    // slots from them.
    node.rendererKind = 0;
    node.particleKind = 4;
    node.lifeTime = 1;
    node.trailMultiplier = 0.1f;
    node.speed = 3;
    node.Allocate(2); // 1 × 0.1 × 2 × 15 = 3 trail slots
    ASSERT_EQ(node.trailCapacity, 3u);
    auto* sprites = new HvSpriteListNode;
    sprites->SetSpriteCount(3);
    sprites->sprites[2].size = 0.5f;
    // The order matters here: Allocate drops any renderer, and attaching one resets the live and
    // trail counts. The counts can therefore be set only after both.
    node.AttachSpriteRenderer(sprites);
    node.liveCount = 1;
    node.trailCount = 2;
    // Index 1 lies past the single live particle, and trailAges[2] below lies past the two live
    // segments. That both come back shows that whole arrays are written, not just their live part.
    node.positions[1] = HvVector3(1, 2, 3);
    node.velocities[0] = HvVector3(0, 0, -1);
    node.rotations[1] = {0.5f, HvVector3(0, 1, 0)};
    node.baseSizes[0] = 0.75f;
    node.particleTags[1] = 77;
    node.trailAges[2] = 0.25f;
    node.trailPreviousPositions[1] = HvVector3(4, 5, 6);
    node.SetSpawnRecord(1, HvVector3(1, 1, 1), HvVector3(0, 0, 1), 0.5f, HvVector3(0, 1, 0), 1, 2, 3, 4);
    // SetSpawnRecord fills a record without raising the count, so the count is set by hand;
    // records past it are not treated as present.
    node.spawnRecordCount = 2;
    auto saved = std::make_unique<CountedForce>(destroyed);
    saved->persistent = 1;
    saved->magnitude = 4;
    node.affectorsA.Append(saved.release());
    node.affectorsA.Append(new CountedForce(destroyed)); // added at run time: not written
    // Being persistent is not enough to be written: the collider below is persistent too but stays
    // out because the saved count of its list is 0.
    node.savedAffectorCountA = 1;
    auto collider = HvParticleAffector::Create(4);
    collider->persistent = 1;
    node.affectorsB.Append(collider.release()); // its list's saved count is 0: not written
    node.lastTime = 4;

    const std::string bytes = Written(node);
    std::istringstream in(bytes);
    HvParticleSystemNode back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_STREQ(back.name.CStr(), "sparks");
    EXPECT_EQ(back.capacity, 2u);
    EXPECT_EQ(back.trailCapacity, 3u);
    EXPECT_EQ(back.liveCount, 1u);
    EXPECT_EQ(back.trailCount, 2u);
    ASSERT_NE(back.spriteRenderer, nullptr);
    EXPECT_NE(back.spriteRenderer, node.spriteRenderer);
    EXPECT_EQ(back.spriteRenderer->parent, &back);
    EXPECT_EQ(back.spriteRenderer->cullTest, 0);
    EXPECT_FLOAT_EQ(back.spriteRenderer->sprites[2].size, 0.5f);
    EXPECT_EQ(back.positions[1], HvVector3(1, 2, 3));
    EXPECT_EQ(back.velocities[0], HvVector3(0, 0, -1));
    EXPECT_FLOAT_EQ(back.rotations[1].angle, 0.5f);
    EXPECT_EQ(back.rotations[1].axis, HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(back.baseSizes[0], 0.75f);
    EXPECT_EQ(back.particleTags[1], 77u);
    EXPECT_FLOAT_EQ(back.trailAges[2], 0.25f);
    EXPECT_EQ(back.trailPreviousPositions[1], HvVector3(4, 5, 6));
    ASSERT_EQ(back.spawnRecordCount, 2u);
    EXPECT_EQ(back.spawnRecords.size(), 2u);
    EXPECT_EQ(back.spawnRecords[1].direction, HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(back.spawnRecords[1].values[2], 3.0f);
    EXPECT_EQ(back.savedAffectorCountA, 1u);
    // The type id decides what is created on reading, so the CountedForce comes back as a plain
    // HvConstantForce and the cast below is valid.
    ASSERT_EQ(TypeIds(back.affectorsA), std::vector<uint32_t>{1});
    EXPECT_FLOAT_EQ(static_cast<HvConstantForce*>(back.affectorsA.Begin()->value)->magnitude, 4.0f);
    EXPECT_EQ(back.affectorsA.Begin()->value->persistent, 1);
    EXPECT_EQ(back.affectorsB.Count(), 0u);
    EXPECT_FLOAT_EQ(back.lastTime, 4.0f);
    EXPECT_EQ(Written(back), bytes);
}

// Slot 0 is counted as live but has no model, and that gap must survive the round trip. A model in
// a slot is hung under the node that read it, so its parent is the new node and not the one that
// was written.
TEST(HvParticleSystemNode, WriteThenReadRestoresTheModelsOfTheModelKind)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 1;
    node.Allocate(2);
    auto* holder = new HvNode;
    holder->name = "holder";
    node.models[1] = holder;
    node.liveCount = 2;
    auto* model = new HvNode;
    model->name = "rock";
    node.spawnRecords[0].model = model;
    node.spawnRecordCount = 1;
    const std::string bytes = Written(node);

    std::istringstream in(bytes);
    HvParticleSystemNode back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.modelCount, 2u);
    EXPECT_EQ(back.models[0], nullptr);
    ASSERT_NE(back.models[1], nullptr);
    EXPECT_STREQ(back.models[1]->name.CStr(), "holder");
    EXPECT_EQ(back.models[1]->parent, &back);
    ASSERT_EQ(back.spawnRecordCount, 1u);
    ASSERT_NE(back.spawnRecords[0].model, nullptr);
    EXPECT_STREQ(back.spawnRecords[0].model->name.CStr(), "rock");

    // A spawn record without a model cannot be written in this kind.
    delete back.spawnRecords[0].model;
    back.spawnRecords[0].model = nullptr;
    std::ostringstream out;
    // Unlike an empty model slot, a counted spawn record without a model makes Write fail. The
    // empty output shows that this is found before anything reaches the stream.
    EXPECT_FALSE(back.Write(out));
    EXPECT_TRUE(out.str().empty());
}

TEST(HvParticleSystemNode, FullStateThatCannotBeReadLeavesTheNodeAsItWas)
{
    StateSetStub sets;
    // Builds a valid kind 3 state around two gaps, the three slot counts and the affector lists.
    // Each case spoils one of them, so its refusal has a single cause.
    const auto kind3 = [](const std::function<void(Bytes&)>& counts, const std::function<void(Bytes&)>& lists) {
        Bytes b;
        nodetest::TransformPart(b, "bad", 5);
        b.u8(0).u8(0);
        ControllerShort(b);
        FullParameters(b, 3, 0);
        counts(b);
        lists(b);
        RunState(b);
        return b;
    };
    const auto noLists = [](Bytes& b) { b.u32(0).u32(0); };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // With particleKind 0 there are no trail slots, so even one live segment is too many in the
    // second case. The first asks for 3 live particles in 2 slots.
    std::vector<Case> cases = {
        {"more live particles than slots", kind3([](Bytes& b) { b.u32(2).u32(3).u32(0); }, noLists)},
        {"live trail segments without trail slots", kind3([](Bytes& b) { b.u32(2).u32(0).u32(1); }, noLists)},
        {"a capacity beyond the limit",
         kind3([](Bytes& b) { b.u32(HvParticleSystemNode::kMaxCapacity + 1).u32(0).u32(0); }, noLists)},
        {"an affector type id of no list",
         kind3([](Bytes& b) { b.u32(1).u32(0).u32(0); }, [](Bytes& b) { b.u32(1).u32(8).u32(0); })},
        {"more affectors than the stream holds",
         kind3([](Bytes& b) { b.u32(1).u32(0).u32(0); }, [](Bytes& b) { b.u32(0x7FFFFFFF).u32(0); })},
    };
    {
        // Sprite slots the stream cannot hold: the renderer, then nothing.
        Bytes b;
        nodetest::TransformPart(b, "bad", 5);
        b.u8(0).u8(0);
        ControllerShort(b);
        FullParameters(b, 0, 0);
        // At the 72 bytes a slot takes in this kind, 50,000 slots would need 3.6 million bytes. A
        // real, empty sprite list is appended so that the read gets past the renderer and fails at
        // the slots.
        b.u32(50000).u32(0).u32(0);
        HvSpriteListNode sprites;
        std::ostringstream out;
        ASSERT_TRUE(sprites.Write(out));
        b.data += out.str();
        cases.push_back({"sprite slots the stream cannot hold", b});
    }
    for (const Case& c : cases) {
        HvParticleSystemNode node;
        node.name = "kept";
        node.Allocate(5);
        node.speed = -1;
        std::istringstream in(c.bytes.data);
        EXPECT_FALSE(node.Read(in)) << c.what;
        EXPECT_STREQ(node.name.CStr(), "kept") << c.what;
        EXPECT_EQ(node.capacity, 5u) << c.what;
        EXPECT_FLOAT_EQ(node.speed, -1) << c.what;
    }

    const Bytes full = FullKind3();
    // Repeats the truncation test for this form. The name is the first thing read, so finding it
    // unchanged shows that even the earliest field is held back until the end.
    for (size_t n = 0; n < full.data.size(); ++n) {
        HvParticleSystemNode node;
        node.name = "kept";
        std::istringstream in(full.data.substr(0, n));
        ASSERT_FALSE(node.Read(in)) << n;
        ASSERT_STREQ(node.name.CStr(), "kept") << n;
        ASSERT_EQ(node.affectorsA.Count(), 0u) << n;
    }
}

// Patches bytes written by the node itself, because the count lies behind renderer data whose size
// is not known here.
TEST(HvParticleSystemNode, SpawnRecordsPastTheCapacityAreRefused)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 0;
    node.Allocate(1);
    node.AttachSpriteRenderer(new HvSpriteListNode);
    std::string bytes = Written(node);
    // The spawn-record count follows the one slot (72 bytes) after the renderer.
    std::istringstream probe(bytes);
    HvParticleSystemNode check;
    ASSERT_TRUE(check.Read(probe));
    // Counts back from the end: 8 bytes for the two empty affector lists, 65 for the run state and
    // 4 for the count itself. The four bytes found there must be zero before they are patched,
    // which guards the offset against a change of the layout.
    const size_t countAt = bytes.size() - (4 + 4) - (9 * 4 + 12 + 4 + 4 + 4 + 5) - 4;
    ASSERT_EQ(bytes.substr(countAt, 4), std::string(4, '\0'));
    bytes[countAt] = 2; // two records of a capacity of one
    // Adds 56 zero bytes for each of the two claimed records. The stream is then long enough, so
    // only the check against the capacity of 1 can refuse it.
    bytes.insert(countAt + 4, std::string(2 * 56, '\0'));
    std::istringstream in(bytes);
    HvParticleSystemNode back;
    EXPECT_FALSE(back.Read(in));
    EXPECT_EQ(back.capacity, 0u);
}

// ------------------------------------------------------------------ Allocate

TEST(HvParticleSystemNode, AllocateSizesTheTrailArraysFromTheParametersWithinBounds)
{
    // The slot count is (life time + variance) × multiplier × particles × 15, so the first case
    // gives 2.5 × 1 × 100 × 15 = 3750. Converting NaN, a negative or an oversized float to an
    // unsigned integer is undefined in C++, so the value has to be brought into range first: NaN
    // and negatives give 0, too large ones the maximum.
    StateSetStub sets;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float lifeTime, lifeVariance, multiplier;
        uint32_t count;
        uint32_t expected;
    } cases[] = {
        {2, 0.5f, 1, 100, 3750},
        {2, 0.5f, 0, 100, 0},
        {nan, 0, 1, 100, 0},
        {-2, 0.5f, 1, 100, 0},
        {1e30f, 0, 1e30f, 100, HvParticleSystemNode::kMaxTrailCapacity},
        {inf, 0, 1, 1, HvParticleSystemNode::kMaxTrailCapacity},
        {inf, 0, 0, 1, 0}, // inf × 0 is NaN
    };
    for (const auto& c : cases) {
        HvParticleSystemNode node;
        node.particleKind = 4;
        node.lifeTime = c.lifeTime;
        node.lifeVariance = c.lifeVariance;
        node.trailMultiplier = c.multiplier;
        node.Allocate(c.count);
        EXPECT_EQ(node.trailCapacity, c.expected) << c.lifeTime << " " << c.multiplier;
        EXPECT_EQ(node.trailAges.size(), c.expected);
        EXPECT_EQ(node.trailPreviousPositions.size(), c.expected);
    }
    HvParticleSystemNode plain;
    plain.lifeTime = 2;
    plain.trailMultiplier = 1;
    plain.Allocate(100);
    EXPECT_EQ(plain.trailCapacity, 0u) << "only trail systems have trail slots";
}

// Allocate replaces what the node holds instead of resizing it: counts return to zero, old models
// and the renderer go, and all slots start cleared.
TEST(HvParticleSystemNode, AllocateStartsEmpty)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 1;
    node.Allocate(3);
    EXPECT_EQ(node.modelCount, 3u);
    ASSERT_EQ(node.models.size(), 3u);
    EXPECT_EQ(node.models[0], nullptr);
    node.models[0] = new HvNode;
    node.spawnRecords[2].model = new HvNode;
    node.spawnRecordCount = 3;
    node.liveCount = 1;

    // The kind changes before Allocate runs, so the old models have to be freed by what the node
    // holds and not by its current kind.
    node.rendererKind = 0;
    node.Allocate(4); // the models above are destroyed (the sanitizers see a leak otherwise)
    EXPECT_EQ(node.capacity, 4u);
    EXPECT_EQ(node.liveCount, 0u);
    EXPECT_EQ(node.modelCount, 0u);
    EXPECT_TRUE(node.models.empty());
    EXPECT_EQ(node.spawnRecordCount, 0u);
    ASSERT_EQ(node.spawnRecords.size(), 4u);
    EXPECT_EQ(node.spawnRecords[2].model, nullptr);
    EXPECT_EQ(node.spawnRecords[3].position, HvVector3(0, 0, 0));
    EXPECT_EQ(node.positions.size(), 4u);
    EXPECT_EQ(node.particleTags.size(), 4u);

    // A renderer has to be attached after Allocate; a second Allocate drops it again.
    node.AttachSpriteRenderer(new HvSpriteListNode);
    node.Allocate(2);
    EXPECT_EQ(node.spriteRenderer, nullptr);
}

// ----------------------------------------------------------------- ownership

TEST(HvParticleSystemNode, DestroysItsOwnAffectorsAndLeavesSharedOnesAlone)
{
    StateSetStub sets;
    int destroyed = 0;
    // This object lives on the stack, so a node that deleted it would corrupt memory. The flag
    // below tells the node to leave it alone, and the count of 2 is taken while the object still
    // exists.
    CountedForce shared(destroyed);
    shared.shared = 1;
    {
        HvParticleSystemNode node;
        node.affectorsA.Append(&shared);
        node.affectorsA.Append(new CountedForce(destroyed));
        node.affectorsB.Append(new CountedForce(destroyed));
    }
    EXPECT_EQ(destroyed, 2);
}

// The model is reachable twice, as a child of the holder and through its spawn record. Destroying
// along both paths would free it twice, and skipping both would leak it; the counters tell these
// cases apart.
TEST(HvParticleSystemNode, SpawnModelsHungUnderHoldersAreDestroyedOnce)
{
    StateSetStub sets;
    int modelDestroyed = 0;
    int holderDestroyed = 0;
    {
        HvParticleSystemNode node;
        node.rendererKind = 1;
        node.Allocate(1);
        auto* model = new CountedNode(modelDestroyed);
        auto* holder = new CountedNode(holderDestroyed);
        holder->AddChild(model);
        node.spawnRecords[0].model = model;
        node.spawnRecordCount = 1;
        node.models[0] = holder;
        node.liveCount = 1;
    }
    // Once each: the holder's child is the spawn record's model, not a second one.
    EXPECT_EQ(modelDestroyed, 1);
    EXPECT_EQ(holderDestroyed, 1);
}

// Slots of models and a renderer do not go together, so attaching one removes the models and
// resets the counts. Attaching the renderer that is already in place must not delete it, since the
// pointer passed in is the one still in use.
TEST(HvParticleSystemNode, AttachingARendererDestroysTheOldOnesAndEmptiesTheSystem)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 1;
    node.Allocate(2);
    node.models[0] = new HvNode;
    node.liveCount = 2;
    node.trailCount = 1;
    auto* first = new HvSpriteListNode;
    node.AttachSpriteRenderer(first);
    EXPECT_EQ(node.spriteRenderer, first);
    EXPECT_EQ(first->parent, &node);
    EXPECT_EQ(first->cullTest, 0);
    EXPECT_EQ(node.liveCount, 0u);
    EXPECT_EQ(node.trailCount, 0u);
    EXPECT_EQ(node.modelCount, 0u);
    node.AttachSpriteRenderer(first); // the same one again: kept
    EXPECT_EQ(node.spriteRenderer, first);
    node.AttachSpriteRenderer(new HvSpriteListNode);
    EXPECT_NE(node.spriteRenderer, nullptr);
}

// -------------------------------------------------------------------- CopyFrom

TEST(HvParticleSystemNode, CopyOfASpriteSystemHasItsParametersAndRendererButNoParticles)
{
    // A copy takes over settings, slot count and a renderer of its own, but starts without
    // particles, spawn records or elapsed time. Shared affectors are passed on as the same
    // pointer, while owned ones are cloned so that each node can destroy its own.
    StateSetStub sets;
    int destroyed = 0;
    CountedForce shared(destroyed);
    shared.shared = 1;
    HvParticleSystemNode other;
    other.name = "fire";
    other.rendererKind = 0;
    other.speed = 2;
    other.colorEnd = HvColor{0, 0, 0, 0};
    other.paramText = "alphaIn=1";
    other.reserved9 = 5;
    other.localPosition = HvVector3(1, 2, 3);
    other.loopMode = 1;
    other.Allocate(4);
    auto* sprites = new HvSpriteListNode;
    sprites->SetSpriteCount(4);
    sprites->sprites[3].vertex.position = HvVector3(9, 9, 9);
    other.AttachSpriteRenderer(sprites);
    other.liveCount = 3;
    other.spawnRecordCount = 2;
    other.lastTime = 5;
    other.savedAffectorCountA = 2;
    other.affectorsA.Append(&shared);
    other.affectorsA.Append(new CountedForce(destroyed));
    other.affectorsA.Append(HvParticleAffector::Create(3).release()); // a collider in the force list: not copied
    other.affectorsB.Append(HvParticleAffector::Create(5).release());

    HvParticleSystemNode copy;
    copy.affectorsA.Append(new CountedForce(destroyed)); // replaced by the copy
    copy.CopyFrom(other);
    // One destruction: the force the copy held before. The source's force and its clone are both
    // still alive here.
    EXPECT_EQ(destroyed, 1);
    EXPECT_STREQ(copy.name.CStr(), "fire");
    EXPECT_EQ(copy.localPosition, HvVector3(1, 2, 3));
    EXPECT_EQ(copy.loopMode, 1u);
    EXPECT_FLOAT_EQ(copy.speed, 2.0f);
    EXPECT_EQ(copy.colorEnd, (HvColor{0, 0, 0, 0}));
    EXPECT_STREQ(copy.paramText.CStr(), "alphaIn=1");
    EXPECT_EQ(copy.reserved9, 5u);
    EXPECT_EQ(copy.capacity, 4u);
    EXPECT_EQ(copy.liveCount, 0u);
    EXPECT_EQ(copy.spawnRecordCount, 0u);
    EXPECT_FLOAT_EQ(copy.lastTime, -1.0f);
    ASSERT_NE(copy.spriteRenderer, nullptr);
    EXPECT_NE(copy.spriteRenderer, other.spriteRenderer);
    EXPECT_EQ(copy.spriteRenderer->parent, &copy);
    ASSERT_EQ(copy.spriteRenderer->sprites.size(), 4u);
    EXPECT_EQ(copy.spriteRenderer->sprites[3].vertex.position, HvVector3(9, 9, 9));
    // The saved count is copied as a number. It matches the two entries here only because the
    // dropped collider was never part of it.
    EXPECT_EQ(copy.savedAffectorCountA, 2u);
    ASSERT_EQ(copy.affectorsA.Count(), 2u);
    EXPECT_EQ(copy.affectorsA.Begin()->value, &shared);
    HvParticleAffector* cloned = copy.affectorsA.Begin()->next->value;
    EXPECT_NE(cloned, other.affectorsA.Begin()->next->value);
    EXPECT_EQ(cloned->typeId, 1u);
    EXPECT_EQ(TypeIds(copy.affectorsB), std::vector<uint32_t>{5});
    EXPECT_NE(copy.affectorsB.Begin()->value, other.affectorsB.Begin()->value);
    other.affectorsA.Remove(&shared);
    copy.affectorsA.Remove(&shared);
}

// The model kind differs from the sprite kind: its slots are copied, models included, and
// liveCount becomes the capacity of 3 although the source has 2 live particles. Code that walks
// the live slots of such a copy must expect empty model slots.
TEST(HvParticleSystemNode, CopyOfAModelSystemCopiesEverySlotAndItsModel)
{
    StateSetStub sets;
    HvParticleSystemNode other;
    other.rendererKind = 1;
    other.Allocate(3);
    auto* model = new HvNode;
    model->name = "leaf";
    other.models[1] = model;
    other.positions[1] = HvVector3(1, 2, 3);
    other.previousPositions[2] = HvVector3(4, 5, 6);
    other.rotations[1] = {1.0f, HvVector3(1, 0, 0)};
    other.velocities[0] = HvVector3(0, 1, 0);
    other.spins[1] = 2;
    other.ages[1] = 0.5f;
    other.lifeTimes[1] = 3;
    other.particleTags[2] = 4;
    other.liveCount = 2;

    HvParticleSystemNode copy;
    copy.CopyFrom(other);
    EXPECT_EQ(copy.liveCount, 3u); // every slot counts as live
    EXPECT_EQ(copy.models[0], nullptr);
    ASSERT_NE(copy.models[1], nullptr);
    EXPECT_NE(copy.models[1], model);
    EXPECT_STREQ(copy.models[1]->name.CStr(), "leaf");
    EXPECT_EQ(copy.positions[1], HvVector3(1, 2, 3));
    EXPECT_EQ(copy.previousPositions[2], HvVector3(4, 5, 6));
    EXPECT_FLOAT_EQ(copy.rotations[1].angle, 1.0f);
    EXPECT_EQ(copy.velocities[0], HvVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(copy.spins[1], 2);
    EXPECT_FLOAT_EQ(copy.ages[1], 0.5f);
    EXPECT_FLOAT_EQ(copy.lifeTimes[1], 3);
    EXPECT_EQ(copy.particleTags[2], 4u);

    // Copying starts by discarding what the target holds, so without a check for the same object
    // the node would destroy its own source.
    copy.CopyFrom(copy); // onto itself: nothing changes
    EXPECT_EQ(copy.capacity, 3u);
    EXPECT_NE(copy.models[1], nullptr);
}

// ----------------------------------------------------- direction, spawn records

TEST(HvParticleSystemNode, SetDirectionNormalisesAndChoosesTheSpreadAxes)
{
    // The seven cases fit one rule on signed components: if x ≥ z and x > y the axes are y and z;
    // otherwise, if z > y, they are x and y; otherwise z and x. For (1,0,1) the first test holds,
    // as 1 ≥ 1 and 1 > 0. The order of the tests decides ties.
    const HvVector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const struct {
        HvVector3 in;
        HvVector3 u, v;
    } cases[] = {
        {{-1, 0, 0}, z, x}, // x is not the largest, z does not exceed y
        {{2, 0, 0}, y, z},
        {{1, 0, 1}, y, z},  // x ≥ z and x > y
        {{0, 0, 3}, x, y},
        {{0, 1, 1}, z, x},  // z does not exceed y
        {{0, -1, 0}, y, z}, // signed: 0 ≥ 0 and 0 > -1
        {{0, 0, -1}, z, x}, // 0 ≥ -1 but not 0 > 0; z is not the largest
    };
    for (const auto& c : cases) {
        HvParticleSystemNode node;
        node.SetDirection(c.in.x, c.in.y, c.in.z);
        // The expected unit vector is computed with the library square root. The tolerance of 1e-4
        // leaves room for a less exact normalisation in the node.
        const HvVector3 unit = c.in * (1.0f / std::sqrt(c.in.LengthSquared()));
        EXPECT_NEAR(node.direction.x, unit.x, 1e-4f);
        EXPECT_NEAR(node.direction.y, unit.y, 1e-4f);
        EXPECT_NEAR(node.direction.z, unit.z, 1e-4f);
        EXPECT_EQ(node.directionU, c.u) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(node.directionV, c.v) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

// The index is checked against the array, not against spawnRecordCount: index 1 works while the
// count is 0, and index 2 of two records is refused. Callers raise the count themselves.
TEST(HvParticleSystemNode, SetSpawnRecordStoresOneRecordAndRefusesAnIndexPastTheArray)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.Allocate(2);
    EXPECT_TRUE(node.SetSpawnRecord(1, HvVector3(1, 2, 3), HvVector3(0, 0, 1), 0.5f, HvVector3(1, 0, 0), 5, 6, 7, 8));
    const HvSpawnRecord& r = node.spawnRecords[1];
    EXPECT_EQ(r.position, HvVector3(1, 2, 3));
    EXPECT_EQ(r.axis, HvVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(r.angle, 0.5f);
    EXPECT_EQ(r.direction, HvVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(r.values[0], 5);
    EXPECT_FLOAT_EQ(r.values[3], 8);
    EXPECT_EQ(node.spawnRecordCount, 0u);
    EXPECT_FALSE(node.SetSpawnRecord(2, HvVector3(), HvVector3(), 0, HvVector3(), 0, 0, 0, 0));
}

// ------------------------------------------------------------ parameter text

TEST(HvParticleSystemNode, FindsKeyLinesAnywhereInTheText)
{
    // The result runs from the match to the end of that line, without the line break. The
    // occurrence counts from 0, and something must follow the key for it to be found.
    const struct {
        const char* text;
        const char* key;
        uint32_t occurrence;
        const char* line; // null: not found
    } cases[] = {
        {"colorRed=0.5\ncolorBlue=1", "colorBlue=", 0, "colorBlue=1"},
        {"colorRed=0.5\ncolorBlue=1", "colorRed=", 0, "colorRed=0.5"},
        {"xcolorStartRed=0.25", "colorStartRed=", 0, "colorStartRed=0.25"}, // inside a longer word
        {"colorStartRed=0.25", "Red=", 0, "Red=0.25"},
        {"alphaIn=1\nalphaIn=2", "alphaIn=", 0, "alphaIn=1"},
        {"alphaIn=1\nalphaIn=2", "alphaIn=", 1, "alphaIn=2"},
        {"alphaIn=1\nalphaIn=2", "alphaIn=", 2, nullptr},
        {"a alphaIn=", "alphaIn=", 0, nullptr}, // the key's last character ends the text
        {"alphaIn=3", "alphain=", 0, nullptr},  // case-sensitive
        {"", "alphaIn=", 0, nullptr},
        {"aaalphaIn=4", "alphaIn=", 0, "alphaIn=4"},
    };
    for (const auto& c : cases) {
        // Starting with a known text shows that a failed search leaves the output string as it
        // was, so callers must go by the return value.
        HvString line("unchanged");
        const bool found = FindKeyLine(HvString(c.key), HvString(c.text), line, c.occurrence);
        EXPECT_EQ(found, c.line != nullptr) << c.text << " / " << c.key;
        EXPECT_STREQ(line.CStr(), c.line ? c.line : "unchanged") << c.text << " / " << c.key;
    }
}

// The start is the offset just past the key, for example 9 for "colorRed=". Leading spaces are
// skipped and parsing stops at the first character that does not fit, so "2.5e1x" is 25 as a float
// but 2 as an integer.
TEST(HvParticleSystemNode, ParsesValuesAsTheCLibraryDoes)
{
    const struct {
        const char* line;
        uint32_t start;
        float f;
        int32_t i;
    } cases[] = {
        {"colorRed=0.5 and more words", 9, 0.5f, 0},
        {"alphaIn=", 8, 0.0f, 0},
        {"alphaIn=   2.5e1x", 8, 25.0f, 2},
        {"key=-3", 4, -3.0f, -3},
        {"key=7", 4, 7.0f, 7},
        {"key=words 5", 4, 0.0f, 0},
        {"key=1,5", 4, 1.0f, 1}, // the C locale's point, whatever the process locale
        {"key=99999999999", 4, 1e11f, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(ParseKeyFloat(c.start, HvString(c.line)), c.f) << c.line;
        EXPECT_EQ(ParseKeyInt(c.start, HvString(c.line)), c.i) << c.line;
    }
    // A start beyond the end of the text gives 0 and must not read past the string.
    EXPECT_FLOAT_EQ(ParseKeyFloat(40, HvString("short")), 0.0f);
}

// A key that is not found leaves its field at the default, and a key with an unreadable value sets
// 0, which matters for the flag whose default is 1. The flag is stored as 0 or 1, so the 7 in the
// text becomes 1.
TEST(HvParticleSystemNode, AppliesTheKeysOfTheParameterText)
{
    const struct {
        const char* text;
        float alphaIn, colorStartGreen, colorEndAlpha;
        uint8_t inherit;
    } cases[] = {
        {"", 0, 1, 1, 1},
        {"alphaIn=0.5\ncolorStartGreen=0.25\ncolorEndAlpha=0", 0.5f, 0.25f, 0, 1},
        {"trailInheritParentSpeed=7", 0, 1, 1, 1},
        {"trailInheritParentSpeed=0", 0, 1, 1, 0},
        {"trailInheritParentSpeed= on", 0, 1, 1, 0},  // no number: 0
        {"alphaIn=2\nalphaIn=3", 2, 1, 1, 1},        // only the first counts
        {"alphaIn=1 colorStartGreen=5", 1, 5, 1, 1}, // one key a line: the first value runs on
        {"colorEndAlpha=", 0, 1, 1, 1},              // the key ends the text: not found
    };
    for (const auto& c : cases) {
        HvParticleSystemNode node;
        node.paramText = c.text;
        node.ApplyParamText();
        EXPECT_FLOAT_EQ(node.alphaIn, c.alphaIn) << c.text;
        EXPECT_FLOAT_EQ(node.colorStart.green, c.colorStartGreen) << c.text;
        EXPECT_FLOAT_EQ(node.colorEnd.alpha, c.colorEndAlpha) << c.text;
        EXPECT_EQ(node.trailInheritParentSpeed, c.inherit) << c.text;
    }
}

// ---------------------------------------------------------------- drawing side

TEST(HvParticleSystemNode, SpriteSystemBoundsComeFromItsParametersAroundTheRenderer)
{
    // The attached renderer holds no sprites, so a radius of 1.875 can come only from the life and
    // speed parameters of the node.
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 0;
    node.lifeTime = 2;
    node.lifeVariance = 1;
    node.speed = 0.5f;
    node.speedVariance = 0.25f;
    node.Allocate(4);
    node.AttachSpriteRenderer(new HvSpriteListNode);
    node.localPosition = HvVector3(3, 4, 5);
    // The flag is 1 by default, so it is cleared first; finding 1 afterwards shows that
    // UpdateWorld set it.
    node.boundsDirty = 0;
    node.UpdateWorld();
    EXPECT_EQ(node.spriteRenderer->worldPosition, HvVector3(3, 4, 5));
    EXPECT_EQ(node.worldSphere.centre, HvVector3(3, 4, 5));
    EXPECT_FLOAT_EQ(node.worldSphere.radius, 1.875f);
    EXPECT_EQ(node.boundsDirty, 1);
}

// Two separate spheres give one that spans both: with centres 2 apart and radii of 1, the radius
// is (2 + 1 + 1) / 2 = 2 and the centre lies at x = 1. In the last row the distance is 0, so the
// merge must not divide by it.
TEST(HvParticleSystemNode, MergesTheSpheresOfItsModels)
{
    const struct {
        HvSphere running, next, merged;
    } cases[] = {
        {{{0, 0, 0}, 1}, {{2, 0, 0}, 1}, {{1, 0, 0}, 2}},
        {{{0, 0, 0}, 3}, {{1, 0, 0}, 1}, {{0, 0, 0}, 3}}, // inside: unchanged
        {{{1, 0, 0}, 1}, {{0, 0, 0}, 3}, {{0, 0, 0}, 3}}, // holds the running one: replaces it
        {{{0, 0, 0}, 1}, {{0, 0, 0}, 1}, {{0, 0, 0}, 1}},
    };
    for (const auto& c : cases) {
        const HvSphere s = HvMergeSpheres(c.running, c.next);
        EXPECT_NEAR(s.centre.x, c.merged.centre.x, 1e-4f);
        EXPECT_NEAR(s.radius, c.merged.radius, 1e-4f);
    }

    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 1;
    node.Allocate(3);
    // An old sphere is set so that the result must replace it: a model system without live
    // particles shrinks to a point at its world position.
    node.worldSphere = HvSphere(HvVector3(7, 7, 7), 7);
    node.worldPosition = HvVector3(5, 0, 0);
    node.ComputeWorldBounds();
    EXPECT_EQ(node.worldSphere.centre, HvVector3(5, 0, 0)) << "no live particles";
    EXPECT_FLOAT_EQ(node.worldSphere.radius, 0.0f);

    // Two unit spheres at x = 0 and x = 2 repeat the first row above. The node's own position at x
    // = 5 must not be drawn into the result.
    for (int i = 0; i < 2; ++i) {
        node.models[i] = new HvNode;
        node.models[i]->worldSphere = HvSphere(HvVector3(float(2 * i), 0, 0), 1);
    }
    node.liveCount = 2;
    node.ComputeWorldBounds();
    EXPECT_NEAR(node.worldSphere.centre.x, 1.0f, 1e-4f);
    EXPECT_NEAR(node.worldSphere.radius, 2.0f, 1e-4f);

    // A model that inherits the transform takes its sphere from the node's.
    node.worldScale = 2;
    node.models[1]->inheritsTransform = 1;
    node.models[1]->localSphere = HvSphere(HvVector3(1, 0, 0), 0.5f);
    node.ComputeWorldBounds();
    EXPECT_EQ(node.models[1]->worldSphere.centre, HvVector3(7, 0, 0));
    EXPECT_FLOAT_EQ(node.models[1]->worldSphere.radius, 1.0f);

    HvParticleSystemNode bare;
    bare.worldSphere = HvSphere(HvVector3(1, 1, 1), 4);
    bare.ComputeWorldBounds();
    EXPECT_FLOAT_EQ(bare.worldSphere.radius, 4.0f) << "no renderer and no models: left as it was";
}

// For the sprite renderer ownerFlag decides: liveCount is 0 in both calls, yet only the second one
// draws. Model systems ignore the flag and draw the slots below liveCount, so the second model
// stays undrawn.
TEST(HvParticleSystemNode, RenderDrawsTheRendererOnlyWhileParticlesLiveButModelsAlways)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 0;
    node.Allocate(2);
    auto* sprites = new CountingSprites;
    node.AttachSpriteRenderer(sprites);
    node.ownerFlag = 0;
    node.Render(nullptr, 0);
    EXPECT_EQ(sprites->draws, 0);
    node.ownerFlag = 1;
    node.Render(nullptr, 0);
    EXPECT_EQ(sprites->draws, 1);

    HvParticleSystemNode models;
    models.rendererKind = 1;
    models.Allocate(2);
    auto* a = new CountingModel;
    auto* b = new CountingModel;
    models.models[0] = a;
    models.models[1] = b;
    models.liveCount = 1;
    models.ownerFlag = 0;
    models.Render(nullptr, 0);
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 0) << "past liveCount";
}

// The box spans the sprite positions, from x = -1 to x = 2. With nothing to enclose, the minimum
// lies above the maximum; callers can recognise an empty box by that and must not take it for a
// real extent.
TEST(HvParticleSystemNode, BoundingBoxJoinsTheRendererAndTheModels)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 0;
    node.Allocate(2);
    auto* sprites = new HvSpriteListNode;
    sprites->SetSpriteCount(2);
    sprites->sprites[0].vertex.position = HvVector3(-1, 0, 0);
    sprites->sprites[1].vertex.position = HvVector3(2, 3, 0);
    node.AttachSpriteRenderer(sprites);
    const HvBoundingBox box = node.GetBoundingBox();
    EXPECT_EQ(box.min, HvVector3(-1, 0, 0));
    EXPECT_EQ(box.max, HvVector3(2, 3, 0));

    HvParticleSystemNode empty;
    const HvBoundingBox none = empty.GetBoundingBox();
    EXPECT_GT(none.min.x, none.max.x) << "empty";
}

// The renderer has a transform of its own, so resetting just the node would leave the sprites
// displaced by (1,1,1).
TEST(HvParticleSystemNode, ResetTransformReachesTheRenderer)
{
    StateSetStub sets;
    HvParticleSystemNode node;
    node.rendererKind = 0;
    node.Allocate(1);
    node.AttachSpriteRenderer(new HvSpriteListNode);
    node.spriteRenderer->localPosition = HvVector3(1, 1, 1);
    node.localPosition = HvVector3(2, 2, 2);
    node.ResetTransform();
    EXPECT_EQ(node.spriteRenderer->localPosition, HvVector3(0, 0, 0));
    EXPECT_EQ(node.localPosition, HvVector3(0, 0, 0));
}

// ------------------------------------------------------------ triangle kind

TEST(HvParticleSystemNode, ChunkBuildsTheTriangleRendererWithItsCornersAndStates)
{
    // Uses the counting device because this test looks up real states in the set. The triangle
    // kind also gets a cull state, which sprites do not have.
    rendertest::CountingDevice device;
    ChunkLayout layout;
    layout.rendererKind = 2;
    layout.capacity = 2;
    layout.particles = [](Bytes& b) { b.u8(1).str("shard.hvb"); };
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, Chunk(layout), 3));
    ASSERT_NE(node.triangleRenderer, nullptr);
    const HvTriangleListNode& r = *node.triangleRenderer;
    EXPECT_EQ(r.parent, &node);
    EXPECT_EQ(r.cullTest, 0);
    EXPECT_EQ(r.texSetCount, 1);
    ASSERT_EQ(r.triangles.size(), 2u);
    // At least six, because the check needs three vertices for each of two triangles and says
    // nothing about spare ones.
    ASSERT_GE(r.vertices.size(), 6u);
    EXPECT_EQ(r.activeTriangleCount, 2u);
    // size 0.25: corners at -s/4 and 3s/4
    const struct {
        float x, y, u, v;
    } expected[3] = {{-0.0625f, -0.0625f, 0, 0}, {-0.0625f, 0.1875f, 0, 1}, {0.1875f, -0.0625f, 1, 0}};
    // Looks at the second triangle, whose vertices start at 3. Both the corner entries and the
    // index stored in each vertex must count through the whole array and not restart at 0 for each
    // triangle.
    for (uint32_t k = 0; k < 3; ++k) {
        const HvPrimitiveVertex& v = r.vertices[3 + k];
        EXPECT_EQ(v.position, HvVector3(expected[k].x, expected[k].y, 0)) << k;
        EXPECT_FLOAT_EQ(v.uv[0].u, expected[k].u) << k;
        EXPECT_FLOAT_EQ(v.uv[0].v, expected[k].v) << k;
        EXPECT_FLOAT_EQ(v.colour.a, 1.0f);
        EXPECT_EQ(v.index, 3 + k);
        EXPECT_EQ(r.triangles[1].corners[k], 3 + k);
    }
    auto* set = reinterpret_cast<HvRenderStateSet*>(r.stateSet);
    EXPECT_NE(set->FindState(HvRenderState::kBaseTexture), nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kBlend), nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kDepth), nullptr);
    EXPECT_NE(set->FindState(HvRenderState::kCull), nullptr);
}

// Covers the third renderer kind on both paths. Write and Read keep the two live particles and
// their slots, while a copy gets its own renderer and starts with none.
TEST(HvParticleSystemNode, WriteThenReadAndCopyKeepATriangleSystem)
{
    StateSetStub sets;
    ChunkLayout layout;
    layout.rendererKind = 2;
    layout.capacity = 3;
    layout.particles = [](Bytes& b) { b.u8(0); };
    HvParticleSystemNode node;
    ASSERT_TRUE(ReadChunk(node, Chunk(layout), 3));
    EXPECT_EQ(node.triangleRenderer->texSetCount, 0);
    node.liveCount = 2;
    node.positions[2] = HvVector3(1, 2, 3);
    node.lifeTimes[1] = 4;
    const std::string bytes = Written(node);
    std::istringstream in(bytes);
    HvParticleSystemNode back;
    ASSERT_TRUE(back.Read(in));
    ASSERT_NE(back.triangleRenderer, nullptr);
    EXPECT_EQ(back.triangleRenderer->parent, &back);
    EXPECT_EQ(back.triangleRenderer->triangles.size(), 3u);
    // Triangle 2 uses vertices 6, 7 and 8, so its middle corner is 3 × 2 + 1 = 7.
    EXPECT_EQ(back.triangleRenderer->triangles[2].corners[1], 7u);
    EXPECT_EQ(back.liveCount, 2u);
    EXPECT_EQ(back.positions[2], HvVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(back.lifeTimes[1], 4);
    EXPECT_EQ(Written(back), bytes);

    HvParticleSystemNode copy;
    copy.CopyFrom(node);
    ASSERT_NE(copy.triangleRenderer, nullptr);
    EXPECT_NE(copy.triangleRenderer, node.triangleRenderer);
    EXPECT_EQ(copy.triangleRenderer->parent, &copy);
    EXPECT_EQ(copy.triangleRenderer->triangles.size(), 3u);
    EXPECT_EQ(copy.liveCount, 0u);
}
