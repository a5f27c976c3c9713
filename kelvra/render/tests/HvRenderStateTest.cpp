/*
 * Checks the render state objects themselves: the default instance of each kind, the byte layout
 * in which states are stored, and how texture states load and release their surfaces. Most tests
 * read a hand-built byte string, look at the fields, write the state again and compare the bytes.
 * Texture states reach the device without being handed it, so those tests build a TestDevice
 * first; its prepared list shows which names were really loaded.
 */
#include "render/states/HvRenderState.h"

#include "RenderTestDevice.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using rendertest::Bytes;
using rendertest::TestDevice;

namespace {

// Returns the bytes a state writes. A failed write fails the test but does not stop it, so the
// caller still gets whatever was written.
std::string Written(const HvRenderState& state)
{
    std::ostringstream out;
    EXPECT_TRUE(state.Write(out));
    return out.str();
}

TEST(HvRenderState, EveryKindHasADefaultInstanceThatNeverDies)
{
    for (uint32_t kind = 0; kind < HvRenderState::kKindCount; ++kind) {
        HvRenderState* d = HvRenderState::DefaultOf(kind);
        ASSERT_NE(d, nullptr) << kind;
        EXPECT_EQ(d->kind, kind);
        EXPECT_EQ(d->GetDefault(), d);
        // This standing reference keeps a default alive: users who pair AddRef with Release move
        // the count from 1 to 2 and back, never to 0.
        EXPECT_EQ(d->refCount, 1u);
        EXPECT_EQ(d->locked, 0);
        // Create hands over an object that belongs to the caller and is in no cache, so it is
        // deleted directly. Comparing the written bytes covers the streamed fields only; the depth
        // bias, for one, is not among them.
        HvRenderState* fresh = HvRenderState::Create(kind);
        EXPECT_EQ(fresh->kind, kind);
        EXPECT_EQ(fresh->GetDefault(), d);
        EXPECT_EQ(Written(*fresh), Written(*d)) << kind;
        delete fresh;
    }
    // Valid kinds are 0 to 12. For a number beyond them both functions return null, so a kind read
    // from a stream needs a check before use.
    EXPECT_EQ(HvRenderState::DefaultOf(13), nullptr);
    EXPECT_EQ(HvRenderState::Create(13), nullptr);

    // Defaults as the classes give them.
    auto* blend = static_cast<HvBlendState*>(HvRenderState::DefaultOf(0));
    EXPECT_EQ(blend->mode, 1u);
    EXPECT_EQ(blend->source, 2u);
    EXPECT_EQ(blend->destination, 3u);
    auto* alpha = static_cast<HvAlphaTestState*>(HvRenderState::DefaultOf(11));
    EXPECT_EQ(alpha->function, 6u);
    auto* depth = static_cast<HvDepthState*>(HvRenderState::DefaultOf(8));
    EXPECT_EQ(depth->function, 3u);
    EXPECT_EQ(depth->depthWrite, 1u);
    auto* first = static_cast<HvTextureState*>(HvRenderState::DefaultOf(1));
    // The texture kinds share one base class but not its start values: the third word is -1 for
    // the first texture and 0 for the base texture.
    EXPECT_EQ(first->words[2], uint32_t(-1));
    auto* base = static_cast<HvTextureState*>(HvRenderState::DefaultOf(6));
    EXPECT_EQ(base->words[2], 0u);
    auto* material = static_cast<HvMaterialState*>(HvRenderState::DefaultOf(4));
    EXPECT_EQ(material->material.specular, (HvColor{0, 0, 0, 1}));
    auto* fog = static_cast<HvFogState*>(HvRenderState::DefaultOf(3));
    EXPECT_EQ(fog->end, 1.0f);
    EXPECT_EQ(static_cast<HvFillModeState*>(HvRenderState::DefaultOf(2))->fillMode, 2u);
    EXPECT_EQ(static_cast<HvCullState*>(HvRenderState::DefaultOf(9))->cullMode, 2u);

    // A release never brings a default to zero.
    HvRenderState::DefaultOf(0)->AddRef();
    HvRenderState::DefaultOf(0)->Release();
    EXPECT_EQ(HvRenderState::DefaultOf(0)->refCount, 1u);
}

TEST(HvRenderState, ValueStatesStreamFieldByField)
{
    // The bytes follow each kind's field order. Fields take four bytes apart from the alpha
    // reference, which takes one, so that row has 9 bytes; the material has 17 floats, 68 bytes.
    struct Row {
        uint32_t kind;
        std::string bytes;
    } rows[] = {
        {HvRenderState::kBlend, Bytes().u32(0).u32(2).u32(3).data},
        {HvRenderState::kAlphaTest, Bytes().u32(0).u32(4).u8(0x80).data},
        {HvRenderState::kFillMode, Bytes().u32(1).data},
        {HvRenderState::kCull, Bytes().u32(0).data},
        {HvRenderState::kFog, Bytes().u32(3).u32(10).u32(20).u32(30).f32(5).f32(50).f32(0.5f).data},
        {HvRenderState::kMaterial, Bytes()
                                       .f32(1).f32(0.5f).f32(0.25f).f32(1)
                                       .f32(0.1f).f32(0.2f).f32(0.3f).f32(1)
                                       .f32(0).f32(0).f32(0).f32(1)
                                       .f32(0).f32(0).f32(0).f32(1)
                                       .f32(8)
                                       .data},
        {HvRenderState::kTint, Bytes().u32(1).f32(1).f32(0).f32(0).f32(1).f32(2).data},
        {HvRenderState::kDepth, Bytes().u32(1).u32(3).u32(0).data},
    };
    for (const Row& row : rows) {
        HvRenderState* state = HvRenderState::Create(row.kind);
        std::istringstream in(row.bytes);
        ASSERT_TRUE(state->Read(in)) << row.kind;
        // Reaching the end shows that Read took every byte. A leftover would shift whatever
        // follows the state in a larger stream.
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << row.kind;
        EXPECT_EQ(Written(*state), row.bytes) << row.kind;
        // One missing byte has to fail the read even in the last field. For the alpha test that
        // byte is the whole reference value.
        std::istringstream cut(row.bytes.substr(0, row.bytes.size() - 1));
        HvRenderState* other = HvRenderState::Create(row.kind);
        EXPECT_FALSE(other->Read(cut)) << row.kind;
        delete other;
        delete state;
    }
    // The depth state's bias is not streamed.
    HvDepthState depth;
    depth.biasMode = 1;
    depth.bias = 9;
    // Three words of four bytes make 12, so the two bias fields set above add nothing.
    EXPECT_EQ(Written(depth).size(), 12u);
    HvAlphaTestState alpha;
    // This picks the alpha test by its position, so it has to stay the second row of the table.
    std::istringstream in(rows[1].bytes);
    alpha.Read(in);
    EXPECT_EQ(alpha.reference, 0x80);
    EXPECT_EQ(alpha.function, 4u);
}

TEST(HvRenderState, TextureStatesLoadTheirSurfaceByName)
{
    TestDevice device;
    Bytes none;
    // A stored texture is a name, a performance type and three words.
    none.str("none").u32(2).u32(1).u32(2).u32(3);
    HvFirstTextureState first;
    auto in = none.Stream();
    ASSERT_TRUE(first.Read(in));
    EXPECT_EQ(first.surface, nullptr);
    EXPECT_EQ(first.loaded, 0);
    EXPECT_EQ(first.words[2], 3u);
    // The 2 that was read is not kept: without a surface to ask, the performance type is written
    // as 0.
    EXPECT_EQ(Written(first), Bytes().str("none").u32(0).u32(1).u32(2).u32(3).data);
    EXPECT_TRUE(device.prepared.empty());

    // The marker in another case is the marker too: the surface manager would
    // load a surface named "none", which writes back as the marker and so
    // would not read back as itself.
    Bytes upper;
    upper.str("NoNe").u32(2).u32(1).u32(2).u32(3);
    HvFirstTextureState marked;
    auto inUpper = upper.Stream();
    ASSERT_TRUE(marked.Read(inUpper));
    EXPECT_EQ(marked.surface, nullptr);
    // Both write the same bytes, so the spelling of the marker is not kept but becomes the
    // lower-case form.
    EXPECT_EQ(Written(marked), Written(first));
    EXPECT_TRUE(device.prepared.empty());

    Bytes named;
    named.str("Wall.tga").u32(2).u32(0).u32(1).u32(0xFFFFFFFFu);
    HvSecondTextureState second;
    auto in2 = named.Stream();
    ASSERT_TRUE(second.Read(in2));
    ASSERT_NE(second.surface, nullptr);
    EXPECT_EQ(second.loaded, 1);
    // The state keeps the spelling from the stream, while the surface carries the lower-cased
    // name. After loading, it is the surface's name that gets written.
    EXPECT_EQ(second.textureName, "Wall.tga");
    EXPECT_EQ(second.surface->refCount, 1);
    EXPECT_EQ(device.currentPerformanceType, 2u);
    // The manager loads by the lower-cased name.
    EXPECT_EQ(device.prepared, (std::vector<std::string>{"wall.tga"}));
    // Written with the surface's own name and performance type.
    second.surface->performanceType = 3;
    EXPECT_EQ(Written(second), Bytes().str("wall.tga").u32(3).u32(0).u32(1).u32(0xFFFFFFFFu).data);

    // Loading a loaded state does nothing; a release keeps the name for later.
    second.LoadTexture(1);
    EXPECT_EQ(device.surfaces.CachedCount(), 1u);
    EXPECT_EQ(device.prepared.size(), 1u);
    // This gives back the only reference, so the manager drops the surface and its cached count
    // falls to 0.
    second.ReleaseTexture();
    EXPECT_EQ(second.surface, nullptr);
    EXPECT_EQ(device.surfaces.CachedCount(), 0u);
    second.LoadTexture(1);
    ASSERT_NE(second.surface, nullptr);
    EXPECT_EQ(second.surface->name, "wall.tga");
    // The second load made a new surface instead of reviving the old one: two were created in all,
    // though only one is held now.
    EXPECT_EQ(device.surfaces.created.size(), 2u);
}

TEST(HvRenderState, TextureLayersStreamTheirCountedArrays)
{
    TestDevice device;
    Bytes empty;
    // Five counts, all zero: the layers, then the modes, addressing, filters and transforms. Each
    // word array has a count of its own, even when there are no layers.
    empty.u32(0).u32(0).u32(0).u32(0).u32(0);
    HvTextureLayersState layers;
    auto in = empty.Stream();
    ASSERT_TRUE(layers.Read(in));
    EXPECT_EQ(layers.LayerCount(), 0u);
    EXPECT_EQ(Written(layers), empty.data);

    Bytes two;
    two.u32(2).str("detail").u32(1).str("none").u32(0);
    // Four arrays, each led by its count of 2: modes 4 and 5, addressing 1 and 2, filters 0 and 1,
    // transforms 7 and 8.
    two.u32(2).u32(4).u32(5).u32(2).u32(1).u32(2).u32(2).u32(0).u32(1).u32(2).u32(7).u32(8);
    HvTextureLayersState read;
    auto in2 = two.Stream();
    ASSERT_TRUE(read.Read(in2));
    ASSERT_EQ(read.LayerCount(), 2u);
    ASSERT_NE(read.surfaces[0], nullptr);
    EXPECT_EQ(read.surfaces[1], nullptr);
    // The loaded flags are kept per layer, so a layer without a texture does not affect its
    // neighbour.
    EXPECT_EQ(read.loaded, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(read.modes, (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(read.transforms, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(Written(read), two.data);

    // A word array longer than the layer count is read as its count says, the
    // surplus dropped, and the stream goes on after it.
    Bytes longer;
    longer.u32(1).str("none").u32(0);
    // With one layer, the modes claim three words and the filters two. If the extra 9s were left
    // in the stream, the next array would take a 9 for its count.
    longer.u32(3).u32(4).u32(9).u32(9).u32(1).u32(5).u32(2).u32(6).u32(9).u32(1).u32(7).u32(0xAB);
    HvTextureLayersState surplus;
    auto in3 = longer.Stream();
    ASSERT_TRUE(surplus.Read(in3));
    EXPECT_EQ(surplus.modes, (std::vector<uint32_t>{4}));
    EXPECT_EQ(surplus.addressing, (std::vector<uint32_t>{5}));
    EXPECT_EQ(surplus.filters, (std::vector<uint32_t>{6}));
    EXPECT_EQ(surplus.transforms, (std::vector<uint32_t>{7}));
    uint32_t next = 0;
    in3.read(reinterpret_cast<char*>(&next), 4);
    EXPECT_EQ(next, 0xABu);
    // The counts are written as 1, the number of layers, so these bytes are shorter than the ones
    // read.
    EXPECT_EQ(Written(surplus), Bytes().u32(1).str("none").u32(0).u32(1).u32(4).u32(1).u32(5).u32(1).u32(6).u32(1).u32(7).data);

    // A shorter array leaves layers without their words, and a count the
    // stream cannot hold is impossible: both are refused.
    Bytes shorter;
    // Only the modes are short here, one word for two layers; the other three arrays have their
    // two words. A single short array is enough to refuse the state.
    shorter.u32(2).str("none").u32(0).str("none").u32(0).u32(1).u32(1).u32(2).u32(1).u32(1).u32(2).u32(1).u32(1).u32(2).u32(1).u32(1);
    Bytes huge;
    // Only 16 bytes follow a count of 0x40000000. At four bytes each that makes 0x100000000, which
    // is 0 in 32 bits, so a size worked out that narrowly would seem to fit.
    huge.u32(0x40000000u).fill(16, 0);
    for (const Bytes* bad : {&shorter, &huge}) {
        HvTextureLayersState state;
        auto s = bad->Stream();
        EXPECT_FALSE(state.Read(s));
    }
    read.ReleaseTextures();
    EXPECT_EQ(read.surfaces[0], nullptr);
    // The layer names outlive the release, and the surfaces are found again through them.
    read.LoadTextures(0);
    EXPECT_NE(read.surfaces[0], nullptr);
    EXPECT_EQ(read.surfaces[1], nullptr); // a layer named "none" stays without a texture
}

} // namespace
