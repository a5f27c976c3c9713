// HvProjectedMeshBuilder: turns the triangles of a geometry node that a
// projector lights into a mesh whose first texture coordinates are the
// projector's. It copies whole triangles (it does not cut them at the
// projection's edges) and hands them out as a new geometry node, as a new
// part of the lit node itself, or as plain vertex and index arrays.
//
// Faces are chosen by cheap plane tests in the node's local space: the
// projector's back-face and clip switches, the six planes of a parallel
// projection's volume, and the four edges of the unit texture square.
//
// Temporary faces and vertices live in process-wide pools of 64-record pages
// that every run resets and that only grow, so after warm-up a run allocates
// nothing but its output. The records of a run are valid until the next run
// of any builder; runs must not overlap (main thread only).
//
// Outputs keep to 16-bit indices: a run whose 3n vertices (plus those the
// target already holds) would pass 65,535 produces nothing.
#pragma once

#include <cstdint>

#include "foundation/HvPlane.h"

class HvGeometryNode;
class HvMeshPart;
class HvProjector;

// One vertex of BuildArrays' output (24 bytes).
struct HvProjectedVertex {
    float x = 0, y = 0, z = 0;
    uint32_t colour = 0;
    float u = 0, v = 0;
};

class HvProjectedMeshBuilder {
public:
    HvProjectedMeshBuilder();
    HvProjectedMeshBuilder(const HvProjectedMeshBuilder& other);
    HvProjectedMeshBuilder& operator=(const HvProjectedMeshBuilder& other);
    virtual ~HvProjectedMeshBuilder() = default;

    // A new node (the caller's) holding the projected faces, or null. The
    // alpha pass takes only parts whose texture has the first alpha flag.
    HvGeometryNode* BuildNode(const HvGeometryNode& node, bool alphaPass);
    // A new part appended to node, its records on node's own positions, or null.
    HvMeshPart* BuildPart(HvGeometryNode& node);
    // Appends the faces to the caller's arrays (new[] storage the caller owns),
    // growing an array that is absent or too small to exactly what it needs.
    void BuildArrays(const HvGeometryNode& node, HvProjectedVertex*& vertices, uint16_t*& indices,
                     uint32_t& vertexCount, uint32_t& indexCount, uint32_t& vertexCapacity, uint32_t& indexCapacity);

    // The faces the last run collected.
    static uint32_t CollectedCount();
    // Records the pools hold (grown, never freed).
    static uint32_t PoolCapacity();

    HvProjector* projector = nullptr;
    uint8_t skipClippedFaces = 0;
    uint32_t volumePlaneCount = 0;
    HvPlane volumePlanes[6];
    uint32_t uvPlaneCount = 4;
    HvPlane uvPlanes[4];
    float faceUV[6] = {};

private:
    enum class Form { Node, NodeAlpha, Part, Arrays };
    // Collects the faces of a run; false without a projector.
    bool Collect(const HvGeometryNode& node, Form form);
    void BuildVolumePlanes();
    void Project(const HvMeshPart& part, uint32_t face);
};
