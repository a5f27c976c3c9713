// Model files (QOB, ROB, POB) and animation files, on files the map writer
// makes and on hand-built chunks for the version-dependent fields.
#include "world/HvModelFileLoaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/HvSceneInterface.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "testing/MapWriter.h"
#include "world/ANMLoader.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimMAPLoader.h"

using mapwriter::Bytes;
using namespace mapfiletest;

namespace {

// The stream owns a copy of the bytes, so a temporary string can be passed. Binary mode keeps the
// zero and line-end bytes of a model file as they are.
std::istringstream In(const std::string& s) { return std::istringstream(s, std::ios::binary); }

// The box is one unit wide and one high, standing on z = 0. The tests below count ten triangles
// for it: two in the group "floor", which is its top, and eight on its four sides, so nothing
// closes it below.
mapwriter::Room Crate()
{
    mapwriter::Room r;
    r.name = "crate";
    mapwriter::AddBox(r, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
    return r;
}

// Four floats in the order red, green, blue, alpha. The blue parameter is named bl because b is
// the buffer.
void Colour(Bytes& b, float r, float g, float bl, float a) { b.F32(r), b.F32(g), b.F32(bl), b.F32(a); }

// One triangle over three positions, a part in the layout of version v.
struct PartSpec {
    // -1 stands for no material, so a default part also passes with an empty shader list.
    int32_t material = -1;
    // Texture indices by stage. Versions 1 and 2 have no such list, and GeometryData then ignores
    // this field.
    std::vector<int32_t> stages;
    // The defaults name the three positions in order. An index of 3 is the first one outside them.
    uint16_t positionIndex[3] = {0, 1, 2};
    // Written to the file from version 4 on. Older versions derive the number from the material or
    // the stages.
    uint32_t coordinateSets = 0;
};

// Writes the body of a geometry chunk in the field order of version v. The chunk header is not
// part of it: QOB() or the test adds that and must name the same version, or the loader would read
// the fields at the wrong offsets. An attachment is written from version 5 on; below that
// withAttachment has no effect.
std::string GeometryData(uint32_t v, const PartSpec& p, bool withAttachment = false)
{
    Bytes b;
    if (v >= 7) b.U8(1), b.U8(1);
    b.U32(3);
    b.V3({0, 0, 0}), b.V3({1, 0, 0}), b.V3({0, 1, 0});
    b.U32(1);
    if (v >= 6) b.U8(1), b.U8(0);
    if (v >= 7) b.U8(0);
    // Up to version 2 a part has a material and no stages. Version 3 has stages and no material,
    // version 4 has both and one more word, and version 5 adds five more words after that.
    if (v <= 2) {
        b.I32(p.material);
    } else {
        if (v >= 4) b.I32(p.material);
        b.I32(int32_t(p.stages.size()));
        for (int32_t s : p.stages) b.I32(s);
        if (v >= 4) b.I32(0);
        if (v >= 5) b.I32(-1), b.I32(-1), b.I32(0), b.I32(-1), b.I32(0);
    }
    b.U32(1);
    // The face's plane is left at zero, which does no harm because the loader computes planes from
    // the positions.
    b.F32(0), b.F32(0), b.F32(0), b.F32(0);
    // A face carries two index triples: first into the positions, then into the part's vertices.
    // Only the first can be varied by a test; the second stays 0, 1, 2 for the three vertices
    // counted next.
    for (uint16_t i : p.positionIndex) b.U16(i);
    b.U16(0), b.U16(1), b.U16(2);
    b.U32(3);
    if (v >= 4) b.U32(p.coordinateSets);
    // The number of sets actually written must match what the loader expects for the version: the
    // stated count from version 4, one per stage in version 3, and before that one if there is a
    // material. For material 1 in version 2 that is one set; for stages {0, 2} in version 3 it
    // would be two.
    const uint32_t sets = v >= 4 ? p.coordinateSets
                          : v <= 2 ? (p.material != -1 ? 1u : 0u)
                                   : uint32_t(p.stages.size());
    for (int k = 0; k < 3; ++k) b.V3({0, 0, 1});
    // The sets follow one another whole and are not interleaved by vertex. Vertex k of set s gets
    // (k, s), so vertex 2 in set 1 reads back as (2, 1) and a mix-up of sets or vertices shows.
    for (uint32_t s = 0; s < sets; ++s)
        for (int k = 0; k < 3; ++k) b.F32(float(k)), b.F32(float(s));
    for (int k = 0; k < 3; ++k) Colour(b, 1, 0.5f, 0.25f, 1);
    if (v >= 5) {
        b.U32(withAttachment ? 1 : 0);
        if (withAttachment) {
            b.Str("muzzle");
            // A quarter turn about z, scaled by 2 (the rotation is made orthonormal).
            const float m[12] = {0, 2, 0, -2, 0, 0, 0, 0, 2, 1, 2, 3};
            // Three rows of rotation and scale come first, then the position (1, 2, 3).
            for (float f : m) b.F32(f);
        }
    }
    return b.data;
}

// A QOB: begin marker, the shader list given as bytes, one geometry chunk.
std::string QOB(const std::string& shaders, uint32_t version, const std::string& data)
{
    // The version goes into the inner chunk's header, while the data is taken as given. Chunks
    // nest, so the geometry must be closed before the list around it.
    Bytes b;
    b.Str("BeginModel");
    b.data += shaders;
    b.BeginChunk(7, "Geometry");
    b.U32(1);
    b.BeginChunk(3, "tri", version);
    b.data += data;
    b.EndChunk();
    b.EndChunk();
    b.Str("EndModel");
    return b.data;
}

std::string EmptyShaders()
{
    // A list with a count of zero and nothing else. In the returned bytes the chunk's size starts
    // at byte 0 and its id at byte 4, which the tests for damaged files rely on when they patch
    // it.
    Bytes b;
    b.BeginChunk(8, "Shaders");
    b.I32(0);
    b.EndChunk();
    return b.data;
}

// Combined format (version 1): per material its texture.
std::string CombinedShaders(const std::vector<std::string>& textures)
{
    Bytes b;
    b.BeginChunk(8, "Shaders", 1);
    b.I32(int32_t(textures.size()));
    for (size_t i = 0; i < textures.size(); ++i) {
        b.BeginChunk(2, "material");
        b.Str(textures[i]);
        b.U32(0), b.U32(7), b.U32(0);
        // The first colour is filled with nines to show that it is not used: the test expects the
        // ambient colour to be white, 1.0, all the same.
        Colour(b, 9, 9, 9, 9);
        // Green holds the material's index, so that the materials can be told apart after loading:
        // material 1 must come back with a diffuse green of 1.0.
        Colour(b, 0.5f, float(i), 0, 1);
        Colour(b, 0.25f, 0.25f, 0.25f, 1);
        b.F32(12);
        b.U8(0);
        b.EndChunk();
    }
    b.EndChunk();
    return b.data;
}

bool ReadQOB(const std::string& bytes, HvQOBLoader& loader, HvGeometryNode& node)
{
    // The stream ends with this call, but what was read stays in the loader: its materials,
    // textures and part references are there for the test to look at, and the geometry is in the
    // node.
    auto in = In(bytes);
    return loader.ReadModel(in, node, 0);
}

} // namespace

TEST(HvModelFileLoadersTest, QobAndRobFilesThroughTheModelCache)
{
    LoaderRig rig;
    // Must come before the ROB is loaded. With neither a reader nor a builder for the simulation
    // block the loader skips it, and userObject would stay null.
    HvInstallPolygonModelHooks();
    rig.cache.SetLoaders(std::make_unique<HvQOBLoader>(), std::make_unique<ROBLoader>());
    const std::string qob = rig.Write("crate.qob", mapwriter::WriteQOB(Crate()));
    const std::string rob = rig.Write("crate.rob", mapwriter::WriteROB(Crate()));

    HvGeometryNode* q = rig.cache.Load(HvString(qob.c_str()), 0);
    ASSERT_NE(q, nullptr);
    // Five sides of two triangles with three corners each make 30 positions. Corners are not
    // shared, so the vertex count below is 30 too.
    EXPECT_EQ(q->positions.Count(), 30);
    ASSERT_EQ(q->parts.Count(), 1);
    const HvMeshPart& part = *q->parts[0];
    EXPECT_EQ(part.VertexCount(), 30);
    ASSERT_EQ(part.Faces().Count(), 10);
    // Planes are recomputed: (p1 - p0) x (p2 - p1) of the top face points up.
    const HvPlane& top = part.Faces()[0].plane;
    // The top lies at z = 1, and the plane equation gives 1 * 1 - 1 = 0 there.
    EXPECT_NEAR(top.c, 1.0f, 1e-6f);
    EXPECT_NEAR(top.d, -1.0f, 1e-6f);
    EXPECT_EQ(part.GetPositionIndex(4), 4u);
    EXPECT_EQ(q->userObject, nullptr); // a QOB has no simulation block

    HvGeometryNode* r = rig.cache.Load(HvString(rob.c_str()), 0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->userObject, nullptr);
    const auto* model = static_cast<const HvPolygonModel*>(r->userObject);
    // The simulation block sorts the ten triangles into two groups: the two of the top as "floor"
    // and the eight of the sides.
    ASSERT_EQ(model->groups.Count(), 2);
    EXPECT_STREQ(model->groups[0]->name.CStr(), "floor");
    EXPECT_EQ(model->groups[1]->polygons.Count(), 8);
    // Each model taken from the cache with Load is given back with Release.
    rig.cache.Release(q);
    rig.cache.Release(r);

    LogCapture log;
    HvQOBLoader loader;
    HvGeometryNode missing;
    EXPECT_FALSE(loader.Load(HvString((rig.dir.path + "/none.qob").c_str()), missing, 0, false));
    EXPECT_NE(LogCapture::Text().find("HvQOBLoader::Load: Could not open file"), std::string::npos);
    ROBLoader robLoader;
    HvGeometryNode wrong;
    // A well-formed model of the other kind must be refused. The hand-built QOB and ROB streams in
    // these tests both begin with "BeginModel" and differ in the geometry chunk's id, 3 against
    // 35.
    EXPECT_FALSE(robLoader.Load(HvString(qob.c_str()), wrong, 0, false));
    EXPECT_NE(LogCapture::Text().find("ROBLoader: HvModel is not of type .ROB"), std::string::npos);
}

TEST(HvModelFileLoadersTest, CombinedShaderListGivesEachMaterialItsTexture)
{
    HvQOBLoader loader;
    PartSpec p;
    p.material = 1;
    bool ok = false;
    HvGeometryNode node;
    ok = ReadQOB(QOB(CombinedShaders({"Brick.hvb", "none"}), 2, GeometryData(2, p)), loader, node);
    ASSERT_TRUE(ok);
    ASSERT_EQ(loader.materials.size(), 2u);
    EXPECT_EQ(loader.materials[1].diffuse[1], 1.0f);      // c2
    EXPECT_EQ(loader.materials[1].specular[0], 0.25f);    // c3
    EXPECT_EQ(loader.materials[1].ambient[0], 1.0f);      // white
    EXPECT_EQ(loader.materials[1].power, 12.0f);
    // Texture names are turned to lower case on reading: "Brick.hvb" was written.
    EXPECT_STREQ(loader.textures[0].name.CStr(), "brick.hvb");
    EXPECT_STREQ(loader.textures[1].name.CStr(), "");     // "none": no texture
    // None of the three words written after the texture name is 3, so this value is not a plain
    // copy of a word in the file.
    EXPECT_EQ(loader.textures[0].addressWord, 3u);
    EXPECT_EQ(loader.textures[0].value, 7.0f);
    // A part of version 2 uses its material index as its stage-0 texture.
    ASSERT_EQ(loader.partReferences.size(), 1u);
    EXPECT_EQ(loader.partReferences[0].stages[0], 1);
    EXPECT_EQ(loader.partReferences[0].stageCount, 1);
    EXPECT_EQ(node.locators.Count(), 0);
}

TEST(HvModelFileLoadersTest, SeparateTexturesByVersionAndFilterWords)
{
    Bytes b;
    b.BeginChunk(8, "Shaders", 2);
    b.I32(1);
    b.BeginChunk(2, "material");
    b.U32(0), b.U32(0);
    Colour(b, 0, 0, 0, 0), Colour(b, 1, 1, 1, 1), Colour(b, 0, 0, 0, 0);
    b.F32(1), b.U8(0);
    b.EndChunk();
    // In this format the textures have a counted list of their own after the materials, and parts
    // refer to them by their index in it.
    b.I32(3);
    b.BeginChunk(38, "plain", 1); // version 1: no special flag
    b.Str("Wall.HVB"), b.U32(1), b.U32(7), b.F32(0.5f);
    b.EndChunk();
    b.BeginChunk(38, "generated", 2);
    // From version 2 on a texture starts with the special flag, ahead of its name.
    b.U8(1), b.Str("noise"), b.U32(0), b.U32(2), b.F32(0);
    b.U8(1), b.U8(4), b.U32(64), b.U32(64), b.V3({1, 2, 3}); // generated: no faces
    b.EndChunk();
    b.BeginChunk(38, "cube", 2);
    b.U8(1), b.Str("sky"), b.U32(0), b.U32(1), b.F32(0);
    // The generated flag is 0, yet the generator's fields are still present as zeros. The six face
    // names follow them, and leaving the fields out would shift the names.
    b.U8(0), b.U8(0), b.U32(0), b.U32(0), b.V3({0, 0, 0});
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"}) b.Str(face);
    b.EndChunk();
    b.EndChunk();

    HvQOBLoader loader;
    PartSpec p;
    p.material = 0;
    // Stage 1 names texture 2, not 1, so a loader that put the stage number in place of the stored
    // index would be caught.
    p.stages = {0, 2};
    p.coordinateSets = 2;
    bool ok = false;
    HvGeometryNode node;
    ok = ReadQOB(QOB(b.data, 7, GeometryData(7, p, true)), loader, node);
    ASSERT_TRUE(ok);
    ASSERT_EQ(loader.textures.size(), 3u);
    EXPECT_STREQ(loader.textures[0].name.CStr(), "wall.hvb");
    EXPECT_EQ(loader.textures[0].special, 0);
    EXPECT_EQ(loader.textures[0].filterWord, 3u); // 7 becomes 3
    EXPECT_EQ(loader.textures[1].filterWord, 2u);
    EXPECT_EQ(loader.textures[1].generated, 1);
    EXPECT_EQ(loader.textures[1].generatorA, 64u);
    EXPECT_STREQ(loader.textures[1].faces[0].CStr(), "");
    EXPECT_STREQ(loader.textures[2].faces[5].CStr(), "nz");
    EXPECT_EQ(loader.partReferences[0].stageCount, 2);
    EXPECT_EQ(loader.partReferences[0].stages[1], 2);
    // Version 7: model flags and an attachment with an orthonormal rotation.
    EXPECT_EQ(node.fileFlag2, 1);
    ASSERT_EQ(node.locators.Count(), 1);
    EXPECT_STREQ(node.locators[0].name.CStr(), "muzzle");
    EXPECT_EQ(node.locators[0].position, HvVector3(1, 2, 3));
    const HvQuaternion& q = node.locators[0].rotation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // Half of a quarter turn is 45 degrees, whose sine is the square root of 0.5. The sign is left
    // open, since a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 1e-5f);
    // Two coordinate sets are kept per vertex.
    EXPECT_EQ(node.parts[0]->Vertex(2).uv[1].v, 1.0f);
    EXPECT_EQ(node.parts[0]->Vertex(2).colour.g, 0.5f);
}

TEST(HvModelFileLoadersTest, VersionFourHasNoAttachmentsAndVersionThreeTakesItsFirstStage)
{
    HvQOBLoader loader;
    PartSpec p;
    p.stages = {};
    bool ok = false;
    // Version 4 geometry without attachments: the file ends right after the
    // colours; an attachment count would run past the chunk.
    HvGeometryNode v4;
    ok = ReadQOB(QOB(EmptyShaders(), 4, GeometryData(4, p)), loader, v4);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v4.locators.Count(), 0);
    EXPECT_EQ(v4.fileFlag2, 0);

    Bytes shaders;
    shaders.data = CombinedShaders({"a", "b"});
    // Version 3 writes no material of its own, so the 1 expected below can come only from this
    // stage.
    p.stages = {1};
    HvGeometryNode v3;
    ok = ReadQOB(QOB(shaders.data, 3, GeometryData(3, p)), loader, v3);
    ASSERT_TRUE(ok);
    // The loader was used for the version 4 model before, whose part had material -1. Finding 1 at
    // index 0 shows that a new read starts the list afresh and does not append to it.
    EXPECT_EQ(loader.partReferences[0].material, 1);
}

TEST(HvModelFileLoadersTest, DamagedGeometriesAreRefused)
{
    struct Case {
        const char* what;
        // A function and not a finished string, so that a case can build a good file and then
        // spoil one thing in it.
        std::function<std::string()> bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"five stages",
         [] {
             PartSpec p;
             // All five stages name texture 0, which exists, so the number of stages is the one
             // thing wrong.
             p.stages = {0, 0, 0, 0, 0};
             return QOB(CombinedShaders({"a"}), 5, GeometryData(5, p));
         },
         "more than 4"},
        {"material outside the table",
         [] {
             PartSpec p;
             p.material = 3;
             return QOB(CombinedShaders({"a"}), 5, GeometryData(5, p));
         },
         "does not hold"},
        {"position index outside the positions",
         [] {
             PartSpec p;
             // With three positions the valid indices are 0 to 2, so 3 is just past the end.
             p.positionIndex[2] = 3;
             return QOB(EmptyShaders(), 5, GeometryData(5, p));
         },
         "names a position or vertex"},
        {"too many coordinate sets",
         [] {
             PartSpec p;
             // GeometryData does write all 100 sets, 100 * 3 * 8 = 2400 bytes, so the refusal
             // concerns the count itself and not missing data.
             p.coordinateSets = 100;
             return QOB(EmptyShaders(), 5, GeometryData(5, p));
         },
         "coordinate sets do not fit"},
        {"shader list size below its header",
         [] {
             std::string s = EmptyShaders();
             // Byte 0 is the low byte of the chunk's size. The list's content is its four-byte
             // count, which a size of 3 cannot hold.
             s[0] = 3;
             return QOB(s, 5, GeometryData(5, PartSpec{}));
         },
         "does not fit its header"},
        {"shader list of another id",
         [] {
             std::string s = EmptyShaders();
             // Byte 4 is the low byte of the chunk's id, which turns from 8 into 9.
             s[4] = 9;
             return QOB(s, 5, GeometryData(5, PartSpec{}));
         },
         "Invalid shader list header."},
        {"geometry chunk past the end",
         [] {
             std::string b = QOB(EmptyShaders(), 5, GeometryData(5, PartSpec{}));
             // The closing "EndModel" takes 4 + 8 + 1 = 13 bytes, so cutting 20 removes it and the
             // last 7 bytes of the geometry chunk. The chunk's size then reaches past the end of
             // the stream.
             return b.substr(0, b.size() - 20);
         },
         "Problem loading geometry."},
        {"not a model", [] { return std::string("\x05\0\0\0Begin", 9); }, "File is not of type .QOB"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        HvQOBLoader loader;
        bool ok = true;
        HvGeometryNode node;
    ok = ReadQOB(c.bytes(), loader, node);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(LogCapture::Text().find(c.logged), std::string::npos) << c.what << ": " << LogCapture::Text();
    }
}

TEST(HvModelFileLoadersTest, RobGeometryMustFillItsInnerSize)
{
    const std::string data = GeometryData(5, PartSpec{});
    // The inner header claims four bytes less, or four bytes more (padding
    // follows so that the claim stays inside the outer chunk).
    for (int delta : {-4, 4}) {
        LogCapture log;
        Bytes b;
        b.Str("BeginModel");
        b.data += EmptyShaders();
        b.BeginChunk(7, "Geometry");
        b.U32(1);
        b.BeginChunk(35, "tri", 8);
        // The sum is made in 64 bits with a sign, so that a delta of -4 subtracts as meant before
        // the result is narrowed to the file's 32 bits.
        b.U32(uint32_t(int64_t(data.size()) + delta));
        // The inner header written by hand: after the size the id 3, the version mark with version
        // 5, and the tag. A ROB thus wraps a geometry chunk of the QOB kind in its own chunk 35.
        b.U32(3), b.Str("Version"), b.U32(5), b.Str("tri");
        b.data += data;
        // These four bytes are what the larger claim covers. Without them it would pass the end of
        // the outer chunk, and a different check could refuse the file first.
        b.U32(0);
        b.EndChunk();
        b.EndChunk();
        b.Str("EndModel");
        auto in = In(b.data);
        ROBLoader loader;
        HvGeometryNode node;
        EXPECT_FALSE(loader.ReadModel(in, node, 0)) << delta;
        // With four bytes less, the last field of version 5, the attachment count, lies outside
        // the claimed size. With four more, reading ends before the claimed size is used up.
        const char* expected = delta < 0 ? "geometry data runs past its chunk" : "geometry data does not fill";
        EXPECT_NE(LogCapture::Text().find(expected), std::string::npos) << LogCapture::Text();
    }
}

namespace {

std::string DoorTree(uint32_t rootId = 47)
{
    // Two position keys: (1, 0, 0) at time 0 and (3, 0, 0) at time 2.
    const std::string tracks = mapwriter::KeyframeTracks(0, 2, {{0, {1, 0, 0}}, {2, {3, 0, 0}}});
    // The node record puts the door at x = 5 while its first key says x = 1. The two differ so
    // that the test can tell which one places the door after loading.
    const std::string door =
        mapwriter::NodeChunk(50, "door", mapwriter::NodeRecord("", {5, 0, 0}) + tracks, {});
    // The order of the children is kept by the loader: the crate is child 0 and the door child 1,
    // and the tests index them that way.
    return mapwriter::NodeChunk(rootId, "root", mapwriter::NodeRecord("", {0, 0, 0}),
                                {mapwriter::ModelReference("crate", true), door});
}

} // namespace

TEST(HvModelFileLoadersTest, PobReadsGeometriesAndANodeTree)
{
    LoaderRig rig;
    const std::string path = rig.Write("thing.pob", mapwriter::WritePOB({Crate()}, DoorTree()));
    POBLoader loader;
    HvNode* root = loader.Load(HvString(path.c_str()), 0, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name.CStr(), "root");
    ASSERT_EQ(root->children.Count(), 2);
    // The tree holds the very geometry that the cache knows as "crate", not a copy.
    EXPECT_EQ(root->children[0], rig.cache.Find(HvString("crate")));
    // The cast succeeds only if chunk kind 50 was built as a keyframed node and not as a plain
    // one.
    auto* door = dynamic_cast<HvKeyframedNode*>(root->children[1]);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->PositionKeyCount(), 2u);
    EXPECT_EQ(door->localPosition, HvVector3(1, 0, 0)); // the first key's

    // An animation file replaces the door's tracks.
    ANMLoader anm;
    // One key instead of two, so a loader that added to the old tracks would leave three keys and
    // fail the count.
    const std::string moved = mapwriter::KeyframeTracks(0, 1, {{0, {7, 0, 0}}});
    EXPECT_TRUE(anm.Load(HvString(rig.Write("thing.anm", mapwriter::WriteANM({{"door", moved}})).c_str()), root));
    EXPECT_EQ(door->PositionKeyCount(), 1u);
    EXPECT_EQ(door->localPosition, HvVector3(7, 0, 0));
    EXPECT_EQ(anm.headerA, 1u);
    // No chunks: the root still finishes and the load succeeds.
    EXPECT_TRUE(anm.Load(HvString(rig.Write("none.anm", mapwriter::WriteANM({})).c_str()), root));
    {
        LogCapture log;
        // A tag naming no node stops the load there; the chunks before it stay.
        const std::string again = mapwriter::KeyframeTracks(0, 1, {{0, {9, 0, 0}}});
        EXPECT_FALSE(anm.Load(
            HvString(rig.Write("bad.anm", mapwriter::WriteANM({{"door", again}, {"hinge", again}})).c_str()), root));
        EXPECT_NE(LogCapture::Text().find("ANMLoader: Couldn't find animation node [hinge]"), std::string::npos);
        EXPECT_EQ(door->localPosition, HvVector3(9, 0, 0));
        EXPECT_FALSE(anm.Load(HvString(rig.Write("not.anm", "\x04\0\0\0BAD").c_str()), root));
        EXPECT_NE(LogCapture::Text().find("is not a valid ANM."), std::string::npos);
    }
    // The tree belongs to the caller of Load, who deletes it from its root.
    delete root;
}

TEST(HvModelFileLoadersTest, PobRefusals)
{
    LoaderRig rig;
    LogCapture log;
    POBLoader loader;
    // Two objects: nothing is loaded and nothing is said about it.
    std::string two = mapwriter::WritePOB({Crate()}, DoorTree());
    // Seven letters and the closing zero of the tag lead to the low byte of the object count.
    const size_t count = two.find("Objects") + 8;
    two[count] = 2;
    // Emptied so that the check for silence below covers this one load.
    LogCapture::Text().clear();
    EXPECT_EQ(loader.Load(HvString(rig.Write("two.pob", two).c_str()), 0, 0), nullptr);
    EXPECT_EQ(LogCapture::Text(), "");
    // A tree must start with a container node.
    const std::string refFirst = mapwriter::WritePOB({Crate()}, mapwriter::ModelReference("crate", true));
    EXPECT_EQ(loader.Load(HvString(rig.Write("ref.pob", refFirst).c_str()), 0, 0), nullptr);
    EXPECT_NE(LogCapture::Text().find("could not load node tree."), std::string::npos);
    // A child count the file cannot hold.
    std::string many = mapwriter::WritePOB({Crate()}, DoorTree());
    // The string is searched with its closing zero so that no longer name matches. Past its 5
    // bytes come an empty string, 4 + 1 = 5 bytes, and twelve floats of 4 bytes each, 48 in all,
    // which leads to the child count.
    const size_t children = many.find(std::string("root\0", 5)) + 5 + 5 + 48; // tag, model name, transform
    // Guards the offset: the tree has two children, so another value here means that the layout
    // changed and the patch below would hit something else.
    ASSERT_EQ(many[children], 2);
    // Sets the top byte of the little-endian count, which becomes 0x70000002, about 1.9 billion
    // children. The loader must refuse it before it tries to read or reserve that many.
    many[children + 3] = 0x70;
    EXPECT_EQ(loader.Load(HvString(rig.Write("many.pob", many).c_str()), 0, 0), nullptr);
    EXPECT_NE(LogCapture::Text().find("names more children than the file holds"), std::string::npos);
    EXPECT_EQ(loader.Load(HvString(rig.Write("bad.pob", "\x08\0\0\0BeginQOB").c_str()), 0, 0), nullptr);
    EXPECT_NE(LogCapture::Text().find("is not a valid POB."), std::string::npos);
}

TEST(HvModelFileLoadersTest, UnsupportedNodeKindsAreSkippedBySize)
{
    LoaderRig rig;
    LogCapture log;
    Bytes odd;
    odd.BeginChunk(60, "mystery");
    // Twelve bytes of content that the loader cannot interpret. It has to step over them by the
    // chunk's size, or the crate reference after them would not be found.
    odd.U32(1), odd.U32(2), odd.U32(3);
    odd.EndChunk();
    const std::string tree = mapwriter::NodeChunk(47, "root", mapwriter::NodeRecord("", {0, 0, 0}),
                                                  {odd.data, mapwriter::ModelReference("crate", false)});
    POBLoader loader;
    HvNode* root = loader.Load(HvString(rig.Write("odd.pob", mapwriter::WritePOB({Crate()}, tree)).c_str()), 0, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(LogCapture::Text().find("MAPLoader: Unsupported object found: mystery"), std::string::npos);
    ASSERT_EQ(root->children.Count(), 1);
    delete root;
}

// Kind 53, which nothing defines, is skipped the same way and named once per
// file in the debug log however many such objects the file holds.
TEST(HvModelFileLoadersTest, ObjectsOfKind53AreNamedOncePerFile)
{
    LoaderRig rig;
    LogCapture log;
    Bytes object;
    object.BeginChunk(53, "render object");
    object.U32(7);
    object.EndChunk();
    const std::string tree =
        mapwriter::NodeChunk(47, "root", mapwriter::NodeRecord("", {0, 0, 0}),
                             {object.data, object.data, mapwriter::ModelReference("crate", false)});
    const std::string path = rig.Write("kind53.pob", mapwriter::WritePOB({Crate()}, tree));
    const std::string line = "HvQOBLoader: the file uses render objects of kind 53, which nothing defines; skipped";
    POBLoader loader;
    // The same loader reads the same file twice, and the captured log runs on across both loads.
    // The file holds two such objects, so one line per object would give 2 and then 4, while one
    // line per loader would stay at 1 after the second load.
    for (size_t files = 1; files <= 2; ++files) {
        HvNode* root = loader.Load(HvString(path.c_str()), 0, 0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->children.Count(), 1);
        delete root;
        size_t n = 0;
        // Counts the occurrences by searching again from one character past the last hit.
        for (size_t at = LogCapture::Text().find(line); at != std::string::npos; at = LogCapture::Text().find(line, at + 1))
            ++n;
        EXPECT_EQ(n, files);
    }
}

namespace {

// Node chunk 54: a projected light's map record, given mode m; short cuts it.
std::string ProjectedLight(const std::string& tag, int32_t mode, bool shortRecord = false)
{
    Bytes b;
    b.BeginChunk(54, tag);
    // No rotation, and the position (4, 5, 6) in the last three numbers.
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6};
    for (float f : m) b.F32(f);
    b.U32(8);
    for (int c = 0; c < 3; ++c) Colour(b, 1, 1, 1, 1);
    // The 0.75 comes back as the light's intensity.
    b.F32(0.75f), b.F32(0), b.F32(0), b.F32(0), b.F32(20), b.U8(0), b.U32(0);
    // A short record ends before the mode. Its chunk is still closed in the usual way, so the size
    // is right for what was written and the record itself is what falls short.
    if (!shortRecord) {
        b.I32(mode), b.U32(1), b.U32(1), b.U32(0), b.U32(0), b.F32(2), b.F32(3), b.Str("slide");
    }
    b.EndChunk();
    return b.data;
}

} // namespace

TEST(HvModelFileLoadersTest, NodeKind54IsAProjectedLightAndTheRecordStringIsThePropertyText)
{
    LoaderRig rig;
    LogCapture log;
    const std::string tree = mapwriter::NodeChunk(47, "root", mapwriter::NodeRecord("collision3d=polygon", {0, 0, 0}),
                                                  {ProjectedLight("torch", 1), mapwriter::ModelReference("crate", false)});
    POBLoader loader;
    HvNode* root = loader.Load(HvString(rig.Write("lit.pob", mapwriter::WritePOB({Crate()}, tree)).c_str()), 0, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->propertyText.CStr(), "collision3d=polygon");
    ASSERT_EQ(root->children.Count(), 2);
    ASSERT_TRUE(root->children[0]->IsLight());
    auto* light = dynamic_cast<HvProjectedLight*>(root->children[0]);
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->name.CStr(), "torch");
    EXPECT_EQ(light->KindMode(), 1);
    EXPECT_EQ(light->localPosition, HvVector3(4, 5, 6));
    EXPECT_EQ(light->intensity, 0.75f);
    // Kind 54 must be built as a light and not fall into the branch that names an unknown object
    // and skips it.
    EXPECT_EQ(log.Text().find("Unsupported object"), std::string::npos);
    delete root;

    // A record cut short fails the tree; a light first in a tree has no parent.
    const std::string cut = mapwriter::NodeChunk(47, "root", mapwriter::NodeRecord("", {0, 0, 0}),
                                                 {ProjectedLight("torch", 1, true)});
    EXPECT_EQ(loader.Load(HvString(rig.Write("cut.pob", mapwriter::WritePOB({Crate()}, cut)).c_str()), 0, 0), nullptr);
    // The record is complete here. It fails because the tree's first node must be a container.
    EXPECT_EQ(loader.Load(HvString(rig.Write("alone.pob", mapwriter::WritePOB({Crate()}, ProjectedLight("t", 0))).c_str()),
                          0, 0),
              nullptr);
}

namespace {

// A global, since the builder is passed as a plain function pointer and has no other place to
// count its calls.
int g_built = 0;
void* BuildFromInterface(std::istream& in, const HvString& name, uint32_t version, HvGeometryNode* geometry)
{
    // Counted before reading, so a call shows up even if no model comes of it.
    ++g_built;
    // Takes the block whole, as a collision-model builder does.
    HvPolygonModel* model = ReadPolygonModel(in, name, version, geometry ? uint32_t(geometry->serialId) : 0);
    return model;
}

} // namespace

// Without a reader of its own the ROB loader hands the simulation block to the
// published scene interface's collision-model builder; with neither it skips it.
TEST(HvModelFileLoadersTest, RobSimulationBlockGoesToTheInterfacesBuilderWhenNoReaderIsSet)
{
    LoaderRig rig;
    HvInstallPolygonModelHooks();
    // The reader is shared by all ROB loaders of the process, so the test keeps the old one and
    // puts it back at its end. Otherwise later tests would run without a reader.
    const HvPolygonModelReader saved = ROBLoader::GetPolygonModelReader();
    ROBLoader::SetPolygonModelReader(nullptr);
    const std::string rob = mapwriter::WriteROB(Crate());
    {
        ROBLoader loader;
        HvGeometryNode skipped;
        auto in = In(rob);
        // The load still succeeds with the block left out: the geometry is complete without its
        // collision model.
        ASSERT_TRUE(loader.ReadModel(in, skipped, 0));
        EXPECT_EQ(skipped.userObject, nullptr) << "no reader, no builder: the block is skipped";
    }
    HvSceneInterface scene;
    scene.SetCollisionModelBuilder(&BuildFromInterface);
    // The published pointer refers to a local object, so it has to be withdrawn with
    // Publish(nullptr) before the test returns.
    HvSceneInterface::Publish(&scene);
    g_built = 0;
    {
        ROBLoader loader;
        HvGeometryNode built;
        auto in = In(rob);
        ASSERT_TRUE(loader.ReadModel(in, built, 0));
        // The file holds one geometry, so its block is built once.
        EXPECT_EQ(g_built, 1);
        ASSERT_NE(built.userObject, nullptr);
        EXPECT_EQ(static_cast<const HvPolygonModel*>(built.userObject)->groups.Count(), 2);
        // The interface finds the model through the geometry node and returns the same object, not
        // a second one.
        EXPECT_EQ(scene.GetCollisionModel(&built), built.userObject);
    }
    HvSceneInterface::Publish(nullptr);
    ROBLoader::SetPolygonModelReader(saved);
}

// The simulation hands the scene interface the polygon-model factory: the map
// loader's hooks then install no reader of their own, and every model's
// simulation block becomes a polygon model of its geometry node.
TEST(HvModelFileLoadersTest, TheFactoryOfTheSceneInterfaceTakesThePlaceOfTheDirectReader)
{
    LoaderRig rig;
    const HvPolygonModelReader saved = ROBLoader::GetPolygonModelReader();
    HvSceneInterface scene;
    scene.SetCollisionModelBuilder(&HvBuildPolygonModel);
    // Has to happen before the hooks are installed, because they look at the published interface
    // at that moment to decide whether a reader is needed.
    HvSceneInterface::Publish(&scene);
    HvInstallPolygonModelHooks();
    EXPECT_EQ(ROBLoader::GetPolygonModelReader(), nullptr);
    {
        ROBLoader loader;
        HvGeometryNode built;
        auto in = In(mapwriter::WriteROB(Crate()));
        ASSERT_TRUE(loader.ReadModel(in, built, 0));
        const auto* model = static_cast<const HvPolygonModel*>(built.userObject);
        ASSERT_NE(model, nullptr);
        // The model points back to its geometry node, so here it must not be used after the node
        // is gone.
        EXPECT_EQ(model->geometry, &built);
        EXPECT_EQ(model->groups.Count(), 2);
    }
    // Without a builder the hooks install the reader again.
    HvSceneInterface::Publish(nullptr);
    // Withdrawing the interface does not bring the reader back by itself; the hooks must be
    // installed again.
    HvInstallPolygonModelHooks();
    EXPECT_NE(ROBLoader::GetPolygonModelReader(), nullptr);
    ROBLoader::SetPolygonModelReader(saved);
}
