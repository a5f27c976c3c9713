/*
 * Breaks a pane of glass into triangular shards and simulates them until their time is up. Create
 * finds the pane's outline, fans it around the hit point, splits the fan into shards and releases
 * those near the hit, or all of them for a forced break. Hit adds further impacts, and Update lets
 * cracks spread from them, drops shards and bounces them off the world. Render moves one mesh
 * instance per shard and draws them as a single batch. Write and Read carry the state through a
 * stream, so their field order must stay the same.
 */
#include "effects/world/CrackedGlass.h"

#include "scene/primitives/HvBatchedMeshNode.h"
#include "scene/primitives/HvVertexBatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <istream>
#include <map>
#include <ostream>
#include <utility>

#include "effects/EffectManager.h"
#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvLog.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/IOrlSoundMgr.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "world/HvSimRoom.h"

namespace glassmath {

constexpr float kPi = 3.141592653589793f;
constexpr float kTwoPi = 6.283185307178f;
const HvVector3 kUp(0.0f, 0.0f, 1.0f);

// Row-major product a times b. In the column form that Apply uses, the result turns by b first and
// by a second, so swapping the arguments changes the rotation.
HvMatrix3 Mul(const HvMatrix3& a, const HvMatrix3& b)
{
    HvMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i * 3 + j] = a.m[i * 3] * b.m[j] + a.m[i * 3 + 1] * b.m[3 + j] + a.m[i * 3 + 2] * b.m[6 + j];
    return r;
}

HvVector3 Apply(const HvMatrix3& m, const HvVector3& v)
{
    HvVector3 out;
    HvMatrix3::Transform(out, m, v);
    return out;
}

// The rotation (column form, for Apply) that turns a onto b.
HvMatrix3 Turn(const HvVector3& a, const HvVector3& b)
{
    HvQuaternion q;
    q.FromTwoVectors(a, b);
    HvMatrix3 m;
    m.FromQuaternion(q);
    m.Transpose();
    return m;
}

// The transpose brings the quaternion's matrix into the column form Apply takes, as in Turn.
// Render uses this for a shard's spin, with an axis that RandomUnit has made unit length.
HvMatrix3 AxisAngle(const HvVector3& axis, float angle)
{
    HvQuaternion q;
    q.FromAxisAngle(axis, angle);
    HvMatrix3 m;
    m.FromQuaternion(q);
    m.Transpose();
    return m;
}

HvMatrix3 Transposed(HvMatrix3 m)
{
    m.Transpose();
    return m;
}

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct GlassVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The sound manager's room: the render room's simulation room, or none.
int32_t SoundRoomOf(const HvRoom* room)
{
    const auto* sim = room ? static_cast<const HvSimRoom*>(room->simRoom) : nullptr;
    return sim ? int32_t(sim->id) : 0xFFFF;
}

// A room pointer means nothing in a saved stream, so Write stores the position in the scene's room
// list instead. No scene, no room or an unlisted room gives -1, which Read turns back into a null
// room.
int32_t RoomIndex(const HvRoom* room)
{
    HvScene* scene = HvScene::Current();
    for (int32_t i = 0; scene && room && i < scene->rooms.Count(); ++i)
        if (scene->rooms[i] == room) return i;
    return -1;
}

} // namespace glassmath

using namespace glassmath;

CrackedGlass::CrackedGlass(HvRandom& random) : random_(random) {}

CrackedGlass::~CrackedGlass() { delete states_; }

// Each level of splitting doubles the shards, and depth -1 means no split at all. Four points at
// detail 1 and an area of 3 give depth 4 and 4 << 5 = 128 shards; an area of 2 or less lowers the
// depth to 3 and the count to 64. The depth drops further while the count exceeds kMaxShards, and
// the caller must still check the result, since the points alone can exceed it.
int32_t CrackedGlass::ShardCount(int32_t points, int32_t detail, float area, int32_t& depth)
{
    depth = detail == 1 ? 4 : detail == 2 ? 5 : 3;
    if (area <= 2.0f) --depth;
    // Counted in 64 bits so that the shift cannot overflow before the limit is applied.
    auto count = [&] { return int64_t(points) << (depth + 1); };
    while (count() > kMaxShards && depth > -1) --depth;
    return int32_t(std::min<int64_t>(count(), INT32_MAX));
}

// Draws a line from point 0 to each point k that is not its neighbour. The points before k must
// lie on one side and those after it on the other, or the polygon counts as concave. For the
// square (0,0), (1,0), (1,1), (0,1) the line is x - y = 0: point 1 gives 1 and point 3 gives -1,
// so the sides differ and the result is false.
bool CrackedGlass::IsPolygonConcave2D(const HvVector2* p, int32_t n)
{
    for (int32_t k = 2; k <= n - 2; ++k) {
        // The line through point 0 and point k: a x + b y + c = 0.
        float a = 0.0f, b = 0.0f, c = 0.0f;
        // A vertical line has no slope, so it is written as x - x0 = 0 to avoid dividing by zero.
        if (p[0].x == p[k].x) {
            a = 1.0f;
            c = -p[0].x;
        } else {
            const float slope = (p[k].y - p[0].y) / (p[k].x - p[0].x);
            a = slope;
            b = -1.0f;
            c = p[0].y - slope * p[0].x;
        }
        auto side = [&](int32_t i) { return a * p[i].x + b * p[i].y + c < 0.0f; };
        const bool first = side(1);
        for (int32_t i = 2; i < k; ++i)
            if (side(i) != first) return true;
        const bool second = side(k + 1);
        for (int32_t i = k + 2; i < n; ++i)
            if (side(i) != second) return true;
        if (first == second) return true;
    }
    return false;
}

// Flattens the points by dropping the axis along which the normal is largest, so the projection
// cannot collapse to a line. A normal of (0, 1, 0) keeps x and z. A triangle is never concave and
// returns early.
bool CrackedGlass::IsPolygonConcave(const HvVector3& normal, int32_t n, const HvVector3* points)
{
    if (n < 4) return false;
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    std::vector<HvVector2> flat(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const HvVector3& q = points[i];
        if (az >= ax && az >= ay) flat[size_t(i)] = HvVector2(q.x, q.y);
        else if (ay >= ax) flat[size_t(i)] = HvVector2(q.x, q.z);
        else flat[size_t(i)] = HvVector2(q.y, q.z);
    }
    return IsPolygonConcave2D(flat.data(), n);
}

// Looked up by host number on each call instead of keeping a pointer, so callers must expect null
// once the pane is gone.
HvTransformNode* CrackedGlass::Pane() const { return paneHost_ >= 0 ? EffectManager::FindHost(paneHost_) : nullptr; }

// Uses the stored copy of the pane's transform, not the live node, so TakePaneTransform or Create
// must have filled it first.
HvVector3 CrackedGlass::ToWorld(const HvVector3& local) const
{
    return panePosition_ + Apply(paneRotation_, local) * paneScale_;
}

// Compares the live pane with the stored copy and takes it over when a component of position or
// rotation differs by more than 1e-6, or when forced. Impacts are then placed again from their
// local points. True tells Update to move the shards still attached.
bool CrackedGlass::TakePaneTransform(bool force)
{
    HvTransformNode* pane = Pane();
    if (!pane) return false;
    bool moved = force;
    const HvVector3 d = pane->worldPosition - panePosition_;
    if (std::fabs(d.x) > 1e-6f || std::fabs(d.y) > 1e-6f || std::fabs(d.z) > 1e-6f) moved = true;
    for (int i = 0; i < 9 && !moved; ++i)
        if (std::fabs(pane->worldRotation.m[i] - paneRotation_.m[i]) > 1e-6f) moved = true;
    if (!moved) return false;
    panePosition_ = pane->worldPosition;
    paneRotation_ = pane->worldRotation;
    paneScale_ = pane->worldScale;
    for (Impact& i : impacts_) i.world = ToWorld(i.local);
    return true;
}

// Turns the pane's plane flat and uses x and y as texture coordinates at two repeats per unit, so
// a step of 0.5 along the pane moves u or v by 1. planeTurn_ must be set before this is called.
HvVector2 CrackedGlass::CrackUv(const HvVector3& local) const
{
    const HvVector3 p = Apply(planeTurn_, local);
    return HvVector2(p.x * 2.0f, p.y * 2.0f);
}

// Very short vectors are drawn again, since scaling them to unit length would be inaccurate or
// divide by zero. After 16 failed draws it settles for straight up, so the loop has a fixed bound.
HvVector3 CrackedGlass::RandomUnit()
{
    for (int i = 0; i < 16; ++i) {
        HvVector3 v(random_.RangeFloat(-1.0f, 1.0f), random_.RangeFloat(-1.0f, 1.0f), random_.RangeFloat(-1.0f, 1.0f));
        const float l = v.LengthSquared();
        if (l > 1e-4f) return v * (1.0f / std::sqrt(l));
    }
    return kUp;
}

// Corners are stored relative to the shard's centre so that it can spin about that centre. The
// world centre and rotation come from the stored pane transform, which must be current here. Spin
// speed lies between a quarter and a half turn per second.
void CrackedGlass::AddShard(const HvVector3 (&p)[3], const HvVector2 (&uv)[3])
{
    Shard s;
    s.localCentre = (p[0] + p[1] + p[2]) * 0.33333334f;
    s.centre = s.previous = ToWorld(s.localCentre);
    for (int i = 0; i < 3; ++i) {
        s.corners[i] = p[i] - s.localCentre;
        s.uv[i] = uv[i];
    }
    s.rotation = paneRotation_;
    s.spinAxis = RandomUnit();
    s.spinSpeed = random_.RangeFloat(kPi * 0.5f, kPi);
    shards_.push_back(s);
}

// Halves the triangle across its longest side, which keeps shards from becoming slivers, and
// repeats for each half. A call with depth d ends in 2^(d+1) shards: depth 0 gives 2 and depth 2
// gives 8. ShardCount relies on this number.
void CrackedGlass::Subdivide(const HvVector3 (&p)[3], const HvVector2 (&uv)[3], int32_t depth)
{
    const float ab = (p[1] - p[0]).LengthSquared(), bc = (p[2] - p[1]).LengthSquared(),
                ca = (p[0] - p[2]).LengthSquared();
    int side = 0; // a-b
    if (bc > ab && bc >= ca) side = 1;
    else if (ca > ab && ca > bc) side = 2;
    // The three indices go round in order from the chosen side: side 2 gives i0 = 2, i1 = 0, i2 =
    // 1, so the split side runs from c to a and b is the opposite corner.
    const int i0 = side, i1 = (side + 1) % 3, i2 = (side + 2) % 3;
    const HvVector3 m = (p[i0] + p[i1]) * 0.5f;
    const HvVector2 mu((uv[i0].x + uv[i1].x) * 0.5f, (uv[i0].y + uv[i1].y) * 0.5f);
    // The halves keep the corners' turn: (i0, m, i2) and (m, i1, i2).
    const HvVector3 a[3] = {p[i0], m, p[i2]}, b[3] = {m, p[i1], p[i2]};
    const HvVector2 ua[3] = {uv[i0], mu, uv[i2]}, ub[3] = {mu, uv[i1], uv[i2]};
    for (int h = 0; h < 2; ++h) {
        const HvVector3(&q)[3] = h == 0 ? a : b;
        const HvVector2(&u)[3] = h == 0 ? ua : ub;
        if (depth > 0) Subdivide(q, u, depth - 1);
        else AddShard(q, u);
    }
}

void CrackedGlass::Release(Shard& s, const HvVector3& velocity)
{
    s.falling = 1;
    s.velocity = velocity;
}

// The hit point and direction are in the pane's own space. A positive force shatters the whole
// pane at once; otherwise only shards within the radius come loose and the rest wait for Update.
// False means the pane is unsuitable, and active_ has not been touched.
bool CrackedGlass::Create(int32_t glassId, HvGeometryNode* pane, HvRoom* room, float force, float radius,
                          const HvVector3& hitIn, const HvVector3& direction, int32_t detail, float now)
{
    if (!pane || !Finite(hitIn) || !Finite(direction) || !std::isfinite(force) || !std::isfinite(radius) ||
        !std::isfinite(now))
        return false;
    glassId_ = glassId;
    // A forced break fans out from the pane's local origin and ignores the hit point given.
    const HvVector3 hit = force > 0.0f ? HvVector3() : hitIn;
    // The pane's front triangles (the first half; a one-sided mesh: all).
    struct Corner {
        uint32_t index;
        HvVector3 p;
    };
    std::vector<std::array<Corner, 3>> triangles;
    for (HvMeshPart* part : pane->parts) {
        if (!part) continue;
        for (int32_t f = 0; f < part->Faces().Count(); ++f) {
            std::array<Corner, 3> t;
            bool ok = true;
            for (int c = 0; c < 3 && ok; ++c) {
                const uint32_t k = part->Faces()[f].corner[c];
                // Two levels of index are checked: the corner into the part's vertices, then the
                // vertex into the positions. A triangle that fails either check is left out
                // instead of failing the pane.
                ok = k < uint32_t(part->VertexCount());
                const uint32_t pi = ok ? part->Vertex(int32_t(k)).positionIndex : 0;
                ok = ok && pi < uint32_t(pane->positions.Count());
                if (ok) t[size_t(c)] = Corner{pi, pane->positions[int32_t(pi)]};
            }
            if (ok) triangles.push_back(t);
        }
    }
    const size_t front = triangles.size() >= 2 && triangles.size() % 2 == 0 ? triangles.size() / 2 : triangles.size();
    triangles.resize(front);
    // The plane from the first triangle that has an area.
    bool framed = false;
    for (const auto& t : triangles) {
        const HvVector3 n = (t[1].p - t[0].p).Cross(t[2].p - t[0].p);
        if (n.LengthSquared() > 1e-12f && Finite(n)) {
            normal_ = n * (1.0f / std::sqrt(n.LengthSquared()));
            framed = true;
            break;
        }
    }
    if (!framed) return false;
    planeTurn_ = Turn(normal_, kUp);
    // Outline edges: those no other front triangle shares (by position).
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    // The smaller index goes first, so an edge counts as the same in both directions. For
    // triangles 0,1,2 and 0,2,3 the diagonal 0-2 is counted twice and drops out, leaving the four
    // sides.
    for (const auto& t : triangles)
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = t[size_t(e)].index, b = t[size_t((e + 1) % 3)].index;
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::map<uint32_t, HvVector3> at;
    for (const auto& t : triangles)
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = t[size_t(e)].index, b = t[size_t((e + 1) % 3)].index;
            at[a] = t[size_t(e)].p;
            if (a != b && uses[{std::min(a, b), std::max(a, b)}] == 1) edges.push_back({a, b});
        }
    if (edges.size() < 3) return false;
    // Bounded work: a pane of more than 256 outline edges (four to each of
    // the 64 points an outline may keep) makes no cracked glass.
    if (edges.size() > size_t(kMaxOutline) * 4) {
        HvLog::Line("Effects: no cracked glass: the pane has ", int64_t(edges.size()), " outline edges");
        return false;
    }
    // The first closed loop through them.
    std::vector<uint32_t> loop{edges[0].first, edges[0].second};
    std::vector<bool> used(edges.size(), false);
    used[0] = true;
    while (loop.back() != loop.front()) {
        bool found = false;
        for (size_t i = 0; i < edges.size() && !found; ++i) {
            if (used[i]) continue;
            if (edges[i].first == loop.back()) loop.push_back(edges[i].second), found = true;
            else if (edges[i].second == loop.back()) loop.push_back(edges[i].first), found = true;
            if (found) used[i] = true;
        }
        if (!found || loop.size() > edges.size() + 1) return false;
    }
    // The closing point repeats the first one, so it is dropped.
    loop.pop_back();
    std::vector<HvVector3> points;
    for (uint32_t i : loop) points.push_back(at[i]);
    // Points on the line through their neighbours (within 2 degrees) go.
    const float sin2 = std::sin(kPi * 0.011111111f);
    for (bool removed = true; removed && points.size() > 3;) {
        removed = false;
        for (size_t i = 0; i < points.size() && points.size() > 3; ++i) {
            const HvVector3 a = points[i] - points[(i + points.size() - 1) % points.size()];
            const HvVector3 b = points[(i + 1) % points.size()] - points[i];
            const float cross = a.Cross(b).Length(), lengths = a.Length() * b.Length();
            if (cross <= lengths * sin2) {
                points.erase(points.begin() + std::ptrdiff_t(i));
                removed = true;
                break;
            }
        }
    }
    if (points.size() > size_t(kMaxOutline)) {
        HvLog::Line("Effects: no cracked glass: the pane's outline has ", int64_t(points.size()), " points");
        return false;
    }
    if (points.size() < 3) return false;
    // The fan built below covers the pane without overlaps only if the outline is convex, so a
    // concave one is refused.
    if (IsPolygonConcave(normal_, int32_t(points.size()), points.data())) return false;
    HvVector3 summed;
    // Half the length of the summed cross products is the area, in the pane's units before its
    // scale. A pane of 1 by 2 gives 2.0, which ShardCount still treats as small.
    for (size_t i = 1; i + 1 < points.size(); ++i) summed = summed + (points[i] - points[0]).Cross(points[i + 1] - points[0]);
    const float area = 0.5f * summed.Length();
    int32_t depth = 0;
    const int32_t count = ShardCount(int32_t(points.size()), detail, area, depth);
    // Reached only when even an unsplit fan has too many shards.
    if (count > kMaxShards) {
        HvLog::Line("Effects: no cracked glass: ", int64_t(count), " shards");
        return false;
    }
    lifetime_ = detail == 1 ? 20.0f : detail == 2 ? 30.0f : 10.0f;
    outline_ = points;
    // The pane's host names it from now on.
    if (pane->hostId < 0) return false;
    paneHost_ = pane->hostId;
    // AddShard places shards with this stored transform, so it must be taken before the fan is
    // built.
    panePosition_ = pane->worldPosition;
    paneRotation_ = pane->worldRotation;
    paneScale_ = pane->worldScale;
    shards_.clear();
    shards_.reserve(size_t(count));
    const size_t n = outline_.size();
    // One triangle per outline side, each with its tip at the hit point. Four points at depth 2
    // make 4 triangles of 8 shards each, the 32 that ShardCount worked out as 4 << 3.
    for (size_t i = 0; i < n; ++i) {
        const HvVector3 p[3] = {hit, outline_[i], outline_[(i + 1) % n]};
        const HvVector2 uv[3] = {CrackUv(p[0]), CrackUv(p[1]), CrackUv(p[2])};
        if (depth < 0) AddShard(p, uv);
        else Subdivide(p, uv, depth);
    }
    active_ = 1;
    creation_ = now;
    const HvVector3 hitWorld = ToWorld(hit);
    if (force > 0.0f) {
        for (Shard& s : shards_) {
            // Shards fly straight away from the hit at 5 to 10 times the force. One centred on the
            // hit itself has no such direction and gets a random one.
            const HvVector3 away = s.centre - hitWorld;
            const float l = away.LengthSquared();
            const HvVector3 unit = l > 1e-12f ? away * (1.0f / std::sqrt(l)) : RandomUnit();
            Release(s, unit * (force * random_.RangeFloat(0.5f, 1.0f) * 10.0f));
        }
        shattered_ = 1;
        // With nothing attached, later calls to Hit are ignored.
        attached_ = 0;
    } else {
        impacts_.push_back(Impact{hitWorld, 0.0f, hit});
        // A radius of zero stands for 0.12, whose square is 0.0144. The direction is turned by the
        // pane's rotation because shard velocities are in world space.
        const float r2 = radius != 0.0f ? radius * radius : 0.0144f;
        const HvVector3 d = Apply(paneRotation_, direction);
        for (Shard& s : shards_)
            if ((s.centre - hitWorld).LengthSquared() <= r2) Release(s, d * random_.RangeFloat(2.0f, 4.0f));
    }
    // The hit's sound, crack or shatter, at the pane.
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing())
        sound->PlaySound3D("a_glasshit.wav", pane->worldPosition, 0.1f, SoundRoomOf(room));
    for (size_t i = 0; i < shards_.size(); ++i) {
        shards_[i].room = room;
        // Back-dates each shard's last collision test by a different share of 0.15 s, so the casts
        // do not all fall in one frame. Three shards get 0, 0.05 and 0.1 s.
        shards_[i].lastTest = creation_ - float(i) * 0.15f / float(shards_.size());
    }
    // The last five seconds are for fading: a lifetime of 10 s starts it 5 s after creation.
    fadeTime_ = creation_ + lifetime_ - 5.0f;
    MakeDrawing();
    return true;
}

namespace {
// Position, colour and two texture pairs (the batch's vertex type 1); the
// shards draw with the first.
constexpr uint32_t kShardFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
} // namespace

// Builds the drawing objects from shards_, so Create and Read call it once the list is final.
// Instances are added in list order, and Render depends on that when it moves instance i for shard
// i.
void CrackedGlass::MakeDrawing()
{
    delete states_;
    states_ = OrlMakeTextureStates("cracked_glass.hvb", true);
    batch_.reset(); // its members only forget it
    shardMesh_ = std::make_unique<HvBatchedMeshNode>();
    shardMesh_->vertexFormat = kShardFormat;
    shardMesh_->Reserve(uint32_t(shards_.size()));
    for (const Shard& s : shards_) {
        HvBatchedVertex corners[3];
        for (int c = 0; c < 3; ++c)
            corners[c] = {s.corners[c].x, s.corners[c].y, s.corners[c].z, 0xFFFFFFFFu, s.uv[c].x, s.uv[c].y, 0, 0};
        shardMesh_->AddInstance(corners, s.centre, s.rotation);
    }
    // The pane's own batch: all its shards in one buffer, drawn in one call
    // with the pane's states.
    batch_ = std::make_unique<HvVertexBatch>();
    batch_->vertexType = 1;
    batch_->AddMember(shardMesh_.get());
}

// Does nothing once the batch has its buffer, so Render can call it every frame.
void CrackedGlass::RestoreDeviceObjects()
{
    // A batch made before the device was there has no buffer yet (a managed
    // buffer, once made, outlives a device reset).
    if (!batch_ || batch_->vertexBuffer || batch_->memberCount == 0) return;
    batch_->bufferCapacity = 0;
    batch_->Rebuild();
}

// The hit is in pane space. A point within about 0.28 of an earlier impact (0.08 squared distance)
// is ignored: one 0.2 away gives 0.04 and adds nothing. The cap on impacts is also the most that
// Read accepts.
void CrackedGlass::Hit(const HvVector3& hit, const HvVector3& direction, float radius)
{
    if (!active_ || !attached_ || !Finite(hit) || !Finite(direction) || !std::isfinite(radius)) return;
    for (const Impact& i : impacts_)
        if ((i.local - hit).LengthSquared() <= 0.08f) return;
    if (int32_t(impacts_.size()) >= kMaxImpacts) return;
    // ToWorld works from the stored transform, so that is refreshed before the impact is placed.
    TakePaneTransform(false);
    const Impact impact{ToWorld(hit), 0.0f, hit};
    impacts_.push_back(impact);
    const float r2 = radius != 0.0f ? radius * radius : 0.0144f;
    for (Shard& s : shards_)
        if (!s.falling && (s.centre - impact.world).LengthSquared() <= r2)
            Release(s, direction * random_.RangeFloat(2.0f, 4.0f));
}

// For the first second only shards that were hit fall. After that a circle grows around each
// impact and releases the shards it reaches. The effect ends when its lifetime has passed or its
// pane is gone.
void CrackedGlass::Update(float dt, float now)
{
    if (!active_) return;
    if (lifetime_ <= now - creation_ || !Pane()) {
        active_ = 0;
        return;
    }
    const bool moved = TakePaneTransform(false);
    if (!shattered_) {
        if (now - creation_ >= 1.0f) {
            shattered_ = 1;
            // The pane breaks a second after its first hit: the breaking
            // sound, as large as the pane, in the first shard's room.
            if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing())
                if (HvTransformNode* pane = Pane())
                    sound->PlayGlassBreak(pane->worldPosition, SoundRoomOf(shards_.empty() ? nullptr : shards_[0].room),
                                          pane->worldSphere.radius);
        }
    } else {
        // Cracks spread at 2 units per second, starting with the update after the one that sets
        // shattered_. Half a second of this reaches shards 1 unit from the impact.
        for (Impact& i : impacts_) i.spread += 2.0f * dt;
    }
    bool anyAttached = false;
    for (Shard& s : shards_) {
        if (!s.falling) {
            // Attached shards follow the pane; falling ones have left it and are in world space.
            if (moved) s.centre = s.previous = ToWorld(s.localCentre);
            if (shattered_)
                for (const Impact& i : impacts_)
                    if ((s.centre - i.world).LengthSquared() <= i.spread * i.spread) {
                        // Shards the crack reaches get no push and simply drop.
                        Release(s, HvVector3());
                        break;
                    }
            if (!s.falling) {
                anyAttached = true;
                continue;
            }
        }
        if (s.landed) continue;
        s.velocity = s.velocity + HvVector3(0.0f, 0.0f, -9.8f) * dt;
        // Drag takes 2.5% of the velocity per update, whatever dt is.
        s.velocity = s.velocity - s.velocity * 0.025f;
        s.centre = s.centre + s.velocity * dt;
        s.spinAngle += s.spinSpeed * dt;
        if (s.spinAngle > kTwoPi) s.spinAngle -= kTwoPi;
        // Each shard is cast against the world at most once per 0.15 s to save work. s.previous
        // moves only when a test is made, so the segment covers the whole path since the last one
        // and leaves no gap.
        if (now - s.lastTest < 0.15f) continue;
        s.lastTest = now;
        HvVector3 point, n;
        HvRoom* endRoom = s.room;
        if (OrlEffectWorld::Get().CastSegment(s.room, s.previous, s.centre, point, n, endRoom)) {
            // Set slightly off the surface so that the next segment starts in front of it.
            s.centre = point + n * 0.01f;
            // Mirrors the velocity about the surface normal, which keeps its speed.
            const HvVector3 r = s.velocity - n * (2.0f * s.velocity.Dot(n));
            const float speed = r.Length();
            const float u1 = random_.NextFloat(), u2 = random_.NextFloat();
            // Scatters the bounce in a cone around the mirrored direction. With u1 at 0 the shard
            // leaves exactly along it; with u1 at 0.5 the sideways part is 4 to 1, a tilt of about
            // 76 degrees. The shard keeps 65% of its speed.
            HvVector3 around(8.0f * u1 * std::cos(kTwoPi * u2), 8.0f * u1 * std::sin(kTwoPi * u2), 1.0f);
            around = around * (1.0f / around.Length());
            const HvVector3 towards = speed > 1e-6f ? r * (1.0f / speed) : n;
            s.velocity = Apply(Turn(kUp, towards), around) * (speed * 0.65f);
            s.spinAxis = -s.spinAxis;
            s.spinSpeed *= 0.5f;
            // A shard comes to rest when its speed after the bounce is at most 0.95 (0.9025
            // squared), which means it struck at about 1.46 or less.
            if (s.velocity.LengthSquared() <= 0.9025f) {
                s.landed = 1;
                // Flat on what it hit: the pane's normal turned onto n.
                s.rotation = Turn(Apply(paneRotation_, normal_), n);
                s.rotation = Mul(s.rotation, paneRotation_);
            }
        }
        s.previous = s.centre;
        // The next cast starts in the room where this one ended.
        if (endRoom) s.room = endRoom;
    }
    // Once no shard is attached, Hit has nothing left to break and returns early.
    attached_ = anyAttached ? 1 : 0;
}

void CrackedGlass::Render(HvCamera* camera, float now)
{
    written_ = 0;
    if (!active_ || shards_.empty()) return;
    const float span = std::max(creation_ + lifetime_ - fadeTime_, 0.001f);
    // Full opacity until fadeTime_, then a straight fall to zero. With the five seconds set by
    // Create, 2 s into the fade gives 1 - 2/5 = 0.6. The minimum span and the clamp also cover
    // times that came from a stream.
    const float a = now < fadeTime_ ? 1.0f : std::clamp(1.0f - (now - fadeTime_) / span, 0.0f, 1.0f);
    if (!shardMesh_ || shardMesh_->InstanceCount() != int32_t(shards_.size())) return;
    for (size_t i = 0; i < shards_.size(); ++i) {
        const Shard& s = shards_[i];
        // A landed shard's rotation is already its complete resting pose. For the others the spin
        // is applied on top of the stored rotation, about a world axis.
        shardMesh_->MoveInstance(int32_t(i), s.centre,
                                 s.landed ? s.rotation : Mul(AxisAngle(s.spinAxis, s.spinAngle), s.rotation));
    }
    // Corners are stored without the pane's scale, while the centres already include it through
    // ToWorld.
    shardMesh_->localScale = paneScale_;
    shardMesh_->SetOpacity(a);
    RestoreDeviceObjects();
    if (!batch_ || !batch_->vertexBuffer || !OrlDirect3DDevice()) return;
    // Clears what the last frame left: no member active, an empty range with first past last, and
    // no visibility marks. The flag is read again after drawing to decide whether written_ gets a
    // count.
    batch_->active = 0;
    batch_->first = int32_t(batch_->memberCount);
    batch_->last = 0;
    std::fill(batch_->visibility.begin(), batch_->visibility.end(), uint8_t(0));
    shardMesh_->Draw(camera, 2);
    OrlPrepareWorldDraw(states_);
    batch_->Draw();
    // Three vertices per triangle, limited to what the buffer can hold: 32 triangles give 96.
    if (batch_->active) written_ = std::min(shardMesh_->triangleCount, shardMesh_->triangleCapacity) * 3;
}

namespace glassmath {

void WriteVec(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// Rejects infinities and NaN as well as a short stream, so bad values cannot reach the simulation.
bool ReadVec(std::istream& in, HvVector3& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z) && Finite(v);
}

void WriteMatrix(std::ostream& out, const HvMatrix3& m)
{
    for (float f : m.m) WriteLE(out, f);
}

bool ReadMatrix(std::istream& in, HvMatrix3& m)
{
    for (float& f : m.m)
        if (!ReadLE(in, f) || !std::isfinite(f)) return false;
    return true;
}

} // namespace glassmath

// The stream has no field names or version, so a change here needs the same change in Read. Lists
// are written as a count followed by their items. The result is the stream's own state after the
// last write.
bool CrackedGlass::Write(std::ostream& out) const
{
    WriteLE(out, shattered_);
    WriteLE(out, attached_);
    WriteLE(out, glassId_);
    WriteLE(out, creation_);
    WriteLE(out, lifetime_);
    WriteLE(out, fadeTime_);
    WriteLE(out, paneHost_);
    WriteLE(out, uint32_t(outline_.size()));
    for (const HvVector3& p : outline_) WriteVec(out, p);
    WriteLE(out, uint32_t(shards_.size()));
    for (const Shard& s : shards_) {
        WriteLE(out, s.falling);
        WriteLE(out, s.landed);
        WriteLE(out, s.lastTest);
        WriteVec(out, s.previous);
        WriteVec(out, s.localCentre);
        WriteVec(out, s.centre);
        WriteMatrix(out, s.rotation);
        WriteVec(out, s.spinAxis);
        WriteLE(out, s.spinAngle);
        WriteLE(out, s.spinSpeed);
        WriteVec(out, s.velocity);
        WriteLE(out, RoomIndex(s.room));
        for (int c = 0; c < 3; ++c) {
            WriteVec(out, s.corners[c]);
            WriteLE(out, s.uv[c].x);
            WriteLE(out, s.uv[c].y);
        }
    }
    WriteLE(out, uint32_t(impacts_.size()));
    for (const Impact& i : impacts_) {
        WriteVec(out, i.local);
        WriteVec(out, i.world);
        WriteLE(out, i.spread);
    }
    return bool(out);
}

// Reads everything into locals and replaces the members only after the last check, so a failed
// read leaves the effect as it was. Each count is checked against its limit before memory is set
// aside for it.
bool CrackedGlass::Read(std::istream& in)
{
    uint8_t shattered = 0, attached = 0;
    int32_t id = 0, host = -1;
    float creation = 0, lifetime = 0, fade = 0;
    uint32_t n = 0;
    if (!ReadLE(in, shattered) || !ReadLE(in, attached) || !ReadLE(in, id) || !ReadLE(in, creation) ||
        !ReadLE(in, lifetime) || !ReadLE(in, fade) || !ReadLE(in, host))
        return false;
    if (!std::isfinite(creation) || !std::isfinite(lifetime) || !std::isfinite(fade)) return false;
    if (!ReadLE(in, n) || n < 3 || n > uint32_t(kMaxOutline)) return false;
    std::vector<HvVector3> outline(n);
    for (HvVector3& p : outline)
        if (!ReadVec(in, p)) return false;
    if (!ReadLE(in, n) || n > uint32_t(kMaxShards)) return false;
    std::vector<Shard> shards(n);
    HvScene* scene = HvScene::Current();
    for (Shard& s : shards) {
        int32_t room = -1;
        if (!ReadLE(in, s.falling) || !ReadLE(in, s.landed) || !ReadLE(in, s.lastTest) || !ReadVec(in, s.previous) ||
            !ReadVec(in, s.localCentre) || !ReadVec(in, s.centre) || !ReadMatrix(in, s.rotation) ||
            !ReadVec(in, s.spinAxis) || !ReadLE(in, s.spinAngle) || !ReadLE(in, s.spinSpeed) ||
            !ReadVec(in, s.velocity) || !ReadLE(in, room) || !std::isfinite(s.lastTest) ||
            !std::isfinite(s.spinAngle) || !std::isfinite(s.spinSpeed))
            return false;
        for (int c = 0; c < 3; ++c)
            if (!ReadVec(in, s.corners[c]) || !ReadLE(in, s.uv[c].x) || !ReadLE(in, s.uv[c].y) ||
                !std::isfinite(s.uv[c].x) || !std::isfinite(s.uv[c].y))
                return false;
        // A room number outside the current scene gives a null room instead of failing the read.
        s.room = scene && room >= 0 && room < scene->rooms.Count() ? scene->rooms[room] : nullptr;
    }
    if (!ReadLE(in, n) || n > uint32_t(kMaxImpacts)) return false;
    std::vector<Impact> impacts(n);
    for (Impact& i : impacts)
        if (!ReadVec(in, i.local) || !ReadVec(in, i.world) || !ReadLE(in, i.spread) || !std::isfinite(i.spread))
            return false;
    shattered_ = shattered ? 1 : 0;
    attached_ = attached ? 1 : 0;
    glassId_ = id;
    creation_ = creation;
    lifetime_ = lifetime;
    fadeTime_ = fade;
    paneHost_ = host;
    outline_ = std::move(outline);
    shards_ = std::move(shards);
    impacts_ = std::move(impacts);
    // The pane by its host: one that is gone ends the effect at its update.
    active_ = 1;
    // Needs paneHost_ and impacts_ in place. If the pane is found, the impacts' world points are
    // worked out again from their local ones; otherwise those from the stream stay.
    TakePaneTransform(true);
    MakeDrawing();
    return true;
}
