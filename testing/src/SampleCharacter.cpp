#include "testing/SampleCharacter.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include "scene/animation/CharacterLoader.h"
#include "scene/animation/HvBone.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "testing/MapWriter.h"

namespace sample {

namespace {

struct BoneSpec {
    const char* name;
    int parent; // index, -1 for the root
    HvVector3 local;
    HvVector3 half; // the box of the bone's mesh piece, around its position
};

const BoneSpec kBones[] = {
    {"pelvis", -1, {0, 0, 1.0f}, {0.18f, 0.12f, 0.1f}},
    {"spine", 0, {0, 0, 0.3f}, {0.2f, 0.12f, 0.25f}},
    {"head", 1, {0, 0, 0.45f}, {0.1f, 0.1f, 0.12f}},
    {"thigh_l", 0, {0.1f, 0, -0.05f}, {0.07f, 0.07f, 0.45f}},
    {"thigh_r", 0, {-0.1f, 0, -0.05f}, {0.07f, 0.07f, 0.45f}},
};
constexpr int kBoneCount = 5;

// The text source is in centimetres; the motion manager reads it with the
// scale 0.01 and axis mode 2 (axes as written).
constexpr float kUnits = 100.0f;
constexpr float kScale = 0.01f;

// Twelve triangles per box of corners k = x bit 1, y bit 2, z bit 4.
const int kBoxFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

HvVector3 WorldOf(int i)
{
    HvVector3 p = kBones[i].local;
    for (int k = kBones[i].parent; k >= 0; k = kBones[k].parent) p = p + kBones[k].local;
    return p;
}

HvVector3 Corner(int bone, int k)
{
    const HvVector3 c = WorldOf(bone), h = kBones[bone].half;
    return HvVector3(c.x + (k & 1 ? h.x : -h.x), c.y + (k & 2 ? h.y : -h.y), c.z + (k & 4 ? h.z : -h.z));
}

std::string Num(float v)
{
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string Nums(std::initializer_list<float> values)
{
    std::string out;
    for (float v : values) out += " " + Num(v);
    return out;
}

void WriteSkeletonNode(std::string& out, int bone, int depth)
{
    const std::string indent(size_t(depth) * 2, ' ');
    const HvVector3 p = kBones[bone].local * kUnits;
    out += indent + "Node " + kBones[bone].name + " {" + " 0" + Nums({p.x, p.y, p.z}) + " 0" + Nums({0, 0, 0, 1}) +
           " 0" + Nums({0, 0, 0, 0, 0, 0, 1}) + "\n";
    // The root carries its local matrix; the others take the identity.
    if (kBones[bone].parent < 0)
        out += indent + "  HvMatrix43 {" + Nums({1, 0, 0, 0, 1, 0, 0, 0, 1, p.x, p.y, p.z}) + " }\n";
    for (int child = 0; child < kBoneCount; ++child)
        if (kBones[child].parent == bone) WriteSkeletonNode(out, child, depth + 1);
    out += indent + "}\n";
}

// The text source: the skeleton, the materials "body" (olive) and "face"
// (textured; the head's box), one mesh node of eight positions a bone with a
// smooth normal at every corner, and a linked transform a bone.
std::string SoldierSource()
{
    std::string out = "// The sample soldier's text source, written by script/make-sample-content.\n";
    out += "MeshTransform {" + std::string(" 0") + Nums({0, 0, 0}) + " 0" + Nums({0, 0, 0, 1}) + " 0" +
           Nums({0, 0, 0, 0, 0, 0, 1}) + " }\n";
    WriteSkeletonNode(out, 0, 0);
    out += "Material body {" + Nums({0.2f, 0.2f, 0.2f}) + Nums({0.35f, 0.4f, 0.25f}) + Nums({0.1f, 0.1f, 0.1f}) +
           Nums({0, 1}) + Nums({8}) + " 0\n}\n";
    out += "Material face {" + Nums({0.2f, 0.2f, 0.2f}) + Nums({1, 0.85f, 0.7f}) + Nums({0, 0, 0}) + Nums({0, 1}) +
           Nums({0}) + " 1\n  TextureFileName { textures\\soldier_face.tga }\n}\n";
    out += "Node body {\n  Matrix43 {" + Nums({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) + " }\n  Mesh {\n";
    out += "    Vertices { " + std::to_string(kBoneCount * 8) + "\n";
    for (int b = 0; b < kBoneCount; ++b)
        for (int k = 0; k < 8; ++k) {
            const HvVector3 p = Corner(b, k) * kUnits;
            out += "     " + Nums({p.x, p.y, p.z}) + "\n";
        }
    out += "    }\n    VertexAttributes { " + std::to_string(kBoneCount * 8) + "\n";
    for (int b = 0; b < kBoneCount; ++b)
        for (int k = 0; k < 8; ++k) {
            HvVector3 n = Corner(b, k) - WorldOf(b);
            n = n * (1.0f / std::sqrt(n.LengthSquared()));
            out += "     " + Nums({n.x, n.y, n.z, float(k & 1), float((k >> 1) & 1), 1, 1, 1, 0}) + "\n";
        }
    out += "    }\n";
    const int head = 2;
    for (int material = 0; material < 2; ++material) {
        out += "    FaceGroup { " + std::to_string(material) + " " + std::to_string(material == 0 ? 48 : 12) + "\n";
        for (int b = 0; b < kBoneCount; ++b) {
            if ((b == head) != (material == 1)) continue;
            for (const auto& f : kBoxFaces) {
                out += "     ";
                for (int c = 0; c < 3; ++c) {
                    const int v = b * 8 + f[c];
                    out += " " + std::to_string(v) + " " + std::to_string(v);
                }
                out += "\n";
            }
        }
        out += "    }\n";
    }
    out += "  }\n";
    for (int b = 0; b < kBoneCount; ++b) {
        out += "  LinkedXform { " + std::string(kBones[b].name) + ": VertexGroup {";
        for (int k = 0; k < 8; ++k) out += " " + std::to_string(b * 8 + k);
        out += " } }\n";
    }
    out += "}\n";
    return out;
}

// The CHR model file: a word, the mesh as a model (three positions a
// triangle, in centimetres), the bone tree and the weighted skins: every
// vertex to its box's bone, the thighs' shared with the pelvis (3 to 1).
void WriteChrBone(mapwriter::Bytes& out, int bone)
{
    out.U32(37);
    out.Str("");
    out.U32(0);
    out.Str(kBones[bone].name);
    const HvVector3 p = kBones[bone].local * kUnits;
    out.F32(p.x), out.F32(p.y), out.F32(p.z);
    out.F32(0), out.F32(0), out.F32(0), out.F32(1);
    out.U32(0); // weighted: the skin section holds the vertices
    uint32_t children = 0;
    for (int c = 0; c < kBoneCount; ++c) children += kBones[c].parent == bone ? 1 : 0;
    out.U32(children);
    for (int c = 0; c < kBoneCount; ++c)
        if (kBones[c].parent == bone) WriteChrBone(out, c);
}

std::string SoldierChr()
{
    mapwriter::Room shape;
    shape.name = "soldier";
    for (int b = 0; b < kBoneCount; ++b)
        for (const auto& f : kBoxFaces) {
            mapwriter::Triangle t;
            mapwriter::Vec3* corner[3] = {&t.a, &t.b, &t.c};
            for (int c = 0; c < 3; ++c) {
                const HvVector3 p = Corner(b, f[c]) * kUnits;
                *corner[c] = {p.x, p.y, p.z};
            }
            shape.walls.push_back(t);
        }
    mapwriter::Bytes out;
    out.U32(0);
    out.data += mapwriter::WriteQOB(shape);
    WriteChrBone(out, 0);
    out.Str("skin");
    out.U32(1);
    out.Str("body");
    out.U32(uint32_t(kBoneCount * 36));
    for (int b = 0; b < kBoneCount; ++b)
        for (int v = 0; v < 36; ++v) {
            out.U32(uint32_t(b * 36 + v));
            const bool thigh = kBones[b].parent == 0 && b != 1;
            out.U32(thigh ? 2 : 1);
            out.Str(kBones[b].name);
            out.F32(thigh ? 0.75f : 1.0f);
            if (thigh) out.Str("pelvis"), out.F32(0.25f);
        }
    return out.data;
}

void Discard(HvGeometryNode* node)
{
    if (HvModelCache* cache = HvModelCache::Get())
        cache->Release(node);
    else
        delete node;
}

// A motion of 30 frames: the root moves forward by speed per frame (and
// drops by drop), the thighs swing by swing radians, the spine leans by lean.
std::unique_ptr<HvMotion> MakeMotion(const char* name, float speed, float drop, float swing, float lean)
{
    auto m = std::make_unique<HvMotion>(0, 1, 0);
    const int frames = 30;
    m->SetFrameCount(frames, kBoneCount);
    m->SetName(HvString(name));
    for (int f = 0; f < frames; ++f) {
        const float t = float(f) / float(frames);
        m->SetRootPosition(f, HvVector3(0, speed * float(f), kBones[0].local.z - drop));
        const float a = swing * std::sin(t * 6.2831853f);
        m->SetRotation(f, 3, HvQuaternion(std::sin(a / 2), 0, 0, std::cos(a / 2)));
        m->SetRotation(f, 4, HvQuaternion(std::sin(-a / 2), 0, 0, std::cos(-a / 2)));
        m->SetRotation(f, 1, HvQuaternion(std::sin(lean / 2), 0, 0, std::cos(lean / 2)));
    }
    m->SetRootVelocity(HvVector3(0, speed * 30.0f, 0));
    return m;
}

} // namespace

const std::vector<std::string>& SoldierBones()
{
    static const std::vector<std::string> names = {"pelvis", "spine", "head", "thigh_l", "thigh_r"};
    return names;
}

const std::vector<std::string>& SoldierMotions()
{
    static const std::vector<std::string> names = {"stand", "walk", "run", "crouch", "prone", "fire"};
    return names;
}

std::vector<ContentFile> SoldierFiles()
{
    std::vector<ContentFile> files;
    // Geometry nodes write their render-state sets: the renderer's binding.
    HvRendererStateSets::Install();
    // The caches are the text source as the motion manager reads it.
    const std::string source = SoldierSource();
    files.push_back({"characters/soldier/soldier.POZ", source});
    auto table = HvBone::MakeTable();
    CharacterLoader loader(2);
    loader.sourceScale = HvVector3(kScale, kScale, kScale);
    std::istringstream in(source, std::ios::binary);
    if (!loader.ReadCharacterText(in, HvString("characters\\soldier"), HvString("soldier.POZ"), table.get(), 0, 1, 1))
        return {};
    std::unique_ptr<HvGeometryNode, void (*)(HvGeometryNode*)> owned(loader.TakeNode(), Discard);
    std::unique_ptr<HvBone> root(loader.TakeSkeleton());
    if (!owned || !root) return {};
    const HvGeometryNode& mesh = *owned;

    std::ostringstream skl(std::ios::binary);
    HvBone::WriteSkeletonFile(skl, *root, uint32_t(loader.boneCounter));
    files.push_back({"characters/soldier/soldier.SKL", skl.str()});

    std::ostringstream crp(std::ios::binary);
    HvBone::WriteCharacterGeometryFile(crp, *root, 0);
    if (!mesh.WriteGeometry(crp)) return {};
    files.push_back({"characters/soldier/soldier.CRP", crp.str()});
    files.push_back({"characters/soldier/soldier.CHR", SoldierChr()});

    // The mesh as a model file: its geometry made available by name and a
    // group node showing it.
    mapwriter::Room shape;
    shape.name = "soldier";
    for (const HvMeshPart* part : mesh.parts)
        for (int32_t f = 0; f < part->Faces().Count(); ++f) {
            mapwriter::Triangle t;
            mapwriter::Vec3* corner[3] = {&t.a, &t.b, &t.c};
            for (int c = 0; c < 3; ++c) {
                const HvVector3& p =
                    mesh.positions[int32_t(part->GetPositionIndex(int32_t(part->Faces()[f].corner[c])))];
                *corner[c] = {p.x, p.y, p.z};
            }
            shape.walls.push_back(t);
        }
    const std::string tree = mapwriter::NodeChunk(47, "soldier", mapwriter::NodeRecord("soldier", {0, 0, 0}),
                                                  {mapwriter::ModelReference("soldier", true)});
    files.push_back({"characters/soldier/soldier.pob", mapwriter::WritePOB({shape}, tree)});

    const struct {
        const char* name;
        float speed, drop, swing, lean;
    } motions[] = {{"stand", 0, 0, 0, 0},         {"walk", 0.05f, 0, 0.5f, 0.05f},
                   {"run", 0.12f, 0.05f, 0.9f, 0.2f}, {"crouch", 0, 0.45f, 0.2f, 0.4f},
                   {"prone", 0, 0.85f, 0.05f, 1.5f},  {"fire", 0, 0, 0, 0.1f}};
    for (const auto& spec : motions) {
        std::unique_ptr<HvMotion> m = MakeMotion(spec.name, spec.speed, spec.drop, spec.swing, spec.lean);
        std::ostringstream dam(std::ios::binary);
        HvMotionLoadOptions::WriteCache(dam, *m);
        files.push_back({std::string("characters/soldier/") + spec.name + ".DAM", dam.str()});
    }
    return files;
}

} // namespace sample
