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
#pragma once

#include <cstdint>
#include <vector>

#include "scene/nodes/HvTransformNode.h"

class HvVertexBatch;

struct HvBatchedVertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0xFFFFFFFFu; // A8R8G8B8
    float u0 = 0, v0 = 0;
    float u1 = 0, v1 = 0;
};
static_assert(sizeof(HvBatchedVertex) == 32, "the device layout of vertex type 1");

class HvBatchedMeshNode : public HvTransformNode {
public:
    HvBatchedMeshNode() = default;
    ~HvBatchedMeshNode() override;

    // Writes three vertices per triangle into vertexData for the camera of
    // the current frame (the device context's camera frame).
    virtual void GenerateVertices() = 0;

    uint32_t triangleCapacity = 0; // what the batch sizes its buffer from
    uint32_t triangleCount = 0;    // what is drawn; at most the capacity
    uint8_t inBatch = 0;
    int32_t batchIndex = 0;
    HvVertexBatch* batch = nullptr; // not owned
    std::vector<HvBatchedVertex> vertexData;
    uint32_t vertexFormat = 0; // the Direct3D vertex format code
    uint8_t dirty = 0;         // the vertices must be generated again
};
