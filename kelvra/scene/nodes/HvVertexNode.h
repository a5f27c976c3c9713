// HvVertexNode: uniform access to the vertices of a drawable, one vertex at
// a time or all at once: colours, texture coordinates and normals. It has no
// transform of its own. HvMeshPart is its implementation.
//
// Stream form after the graph-node form: texSetCount, distance (4 bytes each).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvVector3.h"
#include "scene/nodes/HvGraphNode.h"

struct HvVertexColour {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct HvTexCoord {
    float u = 0.0f, v = 0.0f;
};

class HvVertexNode : public HvGraphNode {
public:
    HvVertexNode() = default;
    HvVertexNode& operator=(const HvVertexNode& other);

    virtual HvVertexColour GetColour(int32_t k) const = 0;
    virtual void SetColourAll(const HvVertexColour& c) = 0;
    virtual void SetColour(int32_t k, const HvVertexColour& c) = 0;
    virtual uint32_t GetPackedColour(int32_t k) const = 0;
    virtual void SetPackedColourAll(uint32_t argb) = 0;
    virtual void SetPackedColour(int32_t k, uint32_t argb) = 0;
    virtual void SetAlphaAll(float alpha) = 0;
    virtual HvTexCoord GetTexCoord(int32_t k, int32_t set) const = 0;
    virtual void SetTexCoord(int32_t k, float u, float v, int32_t set) = 0;
    virtual void SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set) = 0;
    virtual HvVector3 GetNormal(int32_t k) const = 0;
    virtual void SetNormal(int32_t k, const HvVector3& n) = 0;

    // A, R, G, B = component × 255 rounded by the processor's rounding.
    static uint32_t Pack(const HvVertexColour& c);

    int32_t texSetCount = 0;

protected:
    struct VertexFields {
        int32_t texSetCount = 0;
        int32_t distance = 0;
    };
    static bool ReadVertexFields(std::istream& in, VertexFields& out);
    void CommitVertexFields(const VertexFields& f);
    void WriteVertexFields(std::ostream& out) const;
};
