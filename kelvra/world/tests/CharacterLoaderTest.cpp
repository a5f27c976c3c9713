// The character loader (text source and CHR model files) and the motion
// manager's loads through it: a character whose caches are missing or stale
// is read from its source and the caches are written to the user's cache
// folder, never into the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "LogCapture.h"
#include "foundation/HvMemoryLog.h"
#include "MapFileTestSupport.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/animation/CharacterLoader.h"
#include "scene/animation/HvBone.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "testing/MapWriter.h"
#include "testing/SampleCharacter.h"
#include "testsupport/TempFolder.h"
#include "world/HvModelFileLoaders.h"
#include "CorvaneBuildPaths.h"

using namespace mapfiletest;
namespace fs = std::filesystem;

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kSoldier = kData + "/characters/soldier";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A rig with the model loaders, the renderer's state sets and a user home.
struct Rig : LoaderRig {
    testsupport::TempHome home{"corvane-chr-home"};
    Rig()
    {
        HvRendererStateSets::Install();
        cache.SetLoaders(std::make_unique<HvQOBLoader>(), std::make_unique<ROBLoader>());
    }
    int32_t TableEntries(const HvBoneTable& table) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < table.SlotCount(); ++i) n += table.ValueAt(i) ? 1 : 0;
        return n;
    }
};

struct Loaded {
    std::unique_ptr<HvBoneTable> table = HvBone::MakeTable();
    std::unique_ptr<HvBone> skeleton;
    HvGeometryNode* node = nullptr;
    bool ok = false;
};

Loaded ReadText(const std::string& text, int32_t axisMode = 2, HvVector3 scale = {1, 1, 1})
{
    Loaded r;
    CharacterLoader loader(axisMode);
    loader.sourceScale = scale;
    std::istringstream in(text, std::ios::binary);
    r.ok = loader.ReadCharacterText(in, HvString("chars"), HvString("test.POZ"), r.table.get(), 0, 1, 1);
    r.node = loader.TakeNode();
    r.skeleton.reset(loader.TakeSkeleton());
    return r;
}

const char* kTransform = " 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 1 ";

std::string Bone(const char* name, const char* position, const std::string& children, const char* matrix = "")
{
    return std::string("Node ") + name + " { 0 " + position + " 0 0 0 0 1 0 0 0 0 0 0 0 1 " + matrix + " " +
           children + " }\n";
}

// One mesh node: vertices, one attribute per vertex, one face group of
// material 0, one linked transform.
std::string Mesh(const char* name, const char* offset, const std::string& vertices, int vertexCount,
                 const std::string& faces, int faceCount, const std::string& linked)
{
    std::string attributes;
    for (int i = 0; i < vertexCount; ++i) attributes += " 0 0 1 0.5 0.25 1 1 1 0";
    return std::string("Node ") + name + " { Matrix43 { 1 0 0 0 1 0 0 0 1 " + offset + " } Mesh { Vertices { " +
           std::to_string(vertexCount) + vertices + " } VertexAttributes { " + std::to_string(vertexCount) +
           attributes + " } FaceGroup { 0 " + std::to_string(faceCount) + faces + " } } " + linked + " }\n";
}

const std::string kMaterial = "Material plain { 0 0 0 0.5 0.25 1 0 0 0 0 1 0 0 }\n";

std::string OneTriangle()
{
    return Bone("root", "0 0 0", "") + kMaterial +
           Mesh("m", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, " 0 0 1 1 2 2", 1,
                "LinkedXform { root: VertexGroup { 0 1 2 } }");
}

// A CHR file of the given bones (name, parent index), a one-triangle model
// and, when skins is not empty, a skin section.
struct ChrBone {
    std::string name;
    int parent;
    std::vector<uint32_t> vertices;
    uint32_t tag = 37;
};
struct ChrInfluence {
    std::string bone;
    float weight;
};

void WriteChrBone(mapwriter::Bytes& out, const std::vector<ChrBone>& bones, int i)
{
    out.U32(bones[size_t(i)].tag);
    out.Str("x");
    out.U32(7);
    out.Str(bones[size_t(i)].name);
    if (bones[size_t(i)].tag != 37) return; // such a record ends after the name
    out.F32(100), out.F32(0), out.F32(0);
    out.F32(0), out.F32(0), out.F32(0), out.F32(1);
    out.U32(uint32_t(bones[size_t(i)].vertices.size()));
    for (uint32_t v : bones[size_t(i)].vertices) out.U32(v);
    uint32_t children = 0;
    for (const ChrBone& b : bones) children += b.parent == i ? 1 : 0;
    out.U32(children);
    for (size_t c = 0; c < bones.size(); ++c)
        if (bones[c].parent == i) WriteChrBone(out, bones, int(c));
}

std::string Chr(const std::vector<ChrBone>& bones, const std::vector<std::vector<ChrInfluence>>& skins)
{
    mapwriter::Room shape;
    shape.name = "tri";
    shape.walls.push_back({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
    mapwriter::Bytes out;
    out.U32(0);
    out.data += mapwriter::WriteQOB(shape);
    WriteChrBone(out, bones, 0);
    if (!skins.empty()) {
        out.Str("skin");
        out.U32(1);
        out.Str("group");
        out.U32(uint32_t(skins.size()));
        for (size_t v = 0; v < skins.size(); ++v) {
            out.U32(uint32_t(v));
            out.U32(uint32_t(skins[v].size()));
            for (const ChrInfluence& i : skins[v]) out.Str(i.bone), out.F32(i.weight);
        }
    }
    return out.data;
}

Loaded ReadChr(const std::string& bytes, uint8_t weighted, HvBoneTable* given = nullptr, HvBone* skeleton = nullptr)
{
    Loaded r;
    CharacterLoader loader(2);
    loader.sourceScale = HvVector3(0.01f, 0.01f, 0.01f);
    if (skeleton) loader.skeleton = skeleton;
    std::istringstream in(bytes, std::ios::binary);
    r.ok = loader.ReadCharacterCHR(in, HvString("test.CHR"), given ? given : r.table.get(), 0, 1, skeleton ? 0 : 1,
                                   weighted);
    r.node = loader.TakeNode();
    if (!skeleton) r.skeleton.reset(loader.TakeSkeleton());
    return r;
}

std::vector<uint32_t> Vertices(const HvBone* b, int32_t skin = 0)
{
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < b->skins[skin].vertexIndices.Count(); ++k) out.push_back(b->skins[skin].vertexIndices[k]);
    return out;
}

} // namespace

TEST(CharacterLoaderTest, AxisModes)
{
    const struct {
        int32_t mode;
        HvVector3 out;
    } cases[] = {{0, {-1, 3, -2}}, {1, {1, -2, 3}}, {2, {1, 2, 3}}, {3, {-2, -1, 3}}, {7, {1, 2, 3}}};
    for (const auto& c : cases) EXPECT_EQ(CharacterLoader(c.mode).Convert(HvVector3(1, 2, 3)), c.out) << c.mode;
}

TEST(CharacterLoaderTest, SampleTextSourceGivesSkeletonPartsAndSkins)
{
    Rig rig;
    Loaded r = ReadText(ReadFile(kSoldier + "/soldier.POZ"), 2, HvVector3(0.01f, 0.01f, 0.01f));
    ASSERT_TRUE(r.ok);
    ASSERT_NE(r.skeleton, nullptr);
    ASSERT_NE(r.node, nullptr);
    for (size_t i = 0; i < sample::SoldierBones().size(); ++i) {
        const HvBone* b = r.table->Get(HvString(sample::SoldierBones()[i].c_str()));
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->boneIndex, int32_t(i));
        EXPECT_EQ(b->skins[0].vertexIndices.Count(), 8) << b->name.CStr();
        EXPECT_EQ(b->skins[0].mesh, r.node);
    }
    EXPECT_NEAR(r.skeleton->localPosition.z, 1.0f, 1e-6f);
    // The root's matrix is its own; the children's are the identity chained to it.
    EXPECT_EQ(r.skeleton->bindMatrix.m[11], 100.0f);
    EXPECT_EQ(r.table->Get(HvString("Head"))->bindMatrix.m[11], 100.0f);
    EXPECT_EQ(r.skeleton->firstChild->name, HvString("SpineLow"));
    EXPECT_EQ(r.skeleton->firstChild->nextSibling->name, HvString("RThigh"));
    EXPECT_EQ(r.skeleton->firstChild->firstChild->name, HvString("SpineMid"));
    // Smooth corners: one part per material (the sample has one, its skin
    // "head.hvb"), sharing its vertices.
    EXPECT_EQ(r.node->positions.Count(), 21 * 8);
    ASSERT_EQ(r.node->parts.Count(), 1);
    EXPECT_EQ(r.node->parts[0]->VertexCount(), 21 * 8);
    EXPECT_EQ(r.node->parts[0]->Faces().Count(), 21 * 12);
    EXPECT_EQ(r.node->parts[0]->GetPositionIndex(48), 48u); // the head's first corner
}

TEST(CharacterLoaderTest, TextSourceEdgeCases)
{
    Rig rig;
    {
        // Without "HvMatrix43" the token starts the children; the local matrix is the identity.
        Loaded r = ReadText(Bone("root", "0 0 5", Bone("child", "1 0 0", ""), "HvMatrix43 { 1 0 0 0 1 0 0 0 1 0 0 5 }") +
                            kMaterial + Mesh("m", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, " 0 0 1 1 2 2", 1, ""));
        ASSERT_TRUE(r.ok);
        const HvBone* child = r.table->Get(HvString("child"));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent, r.skeleton.get());
        EXPECT_EQ(child->bindMatrix.m[11], 5.0f);
        EXPECT_EQ(child->bindMatrix.m[0], 1.0f);
    }
    {
        // Two mesh nodes: the second one's faces and linked vertices count from its own block.
        const std::string second = Mesh("b", "0 0 10", " 0 0 0 1 0 0 0 1 0", 3, " 2 2 1 1 0 0", 1,
                                        "LinkedXform { root: VertexGroup { 0 2 } }");
        Loaded r = ReadText(Bone("root", "0 0 0", "") + kMaterial +
                            Mesh("a", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, " 0 0 1 1 2 2", 1, "") + second);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Vertices(r.skeleton.get()), (std::vector<uint32_t>{3, 5}));
        ASSERT_EQ(r.node->positions.Count(), 6);
        EXPECT_EQ(r.node->positions[5], HvVector3(0, 1, 10)); // the node's offset is kept for later vertices
        ASSERT_EQ(r.node->parts.Count(), 1);
        EXPECT_EQ(r.node->parts[0]->GetPositionIndex(int32_t(r.node->parts[0]->Faces()[1].corner[0])), 5u);
    }
    {
        // A textured material ends after two closing braces and takes the loader's folder.
        Loaded r = ReadText(Bone("root", "0 0 0", "") +
                            "Material skin { 0 0 0 0.5 0.5 0.5 0 0 0 0 1 0 1 TextureFileName { art\\Face.tga } }\n" +
                            kMaterial +
                            Mesh("m", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, " 0 0 1 1 2 2", 1, ""));
        EXPECT_TRUE(r.ok);
    }
    {
        // Axis mode 0 turns the corners round; a face group of no faces still closes.
        const std::string text = Bone("root", "0 0 0", "") + kMaterial +
                                 Mesh("m", "0 0 0", " 1 2 3 0 0 0 0 1 0", 3, " 0 0 1 1 2 2", 1, "") ;
        Loaded r = ReadText(text, 0);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.node->positions[0], HvVector3(-1, 3, -2));
        EXPECT_EQ(r.node->parts[0]->GetPositionIndex(int32_t(r.node->parts[0]->Faces()[0].corner[0])), 2u);
        Loaded empty = ReadText(Bone("root", "0 0 0", "") + kMaterial +
                                Mesh("m", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, "", 0, ""));
        EXPECT_TRUE(empty.ok);
        EXPECT_EQ(empty.node->parts.Count(), 0);
    }
    {
        // A face whose corner disagrees with the first part's vertex starts a part of its own.
        std::string attributes = " 0 0 1 0 0 1 1 1 0  0 0 1 0 0 1 1 1 0  0 0 1 0 0 1 1 1 0  1 0 0 0 0 1 1 1 0";
        const std::string text = Bone("root", "0 0 0", "") + kMaterial +
                                 "Node m { Matrix43 { 1 0 0 0 1 0 0 0 1 0 0 0 } Mesh { Vertices { 3 0 0 0 1 0 0 0 1 0 } "
                                 "VertexAttributes { 4" + attributes + " } FaceGroup { 0 3 0 0 1 1 2 2  0 3 1 1 2 2  0 0 2 2 1 1 } } }\n";
        Loaded r = ReadText(text);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.node->parts.Count(), 2);
        EXPECT_EQ(r.node->parts[0]->Faces().Count(), 2); // the third face agrees with the first part again
        EXPECT_EQ(r.node->parts[1]->Faces().Count(), 1);
    }
}

TEST(CharacterLoaderTest, DamagedTextSourcesAreRefusedWithNothingLeft)
{
    Rig rig;
    const std::string good = OneTriangle();
    ASSERT_TRUE(ReadText(good).ok);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no skeleton", kMaterial},
        {"bad number", Bone("root", "0 x 0", "") + kMaterial},
        {"unclosed mesh transform", std::string("MeshTransform {") + kTransform + "Node"},
        {"face past the vertices", Bone("root", "0 0 0", "") + kMaterial +
                                       Mesh("m", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, " 0 0 1 1 3 2", 1, "")},
        {"material past the list", Bone("root", "0 0 0", "") + kMaterial +
                                       "Node m { Matrix43 { 1 0 0 0 1 0 0 0 1 0 0 0 } Mesh { Vertices { 3 0 0 0 1 0 0 0 1 0 } "
                                       "VertexAttributes { 3 0 0 1 0 0 1 1 1 0 0 0 1 0 0 1 1 1 0 0 0 1 0 0 1 1 1 0 } "
                                       "FaceGroup { 4 1 0 0 1 1 2 2 } } }"},
        {"negative face count", Bone("root", "0 0 0", "") + kMaterial +
                                    Mesh("m", "0 0 0", " 0 0 0 1 0 0 0 1 0", 3, "", -1, "")},
        {"vertex count past the tokens", Bone("root", "0 0 0", "") + kMaterial +
                                             "Node m { Matrix43 { 1 0 0 0 1 0 0 0 1 0 0 0 } Mesh { Vertices { 2000000000 0 0 0"},
        {"cut short", good.substr(0, good.size() / 2)},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const int32_t created = rig.cache.CreatedCount();
        Loaded r = ReadText(c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.node, nullptr) << c.what;
        EXPECT_EQ(r.skeleton, nullptr) << c.what;
        EXPECT_EQ(rig.TableEntries(*r.table), 0) << c.what;
        EXPECT_EQ(rig.cache.CreatedCount(), created) << c.what;
        EXPECT_NE(LogCapture::Text().find("test.POZ refused"), std::string::npos) << c.what << ": " << LogCapture::Text();
    }
    // A skeleton given by the caller keeps its skins when the mesh is refused.
    Loaded first = ReadText(good);
    ASSERT_TRUE(first.ok);
    first.skeleton->AllocateSkins(1);
    CharacterLoader second(2);
    second.skeleton = first.skeleton.get();
    std::istringstream cut(kMaterial + "Node m { Matrix43 { 1 0 0 0 1 0 0 0 1 0 0 0 } Mesh { Vertices { 3 0 0 0 1 0 0 0 1 0 } "
                                       "VertexAttributes { 3 0 0 1 0 0 1 1 1 0 0 0 1 0 0 1 1 1 0 0 0 1 0 0 1 1 1 0 } } "
                                       "LinkedXform { root: VertexGroup { 0 1");
    LogCapture log;
    EXPECT_FALSE(second.ReadCharacterText(cut, HvString(""), HvString("second.POZ"), first.table.get(), 0, 1, 0));
    EXPECT_EQ(Vertices(first.skeleton.get()).size(), 3u);
    EXPECT_EQ(first.table->Get(HvString("root")), first.skeleton.get());
}

TEST(CharacterLoaderTest, SampleChrFileWeightedAndUnweighted)
{
    Rig rig;
    const std::string bytes = ReadFile(kSoldier + "/soldier.CHR");
    Loaded weighted = ReadChr(bytes, 1);
    ASSERT_TRUE(weighted.ok);
    ASSERT_NE(weighted.node, nullptr);
    EXPECT_EQ(weighted.node->positions.Count(), 21 * 36);
    EXPECT_NEAR(weighted.node->positions[0].z, 0.93f, 1e-5f); // centimetres scaled
    EXPECT_EQ(weighted.node->cullTest, 0);
    const HvBone* pelvis = weighted.table->Get(HvString("SpineRoot01"));
    const HvBone* thigh = weighted.table->Get(HvString("LThigh"));
    ASSERT_NE(pelvis, nullptr);
    ASSERT_NE(thigh, nullptr);
    EXPECT_EQ(pelvis->skins[0].vertexIndices.Count(), 36 * 3);
    EXPECT_EQ(pelvis->skins[0].weighted, 1);
    ASSERT_EQ(thigh->skins[0].weights.Count(), 36);
    EXPECT_EQ(thigh->skins[0].weights[0], 0.75f);
    EXPECT_NEAR(thigh->localPosition.y, 0.1f, 1e-6f);

    Loaded plain = ReadChr(bytes, 0);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.table->Get(HvString("SpineRoot01"))->skins[0].vertexIndices.Count(), 36);
    EXPECT_EQ(plain.table->Get(HvString("LThigh"))->skins[0].vertexIndices.Count(), 36);
    EXPECT_EQ(plain.table->Get(HvString("LThigh"))->skins[0].weights.Count(), 0);
}

TEST(CharacterLoaderTest, ChrEdgeCases)
{
    Rig rig;
    const std::vector<ChrBone> bones = {{"a", -1, {}}, {"b", 0, {}}, {"c", 0, {}}};
    {
        // Largest weight wins, strictly: a tie stays with the first; all zero goes nowhere.
        Loaded r = ReadChr(Chr(bones, {{{"b", 0.5f}, {"c", 0.5f}}, {{"b", 0.0f}, {"c", 0.0f}}, {{"ghost", 1}, {"c", 0.1f}}}), 0);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Vertices(r.table->Get(HvString("b"))), (std::vector<uint32_t>{0}));
        EXPECT_EQ(Vertices(r.table->Get(HvString("c"))), (std::vector<uint32_t>{2}));
        EXPECT_EQ(r.skeleton->firstChild->name, HvString("b"));
        EXPECT_EQ(r.skeleton->firstChild->nextSibling->name, HvString("c"));
        EXPECT_EQ(r.table->Get(HvString("c"))->boneIndex, 2);
    }
    {
        // Ending right after the bone tree: the records' own vertex lists, no weights.
        std::vector<ChrBone> listed = bones;
        listed[1].vertices = {1, 2};
        Loaded r = ReadChr(Chr(listed, {}), 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Vertices(r.table->Get(HvString("b"))), (std::vector<uint32_t>{1, 2}));
        // A second character of the skeleton finds the bones and makes none.
        r.skeleton->skins.reset();
        r.skeleton->skinCount = 0;
        for (const char* n : {"a", "b", "c"}) {
            HvBone* b = r.table->Get(HvString(n));
            b->skins.reset();
            b->skinCount = 0;
        }
        r.skeleton->AllocateSkins(2);
        std::unique_ptr<HvBone> keep(std::move(r.skeleton));
        Loaded second = ReadChr(Chr(listed, {{{"c", 1.0f}}}), 1, r.table.get(), keep.get());
        ASSERT_TRUE(second.ok);
        EXPECT_EQ(rig.TableEntries(*r.table), 3);
        EXPECT_TRUE(Vertices(r.table->Get(HvString("b"))).empty()); // not stored for a found bone
        EXPECT_EQ(Vertices(r.table->Get(HvString("c"))), (std::vector<uint32_t>{0}));
        rig.cache.Release(second.node);
        rig.cache.Release(r.node);
    }
    {
        // A record of another tag gives no bone, and the load goes on.
        std::vector<ChrBone> tagged = bones;
        tagged[2].tag = 12;
        Loaded r = ReadChr(Chr(tagged, {}), 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.table->Get(HvString("c")), nullptr);
        EXPECT_EQ(r.skeleton->firstChild->nextSibling, nullptr);
    }
}

TEST(CharacterLoaderTest, DamagedChrFilesAreRefusedWithNothingLeft)
{
    Rig rig;
    std::vector<ChrBone> past = {{"a", -1, {3}}};
    std::string deep;
    {
        std::vector<ChrBone> chain;
        for (int i = 0; i < 80; ++i) chain.push_back({std::string("b").append(std::to_string(i)), i - 1, {}});
        deep = Chr(chain, {});
    }
    std::string children = Chr({{"a", -1, {}}}, {});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"vertex past the model", Chr(past, {})},
        {"skin vertex past the model", Chr({{"a", -1, {}}}, {{}, {}, {}, {{"a", 1}}})},
        {"tree too deep", deep},
        {"not a model", std::string(4, '\0') + "garbage"},
        {"cut in the tree", Chr({{"a", -1, {}}, {"b", 0, {}}}, {}).substr(0, children.size() + 10)},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const int32_t created = rig.cache.CreatedCount();
        Loaded r = ReadChr(c.bytes, 1);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.skeleton, nullptr) << c.what;
        EXPECT_EQ(rig.TableEntries(*r.table), 0) << c.what;
        EXPECT_EQ(rig.cache.CreatedCount(), created) << c.what;
        EXPECT_NE(LogCapture::Text().find("test.CHR refused"), std::string::npos) << c.what;
    }
    // Every cut of the sample file loads or is refused cleanly.
    const std::string sample = ReadFile(kSoldier + "/soldier.CHR");
    LogCapture log;
    for (size_t n = 0; n < sample.size(); n += 97) {
        Loaded r = ReadChr(sample.substr(0, n), 1);
        if (!r.ok) {
            EXPECT_EQ(rig.TableEntries(*r.table), 0) << n;
        }
        if (r.node) rig.cache.Release(r.node);
    }
}

// ---------------------------------------------------------------- the motion manager

namespace {

struct CharacterFolder {
    testsupport::TempFolder dir{"corvane-chr-data"};
    explicit CharacterFolder(std::initializer_list<const char*> extensions)
    {
        for (const char* e : extensions)
            fs::copy_file(kSoldier + "/soldier." + e, dir.path + "/soldier." + e);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::vector<std::string> UserCaches(const std::string& home)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home + "/cache/characters", ec)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

namespace {

// The state of kind the first part of node shows, or null.
template <class T = HvRenderState> const T* PartState(const HvGeometryNode* node, uint32_t kind)
{
    if (!node || node->parts.Count() < 1) return nullptr;
    HvRenderStateSetBase* set = hvmesh::RendererSet(node->parts[0]->stateSet);
    return set ? static_cast<const T*>(set->FindState(kind)) : nullptr;
}

// The soldier's one part wears "head.hvb" through its base-layer state (the
// one the face swap replaces), named by the file alone, over a material.
void ExpectTexturedKit(const HvGeometryNode* node, const char* which)
{
    ASSERT_NE(node, nullptr) << which;
    ASSERT_EQ(node->parts.Count(), 1) << which;
    const auto* texture = PartState<HvTextureState>(node, HvRenderState::kBaseTexture);
    ASSERT_NE(texture, nullptr) << which;
    EXPECT_STREQ(texture->textureName.CStr(), "head.hvb") << which;
    EXPECT_NE(texture->surface, nullptr) << which;
    EXPECT_EQ(PartState(node, HvRenderState::kFirstTexture), nullptr) << which;
    EXPECT_NE(PartState(node, HvRenderState::kMaterial), nullptr) << which;
}

} // namespace

TEST(CharacterLoaderTest, MotionManagerBuildsFromSourceAndWritesTheUserCaches)
{
    // A device first: the parts' states hold its surfaces to the end.
    rendertest::CountingDevice device;
    Rig rig;
    CharacterFolder data({"POZ"});
    const HvString folder(data.dir.path.c_str());
    {
        OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
        ASSERT_TRUE(mgr.SetCharacterCount(2));
        ASSERT_TRUE(mgr.LoadCharacter(folder, HvString("soldier"), 0, 1));
        EXPECT_EQ(mgr.GetBoneCount(), 21);
        ASSERT_NE(mgr.nodes[0], nullptr);
        EXPECT_EQ(mgr.nodes[0]->positions.Count(), 21 * 8);
        ExpectTexturedKit(mgr.nodes[0], "from the source");
        EXPECT_EQ(mgr.FindBone(HvString("Head"))->skins[0].mesh, mgr.nodes[0]);
        // A second index reads its mesh from the cache just written.
        ASSERT_TRUE(mgr.LoadCharacter(folder, HvString("soldier"), 1, 1));
        EXPECT_EQ(mgr.FindBone(HvString("Head"))->skins[1].vertexIndices.Count(), 8);
    }
    // The data folder is only read; the copies are the generator's caches,
    // render states and all.
    EXPECT_EQ(data.Files(), (std::vector<std::string>{"soldier.POZ"}));
    const std::vector<std::string> caches = UserCaches(rig.home.path);
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(ReadFile(caches[0]), ReadFile(kSoldier + "/soldier.CRP"));
    EXPECT_EQ(ReadFile(caches[1]), ReadFile(kSoldier + "/soldier.SKL"));

    // Without the source the user's copies alone load the character.
    fs::remove(data.dir.path + "/soldier.POZ");
    OrlMotionMgr again(2, HvVector3(0.01f, 0.01f, 0.01f));
    again.SetCharacterCount(1);
    ASSERT_TRUE(again.LoadCharacter(folder, HvString("soldier"), 0, 0));
    EXPECT_EQ(again.GetBoneCount(), 21);
    EXPECT_EQ(again.nodes[0]->positions.Count(), 21 * 8);
    ExpectTexturedKit(again.nodes[0], "from the user's cache");

    // Without the write-cache flag nothing is written.
    fs::remove_all(rig.home.path + "/cache");
    CharacterFolder other({"POZ"});
    OrlMotionMgr quiet(2, HvVector3(0.01f, 0.01f, 0.01f));
    quiet.SetCharacterCount(1);
    ASSERT_TRUE(quiet.LoadCharacter(HvString(other.dir.path.c_str()), HvString("soldier"), 0, 0));
    EXPECT_TRUE(UserCaches(rig.home.path).empty());
}

// The caches shipped with the data, read alone (as a clean checkout reads
// them, its files all written at once): the soldier in his textured kit, with
// the opaque white tint a cached character takes.
TEST(CharacterLoaderTest, TheShippedCachesGiveTheTexturedKit)
{
    rendertest::CountingDevice device;
    Rig rig;
    LogCapture log;
    CharacterFolder data({"SKL", "CRP"});
    const HvString folder(data.dir.path.c_str());
    OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
    mgr.SetCharacterCount(1);
    ASSERT_TRUE(mgr.LoadCharacter(folder, HvString("soldier"), 0, 0));
    EXPECT_EQ(LogCapture::Text(), "");
    ExpectTexturedKit(mgr.nodes[0], "shipped cache");
    EXPECT_NE(std::find(device.surfaces.created.begin(), device.surfaces.created.end(), "head.hvb"),
              device.surfaces.created.end())
        << "the cache's texture is acquired by its name";
    HvRenderStateSetBase* own = hvmesh::RendererSet(mgr.nodes[0]->stateSet);
    ASSERT_NE(own, nullptr);
    const auto* tint = static_cast<const HvTintState*>(own->FindState(HvRenderState::kTint));
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->mode, 1u);
    EXPECT_EQ(tint->color.red + tint->color.green + tint->color.blue + tint->color.alpha, 4.0f);
    EXPECT_EQ(tint->scale, 1.0f);
}

// Every soldier of one character wears a copy of his own, taken of the mesh
// as read: a face put on one (a base-layer state in place of "head.hvb")
// leaves the next soldier's "head.hvb" for his own face.
TEST(CharacterLoaderTest, EachCharacterWearsItsOwnCopyOfTheMeshAsRead)
{
    rendertest::CountingDevice device;
    Rig rig;
    CharacterFolder data({"SKL", "CRP"});
    const HvString folder(data.dir.path.c_str());
    OrlMotionMgr red(2, HvVector3(0.01f, 0.01f, 0.01f)), blue(2, HvVector3(0.01f, 0.01f, 0.01f));
    red.SetCharacterCount(2);
    blue.SetCharacterCount(1);
    ASSERT_TRUE(red.LoadCharacter(folder, HvString("soldier"), 0, 0));
    ASSERT_TRUE(red.LoadCharacter(folder, HvString("soldier"), 1, 0));
    HvSurface* face = device.surfaces.AcquireSurface(HvString("red_face.hvb"), 1, 1);
    for (HvGeometryNode* model : red.nodes)
        hvmesh::RendererSet(model->parts[0]->stateSet)->AddState(device.GetState9(face, 4, 3, 0));
    device.surfaces.ReleaseSurface(face);
    ASSERT_TRUE(blue.LoadCharacter(folder, HvString("soldier"), 0, 0));

    const HvGeometryNode* model = rig.cache.Find(HvString("soldier"));
    ASSERT_NE(model, nullptr);
    EXPECT_NE(red.nodes[0], red.nodes[1]) << "each detail level its own copy";
    for (const HvGeometryNode* n : {red.nodes[0], red.nodes[1], blue.nodes[0]}) EXPECT_NE(n, model);
    EXPECT_STREQ(PartState<HvTextureState>(red.nodes[1], HvRenderState::kBaseTexture)->textureName.CStr(),
                 "red_face.hvb");
    ExpectTexturedKit(model, "the cache's model");
    ExpectTexturedKit(blue.nodes[0], "the next soldier's copy");
    EXPECT_EQ(blue.FindBone(HvString("Head"))->skins[0].mesh, blue.nodes[0]);
}

// Which copy a load reads, by the caches' last-write time against the
// source's. The folder's caches are marked as an old version, so a load that
// reads them says so; one that finds them stale reads the source silently.
// Files written together (a checkout, a copy of the data folder) are moments
// apart in any order: within two seconds the cache counts as fresh.
TEST(CharacterLoaderTest, ACacheIsStaleOnlyWhenItsSourceIsNewerByMoreThanTheWritingSkew)
{
    const struct {
        std::chrono::milliseconds cacheMinusSource;
        bool cacheRead;
    } cases[] = {
        {std::chrono::hours(-1), false},       {std::chrono::milliseconds(-2500), false},
        {std::chrono::milliseconds(-1500), true}, {std::chrono::milliseconds(-1), true},
        {std::chrono::milliseconds(0), true},   {std::chrono::hours(1), true},
    };
    for (const auto& c : cases) {
        Rig rig;
        LogCapture log;
        CharacterFolder data({"POZ", "SKL", "CRP"});
        const auto source = fs::last_write_time(data.dir.path + "/soldier.POZ");
        const float one = 1.0f;
        for (const char* e : {"SKL", "CRP"}) {
            const std::string path = data.dir.path + "/soldier." + e;
            std::string bytes = ReadFile(path);
            std::memcpy(bytes.data(), &one, 4);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            fs::last_write_time(path, source + c.cacheMinusSource);
        }
        OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
        mgr.SetCharacterCount(1);
        EXPECT_TRUE(mgr.LoadCharacter(HvString(data.dir.path.c_str()), HvString("soldier"), 0, 0));
        const bool cacheRead = LogCapture::Text().find("MOTIONMANAGER: Skeleton file ") != std::string::npos;
        EXPECT_EQ(cacheRead, c.cacheRead) << c.cacheMinusSource.count() << " ms";
    }
}

TEST(CharacterLoaderTest, StaleCachesAreRebuiltAndTheFresherCopyIsRead)
{
    Rig rig;
    LogCapture log;
    CharacterFolder data({"POZ", "SKL", "CRP"});
    const HvString folder(data.dir.path.c_str());
    // Stale folder caches marked as an old version: read, they would say so.
    const float one = 1.0f;
    for (const char* e : {"SKL", "CRP"}) {
        const std::string path = data.dir.path + "/soldier." + e;
        std::string bytes = ReadFile(path);
        std::memcpy(bytes.data(), &one, 4);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        fs::last_write_time(path, fs::last_write_time(data.dir.path + "/soldier.POZ") - std::chrono::hours(1));
    }
    {
        OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
        mgr.SetCharacterCount(1);
        ASSERT_TRUE(mgr.LoadCharacter(folder, HvString("soldier"), 0, 1));
        EXPECT_EQ(mgr.GetBoneCount(), 21);
    }
    EXPECT_EQ(LogCapture::Text(), "");
    ASSERT_EQ(UserCaches(rig.home.path).size(), 2u);
    EXPECT_EQ(ReadFile(UserCaches(rig.home.path)[1]), ReadFile(kSoldier + "/soldier.SKL"));

    // The user's copies are fresher than the folder's now: they are read, not the old ones.
    for (const char* e : {"SKL", "CRP"})
        fs::last_write_time(data.dir.path + "/soldier." + e, fs::last_write_time(data.dir.path + "/soldier.POZ"));
    for (const std::string& c : UserCaches(rig.home.path))
        fs::last_write_time(c, fs::last_write_time(data.dir.path + "/soldier.POZ") + std::chrono::hours(1));
    fs::remove(data.dir.path + "/soldier.POZ");
    OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
    mgr.SetCharacterCount(1);
    ASSERT_TRUE(mgr.LoadCharacter(folder, HvString("soldier"), 0, 0));
    EXPECT_EQ(LogCapture::Text(), "");
    // A folder copy fresher than the user's wins, and here it says it is old.
    for (const char* e : {"SKL", "CRP"})
        fs::last_write_time(data.dir.path + "/soldier." + e, fs::file_time_type::clock::now() + std::chrono::hours(2));
    OrlMotionMgr old(2, HvVector3(0.01f, 0.01f, 0.01f));
    old.SetCharacterCount(1);
    EXPECT_FALSE(old.LoadCharacter(folder, HvString("soldier"), 0, 0));
    EXPECT_NE(LogCapture::Text().find("MOTIONMANAGER: Skeleton file "), std::string::npos);
}

// A cut or changed cache is refused with a line naming it; with the source
// beside it the character is built from the source, without it nothing loads.
TEST(CharacterLoaderTest, DamagedCachesAreRefusedByName)
{
    const auto u32At = [](const std::string& b, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    const struct {
        const char* what;
        const char* extension;
        std::function<void(std::string&)> damage;
        const char* why;
    } cases[] = {
        {"skeleton cut", "SKL", [](std::string& b) { b.resize(b.size() - 3); }, "the bone tree cannot be read"},
        {"skeleton with a byte more", "SKL", [](std::string& b) { b.push_back('\0'); }, "bytes follow the bone tree"},
        {"skeleton count changed", "SKL", [](std::string& b) { b[4] = char(b[4] - 1); },
         "the bone count does not match the tree"},
        {"geometry cut", "CRP", [](std::string& b) { b.resize(b.size() - 3); }, "the geometry cannot be read"},
        {"geometry with a byte more", "CRP", [](std::string& b) { b.push_back('\0'); }, "bytes follow the geometry"},
        {"skin vertex changed", "CRP",
         [&](std::string& b) {
             size_t at = 4;
             for (int bone = 0; bone < 5; ++bone) {
                 const uint32_t n = u32At(b, at);
                 if (n > 0) {
                     const uint32_t far = 1000;
                     std::memcpy(b.data() + at + 4, &far, 4);
                     return;
                 }
                 at += 4 + 16 * size_t(n);
             }
             FAIL() << "no skin";
         },
         "a skin names a vertex the model does not have"},
    };
    for (const auto& c : cases) {
        for (bool withSource : {true, false}) {
            rendertest::CountingDevice device;
            Rig rig;
            LogCapture log;
            CharacterFolder data({"SKL", "CRP"});
            if (withSource) fs::copy_file(kSoldier + "/soldier.POZ", data.dir.path + "/soldier.POZ");
            const std::string path = data.dir.path + "/soldier." + c.extension;
            std::string bytes = ReadFile(path);
            c.damage(bytes);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            if (withSource)
                for (const char* e : {"SKL", "CRP"})
                    fs::last_write_time(data.dir.path + "/soldier." + e,
                                        fs::last_write_time(data.dir.path + "/soldier.POZ"));
            OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
            mgr.SetCharacterCount(1);
            EXPECT_EQ(mgr.LoadCharacter(HvString(data.dir.path.c_str()), HvString("soldier"), 0, 0), withSource)
                << c.what;
            const std::string line = std::string(c.extension[0] == 'S' ? "Skeleton file " : "Character geometry file ") +
                                     data.dir.path + "\\soldier." + c.extension + " is damaged (" + c.why +
                                     "); it is not used";
            EXPECT_NE(LogCapture::Text().find(line), std::string::npos) << c.what << ": " << LogCapture::Text();
            if (withSource) {
                ASSERT_NE(mgr.nodes[0], nullptr) << c.what;
                EXPECT_EQ(mgr.nodes[0]->positions.Count(), 21 * 8) << c.what;
                EXPECT_EQ(mgr.GetBoneCount(), 21) << c.what;
            }
        }
    }
}

TEST(CharacterLoaderTest, MotionManagerRefusesABadSourceAndLoadsChrFiles)
{
    Rig rig;
    LogCapture log;
    testsupport::TempFolder dir{"corvane-chr-bad"};
    std::ofstream(dir.path + "/broken.POZ") << OneTriangle().substr(0, 40);
    OrlMotionMgr mgr(2, HvVector3(0.01f, 0.01f, 0.01f));
    mgr.SetCharacterCount(1);
    EXPECT_FALSE(mgr.LoadCharacter(HvString(dir.path.c_str()), HvString("broken"), 0, 1));
    EXPECT_NE(LogCapture::Text().find("broken.POZ refused"), std::string::npos) << LogCapture::Text();
    EXPECT_EQ(mgr.nodes[0], nullptr);
    EXPECT_EQ(mgr.FindBone(HvString("root")), nullptr);
    EXPECT_TRUE(UserCaches(rig.home.path).empty());
    // A missing source is no error and says nothing.
    LogCapture::Text().clear();
    EXPECT_FALSE(mgr.LoadCharacter(HvString(dir.path.c_str()), HvString("absent"), 0, 1));
    EXPECT_EQ(LogCapture::Text(), "");

    OrlMotionMgr chr(2, HvVector3(0.01f, 0.01f, 0.01f));
    chr.SetCharacterCount(2);
    const HvString file((kSoldier + "/soldier.CHR").c_str());
    EXPECT_FALSE(chr.LoadCharacterCHR(file, 2, 1));
    ASSERT_TRUE(chr.LoadCharacterCHR(file, 0, 1));
    ASSERT_TRUE(chr.LoadCharacterCHR(file, 1, 1));
    EXPECT_EQ(chr.GetBoneCount(), 21);
    EXPECT_EQ(chr.FindBone(HvString("RThigh"))->skins[1].weights.Count(), 36);
    chr.SetCurrentCharacter(1);
    HvGeometryNode* node = chr.GetCurrentNode();
    ASSERT_NE(node, nullptr);
    const HvVector3 before = node->positions[0];
    chr.ComputePose();
    chr.SkinCurrent();
    EXPECT_NEAR((node->positions[0] - before).Length(), 0.0f, 1e-4f); // the bind pose gives the mesh back
}

namespace {

[[noreturn]] void MemoryLogFail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// Whether line is prefix, " = " and a number of bytes above 0.
bool IsMemoryLine(const std::string& line, const std::string& prefix)
{
    if (line.rfind(prefix + " = ", 0) != 0) return false;
    const std::string number = line.substr(prefix.size() + 3);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos && std::stoull(number) > 0;
}

// In a fresh process: the memory log is one file per process.
[[noreturn]] void ChrMemoryLogScenario(const fs::path& dir)
{
    fs::current_path(dir);
    HvMemoryLog::SetOn(true);
    {
        Rig rig;
        if (!ReadChr(ReadFile(kSoldier + "/soldier.CHR"), 1).ok) MemoryLogFail("the sample did not load");
    }
    std::ifstream in(dir / "memory.log");
    std::string before, after, more;
    if (!std::getline(in, before) || !std::getline(in, after)) MemoryLogFail("lines missing");
    if (!IsMemoryLine(before, "CharacterLoader::LoadCharacterCHR: Memory before Model is loaded  test.CHR"))
        MemoryLogFail("before: " + before);
    if (!IsMemoryLine(after, "CharacterLoader::LoadCharacterCHR: Memory after Model is loaded   test.CHR"))
        MemoryLogFail("after: " + after);
    if (std::getline(in, more)) MemoryLogFail("one more line: " + more);
    std::exit(0);
}

} // namespace

// With "memdump" the CHR loader writes the memory in use before and after the
// model (two and three blanks before the file name); without it, nothing.
TEST(CharacterLoaderDeathTest, ChrLoadWritesItsTwoMemoryLogLines)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // re-executes the binary: a fresh memory log
    const testsupport::TempFolder dir{"chrmemlog"}; // the child writes in its parent's folder
    EXPECT_EXIT(ChrMemoryLogScenario(dir.path), ::testing::ExitedWithCode(0), "");

    // This process has the log off: a load writes no file.
    const testsupport::TempFolder quietFolder{"chrmemlog-off"};
    const fs::path quiet = quietFolder.path;
    const fs::path here = fs::current_path();
    fs::current_path(quiet);
    {
        Rig rig;
        EXPECT_TRUE(ReadChr(ReadFile(kSoldier + "/soldier.CHR"), 1).ok);
    }
    EXPECT_FALSE(fs::exists(quiet / "memory.log"));
    fs::current_path(here);
}
