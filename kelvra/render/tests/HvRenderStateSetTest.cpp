#include "render/states/HvRenderStateSet.h"

#include "render/states/HvRenderStateSlots.h"

#include "RenderTestDevice.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using rendertest::Bytes;
using rendertest::TestDevice;

namespace {

// The scene-object part: "version" marker, version, name, type id.
Bytes Head(int32_t version, const std::string& name = "set")
{
    Bytes b;
    b.str("version").u32(uint32_t(version)).str(name).u32(14);
    return b;
}

std::string Written(const HvRenderStateSet& set)
{
    std::ostringstream out;
    EXPECT_TRUE(set.Write(out));
    return out.str();
}

class RenderStateSet : public ::testing::Test {
protected:
    RenderStateSet() { HvRenderStateSlots::Current().Reset(); }
    ~RenderStateSet() override { HvRenderStateSlots::Current().Reset(); }
    TestDevice device;
};

TEST_F(RenderStateSet, ReplaceStateSwapsAKindWhereItStands)
{
    HvRenderStateSet set;
    HvBlendState* a = device.GetState0(0, 2, 3);
    HvBlendState* b = device.GetState0(0, 4, 5);
    HvCullState* cull = device.GetState6(0);
    set.AddState(a);
    set.AddState(cull);
    a->AddRef(); // kept alive to look at it
    set.modified = 0;
    set.ReplaceState(b);
    EXPECT_EQ(set.modified, 1);
    ASSERT_EQ(set.Held().Count(), 2u);
    EXPECT_EQ(set.Held().Begin()->value, b) << "first, where the replaced state stood";
    EXPECT_EQ(set.Held().Begin()->next->value, cull);
    EXPECT_EQ(a->refCount, 1u) << "the set's reference given back";
    EXPECT_EQ(b->refCount, 1u);
    set.ReplaceState(b); // held already: nothing changes
    EXPECT_EQ(b->refCount, 1u);
    set.ReplaceState(device.GetState6(1)); // a kind held last: replaced there too
    EXPECT_EQ(set.Held().Count(), 2u);
    set.ReplaceState(nullptr);
    EXPECT_EQ(set.Held().Count(), 2u);
    a->Release();
}

TEST_F(RenderStateSet, HoldsOneStatePerKindWithOneReferenceEach)
{
    HvRenderStateSet set;
    HvBlendState* a = device.GetState0(0, 2, 3);
    HvBlendState* b = device.GetState0(0, 4, 5);
    set.AddState(a);
    set.AddState(a);
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(set.Held().Count(), 1u);
    a->AddRef(); // keep it alive to look at it
    set.AddState(b);
    EXPECT_EQ(set.FindState(0), b);
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(set.Held().Count(), 1u);
    a->Release();
    EXPECT_FALSE(device.StateCache().List(0).Contains(a));

    HvCullState* cull = device.GetState6(0);
    set.AddState(cull);
    set.RemoveState(device.GetState6(1)); // not held: left alone
    EXPECT_EQ(set.Held().Count(), 2u);
    set.modified = 0;
    set.RemoveKind(9);
    EXPECT_EQ(set.modified, 1);
    EXPECT_EQ(set.FindState(9), nullptr);
    set.Clear();
    EXPECT_EQ(set.Held().Count(), 0u);
    EXPECT_FALSE(device.StateCache().List(0).Contains(b));
}

TEST_F(RenderStateSet, StreamFormAgainstAHandBuiltFixture)
{
    Bytes file = Head(2, "door");
    file.u32(3);
    file.u32(0).u32(0).u32(2).u32(3);          // blend on, source alpha, inverse
    file.u32(8).u32(1).u32(3).u32(0);          // depth without writes
    file.u32(6).str("door.hvb").u32(1).u32(0).u32(3).u32(1); // base texture
    HvRenderStateSet set;
    auto in = file.Stream();
    ASSERT_TRUE(set.Read(in));
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    EXPECT_EQ(set.name, "door");
    EXPECT_EQ(set.version, 2);
    ASSERT_EQ(set.Held().Count(), 3u);
    EXPECT_EQ(set.FindState(0), device.GetState0(0, 2, 3));
    EXPECT_EQ(set.FindState(8), device.GetState11(1, 3, 0, 0, 0));
    auto* base = static_cast<HvTextureState*>(set.FindState(6));
    ASSERT_NE(base->surface, nullptr);
    EXPECT_EQ(base->surface->refCount, 1); // the temporary's reference went with it
    EXPECT_EQ(Written(set), file.data);

    // Writing and reading again gives the same shared states.
    HvRenderStateSet again;
    std::istringstream back(Written(set));
    ASSERT_TRUE(again.Read(back));
    EXPECT_EQ(again.FindState(6), set.FindState(6));
}

TEST_F(RenderStateSet, OldVersionsMapTheirKindIds)
{
    // Version 0 has no marker: the name comes first. Entries 1 (one obsolete
    // word), 3 (first texture), 15 (obsolete, nothing follows) and 16 (second texture).
    Bytes v0;
    v0.str("old").u32(14).u32(4);
    v0.u32(1).u32(0xDEAD);
    v0.u32(3).str("none").u32(0).u32(0).u32(0).u32(0xFFFFFFFFu);
    v0.u32(15);
    v0.u32(16).str("none").u32(0).u32(1).u32(1).u32(0xFFFFFFFFu);
    HvRenderStateSet set;
    auto in = v0.Stream();
    ASSERT_TRUE(set.Read(in));
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    EXPECT_EQ(set.version, 0);
    EXPECT_EQ(set.name, "old");
    ASSERT_EQ(set.Held().Count(), 2u);
    EXPECT_NE(set.FindState(1), nullptr);
    EXPECT_NE(set.FindState(10), nullptr);

    // Written back as version 2, so that today's kind numbers read back.
    HvRenderStateSet again;
    std::istringstream back(Written(set));
    ASSERT_TRUE(again.Read(back));
    EXPECT_EQ(again.version, 2);
    EXPECT_EQ(again.FindState(1), set.FindState(1));
    EXPECT_EQ(again.FindState(10), set.FindState(10));

    // Version 1: entry 1 carries four obsolete words; 13 is today's 12.
    Bytes v1 = Head(1);
    v1.u32(2);
    v1.u32(1).u32(1).u32(2).u32(3).u32(4);
    v1.u32(13).str("none").u32(0).u32(0).u32(0).u32(0);
    HvRenderStateSet one;
    auto in1 = v1.Stream();
    ASSERT_TRUE(one.Read(in1));
    ASSERT_EQ(one.Held().Count(), 1u);
    EXPECT_NE(one.FindState(12), nullptr);
}

TEST_F(RenderStateSet, UnknownIdsAndImpossibleCountsFailTheRead)
{
    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"kind 13 today", Head(2).u32(1).u32(13).u32(0).data},
        {"id 17 in version 0", Bytes().str("old").u32(14).u32(1).u32(17).data},
        {"id 14 in version 1", Head(1).u32(1).u32(14).data},
        {"count past the end", Head(2).u32(0x10000000u).u32(0).data},
        {"state cut short", Head(2).u32(1).u32(0).u32(1).data},
        {"head cut short", Head(2).data.substr(0, 14)},
    };
    for (const Row& row : rows) {
        HvRenderStateSet set;
        std::istringstream in(row.bytes);
        EXPECT_FALSE(set.Read(in)) << row.what;
    }
}

// The set's name is a scene object's: null until named, and read by the
// engine string's rule, the marker read aside so that its buffer never
// becomes the name's.
TEST_F(RenderStateSet, NamesAreNullUntilSetAndReadByTheEngineStringsRule)
{
    HvRenderStateSet fresh;
    EXPECT_TRUE(fresh.name.IsNull());
    EXPECT_EQ(Written(fresh), Bytes().str("version").u32(2).u32(0).u32(14).u32(0).data);

    // Twelve zero bytes: the older form with the null name, type id 0 and no
    // states. Written, read and written again: the same bytes.
    std::istringstream zeros(std::string(12, '\0'));
    HvRenderStateSet set;
    ASSERT_TRUE(set.Read(zeros));
    EXPECT_TRUE(set.name.IsNull());
    const std::string first = Written(set);
    EXPECT_EQ(first, Bytes().str("version").u32(2).u32(0).u32(0).u32(0).data);
    HvRenderStateSet copy;
    std::istringstream back(first);
    ASSERT_TRUE(copy.Read(back));
    EXPECT_EQ(Written(copy), first);

    // A stored capacity above the name's buffer is taken; a larger buffer is kept.
    Bytes wide;
    wide.str("version").u32(2).u32(13).u8('x').u8('y').fill(11, 0).u32(14).u32(0);
    HvRenderStateSet small;
    small.name = "abcd";
    auto in = wide.Stream();
    ASSERT_TRUE(small.Read(in));
    EXPECT_EQ(small.name, "xy");
    EXPECT_EQ(small.name.Capacity(), 13u);
    EXPECT_EQ(Written(small), wide.data);
    HvRenderStateSet large;
    large.name = "a name of 23 bytes ...";
    auto in2 = Head(2, "xy").u32(0).Stream();
    ASSERT_TRUE(large.Read(in2));
    EXPECT_EQ(large.name.Capacity(), 23u);
}

TEST_F(RenderStateSet, PushResolvePopAndApply)
{
    HvRenderStateSet node, child;
    node.AddState(device.GetState0(0, 4, 1));
    node.AddState(device.GetState6(0));
    child.AddState(device.GetState6(1));
    HvRenderStateSlots& record = HvRenderStateSlots::Current();

    node.Push();
    child.Push();
    child.Resolve();
    EXPECT_EQ(child.modified, 0);
    EXPECT_EQ(child.GetResolved(0), device.GetState0(0, 4, 1));
    EXPECT_EQ(child.GetResolved(9), device.GetState6(1));
    child.Pop();
    node.Resolve();
    node.Pop();
    EXPECT_EQ(record.current[0], HvRenderState::DefaultOf(0));
    EXPECT_EQ(node.FindState(0), device.GetState0(0, 4, 1)); // its own states are back

    // Apply sends the snapshot's changes only.
    record.ResetAndApplyAll();
    device.Log().Clear();
    device.stageCalls.clear();
    child.Apply();
    EXPECT_EQ(device.Log().Calls(),
              (std::vector<D3D8Call>{{"SetRenderState", {D3DRS_ALPHABLENDENABLE, 1}},
                                     {"SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR}},
                                     {"SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_ONE}},
                                     {"SetRenderState", {D3DRS_CULLMODE, D3DCULL_CW}}}));
    device.Log().Clear();
    node.Apply(); // the same blend: only the cull changes
    EXPECT_EQ(device.Log().Calls(), (std::vector<D3D8Call>{{"SetRenderState", {D3DRS_CULLMODE, D3DCULL_NONE}}}));
    device.Log().Clear();
    node.Apply();
    EXPECT_EQ(device.Log().Size(), 0u);
}

TEST_F(RenderStateSet, EqualsComparesTheResolvedPointersOnly)
{
    HvRenderStateSet a, b;
    a.AddState(device.GetState5(1));
    a.Resolve();
    b.Resolve();
    EXPECT_TRUE(a.Equals(b)); // lists differ, snapshots agree
    b.SetResolved(2, device.GetState5(1));
    EXPECT_FALSE(a.Equals(b));

    // A clone holds the same states, one more reference each, and the same snapshot.
    HvFillModeState* fill = device.GetState5(1);
    auto* clone = static_cast<HvRenderStateSet*>(a.Clone());
    EXPECT_EQ(clone->FindState(2), fill);
    EXPECT_EQ(fill->refCount, 2u);
    EXPECT_TRUE(clone->Equals(a));
    delete clone;
    EXPECT_EQ(fill->refCount, 1u);
}

TEST_F(RenderStateSet, TexturesLoadAndReleaseByKind)
{
    Bytes file = Head(2);
    file.u32(2);
    file.u32(1).str("first.hvb").u32(0).u32(0).u32(0).u32(0xFFFFFFFFu);
    file.u32(6).str("base.hvb").u32(0).u32(0).u32(0).u32(0);
    HvRenderStateSet set;
    auto in = file.Stream();
    ASSERT_TRUE(set.Read(in));
    device.prepared.clear();
    set.ReleaseTextures();
    EXPECT_EQ(device.surfaces.CachedCount(), 0u);
    set.LoadTextures(2);
    EXPECT_EQ(device.prepared, (std::vector<std::string>{"base.hvb", "first.hvb"})); // kinds 6, then 1
    EXPECT_EQ(device.currentPerformanceType, 2u);
}

} // namespace
