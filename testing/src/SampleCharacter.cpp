#include "testing/SampleCharacter.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "scene/animation/HvBone.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/HvMotionLoadOptions.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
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

// The skeleton: children in spec order, each linked as its parent's first
// child or its previous sibling's next.
std::unique_ptr<HvBone> MakeSkeleton(HvBone* bones[kBoneCount])
{
    auto root = std::make_unique<HvBone>();
    for (int i = 0; i < kBoneCount; ++i) {
        HvBone* parent = kBones[i].parent < 0 ? nullptr : bones[kBones[i].parent];
        HvBone* b = parent ? new HvBone(parent) : root.get();
        b->SetName(HvString(kBones[i].name));
        b->boneIndex = i;
        b->localPosition = kBones[i].local;
        if (parent) {
            HvBone** slot = &parent->firstChild;
            while (*slot) slot = &(*slot)->nextSibling;
            *slot = b;
        }
        bones[i] = b;
    }
    return root;
}

HvVector3 WorldOf(int i)
{
    HvVector3 p = kBones[i].local;
    for (int k = kBones[i].parent; k >= 0; k = kBones[k].parent) p = p + kBones[k].local;
    return p;
}

// One box of eight positions per bone; one part over them all.
void MakeMesh(HvGeometryNode& mesh)
{
    mesh.name = HvString("soldier");
    HvArray<HvVector3> positions(1);
    positions.SetSizeNoCopy(kBoneCount * 8);
    for (int i = 0; i < kBoneCount; ++i) {
        const HvVector3 c = WorldOf(i), h = kBones[i].half;
        for (int k = 0; k < 8; ++k)
            positions[i * 8 + k] =
                HvVector3(c.x + (k & 1 ? h.x : -h.x), c.y + (k & 2 ? h.y : -h.y), c.z + (k & 4 ? h.z : -h.z));
    }
    mesh.positions = std::move(positions);
    auto part = std::make_unique<HvMeshPart>();
    part->SetVertexCount(kBoneCount * 8);
    // Twelve triangles per box.
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    part->SetFaceCount(kBoneCount * 12);
    for (int i = 0; i < kBoneCount; ++i) {
        for (int k = 0; k < 8; ++k) part->SetPositionIndex(i * 8 + k, uint32_t(i * 8 + k));
        for (int f = 0; f < 12; ++f)
            for (int c = 0; c < 3; ++c) part->Faces()[i * 12 + f].corner[c] = uint32_t(i * 8 + faces[f][c]);
    }
    mesh.AddPart(part.release());
    mesh.ComputeAllFacePlanes();
    mesh.UpdateBounds();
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
    HvBone* bones[kBoneCount] = {};
    std::unique_ptr<HvBone> root = MakeSkeleton(bones);
    HvGeometryNode mesh;
    MakeMesh(mesh);
    for (int i = 0; i < kBoneCount; ++i) {
        bones[i]->AllocateSkins(1);
        for (int k = 0; k < 8; ++k) bones[i]->AddSkinVertex(uint32_t(i * 8 + k), 0, 0, 1.0f);
    }
    root->BindMesh(&mesh, 0, 0);

    std::ostringstream skl(std::ios::binary);
    HvBone::WriteSkeletonFile(skl, *root, kBoneCount);
    files.push_back({"characters/soldier/soldier.SKL", skl.str()});

    std::ostringstream crp(std::ios::binary);
    HvBone::WriteCharacterGeometryFile(crp, *root, 0);
    if (!mesh.WriteGeometry(crp)) return {};
    files.push_back({"characters/soldier/soldier.CRP", crp.str()});

    // The mesh as a model file: its geometry made available by name and a
    // group node showing it.
    mapwriter::Room shape;
    shape.name = "soldier";
    const HvMeshPart& part = *mesh.parts[0];
    for (int32_t f = 0; f < part.Faces().Count(); ++f) {
        mapwriter::Triangle t;
        mapwriter::Vec3* corner[3] = {&t.a, &t.b, &t.c};
        for (int c = 0; c < 3; ++c) {
            const HvVector3& p = mesh.positions[int32_t(part.GetPositionIndex(int32_t(part.Faces()[f].corner[c])))];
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
