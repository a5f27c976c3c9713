// HvVertexArrayNode: a primitive node whose vertices are one array of the
// shared 64-byte records (triangle list, line list, dynamic mesh), with the
// vertex access of the mesh part: a colour setter writes the four floats and
// the packed colour and marks coloursDirty, the texture-coordinate setters
// mark texCoordsDirty, SetNormal marks normalsDirty. A position outside the
// array changes nothing, and the getters answer the record defaults.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/primitives/HvPrimitiveNode.h"

class HvVertexArrayNode : public HvPrimitiveNode {
public:
    HvVertexColour GetColour(int32_t k) const override;
    void SetColourAll(const HvVertexColour& c) override;
    void SetColour(int32_t k, const HvVertexColour& c) override;
    HvTexCoord GetTexCoord(int32_t k, int32_t set) const override;
    void SetTexCoord(int32_t k, float u, float v, int32_t set) override;
    void SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set) override;
    HvVector3 GetNormal(int32_t k) const override;
    void SetNormal(int32_t k, const HvVector3& n) override;
    virtual uint32_t GetPackedColour(int32_t k) const;
    virtual void SetPackedColourAll(uint32_t argb);
    virtual void SetPackedColour(int32_t k, uint32_t argb);
    // The sphere around all vertex positions; zero with none.
    virtual void ComputeLocalSphere();

    std::vector<HvPrimitiveVertex> vertices;

protected:
    HvVertexArrayNode() = default;
    // The primitive part and the records.
    HvVertexArrayNode& operator=(const HvVertexArrayNode& other);
};
