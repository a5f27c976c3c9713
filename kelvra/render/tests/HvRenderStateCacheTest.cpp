/*
 * Checks that asking the device twice for a render state with equal values gives the same object,
 * and that a change in one value gives another. States are made through the device's GetState
 * calls and looked up in the lists of its state cache. The cache itself holds no reference: a
 * state enters at count zero, and the release that brings it back to zero takes it out of its
 * list. Texture states hold one reference on their surface, however often they are looked up.
 */
#include "render/states/HvRenderStateCache.h"

#include "RenderTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using rendertest::NewSurface;
using rendertest::TestDevice;

namespace {

TEST(HvRenderStateCache, EqualKeysGiveOneObjectAndAnyChangedKeyAnother)
{
    HvSurface& a = NewSurface("a");
    HvSurface& b = NewSurface("b");
    TestDevice device;
    HvMaterial m;
    HvMaterial m2 = m;
    m2.power = 1;
    HvMaterial coded = m;
    coded.surfaceCode = 3; // a material of another collision code
    // The calls in a braced list run from left to right, so first makes the state, same has to
    // find it, and changed differs from them in one argument or field.
    struct Row {
        const char* what;
        HvRenderState* first;
        HvRenderState* same;
        HvRenderState* changed;
        uint32_t kind;
    } rows[] = {
        {"blend", device.GetState0(0, 2, 3), device.GetState0(0, 2, 3), device.GetState0(0, 2, 4), 0},
        {"alpha", device.GetState1(0, 4, 7), device.GetState1(0, 4, 7), device.GetState1(0, 4, 8), 11},
        {"first", device.GetState2(&a, 1, 2, 3), device.GetState2(&a, 1, 2, 3), device.GetState2(&a, 1, 2, 4), 1},
        {"first surface", device.GetState2(&a, 1, 2, 3), device.GetState2(&a, 1, 2, 3), device.GetState2(&b, 1, 2, 3),
         1},
        {"second", device.GetState3(&a, 1, 2, 3), device.GetState3(&a, 1, 2, 3), device.GetState3(&a, 0, 2, 3), 10},
        {"fog", device.GetState4(3, 1, 2, 3, 0, 1, 1), device.GetState4(3, 1, 2, 3, 0, 1, 1),
         device.GetState4(3, 1, 2, 3, 0, 1, 0.5f), 3},
        {"fill", device.GetState5(1), device.GetState5(1), device.GetState5(2), 2},
        {"cull", device.GetState6(0), device.GetState6(0), device.GetState6(1), 9},
        {"material", device.GetState7(m), device.GetState7(m), device.GetState7(m2), 4},
        {"material code", device.GetState7(m), device.GetState7(m), device.GetState7(coded), 4},
        {"base", device.GetState9(&a, 4, 3, 1), device.GetState9(&a, 4, 3, 1), device.GetState9(&a, 5, 3, 1), 6},
        {"tint", device.GetState10(1, HvColor::White, 1), device.GetState10(1, HvColor::White, 1),
         device.GetState10(1, HvColor::Red, 1), 7},
        {"depth", device.GetState11(1, 3, 0, 0, 0), device.GetState11(1, 3, 0, 0, 0), device.GetState11(1, 3, 0, 1, 0),
         8},
        {"environment", device.GetState12(&b, 0, 1, 2), device.GetState12(&b, 0, 1, 2), device.GetState12(&b, 0, 1, 3),
         12},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.first, row.same) << row.what;
        EXPECT_NE(row.first, row.changed) << row.what;
        EXPECT_EQ(row.first->kind, row.kind) << row.what;
        EXPECT_EQ(row.first->refCount, 0u) << row.what; // the cache holds no reference
        // A kind number is not used as a list index directly: TableOfKind gives the list in which
        // states of that kind are kept.
        const uint32_t table = HvRenderStateCache::TableOfKind(row.kind);
        EXPECT_TRUE(device.StateCache().List(table).Contains(row.first)) << row.what;
    }
    // A NaN key is neither less nor greater than anything: it matches.
    EXPECT_EQ(device.GetState4(0, 0, 0, 0, NAN, 1, 1), device.GetState4(0, 0, 0, 0, 7, 1, 1));
}

TEST(HvRenderStateCache, TextureLayersCompareLayerByLayer)
{
    HvSurface& a = NewSurface("a");
    HvSurface& b = NewSurface("b");
    TestDevice device;
    HvSurface* surfaces[2] = {&a, &b};
    uint32_t modes[2] = {1, 2}, addressing[2] = {0, 0}, filters[2] = {1, 1}, transforms[2] = {0, 1};
    HvTextureLayersState* two = device.GetState8(2, surfaces, modes, addressing, filters, transforms);
    EXPECT_EQ(two, device.GetState8(2, surfaces, modes, addressing, filters, transforms));
    EXPECT_EQ(two->names[1], "b");
    // Two lookups have run by now, but only the creation of the state took a reference on the
    // surface.
    EXPECT_EQ(a.refCount, 1);
    // The array is changed in place. A state that pointed at it instead of copying it would change
    // as well and still match below.
    modes[1] = 3;
    EXPECT_NE(two, device.GetState8(2, surfaces, modes, addressing, filters, transforms));
    // The single layer asked for here equals the first layer of two, so only the layer count tells
    // them apart.
    EXPECT_NE(two, device.GetState8(1, surfaces, modes, addressing, filters, transforms));
    // Zero layers match a zero-layer state whatever the arrays hold.
    HvTextureLayersState* none = device.GetState8(0, surfaces, modes, addressing, filters, transforms);
    uint32_t other[2] = {9, 9};
    // With a count of zero no array element may be read, which is why a null surface array is
    // accepted.
    EXPECT_EQ(none, device.GetState8(0, nullptr, other, other, other, other));
}

TEST(HvRenderStateCache, TextureStatesCountTheirSurfaceOnceAndNullIsAKey)
{
    TestDevice device;
    // The manager deletes a surface at its last release, cached or not.
    HvSurface& wall = *new HvSurface("wall");
    HvFirstTextureState* state = device.GetState2(&wall, 0, 0, 0);
    EXPECT_EQ(wall.refCount, 1);
    EXPECT_EQ(state->loaded, 1);
    EXPECT_EQ(state->textureName, "wall");
    device.GetState2(&wall, 0, 0, 0);
    EXPECT_EQ(wall.refCount, 1);

    // A null surface is a key like any other: the state is cached, marked as not loaded, and found
    // again by the same arguments.
    HvFirstTextureState* bare = device.GetState2(nullptr, 1, 1, 1);
    EXPECT_EQ(bare->loaded, 0);
    EXPECT_EQ(bare->textureName, "");
    EXPECT_EQ(bare, device.GetState2(nullptr, 1, 1, 1));
    // A textureless state stays without a texture when asked to load one.
    bare->LoadTexture(0);
    EXPECT_EQ(bare->surface, nullptr);
}

TEST(HvRenderStateCache, TheLastReleaseTakesAStateOutOfItsList)
{
    TestDevice device;
    HvBlendState* blend = device.GetState0(0, 1, 1);
    // The count starts at 0 and goes 1, 2, 1 with these three calls, so the state has to be listed
    // still.
    blend->AddRef();
    blend->AddRef();
    blend->Release();
    EXPECT_TRUE(device.StateCache().List(0).Contains(blend));
    const uint32_t before = device.StateCache().List(0).Count();
    // This brings the count to 0 and ends the state's life, so blend is not used again. The list
    // count was read beforehand for that reason.
    blend->Release();
    EXPECT_EQ(device.StateCache().List(0).Count(), before - 1);
    HvBlendState* again = device.GetState0(0, 1, 1);
    // The address is not compared with the old one, since a new object may be given the same
    // memory. The zero count and the list entry show a properly made state.
    EXPECT_EQ(again->refCount, 0u);
    EXPECT_TRUE(device.StateCache().List(0).Contains(again));

    // Removing what is not in the list changes nothing.
    HvBlendState stray;
    const uint32_t count = device.StateCache().List(0).Count();
    device.StateCache().Remove(&stray);
    device.StateCache().Remove(nullptr);
    EXPECT_EQ(device.StateCache().List(0).Count(), count);
    // 13 is one past the last kind, and the table count is returned for it, which is not the index
    // of a list.
    EXPECT_EQ(HvRenderStateCache::TableOfKind(13), HvRenderStateCache::kTableCount);
}

} // namespace
