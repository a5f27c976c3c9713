/*
 * Places one triangle per instance and keeps the result ready for a shared vertex batch. Adding,
 * moving or removing an instance, or changing the opacity, edits the node's own data and sets
 * dirty; GenerateVertices later turns baseVertices and instances into vertexData and clears the
 * flag. The two lists run in step, three base vertices to an instance, and the edits here keep
 * them so. Draw issues no device call: it marks the node in its batch.
 */
#include "scene/primitives/HvBatchedMeshNode.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "scene/primitives/HvVertexBatch.h"

namespace {

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteRotation(const HvMatrix3& m)
{
    for (float f : m.m)
        if (!std::isfinite(f)) return false;
    return true;
}

void WriteVertex(std::ostream& out, const HvBatchedVertex& v)
{
    for (float f : {v.x, v.y, v.z}) WriteLE(out, f);
    WriteLE(out, v.colour);
    for (float f : {v.u0, v.v0, v.u1, v.v1}) WriteLE(out, f);
}

bool ReadVertex(std::istream& in, HvBatchedVertex& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z) && ReadLE(in, v.colour) && ReadLE(in, v.u0) &&
           ReadLE(in, v.v0) && ReadLE(in, v.u1) && ReadLE(in, v.v1) && std::isfinite(v.x) && std::isfinite(v.y) &&
           std::isfinite(v.z) && std::isfinite(v.u0) && std::isfinite(v.v0) && std::isfinite(v.u1) &&
           std::isfinite(v.v1);
}

// Three 32-byte vertices and twelve 4-byte floats (position and rotation), 144 bytes. It must
// follow what Write puts out per instance, since Read tests the count against the stream with it.
constexpr int32_t kRecordBytes = 3 * 32 + 12 * 4;

} // namespace

HvBatchedMeshNode::~HvBatchedMeshNode()
{
    if (batch) batch->RemoveMember(this);
}

void HvBatchedMeshNode::GenerateVertices()
{
    const size_t n = instances.size();
    vertexData.resize(n * 3);
    // Opacity 0.5 gives 127.5, which lround takes up to 128, so the top byte is 0x80.
    const uint32_t alpha = uint32_t(std::lround(opacity_ * 255.0f)) << 24;
    for (size_t i = 0; i < n; ++i) {
        const HvMeshInstance& at = instances[i];
        for (size_t c = 0; c < 3; ++c) {
            const HvBatchedVertex& b = baseVertices[i * 3 + c];
            HvVector3 turned;
            HvMatrix3::Transform(turned, at.rotation, HvVector3(b.x, b.y, b.z));
            // The scale acts on the turned corner only, so a larger node spreads each triangle
            // about its instance's position without moving that position.
            const HvVector3 p = at.position + turned * localScale;
            HvBatchedVertex& v = vertexData[i * 3 + c];
            v = b;
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            // The base vertex's own alpha is discarded: 0xFF336699 at opacity 0.5 becomes
            // 0x80336699.
            v.colour = (b.colour & 0x00FFFFFFu) | alpha;
        }
    }
    triangleCount = uint32_t(n);
    dirty = 0;
}

int32_t HvBatchedMeshNode::AddInstance(const HvBatchedVertex (&corners)[3], const HvVector3& position,
                                       const HvMatrix3& rotation)
{
    if (InstanceCount() >= kMostInstances) return -1;
    baseVertices.insert(baseVertices.end(), corners, corners + 3);
    instances.push_back({position, rotation});
    const uint32_t count = uint32_t(instances.size());
    // Doubling keeps the leaving and rejoining of a batch rare: adding one instance at a time from
    // 0, the capacity goes 1, 2, 4, 8.
    if (count > triangleCapacity) Reserve(std::max(count, triangleCapacity * 2));
    Refresh();
    return int32_t(count) - 1;
}

void HvBatchedMeshNode::Reserve(uint32_t capacity)
{
    if (capacity <= triangleCapacity) return;
    // The batch sized its buffer from the old capacity: join it again.
    HvVertexBatch* in = batch;
    if (in) in->RemoveMember(this);
    // Set between leaving and joining, so the removal still sees the old capacity and the new
    // place is sized from the larger one.
    triangleCapacity = capacity;
    if (in) in->AddMember(this);
}

bool HvBatchedMeshNode::MoveInstance(int32_t index, const HvVector3& position, const HvMatrix3& rotation)
{
    if (index < 0 || index >= InstanceCount()) return false;
    instances[size_t(index)] = {position, rotation};
    dirty = 1;
    return true;
}

// Indices above the removed one drop by one, so a caller holding them must adjust. For index 1,
// base vertices 3 to 5 go. The capacity stays as it is.
bool HvBatchedMeshNode::RemoveInstance(int32_t index)
{
    if (index < 0 || index >= InstanceCount()) return false;
    instances.erase(instances.begin() + index);
    baseVertices.erase(baseVertices.begin() + ptrdiff_t(index) * 3, baseVertices.begin() + ptrdiff_t(index) * 3 + 3);
    Refresh();
    return true;
}

void HvBatchedMeshNode::SetOpacity(float opacity)
{
    if (!std::isfinite(opacity)) return;
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    dirty = 1;
}

void HvBatchedMeshNode::Draw(HvCamera*, uint32_t)
{
    if (hidden || !batch || batchIndex < 0 || size_t(batchIndex) >= batch->visibility.size()) return;
    if (triangleCount == 0) return;
    batch->visibility[size_t(batchIndex)] = 1;
    batch->active = 1;
    batch->first = std::min(batch->first, batchIndex);
    batch->last = std::max(batch->last, batchIndex);
}

// The count is updated at once, ahead of the vertices: after the last instance is removed, Draw
// already returns early.
void HvBatchedMeshNode::Refresh()
{
    dirty = 1;
    triangleCount = uint32_t(instances.size());
}

bool HvBatchedMeshNode::Write(std::ostream& out) const
{
    if (!HvTransformNode::Write(out)) return false;
    WriteLE(out, triangleCapacity);
    WriteLE(out, vertexFormat);
    WriteLE(out, lightingMode);
    WriteLE(out, opacity_);
    WriteLE(out, uint32_t(instances.size()));
    for (size_t i = 0; i < instances.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) WriteVertex(out, baseVertices[i * 3 + c]);
        const HvMeshInstance& at = instances[i];
        for (float f : {at.position.x, at.position.y, at.position.z}) WriteLE(out, f);
        for (float f : at.rotation.m) WriteLE(out, f);
    }
    return bool(out);
}

bool HvBatchedMeshNode::Read(std::istream& in)
{
    // Emptied before anything can fail, so a refused stream leaves none of the old instances.
    instances.clear();
    baseVertices.clear();
    if (!HvTransformNode::Read(in)) return false;
    uint32_t capacity = 0, format = 0, count = 0;
    int32_t lighting = 0;
    float opacity = 1.0f;
    if (!ReadLE(in, capacity) || !ReadLE(in, format) || !ReadLE(in, lighting) || !ReadLE(in, opacity) ||
        !ReadLE(in, count) || !std::isfinite(opacity) || count > uint32_t(kMostInstances) ||
        !HvStreamHolds(in, count, kRecordBytes)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::vector<HvBatchedVertex> base(size_t(count) * 3);
    std::vector<HvMeshInstance> read(count);
    for (uint32_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < 3; ++c)
            if (!ReadVertex(in, base[size_t(i) * 3 + c])) {
                in.setstate(std::ios::failbit);
                return false;
            }
        HvMeshInstance& at = read[i];
        bool ok = ReadLE(in, at.position.x) && ReadLE(in, at.position.y) && ReadLE(in, at.position.z);
        for (float& f : at.rotation.m) ok = ok && ReadLE(in, f);
        if (!ok || !Finite(at.position) || !FiniteRotation(at.rotation)) {
            in.setstate(std::ios::failbit);
            return false;
        }
    }
    // Outside a batch the capacity restarts from the stream's value; a member keeps at least its
    // present one, since Reserve only raises it.
    if (!batch) triangleCapacity = 0;
    Reserve(std::max(capacity, count));
    vertexFormat = format;
    lightingMode = lighting;
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
    baseVertices = std::move(base);
    instances = std::move(read);
    Refresh();
    return true;
}
