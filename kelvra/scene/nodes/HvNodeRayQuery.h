// HvNodeRayQuery: a ray query over scene nodes and the hits it collects.
//
// The query owns its hit entries. Run clears them (unless asked to keep the
// earlier ones), asks the root node and every listed object's node, and then
// orders what was found: nearest first, or only the nearest. Nodes add hits
// through their QueryRay; a group node walks its children, a geometry node
// its mesh parts, a mesh part its triangles.
//
// Flags:
// - triangleTest 0 reports nodes whose bounding sphere the ray meets (one
//   entry per node, no triangle work, left unsorted); with nearestOnly a
//   group then records itself and does not descend.
// - nearestOnly with anyHit: the walk stops at the first hit found.
// - triangleTest 1: groups record nothing and are always descended.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"

class HvGraphNode;

struct HvNodeRayHit {
    HvGraphNode* node = nullptr;
    uint32_t serialId = 0;
    uint16_t face = 0;
    HvVector3 point;    // world space
    float distance = 0; // along the ray, world units
    float u = 0.0f;
    float v = 0.0f;
    HvVector3 normal;
    float colour[4] = {};
};

// Something placed in the scene that carries a node to query as well.
class HvRayQueryObject {
public:
    virtual ~HvRayQueryObject() = default;
    virtual HvGraphNode* GetRayNode() = 0;
};

class HvNodeRayQuery {
public:
    HvNodeRayQuery() = default;
    HvNodeRayQuery(const HvNodeRayQuery&) = delete;
    HvNodeRayQuery& operator=(const HvNodeRayQuery&) = delete;
    virtual ~HvNodeRayQuery();

    // False when nothing was hit.
    bool Run(const HvVector3& origin, const HvVector3& direction, bool keepPrevious);

    // A new entry for node, counted; the rest of it cleared.
    HvNodeRayHit& AddHit(HvGraphNode* node, uint32_t serialId);
    void Clear();

    int32_t hitCount = 0;
    HvArray<HvNodeRayHit*> hits{1};
    int32_t nearestOnly = 0;
    int32_t anyHit = 0;
    int32_t triangleTest = 1;
    uint8_t frontFacesOnly = 1;
    HvGraphNode* root = nullptr;
    HvArray<HvRayQueryObject*>* objects = nullptr;
    uint8_t wantTexCoords = 0;
    uint8_t wantNormal = 0;
    uint8_t wantColour = 0;

    // True when the walk may stop: the first hit is all that was asked for.
    bool Satisfied() const { return nearestOnly == 1 && anyHit == 1 && hitCount != 0; }
};
