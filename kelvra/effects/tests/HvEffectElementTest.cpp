// The element head, a kind's pool and live list, release order and the saved
// form with its checks.
#include "effects/HvEffectElement.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "effects/tests/EffectTestKinds.h"

using effecttest::Billboard;
using effecttest::Bytes;

namespace {

// Uninstall releases every live element, persistent or not, so a test may end with elements still
// live without disturbing the next one.
struct Kinds : ::testing::Test {
    void SetUp() override { Billboard::Install(); }
    void TearDown() override { Billboard::Uninstall(); }
    // Copies the live pointers from the head on, so a test can compare both membership and order
    // in one check.
    static std::vector<HvEffectElement*> Live()
    {
        std::vector<HvEffectElement*> v;
        for (HvEffectElement* e = Billboard::Class::Live().Head(); e; e = HvEffectElementList::Next(e))
            v.push_back(e);
        return v;
    }
};

TEST_F(Kinds, FreshElementHeadAndSerials)
{
    // NextSerial only reads the counter: the element made next gets this very number.
    const uint32_t before = HvEffectElement::NextSerial();
    HvEffectElement base;
    EXPECT_EQ(base.elementKind, 15u);
    EXPECT_EQ(base.saved, 1);
    EXPECT_EQ(base.persistent, 0);
    EXPECT_EQ(base.serial, before);
    Billboard b;
    EXPECT_EQ(b.elementKind, 4u);
    EXPECT_EQ(b.serial, before + 1);
    EXPECT_EQ(HvEffectElement::NextSerial(), before + 2);
}

// The 128 starting elements lie in 8 blocks of 16. Taking them all adds no block; only the request
// after the last free one does.
TEST_F(Kinds, PoolStartsAt128AndGrowsBy128)
{
    auto& pool = Billboard::Class::Pool();
    ASSERT_EQ(pool.BlockCount() * pool.ElementsPerBlock(), 128);
    std::vector<Billboard*> made;
    for (int i = 0; i < 128; ++i) made.push_back(Billboard::Class::Create());
    EXPECT_EQ(pool.BlockCount(), 8);
    const uint32_t serial = HvEffectElement::NextSerial();
    made.push_back(Billboard::Class::Create()); // the 129th
    EXPECT_EQ(pool.BlockCount() * pool.ElementsPerBlock(), 256);
    // Serials are spent when the growth constructs its elements, not when one is handed out, so
    // the 129th Create moves the counter by 128 and not by 129.
    EXPECT_EQ(HvEffectElement::NextSerial(), serial + 128) << "a growth spends a serial per element";
    EXPECT_EQ(Billboard::Class::Live().Count(), 129);
    Billboard::Class::ReleaseAll(false);
    // The 129 released here join the 127 that the growth left unused.
    EXPECT_EQ(pool.FreeCount(), 256) << "a pool never shrinks";
}

TEST_F(Kinds, ReleaseAllKeepsPersistentInOrder)
{
    std::vector<Billboard*> e;
    for (int i = 0; i < 5; ++i) {
        e.push_back(Billboard::Class::Create());
        e.back()->persistent = (i % 2 == 0);
        e.back()->value = i;
    }
    // Elements 1 and 3 are not persistent and go in list order, so e[3] is freed last and is the
    // first to be handed out again. Reading e[1] after its release is valid because the pool keeps
    // its memory.
    Billboard::Class::ReleaseAll(true);
    EXPECT_EQ(Live(), (std::vector<HvEffectElement*>{e[0], e[2], e[4]}));
    EXPECT_EQ(e[1]->value, 0) << "released elements are reset";
    // A released element is reused from the head of the free list.
    EXPECT_EQ(Billboard::Class::Create(), e[3]);
    Billboard::Class::ReleaseAll(false);
    EXPECT_TRUE(Live().empty());
}

TEST_F(Kinds, ReleaseTwiceOrForeignElementIsHarmless)
{
    Billboard* a = Billboard::Class::Create();
    // The counter is static and no fixture resets it, so the checks compare with its value at this
    // point.
    const int32_t releases = Billboard::releases;
    Billboard::Class::Release(a);
    Billboard::Class::Release(a); // already free: nothing
    EXPECT_EQ(Billboard::releases, releases + 1);
    Billboard outside;
    Billboard::Class::Release(&outside); // never live: nothing
    EXPECT_EQ(Billboard::releases, releases + 1);
}

TEST_F(Kinds, OwnerDestroyedDetachesElement)
{
    Billboard* a = Billboard::Class::Create();
    {
        // The inner scope destroys the node while the element is still live, so its destructor has
        // to clear the element's owner pointer and reset the id to -1.
        HvTransformNode node;
        node.hostId = 7;
        a->AttachTo(&node);
        EXPECT_EQ(a->ownerId, 7);
        EXPECT_EQ(node.attachments.Count(), 1);
    }
    EXPECT_EQ(a->Owner(), nullptr);
    EXPECT_EQ(a->ownerId, -1);
    Billboard::Class::Release(a);
}

// kind 4, index 2, persistent 1, saved 1, serial 0x01020304, then value 9.
const std::string kOneBillboard = Bytes({1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 1, 4, 3, 2, 1, 9, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});

// The fixture is 26 bytes: a count of 4, a head of 14, then the value and the owner id of 4 each.
// Its index 2 is the highest that a registry of 3 accepts.
TEST_F(Kinds, StreamFixtureReadsAndWritesTheSameBytes)
{
    std::istringstream in(kOneBillboard);
    ASSERT_TRUE(Billboard::Class::ReadAll(in, HvEffectReadCheck{3}));
    ASSERT_EQ(Live().size(), 1u);
    auto* b = static_cast<Billboard*>(Live()[0]);
    EXPECT_EQ(b->effectIndex, 2);
    EXPECT_EQ(b->persistent, 1);
    EXPECT_EQ(b->serial, 0x01020304u);
    EXPECT_EQ(b->value, 9);
    std::ostringstream out;
    Billboard::Class::WriteAll(out);
    EXPECT_EQ(out.str(), kOneBillboard);
}

TEST_F(Kinds, WriteLeavesOutUnsavedElements)
{
    Billboard::Class::Create()->SetSaved(false);
    std::ostringstream out;
    Billboard::Class::WriteAll(out);
    // The count is of saved elements, not of live ones: one element is live here, yet the stream
    // holds just a zero count.
    EXPECT_EQ(out.str(), Bytes({0, 0, 0, 0}));
    std::istringstream in(out.str());
    // Emptied before the load, so that an empty list afterwards shows that the stream added
    // nothing.
    Billboard::Class::ReleaseAll(false);
    EXPECT_TRUE(Billboard::Class::ReadAll(in, HvEffectReadCheck{1}));
    EXPECT_TRUE(Live().empty());
}

TEST_F(Kinds, RoundTripKeepsOrderAndFields)
{
    for (int i = 0; i < 3; ++i) {
        Billboard* b = Billboard::Class::Create();
        b->value = 10 + i;
        b->effectIndex = i;
    }
    std::ostringstream out;
    Billboard::Class::WriteAll(out);
    // Without this release the originals would stay in the list beside the loaded copies, since a
    // load does not clear what is live.
    Billboard::Class::ReleaseAll(false);
    std::istringstream in(out.str());
    ASSERT_TRUE(Billboard::Class::ReadAll(in, HvEffectReadCheck{3}));
    std::vector<int> values;
    for (HvEffectElement* e : Live()) values.push_back(static_cast<Billboard*>(e)->value);
    EXPECT_EQ(values, (std::vector<int>{10, 11, 12}));
}

// One refused load. The registered count bounds the effect index, which must lie from 0 to
// registered - 1.
struct BadStream {
    const char* name;
    std::string bytes;
    int32_t registered;
};

// Inherits the fixture, so each case gets its own install and uninstall.
class RefusedStreams : public Kinds, public ::testing::WithParamInterface<BadStream> {};

TEST_P(RefusedStreams, LoadFailsAndLeavesNothing)
{
    Billboard* kept = Billboard::Class::Create(); // live before the load: stays
    std::istringstream in(GetParam().bytes);
    EXPECT_FALSE(Billboard::Class::ReadAll(in, HvEffectReadCheck{GetParam().registered}));
    // The stream is left failed too, so a caller that goes on reading from it gets nothing more.
    EXPECT_TRUE(in.fail());
    // Elements that were read before the fault must be taken back, while the one that was live
    // earlier is untouched.
    EXPECT_EQ(Live(), std::vector<HvEffectElement*>{kept});
}

// One whole element of 22 bytes without the leading count: kind 4, index 0, not persistent, saved,
// serial 0, value 5, owner id 3. The cases replace its front by skipping 4 bytes (kind) or 8 (kind
// and index).
const std::string kHead = Bytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0});

// Each case breaks one rule. CountPastTheBytes claims 0x40000000 elements with 22 bytes behind it.
// ShortSecond ends 2 bytes into the second element's value, after a good first one.
// IndexPastRegistry asks for index 1 where 1 is registered, so only 0 would pass.
INSTANTIATE_TEST_SUITE_P(
    Damaged, RefusedStreams,
    ::testing::Values(BadStream{"Empty", "", 1},
                      BadStream{"CountPastTheBytes", Bytes({0, 0, 0, 0x40}) + kHead, 1},
                      BadStream{"HugeCount", Bytes({0xff, 0xff, 0xff, 0x7f}), 1},
                      BadStream{"ShortSecond", Bytes({2, 0, 0, 0}) + kHead + kHead.substr(0, 16), 1},
                      BadStream{"OtherKind", Bytes({1, 0, 0, 0, 8, 0, 0, 0}) + kHead.substr(4), 1},
                      BadStream{"IndexPastRegistry", Bytes({1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}) + kHead.substr(8), 1},
                      BadStream{"NegativeIndex", Bytes({1, 0, 0, 0, 4, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}) + kHead.substr(8), 1},
                      BadStream{"NothingRegistered", Bytes({1, 0, 0, 0}) + kHead, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A kind without installed operations still writes its count, so the sections after it keep their
// place in a stream. Reading accepts that zero even with nothing registered, but any other count
// is refused, because nothing could read the elements.
TEST_F(Kinds, KindNotBuiltWritesZeroAndRefusesElements)
{
    std::ostringstream out;
    HvEffectKinds::WriteAll(12, out);
    EXPECT_EQ(out.str(), Bytes({0, 0, 0, 0}));
    std::istringstream zero(out.str());
    EXPECT_TRUE(HvEffectKinds::ReadAll(12, zero, HvEffectReadCheck{0}));
    std::istringstream some(Bytes({1, 0, 0, 0}) + kHead);
    EXPECT_FALSE(HvEffectKinds::ReadAll(12, some, HvEffectReadCheck{5}));
}

} // namespace
