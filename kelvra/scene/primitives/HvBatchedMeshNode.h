// HvBatchedMeshNode: a small mesh (a spark, a shell, a shard set, a
// camera-facing quad) drawn as one member of a shared vertex batch
// (HvVertexBatch). The node generates its own vertices; the batch owns the
// vertex buffer, gives the node a contiguous range of it and copies the
// node's vertices there.
//
// Rules:
// - The batch writes the membership fields (inBatch, batch, batchIndex); the
//   node's owner sets the capacities, counts, format and the dirty flag.
// - vertexData is empty until GenerateVertices runs; it holds three vertices
//   per triangle, in the 32-byte layout of vertex type 1 (position, colour,
//   two texture-coordinate pairs), which the batch copies byte for byte.
// - A node destroyed while it is a member leaves its batch first, and a
//   batch destroyed first clears its members' links, so neither keeps a
//   pointer to the other once it is gone.
// - The render-state set and the lighting mode are the graph node's own.
// - Instance records: instance i places triangle i of the base mesh (a shard
//   of a pane, a spark): its corners are the base's, in the instance's frame,
//   at position + (rotation x corner) x the node's local scale. The base
//   triangle and its instance are added and removed together, so the drawn
//   triangle count is the instance count. A node without instances keeps
//   the vertices its own GenerateVertices writes.
// - Opacity is the alpha byte of every generated vertex (0 to 255, rounded).
// - Own stream form after the transform node's, raw little-endian: triangle
//   capacity, vertex format, lighting mode, opacity (float), instance count
//   n, then n records of three base vertices (position, colour, two texture
//   pairs) and the instance (position, nine rotation floats). A count beyond
//   kMostInstances or the stream's length, or a value that is not finite,
//   fails the read and leaves the node without instances.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/HvMatrix3.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvTransformNode.h"

class HvCamera;

class HvVertexBatch;

struct HvBatchedVertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0xFFFFFFFFu; // A8R8G8B8
    float u0 = 0, v0 = 0;
    float u1 = 0, v1 = 0;
};
static_assert(sizeof(HvBatchedVertex) == 32, "the device layout of vertex type 1");

struct HvMeshInstance {
    HvVector3 position;
    HvMatrix3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class HvBatchedMeshNode : public HvTransformNode {
public:
    static constexpr int32_t kMostInstances = 65536;

    HvBatchedMeshNode() = default;
    ~HvBatchedMeshNode() override;

    // Writes three vertices per triangle into vertexData for the camera of
    // the current frame (the device context's camera frame). This class's:
    // each instance's triangle placed, with the opacity.
    virtual void GenerateVertices();

    // A triangle (its corners in the instance's frame) and the instance that
    // places it; its index, -1 when the node holds kMostInstances. A member
    // of a batch whose capacity is outgrown takes its place there again.
    int32_t AddInstance(const HvBatchedVertex (&corners)[3], const HvVector3& position, const HvMatrix3& rotation);
    // False for an index out of range.
    bool MoveInstance(int32_t index, const HvVector3& position, const HvMatrix3& rotation);
    // The instance and its triangle go; later ones move down.
    bool RemoveInstance(int32_t index);
    int32_t InstanceCount() const { return int32_t(instances.size()); }
    const HvMeshInstance& Instance(int32_t index) const { return instances[size_t(index)]; }
    // 0 to 1 (clamped; not finite: unchanged); the vertices are generated
    // again.
    void SetOpacity(float opacity);
    float Opacity() const { return opacity_; }
    // This frame's draw: a member with triangles is marked visible in its
    // batch (the batch made active, its first-to-last range widened over
    // it), which draws it; a hidden node or one in no batch draws nothing.
    void Draw(HvCamera* camera, uint32_t flags);
    // The vertices are generated again at the batch's next fill, one
    // triangle per instance.
    void Refresh();

    // The capacity raised to at least this (a member joins its batch again).
    void Reserve(uint32_t capacity);

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    std::vector<HvBatchedVertex> baseVertices; // three per instance
    std::vector<HvMeshInstance> instances;

    uint32_t triangleCapacity = 0; // what the batch sizes its buffer from
    uint32_t triangleCount = 0;    // what is drawn; at most the capacity
    uint8_t inBatch = 0;
    int32_t batchIndex = 0;
    HvVertexBatch* batch = nullptr; // not owned
    std::vector<HvBatchedVertex> vertexData;
    uint32_t vertexFormat = 0; // the Direct3D vertex format code
    uint8_t dirty = 0;         // the vertices must be generated again

private:
    float opacity_ = 1.0f;
};
