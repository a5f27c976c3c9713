#include "testing/SampleCharacter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>

#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"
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
    int parent; // index, -1 for the root; the table is in depth-first order, as the loader numbers bones
    HvVector3 local;
    HvVector3 half;   // the box of the bone's mesh piece
    HvVector3 centre; // the box's centre from the bone's position
};

// The 21 standard bones of a soldier (forward +x, leftward +y, up +z), the
// limbs hanging from their joints in the bind pose: the gear and the held
// item sit on "Head", "Neck2", "SpineLow", "SpineMid", the thighs and "RHand".
const BoneSpec kBones[] = {
    {"SpineRoot01", -1, {0, 0, 1.0f}, {0.1f, 0.17f, 0.07f}, {0, 0, 0}},
    {"SpineLow", 0, {0, 0, 0.12f}, {0.1f, 0.17f, 0.06f}, {0, 0, 0}},
    {"SpineMid", 1, {0, 0, 0.14f}, {0.11f, 0.19f, 0.09f}, {0, 0, 0}},
    {"SpineTop", 2, {0, 0, 0.16f}, {0.11f, 0.2f, 0.08f}, {0, 0, 0}},
    {"Neck2", 3, {0, 0, 0.1f}, {0.05f, 0.05f, 0.03f}, {0, 0, 0}},
    {"Neck", 4, {0, 0, 0.04f}, {0.045f, 0.045f, 0.03f}, {0, 0, 0}},
    {"Head", 5, {0, 0, 0.1f}, {0.1f, 0.09f, 0.11f}, {0, 0, 0.02f}},
    {"RBicep", 3, {0, -0.25f, 0.04f}, {0.05f, 0.05f, 0.15f}, {0, 0, -0.13f}},
    {"RForearm", 7, {0, 0, -0.28f}, {0.045f, 0.045f, 0.13f}, {0, 0, -0.12f}},
    {"RHand", 8, {0, 0, -0.26f}, {0.04f, 0.03f, 0.06f}, {0, 0, -0.05f}},
    {"LBicep", 3, {0, 0.25f, 0.04f}, {0.05f, 0.05f, 0.15f}, {0, 0, -0.13f}},
    {"LForearm", 10, {0, 0, -0.28f}, {0.045f, 0.045f, 0.13f}, {0, 0, -0.12f}},
    {"LHand", 11, {0, 0, -0.26f}, {0.04f, 0.03f, 0.06f}, {0, 0, -0.05f}},
    {"RThigh", 0, {0, -0.1f, -0.06f}, {0.075f, 0.075f, 0.21f}, {0, 0, -0.21f}},
    {"RCalf", 13, {0, 0, -0.43f}, {0.06f, 0.06f, 0.2f}, {0, 0, -0.2f}},
    {"RFoot", 14, {0, 0, -0.42f}, {0.1f, 0.055f, 0.04f}, {0.05f, 0, -0.03f}},
    {"RToe", 15, {0.13f, 0, -0.03f}, {0.03f, 0.055f, 0.03f}, {0.04f, 0, 0}},
    {"LThigh", 0, {0, 0.1f, -0.06f}, {0.075f, 0.075f, 0.21f}, {0, 0, -0.21f}},
    {"LCalf", 17, {0, 0, -0.43f}, {0.06f, 0.06f, 0.2f}, {0, 0, -0.2f}},
    {"LFoot", 18, {0, 0, -0.42f}, {0.1f, 0.055f, 0.04f}, {0.05f, 0, -0.03f}},
    {"LToe", 19, {0.13f, 0, -0.03f}, {0.03f, 0.055f, 0.03f}, {0.04f, 0, 0}},
};
constexpr int kBoneCount = int(sizeof(kBones) / sizeof(kBones[0]));
enum Bone : int {
    kRoot, kSpineLow, kSpineMid, kSpineTop, kNeck2, kNeck, kHead, kRBicep, kRForearm, kRHand, kLBicep, kLForearm,
    kLHand, kRThigh, kRCalf, kRFoot, kRToe, kLThigh, kLCalf, kLFoot, kLToe
};
constexpr int kHeadBone = kHead;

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

HvVector3 BoxCentre(int bone) { return WorldOf(bone) + kBones[bone].centre; }

HvVector3 Corner(int bone, int k)
{
    const HvVector3 c = BoxCentre(bone), h = kBones[bone].half;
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

// The text source: the skeleton, the one material "kit" (textured "head.hvb"),
// one mesh node of eight positions a bone with a
// smooth normal at every corner, and a linked transform a bone.
std::string SoldierSource()
{
    std::string out = "// The sample soldier's text source, written by script/make-sample-content.\n";
    out += "MeshTransform {" + std::string(" 0") + Nums({0, 0, 0}) + " 0" + Nums({0, 0, 0, 1}) + " 0" +
           Nums({0, 0, 0, 0, 0, 0, 1}) + " }\n";
    WriteSkeletonNode(out, 0, 0);
    // One material over the whole soldier: the skin "head.hvb" (its left
    // half the kit, its right half the face), so that an actor's face
    // texture, put in place of "head.hvb", dresses the whole soldier.
    out += "Material kit {" + Nums({0.2f, 0.2f, 0.2f}) + Nums({1, 1, 1}) + Nums({0, 0, 0}) + Nums({0, 1}) +
           Nums({0}) + " 1\n  TextureFileName { textures\\head.hvb }\n}\n";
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
            HvVector3 n = Corner(b, k) - BoxCentre(b);
            n = n * (1.0f / std::sqrt(n.LengthSquared()));
            // The body's boxes on the kit half, the head's on the face half;
            // the top corners on the top rows (the source's v runs upwards).
            const float u = (b == kHeadBone ? 0.52f : 0.02f) + 0.46f * float(k & 1);
            const float v = 0.05f + 0.9f * float(k & 4 ? 0 : 1);
            out += "     " + Nums({n.x, n.y, n.z, u, -v, 1, 1, 1, 0}) + "\n";
        }
    out += "    }\n";
    out += "    FaceGroup { 0 " + std::to_string(kBoneCount * 12) + "\n";
    for (int b = 0; b < kBoneCount; ++b)
        for (const auto& f : kBoxFaces) {
            out += "     ";
            for (int c = 0; c < 3; ++c) {
                const int v = b * 8 + f[c];
                out += " " + std::to_string(v) + " " + std::to_string(v);
            }
            out += "\n";
        }
    out += "    }\n";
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
            const bool thigh = b == kRThigh || b == kLThigh;
            out.U32(thigh ? 2 : 1);
            out.Str(kBones[b].name);
            out.F32(thigh ? 0.75f : 1.0f);
            if (thigh) out.Str("SpineRoot01"), out.F32(0.25f);
        }
    return out.data;
}

// The caches are written as the game's own load from the text source writes
// them, render states included: a part's material and texture states are made
// by the render device, and a texture state is written by its surface's name.
// The generator has no graphics device; this one makes the states and names a
// surface for every texture without reading an image (the game reads the
// image when it reads the cache).
class NamedSurfaces final : public HvSurfaceMgr {
protected:
    HvSurface* LoadSurface(const HvString& fileName, uint32_t performanceType, uint32_t) override
    {
        auto* surface = new HvSurface(fileName.CStr());
        surface->fileName = fileName;
        surface->performanceType = performanceType;
        return surface;
    }
};

class StateDevice final : public HvRenderDevice {
public:
    StateDevice() { Publish(this); }
    ~StateDevice() override
    {
        ShutdownStateCache();
        Publish(nullptr);
    }
    StateDevice(const StateDevice&) = delete;
    StateDevice& operator=(const StateDevice&) = delete;
    HvSurfaceMgr* GetSurfaceMgr() override { return &surfaces_; }
    bool PrepareSurface(HvSurface*) override { return true; }

private:
    NamedSurfaces surfaces_;
};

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
        m->SetRotation(f, kLThigh, HvQuaternion(std::sin(a / 2), 0, 0, std::cos(a / 2)));
        m->SetRotation(f, kRThigh, HvQuaternion(std::sin(-a / 2), 0, 0, std::cos(-a / 2)));
        m->SetRotation(f, kSpineMid, HvQuaternion(std::sin(lean / 2), 0, 0, std::cos(lean / 2)));
    }
    m->SetRootVelocity(HvVector3(0, speed * 30.0f, 0));
    return m;
}


// ---------------------------------------------------------------- the motion set
//
// The motions a soldier's motion logic plays for standing, walking, running,
// sidestepping, crouching, going prone, seated, pivoting and turning in place,
// falling and dying, as motion caches in the game's motion folder under their
// names in the motion-name table. They are written as the loader leaves them:
// the root's straight-line travel taken out of its positions and kept as the
// motion's velocity (metres a frame, 60 frames a second; x forward, y
// leftward), which the soldier's movement takes. Deaths keep their root
// positions and have no velocity, as their rows load them. The key step of
// each motion is the one its registration row gives.
//
// The body's forward is +x: legs swing and the spine leans about y, sidesteps
// spread the legs about x, turns and pivots rotate the pelvis about z.

enum class Kind : uint8_t {
    Still, Gait, PostureChange, Pivot, Turn, Fall, Land, Death, // the kinds of the table below
    Idle, Fire, Reload, Draw, Holster, Throw, Peek, Climb, Hit, Surrender, SurrenderIdle, Use // and of the rows it leaves out
};

struct MotionSpec {
    int index; // in the motion-name table
    const char* name;
    int keyStep;
    Kind kind;
    int posture; // 0 upright, 1 crouched, 2 prone, 3 seated; a change's start
    float forward = 0.0f; // metres a second; for a turn, its degrees (left positive)
    float leftward = 0.0f;
    int toPosture = 0; // a change's end
};

const MotionSpec kMotionSet[] = {
    // Stands and looks: upright (rifle, pistol, sniper, empty-handed, the other set), crouched, prone, seated.
    {1, "001_tum_base", 4, Kind::Still, 0},
    {2, "002_tum_cyc_a", 4, Kind::Still, 0},
    {19, "1009_tue_snp_base", 4, Kind::Still, 0},
    {39, "1025_eue_base_hi", 4, Kind::Still, 0},
    {42, "873_eue_pst_aim_c", 4, Kind::Still, 0},
    {45, "1035_npc_bs_frm", 4, Kind::Still, 0},
    {49, "1004_tue_nada_base", 4, Kind::Still, 0},
    {75, "2417_tsm_id_bs_pistol", 5, Kind::Still, 0},
    {232, "162_tue_pst_rdy_c", 4, Kind::Still, 0},
    {397, "1034_tsm_id_bs", 5, Kind::Still, 0},
    {136, "2042_tus_lk_180_l", 4, Kind::Still, 0},
    {144, "2041_tus_lk_180_r", 4, Kind::Still, 0},
    {149, "2197_eus_lk_180_r", 4, Kind::Still, 0},
    {156, "301_tcm_cyc_a", 4, Kind::Still, 1},
    {157, "1037_tce_nada", 4, Kind::Still, 1},
    {141, "2091_tcs_lk_180_r", 4, Kind::Still, 1},
    {142, "2093_tcs_lk_180_l", 4, Kind::Still, 1},
    {177, "500_tpm_base", 4, Kind::Still, 2},
    {73, "1013_tpe_nada_base", 4, Kind::Still, 2},
    {51, "1039_tsa_base", 4, Kind::Still, 3},
    {54, "2280_esa_drv_a", 4, Kind::Still, 3},
    // Gaits, metres a second forward and leftward: upright shuffle 0.75, walk 1.5, run 3.5, backward
    // and sidesteps; crouched 0.5, 1.0, 1.8; prone crawls 0.3 to 0.4.
    {3, "086_tum_w1", 4, Kind::Gait, 0, 0.75f, 0.0f},
    {4, "087_tum_w2", 4, Kind::Gait, 0, 1.5f, 0.0f},
    {5, "088_tum_w3", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {36, "830_eum_w1", 4, Kind::Gait, 0, 0.75f, 0.0f},
    {37, "831_eum_w2", 4, Kind::Gait, 0, 1.5f, 0.0f},
    {38, "832_eum_w3", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {43, "921_npc_wlk2", 4, Kind::Gait, 0, 1.5f, 0.0f},
    {47, "2016_tum_wlk2_nw", 4, Kind::Gait, 0, 1.5f, 0.0f},
    {48, "2018_tum_wlk3_nw", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {52, "2003_tum_wlk4_b", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {53, "2002_tum_wlk4_a", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {57, "929_npc_cwr_wlk3", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {79, "090_tsm_wf2", 4, Kind::Gait, 0, 1.5f, 0.0f},
    {80, "094_tsm_wf3", 4, Kind::Gait, 0, 3.5f, 0.0f},
    {6, "083_tum_wb1", 4, Kind::Gait, 0, -0.75f, 0.0f},
    {7, "085_tum_wb2", 4, Kind::Gait, 0, -1.3f, 0.0f},
    {34, "829_eum_wb2", 4, Kind::Gait, 0, -1.3f, 0.0f},
    {35, "827_eum_wb1", 4, Kind::Gait, 0, -0.75f, 0.0f},
    {46, "2017_tum_wbk2_nw", 4, Kind::Gait, 0, -1.3f, 0.0f},
    {56, "924_npc_wlkb3", 4, Kind::Gait, 0, -1.3f, 0.0f},
    {81, "092_tsm_wb2", 4, Kind::Gait, 0, -1.3f, 0.0f},
    {8, "011_tum_ssl_2", 1, Kind::Gait, 0, 0.0f, 1.2f},
    {10, "009_tum_ssl_1", 1, Kind::Gait, 0, 0.0f, 0.6f},
    {9, "014_tum_ssr_2", 1, Kind::Gait, 0, 0.0f, -1.2f},
    {11, "012_tum_ssr_1", 1, Kind::Gait, 0, 0.0f, -0.6f},
    {30, "811_eum_ssl_2", 1, Kind::Gait, 0, 0.0f, 1.2f},
    {31, "809_eum_ssl_1", 1, Kind::Gait, 0, 0.0f, 0.6f},
    {32, "812_eum_ssr_1", 1, Kind::Gait, 0, 0.0f, -0.6f},
    {33, "814_eum_ssr_2", 1, Kind::Gait, 0, 0.0f, -1.2f},
    {158, "321_tcm_wk1", 4, Kind::Gait, 1, 0.5f, 0.0f},
    {159, "325_tcm_wk2", 4, Kind::Gait, 1, 1.0f, 0.0f},
    {160, "2065_tcm_wlk3", 4, Kind::Gait, 1, 1.8f, 0.0f},
    {168, "332_tcw_wk1", 4, Kind::Gait, 1, 0.5f, 0.0f},
    {171, "2061_tcm_wlk2_nw", 4, Kind::Gait, 1, 1.0f, 0.0f},
    {172, "2062_tcm_wlk3_nw", 4, Kind::Gait, 1, 1.8f, 0.0f},
    {161, "322_tcm_wbk_1", 4, Kind::Gait, 1, -0.5f, 0.0f},
    {166, "326_tcm_wbk_2", 4, Kind::Gait, 1, -0.9f, 0.0f},
    {167, "333_tcw_wbk_1", 4, Kind::Gait, 1, -0.5f, 0.0f},
    {173, "2063_tcm_wbk2_nw", 4, Kind::Gait, 1, -0.9f, 0.0f},
    {162, "309_tcm_ssl_1", 4, Kind::Gait, 1, 0.0f, 0.5f},
    {164, "311_tcm_ssl_2", 4, Kind::Gait, 1, 0.0f, 1.0f},
    {169, "334_tcw_sl_1", 4, Kind::Gait, 1, 0.0f, 0.5f},
    {163, "310_tcm_ssr_1", 4, Kind::Gait, 1, 0.0f, -0.5f},
    {165, "312_tcm_ssr_2", 4, Kind::Gait, 1, 0.0f, -1.0f},
    {170, "335_tcw_sr_1", 4, Kind::Gait, 1, 0.0f, -0.5f},
    {178, "505_tpm_mf", 4, Kind::Gait, 2, 0.4f, 0.0f},
    {182, "2115_tpm_mf_grn", 4, Kind::Gait, 2, 0.4f, 0.0f},
    {179, "506_tpm_mb", 4, Kind::Gait, 2, -0.3f, 0.0f},
    {183, "2116_tpm_mb_grn", 4, Kind::Gait, 2, -0.3f, 0.0f},
    {180, "507_tpm_ml", 4, Kind::Gait, 2, 0.0f, 0.3f},
    {184, "2117_tpm_ml_grn", 4, Kind::Gait, 2, 0.0f, 0.3f},
    {181, "508_tpm_mr", 4, Kind::Gait, 2, 0.0f, -0.3f},
    {185, "2118_tpm_mr_grn", 4, Kind::Gait, 2, 0.0f, -0.3f},
    // Posture changes (from, to) and standing up from a seat.
    {202, "993_tts_c_u", 4, Kind::PostureChange, 1, 0.0f, 0.0f, 0},
    {203, "994_tts_u_p", 4, Kind::PostureChange, 0, 0.0f, 0.0f, 2},
    {204, "996_tts_p_u", 4, Kind::PostureChange, 2, 0.0f, 0.0f, 0},
    {205, "995_tts_u_c", 4, Kind::PostureChange, 0, 0.0f, 0.0f, 1},
    {206, "999_tts_c_p", 4, Kind::PostureChange, 1, 0.0f, 0.0f, 2},
    {207, "997_tts_p_c", 4, Kind::PostureChange, 2, 0.0f, 0.0f, 1},
    {208, "986_tts_p_u_pst", 4, Kind::PostureChange, 2, 0.0f, 0.0f, 0},
    {209, "985_tts_p_c_pst", 4, Kind::PostureChange, 2, 0.0f, 0.0f, 1},
    {210, "988_tts_u_p_pst", 4, Kind::PostureChange, 0, 0.0f, 0.0f, 2},
    {211, "987_tts_c_p_pst", 4, Kind::PostureChange, 1, 0.0f, 0.0f, 2},
    {212, "100_tsm_s_u", 4, Kind::PostureChange, 1, 0.0f, 0.0f, 0},
    {214, "2259_tst_st_up", 4, Kind::PostureChange, 3, 0.0f, 0.0f, 0},
    {215, "1092_est_st_up_b", 4, Kind::PostureChange, 3, 0.0f, 0.0f, 0},
    // Pivots: a step on the spot, upright and crouched.
    {58, "1075_tum_pivot_l", 1, Kind::Pivot, 0},
    {59, "1076_tum_pivot_r", 1, Kind::Pivot, 0},
    {60, "1077_eum_pivot_l", 1, Kind::Pivot, 0},
    {61, "1078_eum_pivot_r", 1, Kind::Pivot, 0},
    {63, "1082_tum_pivot_pst_r", 1, Kind::Pivot, 0},
    {64, "1081_tum_pivot_pst_l", 1, Kind::Pivot, 0},
    {65, "1083_eum_pivot_pst_l", 1, Kind::Pivot, 0},
    {66, "1084_eum_pivot_pst_r", 1, Kind::Pivot, 0},
    {69, "1087_tum_pivot_snlw_l", 1, Kind::Pivot, 0},
    {70, "1088_tum_pivot_snlw_r", 1, Kind::Pivot, 0},
    {71, "1085_tsm_pivot_l", 1, Kind::Pivot, 0},
    {72, "1086_tsm_pivot_r", 1, Kind::Pivot, 0},
    {67, "1089_tcm_pivot_l", 1, Kind::Pivot, 1},
    {68, "1090_tcm_pivot_r", 1, Kind::Pivot, 1},
    // Turns on the spot by their degrees (left positive), upright and crouched.
    {135, "2097_tcs_trn_180_l", 4, Kind::Turn, 1, 180.0f, 0.0f},
    {137, "2045_tus_trn_180_r", 4, Kind::Turn, 0, -180.0f, 0.0f},
    {138, "2046_tus_trn_180_l", 4, Kind::Turn, 0, 180.0f, 0.0f},
    {139, "2047_tus_trn_90_l", 4, Kind::Turn, 0, 90.0f, 0.0f},
    {140, "2048_tus_trn_90_r", 4, Kind::Turn, 0, -90.0f, 0.0f},
    {143, "2095_tcs_trn_180_r", 4, Kind::Turn, 1, -180.0f, 0.0f},
    {145, "2099_tcs_trn_90_l", 4, Kind::Turn, 1, 90.0f, 0.0f},
    {146, "2100_tcs_trn_90_r", 4, Kind::Turn, 1, -90.0f, 0.0f},
    {147, "2200_eus_tn_180_r", 4, Kind::Turn, 0, -180.0f, 0.0f},
    {150, "2202_eus_tn_180_l", 4, Kind::Turn, 0, 180.0f, 0.0f},
    {151, "2204_eus_tn_90_l", 4, Kind::Turn, 0, 90.0f, 0.0f},
    {152, "2206_eus_tn_90_r", 4, Kind::Turn, 0, -90.0f, 0.0f},
    // Falling and the landing.
    {518, "1051_tua_fall", 4, Kind::Fall, 0},
    {519, "1052_tua_fall_land", 4, Kind::Land, 0},
    // Deaths, from the posture of their names: upright, seated, crouched, prone.
    {521, "752_tud_torso_l4", 4, Kind::Death, 0},
    {522, "714_tud_head_f10", 4, Kind::Death, 0},
    {523, "707_tud_head_f3", 4, Kind::Death, 0},
    {524, "723_tud_head_r4", 4, Kind::Death, 0},
    {528, "727_tud_larm_3", 4, Kind::Death, 0},
    {530, "760_tud_exp_f", 4, Kind::Death, 0},
    {531, "759_tud_exp_b", 4, Kind::Death, 0},
    {532, "716_tud_head_l2", 4, Kind::Death, 0},
    {533, "713_tud_head_f9", 4, Kind::Death, 0},
    {534, "712_tud_head_f8", 4, Kind::Death, 0},
    {535, "720_tud_head_r1", 4, Kind::Death, 0},
    {536, "721_tud_head_r2", 4, Kind::Death, 0},
    {537, "701_tud_head_b2", 4, Kind::Death, 0},
    {538, "704_tud_head_b5", 4, Kind::Death, 0},
    {539, "708_tud_head_f4", 4, Kind::Death, 0},
    {540, "710_tud_head_f6", 4, Kind::Death, 0},
    {541, "715_tud_head_l1", 4, Kind::Death, 0},
    {542, "717_tud_head_l3", 4, Kind::Death, 0},
    {543, "724_tud_head_r5", 4, Kind::Death, 0},
    {544, "730_tud_lleg_f", 4, Kind::Death, 0},
    {545, "733_tud_rarm_3", 4, Kind::Death, 0},
    {546, "736_tud_rleg_b", 4, Kind::Death, 0},
    {548, "740_tud_torso_b2", 4, Kind::Death, 0},
    {549, "741_tud_torso_b3", 4, Kind::Death, 0},
    {550, "744_tud_torso_f1", 4, Kind::Death, 0},
    {551, "745_tud_torso_f2", 4, Kind::Death, 0},
    {552, "747_tud_torso_f4", 4, Kind::Death, 0},
    {553, "754_tud_torso_r1", 4, Kind::Death, 0},
    {554, "762_tud_face_f1", 4, Kind::Death, 0},
    {555, "764_tud_face_f2", 4, Kind::Death, 0},
    {556, "765_tud_torso_r1", 4, Kind::Death, 0},
    {557, "766_tud_head", 4, Kind::Death, 0},
    {558, "767_tud_guts", 4, Kind::Death, 0},
    {559, "2056_tud_vhc_b", 4, Kind::Death, 0},
    {560, "2053_tud_vhc_f", 4, Kind::Death, 0},
    {561, "2058_tud_vhc_r", 4, Kind::Death, 0},
    {562, "2059_tud_vhc_l", 4, Kind::Death, 0},
    {563, "2009_tud_run_hl_a", 4, Kind::Death, 0},
    {564, "2010_tud_run_hl_b", 4, Kind::Death, 0},
    {565, "2011_tud_run_hl_c", 4, Kind::Death, 0},
    {566, "2012_tud_run_a", 4, Kind::Death, 0},
    {567, "2013_tud_run_b", 4, Kind::Death, 0},
    {568, "2014_tud_run_c", 4, Kind::Death, 0},
    {569, "2015_tud_run_d", 4, Kind::Death, 0},
    {570, "2037_tud_run_e", 4, Kind::Death, 0},
    {571, "2038_tud_run_f", 4, Kind::Death, 0},
    {573, "1041_tsd_y", 4, Kind::Death, 3},
    {574, "1040_tsd_x", 4, Kind::Death, 3},
    {576, "2282_esd_drv_f", 4, Kind::Death, 3},
    {577, "2283_esd_drv_b", 4, Kind::Death, 3},
    {578, "614_tcd_head_r5", 4, Kind::Death, 1},
    {579, "602_tcd_head_f3", 4, Kind::Death, 1},
    {580, "605_tcd_head_l5", 4, Kind::Death, 1},
    {581, "609_tcd_head_l5", 4, Kind::Death, 1},
    {582, "617_tcd_head_b3", 4, Kind::Death, 1},
    {583, "619_tcd_head_b5", 4, Kind::Death, 1},
    {584, "620_tcd_larm_f1", 4, Kind::Death, 1},
    {585, "623_tcd_lleg_f", 4, Kind::Death, 1},
    {586, "624_tcd_lleg_s", 4, Kind::Death, 1},
    {587, "626_tcd_rarm_f1", 4, Kind::Death, 1},
    {588, "627_tcd_rarm_f2", 4, Kind::Death, 1},
    {589, "628_tcd_rarm_f3", 4, Kind::Death, 1},
    {590, "629_tcd_rleg_f2", 4, Kind::Death, 1},
    {591, "630_tcd_rleg_s", 4, Kind::Death, 1},
    {592, "633_tcd_torso_f2", 4, Kind::Death, 1},
    {593, "637_tcd_torso_b1", 4, Kind::Death, 1},
    {594, "642_tcd_torso_l1", 4, Kind::Death, 1},
    {595, "647_tcd_torso_r1", 4, Kind::Death, 1},
    {596, "586_tpd_head_f", 4, Kind::Death, 2},
    {597, "590_tpd_lleg_f", 4, Kind::Death, 2},
    {598, "587_tpd_head_l", 4, Kind::Death, 2},
    {599, "588_tpd_head_r", 4, Kind::Death, 2},
    {600, "585_tpd_head_b", 4, Kind::Death, 2},
    {601, "591_tpd_rarm_f", 4, Kind::Death, 2},
    {602, "592_tpd_rleg_f", 4, Kind::Death, 2},
    // The menu soldier's stance for the lobby (standing, the rifle held at the
    // ready) and his fidgets, crouched and upright, each with the item in hand.
    {62, "2512_tks_dmo", 1, Kind::Still, 0},
    {389, "305_tcm_idle4", 1, Kind::Idle, 1},
    {390, "305_tcm_idle5", 1, Kind::Idle, 1},
    {393, "305_tcm_idle8", 1, Kind::Idle, 1},
    {394, "305_tcm_idle3", 1, Kind::Idle, 1},
    {395, "089_tsm_idle1", 1, Kind::Idle, 0},
    {396, "089_tsm_idle2", 1, Kind::Idle, 0},
};

// One frame of the body: the pelvis's height and turn, the spine, the head
// and the limbs as angles about their joints' axes. A leg's or an arm's
// swing is about y (forward negative: a limb hanging down swings forward),
// its spread about x (outward positive on the left, negative on the right,
// given here as outward for both), a knee or elbow about y.
struct Limb {
    float swing = 0.0f, spread = 0.0f, bend = 0.0f, end = 0.0f; // end: the foot or hand about y
};
struct Pose {
    float pelvisZ = 1.0f;
    float pitch = 0.0f; // the pelvis about y: the whole body leans forward
    float yaw = 0.0f;   // the pelvis about z
    float lean = 0.0f;  // the spine about y
    float tilt = 0.0f;  // the upper spine about x: rightward positive (peeks)
    float twist = 0.0f; // the upper spine about z
    float nod = 0.0f, look = 0.0f; // the head about y and z
    Limb legL, legR, armL, armR;
};

// How the arms go with the motion's item: a long gun held at the ready, the
// pistol, a hand-held item, nothing.
enum class Hands : uint8_t { Rifle, Pistol, Item, Empty };

Hands HandsOf(const char* name)
{
    const auto has = [name](const char* part) { return std::strstr(name, part) != nullptr; };
    if (has("nada") || has("_nw") || has("npc") || has("sur") || has("intg") || has("bored") || has("brd") ||
        has("esq") || has("tsa") || has("esa") || has("tsd") || has("esd"))
        return Hands::Empty;
    if (has("pst") || has("pistol")) return Hands::Pistol;
    if (has("gre") || has("grn") || has("binoc") || has("sensor") || has("pda") || has("flashbang")) return Hands::Item;
    return Hands::Rifle;
}

void HoldArms(Pose& p, Hands hands, int posture)
{
    switch (hands) {
    case Hands::Rifle: // the right hand on the grip at the hip, the left under the fore-end
        p.armR = {-0.55f, 0.15f, -1.05f, 0.0f};
        p.armL = {-1.0f, -0.35f, -0.7f, 0.0f};
        break;
    case Hands::Pistol: p.armR = {-1.2f, -0.1f, -0.35f, 0.0f}, p.armL = {-1.1f, -0.45f, -0.45f, 0.0f}; break;
    case Hands::Item: p.armR = {-0.6f, 0.1f, -1.0f, 0.0f}, p.armL = {-0.1f, 0.12f, -0.3f, 0.0f}; break;
    case Hands::Empty: p.armR = {0.05f, 0.12f, -0.15f, 0.0f}, p.armL = {0.05f, 0.12f, -0.15f, 0.0f}; break;
    }
    // Lying on the belly (the body pitched forward, its chest to the ground)
    // he props himself on his elbows, the forearms and the gun forward.
    if (posture == 2 && hands != Hands::Empty) p.armR = {-2.21f, 0.15f, -0.73f, 0.0f}, p.armL = {-2.3f, -0.35f, -0.6f, 0.0f};
    if (posture == 2 && hands == Hands::Empty) p.armR = p.armL = {-2.4f, 0.3f, -0.5f, 0.0f};
}

Pose Base(int posture, Hands hands = Hands::Rifle)
{
    Pose p;
    switch (posture) {
    case 1: // crouched: the knees bent, the shins kept upright-ish and the feet flat
        p.pelvisZ = 0.55f, p.lean = 0.35f;
        p.legL = p.legR = {-1.35f, 0.0f, 2.1f, -0.75f};
        break;
    case 2: p.pelvisZ = 0.15f, p.pitch = 1.45f, p.nod = -1.0f, p.legL = p.legR = {0.0f, 0.1f, 0.1f, 1.2f}; break;
    case 3: p.pelvisZ = 0.5f, p.lean = 0.1f, p.legL = p.legR = {-1.5f, 0.05f, 1.5f, 0.0f}; break;
    default: p.lean = 0.05f, p.legL = p.legR = {0.0f, 0.02f, 0.05f, 0.0f}; break;
    }
    HoldArms(p, hands, posture);
    // The arms hang from the leaning spine: a held item is raised by the lean to stay level.
    if (hands != Hands::Empty && posture != 2) p.armR.swing -= p.lean, p.armL.swing -= p.lean;
    return p;
}

Limb MixLimb(const Limb& a, const Limb& b, float t)
{
    auto m = [t](float x, float y) { return x + (y - x) * t; };
    return {m(a.swing, b.swing), m(a.spread, b.spread), m(a.bend, b.bend), m(a.end, b.end)};
}

Pose Mix(const Pose& a, const Pose& b, float t)
{
    auto m = [t](float x, float y) { return x + (y - x) * t; };
    Pose p;
    p.pelvisZ = m(a.pelvisZ, b.pelvisZ), p.pitch = m(a.pitch, b.pitch), p.yaw = m(a.yaw, b.yaw);
    p.lean = m(a.lean, b.lean), p.tilt = m(a.tilt, b.tilt), p.twist = m(a.twist, b.twist);
    p.nod = m(a.nod, b.nod), p.look = m(a.look, b.look);
    p.legL = MixLimb(a.legL, b.legL, t), p.legR = MixLimb(a.legR, b.legR, t);
    p.armL = MixLimb(a.armL, b.armL, t), p.armR = MixLimb(a.armR, b.armR, t);
    return p;
}

HvQuaternion About(int axis, float angle)
{
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    return HvQuaternion(axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c);
}

constexpr float kTwoPi = 6.2831853f;

float Ease(float t) { return t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t); }
// Up and back down over the motion: 0 at both ends, 1 in the middle.
float Arc(float t) { return std::sin(t * kTwoPi / 2.0f); }

int FrameCount(const MotionSpec& m)
{
    switch (m.kind) {
    case Kind::Gait: {
        const float speed = std::sqrt(m.forward * m.forward + m.leftward * m.leftward);
        if (m.posture == 2) return 90;
        return speed >= 3.0f ? 40 : speed >= 1.4f ? 60 : 72;
    }
    case Kind::PostureChange: return m.posture == 2 || m.toPosture == 2 ? 60 : 40;
    case Kind::Pivot: return 30;
    case Kind::Turn: return std::fabs(m.forward) > 90.0f ? 60 : 40;
    case Kind::Fall: return 30;
    case Kind::Land: return 43; // the landing delay: 43 frames
    case Kind::Death: return 60;
    case Kind::Fire: return 30;
    case Kind::Reload: return 64;
    case Kind::Draw:
    case Kind::Holster: return 30;
    case Kind::Throw: return 48;
    case Kind::Peek: return 32;
    case Kind::Climb: return 72;
    case Kind::Hit: return 30;
    case Kind::Idle: return 80;
    case Kind::Use: return 64;
    default: return 60;
    }
}

// Deaths fall backward when the name's hit is from behind ("_b"), else forward.
bool FallsBackward(const char* name) { return std::strstr(name, "_b") != nullptr; }
// A name's side: +1 left ("_l", "pkl", "ssl"), -1 right, 0 neither.
float SideOf(const char* name)
{
    const auto has = [name](const char* part) { return std::strstr(name, part) != nullptr; };
    if (has("_l") || has("pkl") || has("ssl") || has("_sl")) return 1.0f;
    if (has("_r") || has("pkr") || has("ssr") || has("_sr")) return -1.0f;
    return 0.0f;
}

// A stride: the legs swing opposite ways by swing, each knee bending as its
// leg comes forward; the arms stay with the item.
void Stride(Pose& p, float phase, float swing, bool sideways)
{
    const float s = swing * std::sin(phase);
    if (sideways) {
        p.legL.spread += std::fabs(s), p.legR.spread += std::fabs(s);
        return;
    }
    p.legL.swing -= s, p.legR.swing += s;
    p.legL.bend += 1.2f * swing * std::max(0.0f, std::sin(phase + 1.2f));
    p.legR.bend += 1.2f * swing * std::max(0.0f, -std::sin(phase + 1.2f));
}

Pose PoseAt(const MotionSpec& m, int frame, int frames)
{
    const float t = float(frame) / float(frames - 1); // 0 at the first frame, 1 at the last
    const float phase = float(frame) / float(frames) * kTwoPi; // a cycle that closes on itself
    const Hands hands = HandsOf(m.name);
    Pose p = Base(m.posture, hands);
    switch (m.kind) {
    case Kind::Still: p.lean += 0.02f * std::sin(phase), p.armL.swing += 0.02f * std::sin(phase); break;
    case Kind::Idle: // a fidget: a look aside and back, a shift of the weight, the hands eased
        p.look = 0.5f * std::sin(phase), p.nod = 0.1f * std::sin(2.0f * phase);
        p.legL.swing += 0.08f * std::sin(phase), p.legR.swing -= 0.08f * std::sin(phase);
        p.armR.swing += 0.15f * Arc(t), p.armL.bend += 0.2f * Arc(t);
        break;
    case Kind::Gait: {
        const float speed = std::sqrt(m.forward * m.forward + m.leftward * m.leftward);
        const float swing = m.posture == 2 ? 0.2f : speed >= 3.0f ? 0.9f : speed >= 1.4f ? 0.5f : 0.3f;
        Stride(p, phase, swing, m.leftward != 0.0f);
        if (m.posture == 0) {
            p.pelvisZ -= 0.02f * (1.0f - std::cos(2.0f * phase));
            if (speed >= 3.0f) p.lean += 0.15f;
        }
        if (m.posture == 2) p.armL.swing -= 0.2f * std::sin(phase), p.armR.swing += 0.2f * std::sin(phase);
        if (std::strstr(m.name, "fire") || std::strstr(m.name, "recoil"))
            p.armR.swing -= 0.15f * std::max(0.0f, std::sin(4.0f * phase));
        break;
    }
    case Kind::PostureChange: p = Mix(Base(m.posture, hands), Base(m.toPosture, hands), Ease(t)); break;
    case Kind::Pivot: {
        const float step = 0.3f * Arc(t);
        p.legL.spread += step, p.legR.spread += step;
        break;
    }
    case Kind::Turn: {
        p.yaw = m.forward * (kTwoPi / 360.0f) * Ease(t);
        const float step = 0.3f * std::fabs(std::sin(t * kTwoPi));
        p.legL.swing -= step, p.legR.swing += step;
        break;
    }
    case Kind::Fall:
        p.legL = {-0.3f, 0.2f, 0.4f, 0.0f}, p.legR = {-0.1f, 0.2f, 0.6f, 0.0f};
        p.armL.spread += 0.6f, p.armR.spread += 0.6f;
        break;
    case Kind::Land: {
        const float dip = Arc(t);
        p.pelvisZ -= 0.3f * dip, p.lean += 0.3f * dip;
        p.legL.swing = p.legR.swing = -0.7f * dip, p.legL.bend = p.legR.bend = 1.2f * dip;
        p.legL.end = p.legR.end = -0.5f * dip;
        break;
    }
    case Kind::Death: {
        Pose lying = Base(0, Hands::Empty);
        lying.pelvisZ = 0.15f, lying.pitch = FallsBackward(m.name) ? -1.45f : 1.45f;
        if (m.posture == 2) lying.pitch = 1.5f;
        lying.armL = {-0.3f, 0.9f, -0.2f, 0.0f}, lying.armR = {0.2f, 0.6f, -0.4f, 0.0f};
        lying.legL.spread = 0.2f, lying.legR.bend = 0.4f, lying.look = 0.6f;
        // Falling, slow at first; down at four fifths of the motion, then still.
        const float e = t < 0.8f ? t / 0.8f : 1.0f;
        p = Mix(Base(m.posture, hands), lying, e * e);
        break;
    }
    case Kind::Fire: { // the kick of the shot and the recovery
        const float kick = std::exp(-6.0f * t) * (1.0f - std::exp(-40.0f * t));
        p.armR.swing += 0.25f * kick, p.armL.swing += 0.2f * kick, p.lean -= 0.06f * kick, p.nod -= 0.08f * kick;
        break;
    }
    case Kind::Reload: { // the gun tipped, the left hand down to the belt for a magazine and back
        const float out = Ease(t / 0.3f) * (1.0f - Ease((t - 0.55f) / 0.3f));
        p.armL = MixLimb(p.armL, {0.1f, 0.2f, -1.4f, 0.0f}, out);
        p.armR.spread += 0.3f * Arc(t), p.nod = 0.4f * Arc(t);
        break;
    }
    case Kind::Draw:
    case Kind::Holster: { // the item from the hip up to the hands, or back
        const float e = Ease(m.kind == Kind::Draw ? t : 1.0f - t);
        const Pose down = Base(m.posture, Hands::Empty);
        p.armR = MixLimb(down.armR, p.armR, e), p.armL = MixLimb(down.armL, p.armL, e);
        break;
    }
    case Kind::Throw: { // the arm back and up, then over (or under) and through
        const bool under = std::strstr(m.name, "und") || std::strstr(m.name, "thru");
        const float back = Ease(t / 0.45f), through = Ease((t - 0.45f) / 0.25f);
        const float up = under ? 0.9f : 2.4f;
        p.armR.swing = p.armR.swing + (up - p.armR.swing) * back + (-1.6f - up) * through;
        p.armR.bend = -0.6f * back * (1.0f - through);
        p.twist = 0.5f * back - 0.9f * through, p.lean += 0.25f * through;
        p.armL.swing -= 0.6f * back;
        break;
    }
    case Kind::Peek: { // a lean round the corner, held
        const float e = Ease(t / 0.35f);
        p.tilt = -0.38f * SideOf(m.name) * e, p.look = 0.1f * SideOf(m.name) * e;
        p.legL.spread += 0.1f * e, p.legR.spread += 0.1f * e;
        break;
    }
    case Kind::Climb: { // hands up on the top, one knee up, the other and over
        const float reach = Arc(std::min(1.0f, t * 1.4f));
        p.armL.swing = p.armR.swing = -2.6f * reach, p.armL.bend = p.armR.bend = -0.4f * reach;
        p.legR.swing = -1.5f * Arc(std::min(1.0f, t * 1.6f)), p.legR.bend = 1.6f * Arc(std::min(1.0f, t * 1.6f));
        p.legL.swing = -1.3f * Arc(std::max(0.0f, t * 1.6f - 0.6f)), p.legL.bend = 1.4f * Arc(std::max(0.0f, t * 1.6f - 0.6f));
        p.lean += 0.4f * reach;
        break;
    }
    case Kind::Hit: { // thrown back by the hit, then upright again
        const float jolt = std::exp(-5.0f * t) * (1.0f - std::exp(-30.0f * t));
        p.lean -= 0.45f * jolt, p.nod -= 0.5f * jolt, p.tilt = 0.3f * SideOf(m.name) * jolt;
        p.armL.spread += 0.5f * jolt, p.armR.spread += 0.3f * jolt;
        break;
    }
    case Kind::Surrender: { // both hands up and held there
        const float e = Ease(t / 0.4f);
        p.armL = MixLimb(p.armL, {-2.9f, 0.4f, -1.0f, 0.0f}, e), p.armR = MixLimb(p.armR, {-2.9f, 0.4f, -1.0f, 0.0f}, e);
        break;
    }
    case Kind::SurrenderIdle: { // held: on his knees, the hands up, breathing; the cycle closes on itself
        if (m.posture == 1) {
            // One knee on the ground, the other foot planted before him.
            p.pelvisZ = 0.5f, p.lean = 0.05f;
            p.legL = {-1.45f, 0.05f, 1.6f, -0.15f};
            p.legR = {0.15f, 0.05f, 1.45f, 0.6f};
        }
        p.armL = {-2.9f, 0.4f, -1.0f, 0.0f}, p.armR = {-2.9f, 0.4f, -1.0f, 0.0f};
        p.lean += 0.03f * std::sin(phase), p.nod = 0.15f + 0.05f * std::sin(phase);
        p.armL.bend += 0.05f * std::sin(phase), p.armR.bend += 0.05f * std::sin(phase);
        break;
    }
    case Kind::Use: { // the hands forward and down on the task, working
        const float e = Arc(t) > 0.3f ? 1.0f : Arc(t) / 0.3f;
        p.armL = MixLimb(p.armL, {-0.9f, -0.2f, -0.6f, 0.0f}, e), p.armR = MixLimb(p.armR, {-0.9f, 0.0f, -0.6f, 0.0f}, e);
        p.armR.bend -= 0.2f * e * std::sin(6.0f * phase), p.nod = 0.45f * e, p.lean += 0.2f * e;
        break;
    }
    }
    return p;
}

// The limb's three joints; the right side's spread is mirrored (outward is -x rotation there).
void SetLimb(HvMotion& m, int frame, int top, int mid, int end, const Limb& l, float side)
{
    m.SetRotation(frame, top, About(1, l.swing) * About(0, side * l.spread));
    m.SetRotation(frame, mid, About(1, l.bend));
    m.SetRotation(frame, end, About(1, l.end));
}

std::unique_ptr<HvMotion> MakeSetMotion(const MotionSpec& spec)
{
    const int frames = FrameCount(spec);
    auto m = std::make_unique<HvMotion>(0, spec.keyStep, 0);
    m->SetFrameCount(frames, kBoneCount);
    m->SetName(HvString(spec.name));
    for (int f = 0; f < frames; ++f) {
        const Pose p = PoseAt(spec, f, frames);
        m->SetRootPosition(f, HvVector3(0, 0, p.pelvisZ));
        m->SetRotation(f, kRoot, About(2, p.yaw) * About(1, p.pitch));
        m->SetRotation(f, kSpineMid, About(1, p.lean));
        m->SetRotation(f, kSpineTop, About(2, p.twist) * About(0, p.tilt));
        m->SetRotation(f, kHead, About(2, p.look) * About(1, p.nod));
        SetLimb(*m, f, kLThigh, kLCalf, kLFoot, p.legL, 1.0f);
        SetLimb(*m, f, kRThigh, kRCalf, kRFoot, p.legR, -1.0f);
        SetLimb(*m, f, kLBicep, kLForearm, kLHand, p.armL, 1.0f);
        SetLimb(*m, f, kRBicep, kRForearm, kRHand, p.armR, -1.0f);
    }
    const bool travels = spec.kind == Kind::Gait;
    m->SetRootVelocity(travels ? HvVector3(spec.forward / 60.0f, spec.leftward / 60.0f, 0) : HvVector3());
    m->SetStartPosition(HvVector3(0, 0, PoseAt(spec, 0, frames).pelvisZ));
    return m;
}

// The kind of a registered motion the table above leaves out, from its flag
// word (the bits of the registration rows) and its name.
MotionSpec Classify(const SampleMotionRow& row)
{
    const char* name = row.name.c_str();
    const auto has = [name](const char* part) { return std::strstr(name, part) != nullptr; };
    const uint32_t f = row.flags;
    const int posture = f & 0x8000 ? 3 : f & 0x4 ? 2 : f & 0x2 ? 1 : 0;
    MotionSpec m{row.index, name, int(row.keyStep), Kind::Still, posture};
    if (f & 0x100) m.kind = Kind::Death;
    else if (f & 0x80) m.kind = Kind::Hit;
    else if (f & 0x40000) m.kind = Kind::Peek;
    else if (f & 0x80000) m.kind = Kind::Climb;
    else if (f & 0x20000) m.kind = Kind::Surrender;
    // The surrendering soldier's held idle (a captive's ambient animation).
    else if (has("_sur_idle")) m.kind = Kind::SurrenderIdle;
    else if ((f & 0x1000) || has("flashbang")) m.kind = Kind::Throw;
    else if (f & 0x2000) m.kind = has("fire") ? Kind::Fire : Kind::Reload;
    else if (f & 0x4000) m.kind = Kind::Draw;
    else if (f & 0x800) m.kind = Kind::Holster;
    else if (f & 0x100000) {
        m.kind = Kind::Turn;
        m.forward = (has("90") ? 90.0f : 180.0f) * (SideOf(name) < 0 ? -1.0f : 1.0f);
    } else if (f & 0x200000) {
        m.kind = Kind::Gait;
        const bool back = has("wb") || has("_b") || has("mb");
        const float side = has("ss") || has("_sl") || has("_sr") || has("ml") || has("mr") || has("tpw_l") ||
                                   has("tpw_r")
                               ? SideOf(name) + (has("ml") || has("tpw_l") ? 1.0f : has("mr") || has("tpw_r") ? -1.0f : 0.0f)
                               : 0.0f;
        const float pace = posture == 2 ? 0.35f : has("3") ? (posture == 1 ? 1.8f : 3.5f)
                                        : has("2") ? (posture == 1 ? 1.0f : 1.5f) : (posture == 1 ? 0.5f : 0.75f);
        if (side != 0.0f) m.leftward = side > 0 ? pace * 0.8f : -pace * 0.8f;
        else m.forward = back ? -pace * 0.85f : pace;
    } else if (f & 0x10) {
        m.kind = Kind::PostureChange;
        m.posture = has("_p_") ? 2 : has("_c_") ? 1 : 0;
        m.toPosture = has("_u_p") || has("_c_p") ? 2 : has("_p_c") || has("_u_c") ? 1 : 0;
    } else if (has("fire") || has("recoil")) m.kind = Kind::Fire;
    else if (has("idle") || has("bored") || has("brd") || has("hndsg") || has("cyc")) m.kind = Kind::Idle;
    else if (has("obj") || has("plant") || has("dr_") || has("unlock") || has("binoc") || has("sensor") ||
             has("pda") || has("pullup") || has("fg_rng"))
        m.kind = Kind::Use;
    return m;
}

} // namespace

const std::vector<std::string>& SoldierBones()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const BoneSpec& b : kBones) out.emplace_back(b.name);
        return out;
    }();
    return names;
}

const std::vector<std::string>& SoldierMotions()
{
    static const std::vector<std::string> names = {"stand", "walk", "run", "crouch", "prone", "fire"};
    return names;
}

std::vector<ContentFile> SoldierMotionSetFiles(const std::vector<SampleMotionRow>& rows)
{
    std::vector<ContentFile> files;
    files.reserve(rows.size());
    for (const SampleMotionRow& row : rows) {
        MotionSpec spec = Classify(row);
        for (const MotionSpec& listed : kMotionSet)
            if (listed.index == row.index) spec = listed;
        spec.keyStep = int(row.keyStep);
        std::ostringstream dam(std::ios::binary);
        HvMotionLoadOptions::WriteCache(dam, *MakeSetMotion(spec));
        files.push_back({std::string("motion/") + row.name + ".DAM", dam.str()});
    }
    return files;
}

std::vector<ContentFile> SoldierFiles()
{
    std::vector<ContentFile> files;
    // Geometry nodes write their render-state sets: the renderer's binding,
    // and a device for the states when the caller has none (the generator).
    HvRendererStateSets::Install();
    std::optional<StateDevice> device;
    if (!HvRenderDevice::Get()) device.emplace();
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
