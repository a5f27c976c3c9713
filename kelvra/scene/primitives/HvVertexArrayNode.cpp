/*
 * Passes vertex access by index on to the HvVertexRecords helpers and keeps the dirty flags in
 * step. A setter for one record raises its flag only when the helper reports success, so a bad
 * index causes no needless update, while the setters for the whole array raise it unconditionally.
 */
#include "scene/primitives/HvVertexArrayNode.h"

HvVertexArrayNode& HvVertexArrayNode::operator=(const HvVertexArrayNode& other)
{
    if (&other == this) return *this;
    HvPrimitiveNode::operator=(other);
    vertices = other.vertices;
    return *this;
}

HvVertexColour HvVertexArrayNode::GetColour(int32_t k) const { return HvVertexRecords::GetColour(vertices, k); }

void HvVertexArrayNode::SetColour(int32_t k, const HvVertexColour& c)
{
    if (HvVertexRecords::SetColour(vertices, k, c)) coloursDirty = 1;
}

void HvVertexArrayNode::SetColourAll(const HvVertexColour& c)
{
    // Calls the helper directly instead of the virtual SetColour, so the flag is set once after
    // the loop.
    for (int32_t k = 0; size_t(k) < vertices.size(); ++k) HvVertexRecords::SetColour(vertices, k, c);
    coloursDirty = 1;
}

HvTexCoord HvVertexArrayNode::GetTexCoord(int32_t k, int32_t set) const
{
    return HvVertexRecords::GetTexCoord(vertices, k, set);
}

// Forwards to the HvTexCoord overload, so the write and the flag are handled in one place.
void HvVertexArrayNode::SetTexCoord(int32_t k, float u, float v, int32_t set) { SetTexCoord(k, HvTexCoord{u, v}, set); }

void HvVertexArrayNode::SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set)
{
    if (HvVertexRecords::SetTexCoord(vertices, k, uv, set)) texCoordsDirty = 1;
}

HvVector3 HvVertexArrayNode::GetNormal(int32_t k) const { return HvVertexRecords::GetNormal(vertices, k); }

void HvVertexArrayNode::SetNormal(int32_t k, const HvVector3& n)
{
    if (HvVertexRecords::SetNormal(vertices, k, n)) normalsDirty = 1;
}

uint32_t HvVertexArrayNode::GetPackedColour(int32_t k) const { return HvVertexRecords::GetPacked(vertices, k); }

void HvVertexArrayNode::SetPackedColourAll(uint32_t argb)
{
    // Only the packed value is written; the float colour of each record stays as it was.
    for (HvPrimitiveVertex& r : vertices) r.packed = argb;
    coloursDirty = 1;
}

void HvVertexArrayNode::SetPackedColour(int32_t k, uint32_t argb)
{
    if (HvVertexRecords::SetPacked(vertices, k, argb)) coloursDirty = 1;
}

void HvVertexArrayNode::ComputeLocalSphere()
{
    std::vector<HvVector3> points;
    points.reserve(vertices.size());
    for (const HvPrimitiveVertex& v : vertices) points.push_back(v.position);
    SphereOfPoints(points, 0.0f);
}
