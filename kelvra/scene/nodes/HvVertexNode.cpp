/*
 * Supplies what vertex nodes share: copying, the packing of a colour into 32 bits, and the stream
 * fields in a fixed order for reading and writing.
 */
#include "scene/nodes/HvVertexNode.h"

#include "foundation/HvFloatToInt.h"
#include "foundation/HvStreamIO.h"

HvVertexNode& HvVertexNode::operator=(const HvVertexNode& other)
{
    if (this != &other) {
        HvGraphNode::operator=(other);
        texSetCount = other.texSetCount;
    }
    return *this;
}

uint32_t HvVertexNode::Pack(const HvVertexColour& c)
{
    // The mask wraps instead of clamping: 1.0 gives 255, but 2.0 gives 510, which becomes 254.
    // Opaque red packs to 0xFFFF0000.
    const auto byte = [](float f) { return static_cast<uint32_t>(HvFloatToInt(f * 255.0f)) & 0xFFu; };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

bool HvVertexNode::ReadVertexFields(std::istream& in, VertexFields& out)
{
    return ReadLE(in, out.texSetCount) && ReadLE(in, out.distance);
}

void HvVertexNode::CommitVertexFields(const VertexFields& f)
{
    texSetCount = f.texSetCount;
    distance = f.distance;
}

void HvVertexNode::WriteVertexFields(std::ostream& out) const
{
    WriteLE(out, texSetCount);
    WriteLE(out, distance);
}
