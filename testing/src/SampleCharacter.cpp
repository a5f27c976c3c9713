#include "testing/SampleCharacter.h"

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
    int parent; // index, -1 for the root
    HvVector3 local;
    HvVector3 half; // the box of the bone's mesh piece, around its position
};

const BoneSpec kBones[] = {
    {"SpineRoot01", -1, {0, 0, 1.0f}, {0.18f, 0.12f, 0.1f}},
    {"SpineMid", 0, {0, 0, 0.3f}, {0.2f, 0.12f, 0.25f}},
    {"Head", 1, {0, 0, 0.45f}, {0.1f, 0.1f, 0.12f}},
    {"LThigh", 0, {0.1f, 0, -0.05f}, {0.07f, 0.07f, 0.45f}},
    {"RThigh", 0, {-0.1f, 0, -0.05f}, {0.07f, 0.07f, 0.45f}},
};
constexpr int kBoneCount = 5;
constexpr int kHeadBone = 2;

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
            HvVector3 n = Corner(b, k) - WorldOf(b);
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
            const bool thigh = kBones[b].parent == 0 && b != 1;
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
        m->SetRotation(f, 3, HvQuaternion(std::sin(a / 2), 0, 0, std::cos(a / 2)));
        m->SetRotation(f, 4, HvQuaternion(std::sin(-a / 2), 0, 0, std::cos(-a / 2)));
        m->SetRotation(f, 1, HvQuaternion(std::sin(lean / 2), 0, 0, std::cos(lean / 2)));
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

enum class Kind : uint8_t { Still, Gait, PostureChange, Pivot, Turn, Fall, Land, Death };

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
    // The menu soldier's stance for the lobby and his idles, crouched and upright.
    {62, "2512_tks_dmo", 4, Kind::Still, 0},
    {389, "305_tcm_idle4", 4, Kind::Still, 1},
    {390, "305_tcm_idle5", 4, Kind::Still, 1},
    {393, "305_tcm_idle8", 4, Kind::Still, 1},
    {394, "305_tcm_idle3", 4, Kind::Still, 1},
    {395, "089_tsm_idle1", 4, Kind::Still, 0},
    {396, "089_tsm_idle2", 4, Kind::Still, 0},
};

struct Pose {
    float pelvisZ = 1.0f;
    float pitch = 0.0f; // the pelvis about y: the whole body leans forward
    float yaw = 0.0f;   // the pelvis about z
    float lean = 0.0f;  // the spine about y
    float thighL = 0.0f, thighR = 0.0f;         // about y, forward negative
    float spreadL = 0.0f, spreadR = 0.0f;       // about x
};

Pose Base(int posture)
{
    Pose p;
    switch (posture) {
    case 1: p.pelvisZ = 0.55f, p.lean = 0.35f, p.thighL = p.thighR = -1.2f; break;
    case 2: p.pelvisZ = 0.15f, p.pitch = 1.45f; break;
    case 3: p.pelvisZ = 0.5f, p.lean = 0.1f, p.thighL = p.thighR = -1.45f; break;
    default: p.lean = 0.05f; break;
    }
    return p;
}

Pose Mix(const Pose& a, const Pose& b, float t)
{
    auto m = [t](float x, float y) { return x + (y - x) * t; };
    Pose p;
    p.pelvisZ = m(a.pelvisZ, b.pelvisZ), p.pitch = m(a.pitch, b.pitch), p.yaw = m(a.yaw, b.yaw);
    p.lean = m(a.lean, b.lean), p.thighL = m(a.thighL, b.thighL), p.thighR = m(a.thighR, b.thighR);
    p.spreadL = m(a.spreadL, b.spreadL), p.spreadR = m(a.spreadR, b.spreadR);
    return p;
}

HvQuaternion About(int axis, float angle)
{
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    return HvQuaternion(axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c);
}

constexpr float kTwoPi = 6.2831853f;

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
    default: return 60;
    }
}

// Deaths fall backward when the name's hit is from behind ("_b"), else forward.
bool FallsBackward(const char* name) { return std::strstr(name, "_b") != nullptr; }

Pose PoseAt(const MotionSpec& m, int frame, int frames)
{
    const float t = float(frame) / float(frames - 1); // 0 at the first frame, 1 at the last
    const float phase = float(frame) / float(frames) * kTwoPi;
    Pose p = Base(m.posture);
    switch (m.kind) {
    case Kind::Still: p.lean += 0.02f * std::sin(phase); break;
    case Kind::Gait: {
        const float speed = std::sqrt(m.forward * m.forward + m.leftward * m.leftward);
        const float swing = m.posture == 2 ? 0.2f : speed >= 3.0f ? 0.9f : speed >= 1.4f ? 0.5f : 0.3f;
        const float s = swing * std::sin(phase);
        if (m.leftward != 0.0f) p.spreadL = std::fabs(s), p.spreadR = -std::fabs(s);
        else p.thighL -= s, p.thighR += s;
        if (m.posture == 0) {
            p.pelvisZ -= 0.02f * (1.0f - std::cos(2.0f * phase));
            if (speed >= 3.0f) p.lean += 0.15f;
        }
        break;
    }
    case Kind::PostureChange: {
        const float e = t * t * (3.0f - 2.0f * t);
        p = Mix(Base(m.posture), Base(m.toPosture), e);
        break;
    }
    case Kind::Pivot: {
        const float step = 0.3f * std::sin(t * kTwoPi / 2.0f);
        p.spreadL = step, p.spreadR = -step;
        break;
    }
    case Kind::Turn: {
        const float e = t * t * (3.0f - 2.0f * t);
        p.yaw = m.forward * (kTwoPi / 360.0f) * e;
        const float step = 0.3f * std::fabs(std::sin(t * kTwoPi));
        p.thighL -= step, p.thighR += step;
        break;
    }
    case Kind::Fall: p.thighL = -0.3f, p.thighR = -0.1f, p.spreadL = 0.2f, p.spreadR = -0.2f; break;
    case Kind::Land: {
        const float dip = std::sin(t * kTwoPi / 2.0f);
        p.pelvisZ -= 0.3f * dip, p.thighL = p.thighR = -0.7f * dip, p.lean += 0.3f * dip;
        break;
    }
    case Kind::Death: {
        Pose lying;
        lying.pelvisZ = 0.15f, lying.pitch = FallsBackward(m.name) ? -1.45f : 1.45f;
        if (m.posture == 2) lying.pitch = 1.5f;
        // Falling, slow at first; down at four fifths of the motion, then still.
        const float e = t < 0.8f ? t / 0.8f : 1.0f;
        p = Mix(Base(m.posture), lying, e * e);
        break;
    }
    }
    return p;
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
        m->SetRotation(f, 0, About(2, p.yaw) * About(1, p.pitch));
        m->SetRotation(f, 1, About(1, p.lean));
        m->SetRotation(f, 3, About(1, p.thighL) * About(0, p.spreadL));
        m->SetRotation(f, 4, About(1, p.thighR) * About(0, p.spreadR));
    }
    const bool travels = spec.kind == Kind::Gait;
    m->SetRootVelocity(travels ? HvVector3(spec.forward / 60.0f, spec.leftward / 60.0f, 0) : HvVector3());
    m->SetStartPosition(HvVector3(0, 0, PoseAt(spec, 0, frames).pelvisZ));
    return m;
}

} // namespace

const std::vector<std::string>& SoldierBones()
{
    static const std::vector<std::string> names = {"SpineRoot01", "SpineMid", "Head", "LThigh", "RThigh"};
    return names;
}

const std::vector<std::string>& SoldierMotions()
{
    static const std::vector<std::string> names = {"stand", "walk", "run", "crouch", "prone", "fire"};
    return names;
}

const std::vector<std::pair<int, std::string>>& SoldierMotionSet()
{
    static const std::vector<std::pair<int, std::string>> set = [] {
        std::vector<std::pair<int, std::string>> out;
        for (const MotionSpec& m : kMotionSet) out.emplace_back(m.index, m.name);
        return out;
    }();
    return set;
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
    for (const MotionSpec& spec : kMotionSet) {
        std::ostringstream dam(std::ios::binary);
        HvMotionLoadOptions::WriteCache(dam, *MakeSetMotion(spec));
        files.push_back({std::string("motion/") + spec.name + ".DAM", dam.str()});
    }
    return files;
}

} // namespace sample
