// The model loaders' display side: texture surfaces, the render states a part
// takes from its references, its ordering value and planar coordinates for
// the default texture; on hand-built model files and a counting device.
#include "world/HvModelFileLoaders.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "testing/MapWriter.h"

using mapwriter::Bytes;

namespace {

// Surfaces by name, except names beginning with "missing", which are not found.
class SomeSurfaces : public HvSurfaceMgr {
public:
    std::vector<std::string> asked;

protected:
    HvSurface* LoadSurface(const HvString& fileName, uint32_t, uint32_t) override
    {
        asked.push_back(fileName.CStr());
        if (std::string(fileName.CStr()).rfind("missing", 0) == 0) return nullptr;
        auto* s = new HvSurface(fileName.CStr());
        s->fileName = fileName;
        if (std::string(fileName.CStr()) == "glass.hvb") {
            s->images.resize(1);
            s->images[0].properties.flags[0] = 1; // asks for its blend state
            s->images[0].properties.wordB = 5;
            s->images[0].properties.wordC = 6;
        }
        return s;
    }
};

class Device : public rendertest::CountingDevice {
public:
    HvSurfaceMgr* GetSurfaceMgr() override { return &some; }
    SomeSurfaces some;
};

// The renderer's state sets bound for the nodes made inside it.
struct RendererSets {
    RendererSets() : before(HvGraphNode::StateSetBinding())
    {
        HvGraphNode::InstallStateSetBinding(&HvRendererStateSets::Instance());
    }
    ~RendererSets() { HvGraphNode::InstallStateSetBinding(before); }
    HvStateSetBinding* before;
};

void Colour(Bytes& b, float r, float g, float bl, float a) { b.F32(r), b.F32(g), b.F32(bl), b.F32(a); }

// A combined shader list (version 1): material i with texture i and the
// collision code codes[i] (0 past the list's end).
std::string Shaders(const std::vector<std::string>& textures, uint32_t value = 0,
                    const std::vector<int32_t>& codes = {}, const std::vector<uint32_t>& kinds = {})
{
    Bytes b;
    b.BeginChunk(8, "Shaders", 1);
    b.I32(int32_t(textures.size()));
    for (size_t i = 0; i < textures.size(); ++i) {
        b.BeginChunk(2, "material");
        b.Str(textures[i]);
        b.I32(i < codes.size() ? codes[i] : 0), b.U32(value), b.U32(i < kinds.size() ? kinds[i] : 0);
        Colour(b, 9, 9, 9, 9);
        Colour(b, 0.5f, float(i) / 4, 0, 1);
        Colour(b, 0.25f, 0.25f, 0.25f, 1);
        b.F32(12);
        b.U8(0);
        b.EndChunk();
    }
    b.EndChunk();
    return b.data;
}

struct PartSpec {
    int32_t material = -1;
    std::vector<int32_t> stages;
    int32_t extra1 = -1, extra2 = -1, marker = -1;
    uint32_t sets = 1;
};

// Version 5 geometry: one triangle per part, in the plane z = 2 for even
// parts and in the plane x = 4 for odd ones, each part a spec of its own.
std::string Geometry(const std::vector<PartSpec>& parts)
{
    Bytes b;
    b.U32(6);
    b.V3({1, 2, 2}), b.V3({3, 2, 2}), b.V3({1, 5, 2});
    b.V3({4, 1, 1}), b.V3({4, 3, 1}), b.V3({4, 1, 6});
    b.U32(uint32_t(parts.size()));
    for (size_t n = 0; n < parts.size(); ++n) {
        const PartSpec& p = parts[n];
        b.I32(p.material);
        b.I32(int32_t(p.stages.size()));
        for (int32_t s : p.stages) b.I32(s);
        b.I32(0);
        b.I32(p.extra1), b.I32(p.extra2), b.I32(0), b.I32(p.marker), b.I32(0);
        b.U32(1);
        b.F32(0), b.F32(0), b.F32(0), b.F32(0);
        const uint16_t first = uint16_t((n % 2) * 3);
        b.U16(first), b.U16(uint16_t(first + 1)), b.U16(uint16_t(first + 2));
        b.U16(0), b.U16(1), b.U16(2);
        b.U32(3);
        b.U32(p.sets);
        for (int k = 0; k < 3; ++k) b.V3({0, 0, 1});
        for (uint32_t s = 0; s < p.sets; ++s)
            for (int k = 0; k < 3; ++k) b.F32(0.5f), b.F32(0.5f);
        for (int k = 0; k < 3; ++k) Colour(b, 1, 0.5f, 0.25f, 1);
    }
    b.U32(0); // attachments
    return b.data;
}

std::string QOB(const std::string& shaders, const std::string& data)
{
    Bytes b;
    b.Str("BeginModel");
    b.data += shaders;
    b.BeginChunk(7, "Geometry");
    b.U32(1);
    b.BeginChunk(3, "model", 5);
    b.data += data;
    b.EndChunk();
    b.EndChunk();
    b.Str("EndModel");
    return b.data;
}

bool Read(HvQOBLoader& loader, HvGeometryNode& node, const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    return loader.ReadModel(in, node, 0);
}

template <class T> const T* Find(const HvMeshPart& part, uint32_t kind)
{
    HvRenderStateSetBase* set = hvmesh::RendererSet(part.stateSet);
    return set ? static_cast<const T*>(set->FindState(kind)) : nullptr;
}

} // namespace

TEST(HvModelPartStatesTest, PartsTakeWhiteMaterialAndStageZeroStatesAndTheLargestOrder)
{
    RendererSets sets;
    Device device;
    LogCapture log;
    HvSurface* brickSurface = nullptr;
    int32_t heldWithLoader = 0;
    HvGeometryNode node;
    {
        HvQOBLoader loader;
        PartSpec textured;
        textured.material = 0;
        textured.stages = {0};
        PartSpec glass;
        glass.material = 1;
        glass.stages = {1};
        glass.extra1 = 0; // an environment stage: stage 0 is addressed with 0
        ASSERT_TRUE(Read(loader, node, QOB(Shaders({"brick.hvb", "glass.hvb", "missing.hvb"}),
                                           Geometry({textured, glass}))));
        ASSERT_EQ(node.parts.Count(), 2);
        EXPECT_NE(log.Text().find("Couldn't load texture: missing.hvb"), std::string::npos);
        ASSERT_NE(loader.textures[0].surface, nullptr);
        EXPECT_EQ(loader.textures[2].surface, nullptr);

        for (int32_t i = 0; i < 2; ++i) {
            const HvMeshPart& part = *node.parts[i];
            EXPECT_EQ(part.distance, INT_MAX) << "the ordering value";
            const auto* tint = Find<HvTintState>(part, HvRenderState::kTint);
            ASSERT_NE(tint, nullptr);
            EXPECT_EQ(tint->mode, 1u) << "white multiplies";
            EXPECT_EQ(tint->color.red + tint->color.green + tint->color.blue + tint->color.alpha, 4.0f);
            EXPECT_EQ(tint->scale, 1.0f);
            const auto* material = Find<HvMaterialState>(part, HvRenderState::kMaterial);
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->material.diffuse.green, float(i) / 4) << "c2 is the diffuse colour";
            EXPECT_EQ(material->material.ambient.red, 1.0f);
            EXPECT_EQ(material->material.specular.red, 0.25f);
            EXPECT_EQ(material->material.power, 12.0f);
        }
        const auto* brick = Find<HvTextureState>(*node.parts[0], HvRenderState::kFirstTexture);
        ASSERT_NE(brick, nullptr);
        EXPECT_EQ(brick->surface, loader.textures[0].surface);
        EXPECT_EQ(brick->words[0], 3u) << "the combined format's address word";
        EXPECT_EQ(brick->words[1], 0u);
        EXPECT_EQ(brick->words[2], uint32_t(-1)) << "the blend word is no texture transform";
        // Read on its own, the model is ready to draw: drawing applies the
        // parts' resolved states, and they are resolved.
        const HvRenderStateSetBase* brickSet = hvmesh::RendererSet(node.parts[0]->stateSet);
        EXPECT_EQ(brickSet->GetResolved(HvRenderState::kFirstTexture), brick);
        EXPECT_EQ(brickSet->GetResolved(HvRenderState::kMaterial),
                  Find<HvRenderState>(*node.parts[0], HvRenderState::kMaterial));
        EXPECT_EQ(Find<HvBlendState>(*node.parts[0], HvRenderState::kBlend), nullptr);

        const auto* pane = Find<HvTextureState>(*node.parts[1], HvRenderState::kFirstTexture);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->words[0], 0u) << "addressing 0 under an environment stage";
        const auto* blend = Find<HvBlendState>(*node.parts[1], HvRenderState::kBlend);
        ASSERT_NE(blend, nullptr) << "the surface asks for its blend state";
        EXPECT_EQ(blend->source, 5u);
        EXPECT_EQ(blend->destination, 6u);
        EXPECT_NE(Find<HvRenderState>(*node.parts[1], HvRenderState::kEnvironmentTexture), nullptr);
        EXPECT_EQ(loader.extraStageUsed, 1);

        // The white multiply keeps the file's vertex colours.
        node.ApplyColourState();
        const uint32_t packed = node.parts[0]->GetPackedColour(0);
        EXPECT_EQ(packed >> 16, 0xFFFFu) << std::hex << packed;
        EXPECT_NEAR(double((packed >> 8) & 0xFF), 127.5, 0.5);
        EXPECT_NEAR(double(packed & 0xFF), 63.75, 0.75);
        brickSurface = loader.textures[0].surface;
        heldWithLoader = brickSurface->refCount;
    }
    // The loader's table gives its hold back; the part's state keeps its own.
    EXPECT_EQ(brickSurface->refCount, heldWithLoader - 1);
    EXPECT_GE(brickSurface->refCount, 1);
}

// A part of more than one stage: stage 0 is its first texture, the others
// the layers of one texture-layers state, each with its entry's blend word as
// its mode; a stage whose texture was not found is left out.
// A material chunk's first word is the material's collision code and its
// kind word follows (in the combined form after the texture value), both
// kept on the part's material state in both shader-list formats; materials
// that differ only by one of them are separate states.
TEST(HvModelPartStatesTest, MaterialsKeepTheirCollisionCodesAndKinds)
{
    RendererSets sets;
    Device device;
    LogCapture log;
    const std::vector<int32_t> codes = {-1, 0, 3, 25, 7, 7};
    const std::vector<uint32_t> kinds = {0, 6, 0, 2, 0, 6};
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "material-only chunks" : "combined chunks");
        std::string shaders;
        if (!separate) {
            shaders = Shaders({"", "", "", "", "", ""}, 5, codes, kinds);
        } else {
            Bytes b;
            b.BeginChunk(8, "Shaders", 2);
            b.I32(int32_t(codes.size()));
            for (size_t i = 0; i < codes.size(); ++i) {
                b.BeginChunk(2, "material");
                b.I32(codes[i]), b.U32(kinds[i]);
                Colour(b, 0, 0, 0, 0), Colour(b, 1, 1, 1, 1), Colour(b, 0, 0, 0, 1);
                b.F32(0), b.U8(0);
                b.EndChunk();
            }
            b.I32(0); // textures
            b.EndChunk();
            shaders = b.data;
        }
        std::vector<PartSpec> parts(codes.size() + 1);
        for (size_t i = 0; i < codes.size(); ++i) parts[i].material = int32_t(i);
        HvGeometryNode node;
        HvQOBLoader loader;
        ASSERT_TRUE(Read(loader, node, QOB(shaders, Geometry(parts))));
        ASSERT_EQ(node.parts.Count(), int32_t(parts.size()));
        for (size_t i = 0; i < codes.size(); ++i) {
            const auto* material = Find<HvMaterialState>(*node.parts[int32_t(i)], HvRenderState::kMaterial);
            ASSERT_NE(material, nullptr) << i;
            EXPECT_EQ(material->material.surfaceCode, codes[i]) << i;
            EXPECT_EQ(material->material.kind, kinds[i]) << i;
        }
        EXPECT_NE(Find<HvRenderState>(*node.parts[1], HvRenderState::kMaterial),
                  Find<HvRenderState>(*node.parts[2], HvRenderState::kMaterial));
        EXPECT_NE(Find<HvRenderState>(*node.parts[4], HvRenderState::kMaterial),
                  Find<HvRenderState>(*node.parts[5], HvRenderState::kMaterial))
            << "the same code, another kind";
        EXPECT_EQ(Find<HvRenderState>(*node.parts[int32_t(codes.size())], HvRenderState::kMaterial), nullptr)
            << "a part without a material has no code to give";
    }
}

TEST(HvModelPartStatesTest, StagesAfterTheFirstAreTheLayersOfOneState)
{
    RendererSets sets;
    Device device;
    LogCapture log;
    HvGeometryNode node;
    HvQOBLoader loader;
    PartSpec layered;
    layered.material = 0;
    layered.stages = {0, 1, 2, 3};
    layered.sets = 2;
    PartSpec single;
    single.material = 1;
    single.stages = {1};
    ASSERT_TRUE(Read(loader, node, QOB(Shaders({"brick.hvb", "glass.hvb", "missing.hvb", "moss.hvb"}),
                                       Geometry({layered, single}))));
    ASSERT_EQ(node.parts.Count(), 2);
    const auto* first = Find<HvTextureState>(*node.parts[0], HvRenderState::kFirstTexture);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->surface, loader.textures[0].surface);
    const auto* layers = Find<HvTextureLayersState>(*node.parts[0], HvRenderState::kTextureLayers);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->LayerCount(), 2u) << "the missing texture is left out";
    EXPECT_EQ(layers->surfaces[0], loader.textures[1].surface);
    EXPECT_EQ(layers->surfaces[1], loader.textures[3].surface);
    for (uint32_t i = 0; i < 2; ++i) {
        const HvLoaderTexture& t = loader.textures[i == 0 ? 1 : 3];
        EXPECT_EQ(layers->modes[i], t.blendWord);
        EXPECT_EQ(layers->addressing[i], t.addressWord);
        EXPECT_EQ(layers->filters[i], t.filterWord);
        EXPECT_EQ(layers->transforms[i], uint32_t(-1));
    }
    EXPECT_EQ(node.parts[0]->texSetCount, 2);
    // One stage: no layers.
    EXPECT_EQ(Find<HvTextureLayersState>(*node.parts[1], HvRenderState::kTextureLayers), nullptr);
}

// The states the files name but nothing defines are read and skipped, each
// named by one debug-log line per file however often the file uses it; the
// surface's use mark and the preload queue, which every textured file and
// every preloading load meets whatever it holds, by none.
TEST(HvModelPartStatesTest, UndefinedStatesAreNamedOncePerFile)
{
    RendererSets sets;
    Device device;
    LogCapture log;
    HvQOBLoader loader;
    PartSpec lit;
    lit.material = 0;
    lit.stages = {0};
    lit.marker = 1;
    const std::string file = QOB(Shaders({"glass.hvb", "brick.hvb"}, 2), Geometry({lit, lit}));
    const char* lines[] = {"blend word 5", "the texture colour factor and tint", "the translucent mark",
                           "the light map of marker D"};
    auto count = [](const std::string& text, const std::string& what) {
        const std::string line = "HvQOBLoader: the file uses " + what + ", which nothing defines; skipped";
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    for (int files = 1; files <= 2; ++files) {
        HvGeometryNode node;
        ASSERT_TRUE(Read(loader, node, file));
        for (const char* what : lines) EXPECT_EQ(count(log.Text(), what), files) << what;
        for (const char* what : {"the surface use mark", "the texture preload queue"})
            EXPECT_EQ(count(log.Text(), what), 0) << what;
    }
    // Without a texture value, a surface's flag, a marker or preloading, none
    // of those is named.
    LogCapture quiet;
    HvQOBLoader plain;
    plain.preload = 0;
    PartSpec bare;
    bare.material = 0;
    bare.stages = {0};
    HvGeometryNode node;
    ASSERT_TRUE(Read(plain, node, QOB(Shaders({"brick.hvb"}), Geometry({bare}))));
    for (const char* what : {"blend word 5", "the texture colour factor and tint", "the texture preload queue",
                             "the translucent mark", "the light map of marker D"})
        EXPECT_EQ(count(quiet.Text(), what), 0) << what;
}

TEST(HvModelPartStatesTest, DefaultTextureAndPlanarCoordinatesForPartsWithoutCoordinates)
{
    RendererSets sets;
    Device device;
    HvSurface& fallback = rendertest::NewSurface("default.hvb");
    fallback.refCount = 1;
    HvQOBLoader::SetDefaultTexture(&fallback);
    struct Unset {
        ~Unset() { HvQOBLoader::SetDefaultTexture(nullptr); }
    } unset;
    {
        HvQOBLoader loader;
        HvGeometryNode node;
        PartSpec flat; // no texture, no coordinates
        flat.sets = 0;
        PartSpec upright = flat;
        PartSpec marked = flat; // a light-map marker: no default texture state
        marked.marker = 0;
        ASSERT_TRUE(Read(loader, node, QOB(Shaders({"brick.hvb"}), Geometry({flat, upright, marked}))));
        const auto* state = Find<HvTextureState>(*node.parts[0], HvRenderState::kFirstTexture);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->surface, &fallback);
        EXPECT_EQ(state->words[0], 3u);
        EXPECT_EQ(state->words[1], 0u);
        EXPECT_EQ(state->words[2], uint32_t(-1));
        EXPECT_EQ(Find<HvTextureState>(*node.parts[2], HvRenderState::kFirstTexture), nullptr);

        // Part 0 lies in z = 2: its corners take (x, y).
        const HvMeshPart& p0 = *node.parts[0];
        EXPECT_EQ(p0.texSetCount, 1);
        EXPECT_EQ(p0.Vertex(1).uv[0].u, 3.0f);
        EXPECT_EQ(p0.Vertex(1).uv[0].v, 2.0f);
        EXPECT_EQ(p0.Vertex(2).uv[0].v, 5.0f);
        // Part 1 stands in x = 4: its corners take (y, z).
        const HvMeshPart& p1 = *node.parts[1];
        EXPECT_EQ(p1.Vertex(1).uv[0].u, 3.0f);
        EXPECT_EQ(p1.Vertex(2).uv[0].v, 6.0f);
    }
    {
        // Without a default texture nothing is projected.
        HvQOBLoader::SetDefaultTexture(nullptr);
        HvQOBLoader loader;
        HvGeometryNode node;
        PartSpec flat;
        flat.sets = 0;
        ASSERT_TRUE(Read(loader, node, QOB(Shaders({}), Geometry({flat}))));
        EXPECT_EQ(node.parts[0]->texSetCount, 0);
        EXPECT_EQ(node.parts[0]->Vertex(1).uv[0].u, 0.0f);
    }
    // The states that held it went with the parts; this was the last hold.
    device.ShutdownStateCache();
    device.some.ReleaseSurface(&fallback);
}

TEST(HvModelPartStatesTest, WithoutADeviceOnlyTheGeometryAndTheOrderAreRead)
{
    LogCapture log;
    HvQOBLoader loader;
    HvGeometryNode node;
    PartSpec textured;
    textured.material = 0;
    textured.stages = {0};
    ASSERT_TRUE(Read(loader, node, QOB(Shaders({"missing.hvb"}), Geometry({textured}))));
    EXPECT_EQ(loader.textures[0].surface, nullptr);
    EXPECT_EQ(log.Text().find("Couldn't load texture"), std::string::npos) << "headless: nothing looked up";
    EXPECT_EQ(node.parts[0]->distance, INT_MAX);
}
