/*
 * Checks a node's defaults, ray test, assignment, stream form and release of what it owns. The
 * state sets come from a stub that counts the live ones, which is how the tests notice a set that
 * was leaked or shared by mistake. Inner scopes make destructors run before the final counts are
 * read. The stream tests compare against bytes assembled by hand in GraphBytes, and cut those
 * bytes short to exercise failure.
 */
#include "scene/nodes/HvGraphNode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "SceneTestSupport.h"
#include "StateSetStub.h"

using scenetest::Text;

namespace {

// The bytes of a graph node named "n" with the stub's set word.
core::ByteWriter GraphBytes(uint8_t sorted, uint8_t cull, uint8_t hidden, uint32_t word)
{
    // The order is fixed: version tag and number, name, type id, three flag bytes, the state set,
    // then the local and world spheres as centre and radius. The single word stands for the set's
    // whole stream form, since that is what the stub writes.
    core::ByteWriter w;
    scenetest::String(w, "version");
    w.I32(2);
    scenetest::String(w, "n");
    w.I32(14);
    w.U8(sorted);
    w.U8(cull);
    w.U8(hidden);
    w.U32(word);
    scenetest::Floats(w, {1, 2, 3, 4});
    scenetest::Floats(w, {5, 6, 7, 8});
    return w;
}

// Counts releases without freeing anything, so a test can keep its effects on the stack.
class CountedEffect : public HvNodeEffect {
public:
    explicit CountedEffect(int& released) : released_(released) {}
    void Release(HvGraphNode& owner) override
    {
        ++released_;
        // Clears the owner's pointer if it is held as the second effect. An effect held as the
        // first leaves its pointer in place, so the node must cope with both.
        if (owner.effect2 == this) owner.effect2 = nullptr;
    }

private:
    int& released_;
};

} // namespace

TEST(HvGraphNode, FreshNodeDefaultsAndItsOwnStateSet)
{
    StateSetStub sets;
    {
        // The scope ends the node before the live count is read, so 0 there means that the
        // destructor gave its set back.
        HvGraphNode node;
        EXPECT_EQ(node.distance, 1000);
        EXPECT_EQ(node.cullTest, 1);
        EXPECT_EQ(node.statCounter, 4);
        EXPECT_EQ(node.effectsIndex, -1);
        EXPECT_TRUE(node.deviceDirty && node.normalsDirty && node.texCoordsDirty && node.coloursDirty);
        EXPECT_EQ(node.typeId, 14);
        ASSERT_NE(node.stateSet, nullptr);
        EXPECT_EQ(StateSetStub::Of(node.stateSet)->owners, 1);
        EXPECT_EQ(sets.resets, 1);
        node.SetVersion(5);
        // The node passes the version and the texture argument on to its set, so the stub's record
        // is where they show.
        EXPECT_EQ(StateSetStub::Of(node.stateSet)->version, 5);
        node.LoadTextures(3);
        EXPECT_EQ(StateSetStub::Of(node.stateSet)->loadedWith, 3u);
    }
    EXPECT_EQ(sets.live, 0);
}

TEST(HvGraphNode, RayAgainstTheWorldSphere)
{
    HvGraphNode node;
    // With a unit sphere at the origin the sums are short. The grazing ray from (-3, 1, 0) along x
    // has b = -3 and c = 9 + 1 - 1 = 9, so b * b - c = 0 and counts as a hit. At y = 1.5, c is
    // 10.25 and the result is negative. One direction is (-2, 0, 0), so unit length is not
    // required.
    node.worldSphere = HvSphere(HvVector3(0, 0, 0), 1.0f);
    struct Case {
        const char* what;
        HvVector3 origin, direction;
        bool hit;
    };
    const Case cases[] = {
        {"inside, pointing anywhere", {0.5f, 0, 0}, {1, 0, 0}, true},
        {"on the surface", {1, 0, 0}, {1, 0, 0}, true},
        {"outside, pointing away", {3, 0, 0}, {1, 0, 0}, false},
        {"outside, pointing at it", {3, 0, 0}, {-2, 0, 0}, true},
        {"grazing (discriminant zero)", {-3, 1, 0}, {1, 0, 0}, true},
        {"passing by", {-3, 1.5f, 0}, {1, 0, 0}, false},
        {"sideways, missing", {3, 0, 0}, {0, 1, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(node.HitTestRay(c.origin, c.direction), c.hit) << c.what;
}

TEST(HvGraphNode, CopyTakesItsOwnSetAndTheListedFields)
{
    StateSetStub sets;
    HvGraphNode a;
    a.name = "a";
    a.typeId = 3;
    // Every field set here differs from its default, so a value found in the copy must have been
    // assigned.
    a.sorted = a.hidden = a.noBatch = a.flag34 = a.effectsMarked = 1;
    a.cullTest = 0;
    a.lightingMode = 3;
    a.distance = 5;
    a.effectsIndex = 9;
    a.deviceDirty = 0;
    a.localSphere = HvSphere(HvVector3(1, 2, 3), 4);
    a.worldSphere = HvSphere(HvVector3(5, 6, 7), 8);
    StateSetStub::Of(a.stateSet)->word = 0xABCD;
    {
        HvGraphNode b;
        b = a;
        EXPECT_EQ(b.name, "a");
        EXPECT_EQ(b.typeId, 3);
        EXPECT_EQ(b.sorted + b.hidden + b.noBatch + b.flag34 + b.effectsMarked, 5);
        EXPECT_EQ(b.cullTest, 0);
        EXPECT_EQ(b.lightingMode, 3);
        // Distance, effects index and the dirty flag are not copied: b keeps the values of a fresh
        // node, and its device data still counts as out of date.
        EXPECT_EQ(b.distance, 1000);
        EXPECT_EQ(b.effectsIndex, -1);
        EXPECT_EQ(b.deviceDirty, 1);
        EXPECT_EQ(b.localSphere.radius, 4.0f);
        EXPECT_EQ(b.worldSphere.centre, HvVector3(5, 6, 7));
        ASSERT_NE(b.stateSet, a.stateSet);
        EXPECT_EQ(StateSetStub::Of(b.stateSet)->word, 0xABCDu);
        // Two live sets for two nodes: the set b was built with has not been left behind by the
        // assignment.
        EXPECT_EQ(sets.live, 2);
    }
    EXPECT_EQ(sets.live, 1);
    // Destroying the copy must not touch the source's set, which still has its word and its one
    // owner.
    EXPECT_EQ(StateSetStub::Of(a.stateSet)->word, 0xABCDu);
    EXPECT_EQ(StateSetStub::Of(a.stateSet)->owners, 1);
}

TEST(HvGraphNode, StreamFormAgainstAFixture)
{
    StateSetStub sets;
    HvGraphNode node;
    node.name = "n";
    node.sorted = 1;
    node.hidden = 1;
    // Distance, noBatch, flag34 and lightingMode are not part of the stream. They get unusual
    // values here so that the defaults found after the read prove it.
    node.distance = 7;
    node.noBatch = node.flag34 = 1;
    node.lightingMode = 2;
    node.localSphere = HvSphere(HvVector3(1, 2, 3), 4);
    node.worldSphere = HvSphere(HvVector3(5, 6, 7), 8);
    StateSetStub::Of(node.stateSet)->word = 0x01020304;
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    // Comparing with handmade bytes catches a mistake that Write and Read share, which a round
    // trip alone would let through.
    EXPECT_EQ(Text(out), Text(GraphBytes(1, 1, 1, 0x01020304)));

    std::istringstream in(Text(out));
    HvGraphNode back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.sorted, 1);
    EXPECT_EQ(back.cullTest, 1);
    EXPECT_EQ(back.hidden, 1);
    EXPECT_EQ(back.localSphere.centre, HvVector3(1, 2, 3));
    EXPECT_EQ(back.worldSphere.radius, 8.0f);
    EXPECT_EQ(StateSetStub::Of(back.stateSet)->word, 0x01020304u);
    EXPECT_EQ(back.distance, 1000);
    EXPECT_EQ(back.noBatch + back.flag34 + back.lightingMode, 0);
    EXPECT_EQ(sets.live, 2); // the constructor's set went when the read one came
}

TEST(HvGraphNode, FailedReadKeepsTheNodeAndItsSet)
{
    StateSetStub sets;
    const std::string full = Text(GraphBytes(1, 0, 1, 77));
    // The cuts give an empty stream, an early break, and one that lacks the last byte of the world
    // sphere. In the last case the set has already been read and has to be released again.
    for (size_t cut : {size_t{0}, size_t{20}, full.size() - 1}) {
        HvGraphNode node;
        node.name = "keep";
        HvRenderStateSet* before = node.stateSet;
        std::istringstream in(full.substr(0, cut));
        EXPECT_FALSE(node.Read(in)) << cut;
        EXPECT_EQ(node.name, "keep");
        EXPECT_EQ(node.stateSet, before);
        // The stream holds 0 for this flag, so a 1 shows that the flags are not applied until the
        // whole read has succeeded.
        EXPECT_EQ(node.cullTest, 1);
        EXPECT_EQ(sets.live, 1) << "a half-read set must be released";
    }
}

TEST(HvGraphNode, WithoutRenderStateSetsNothingIsStreamed)
{
    // No binding, whatever a test before left installed; it is put back.
    struct NoBinding {
        // The initializer runs before the constructor body, so the old binding is saved before it
        // is replaced by null. The destructor restores it even when an assertion leaves the test
        // early, and it runs after the node's destructor, because the node is declared later.
        HvStateSetBinding* before = HvGraphNode::StateSetBinding();
        NoBinding() { HvGraphNode::InstallStateSetBinding(nullptr); }
        ~NoBinding() { HvGraphNode::InstallStateSetBinding(before); }
    } none;
    HvGraphNode node;
    EXPECT_EQ(node.stateSet, nullptr);
    std::ostringstream out;
    EXPECT_FALSE(node.Write(out));
    // The refusal has to come before the first byte, or a caller would be left with a broken
    // stream.
    EXPECT_TRUE(out.str().empty());
    std::istringstream in(Text(GraphBytes(0, 1, 0, 1)));
    EXPECT_FALSE(node.Read(in));
}

TEST(HvGraphNode, DestructionReleasesEveryOwnedEffect)
{
    int released = 0;
    // The effects are declared outside the node's scope, so they are still alive when its
    // destructor calls Release on them.
    CountedEffect e1(released), e2(released);
    {
        HvGraphNode node;
        node.effect1 = &e1;
        node.effect2 = &e2;
    }
    EXPECT_EQ(released, 2);
}
