// Hand-built stream pieces of the effect elements for the tests: vectors,
// the element head, the ends of a line kind (tracer, beam) and a line's node.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "foundation/HvStreamIO.h"
#include "scene/geometry/HvGeometryNode.h"

namespace linebytes {

inline void PutV(std::ostream& o, float x, float y, float z)
{
    WriteLE(o, x);
    WriteLE(o, y);
    WriteLE(o, z);
}

// Kind, effect index, not persistent, saved, serial 42.
inline std::string Head(uint32_t kind, int32_t effectIndex = 0)
{
    std::ostringstream o(std::ios::binary);
    WriteLE(o, kind);
    WriteLE(o, effectIndex);
    WriteLE(o, uint8_t(0));
    WriteLE(o, uint8_t(1));
    WriteLE(o, uint32_t(42));
    return o.str();
}

// A line from (0, 0, 0) to (10, 0, 0) (current, local and world), then the
// start node, end node, start room and end room ids.
inline void PutEnds(std::ostream& o, const int32_t (&ids)[4])
{
    for (int i = 0; i < 3; ++i) {
        PutV(o, 0, 0, 0);
        PutV(o, 10, 0, 0);
    }
    for (int32_t id : ids) WriteLE(o, id);
}

// A node of positions along x and one part of the given vertices and faces.
inline std::string NodeBytes(int positions, int vertices, int faces)
{
    HvGeometryNode g;
    for (int i = 0; i < positions; ++i) g.positions.Append(HvVector3(float(i), 0, 0));
    auto* part = new HvMeshPart;
    part->SetVertexCount(vertices);
    for (int k = 0; k < vertices; ++k) part->Vertex(k).positionIndex = uint32_t(k % positions);
    part->SetFaceCount(faces);
    g.AddPart(part);
    std::ostringstream o(std::ios::binary);
    EXPECT_TRUE(g.Write(o));
    return o.str();
}

} // namespace linebytes
