// HvLineListNode (type id 14): line segments for the heads-up display, with
// vertex positions in normalised screen coordinates laid on the current
// camera's near plane. One device vertex per record; the owner places the
// node with the camera's transform and the draw uses the world matrix
// already set on the device.
//
// The draw takes lineCount segments from consecutive device vertices (0 and
// 1, 2 and 3, ... in record order): the pairs in lines are kept, copied and
// stored but not consulted when drawing. The segments drawn never reach past
// the vertices the buffer holds.
//
// Vertex colours come from the colour state (tint) of the render-state set
// when the node captures its states; the colour operations store only the
// four floats.
//
// Stream form after the primitive prefix: vertex count, the 64-byte vertex
// records, line count, then per segment the array positions of its two ends
// (u32 each). Read checks the counts against the bytes left and every end
// against the vertex count, and changes nothing when it fails.
#pragma once

#include <cstdint>
#include <vector>

#include "render/device/HvColor.h"
#include "scene/primitives/HvVertexArrayNode.h"

struct HvLinePair {
    uint32_t ends[2] = {HvPrimitiveNode::kNoCorner, HvPrimitiveNode::kNoCorner};
};

class HvLineListNode : public HvVertexArrayNode {
public:
    static constexpr uint32_t kDeviceVertexBytes = 24;

    HvLineListNode();
    HvLineListNode(const HvLineListNode&) = delete;
    // Primitive part, vertices, and the pairs sized to the other's with the
    // same end positions.
    HvLineListNode& operator=(const HvLineListNode& other);
    ~HvLineListNode() override;

    virtual HvLineListNode* Clone() const;
    // When n is at least the vertex count, exactly n records (old ones kept).
    virtual void SetVertexCount(uint32_t n);

    // Only the four floats: no packed colour, no dirty flag.
    void SetColourAll(const HvVertexColour& c) override;
    void SetColour(int32_t k, const HvVertexColour& c) override;
    // The normal only, no dirty flag.
    void SetNormal(int32_t k, const HvVector3& n) override;

    void Render(HvCamera* camera, int32_t counter) override;
    void RenderQueued(HvCamera* camera, int32_t counter) override;
    // Push, capture and pop the state set, colouring the vertices from its
    // colour state in between.
    void CaptureStates() override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // Statistics taken back, buffer released, vertexData freed.
    void ReleaseDeviceData() override;

    // The packed colours from a colour state: mode 0 sets alpha 255 and
    // colour × intensity × 255; mode 1 multiplies that by each vertex's
    // colour floats, with alpha from the vertex; other modes change nothing.
    void ApplyColourState(uint32_t mode, const HvColor& colour, float intensity);
    // One device vertex per record from the current camera's view window.
    bool BuildVertices();
    // The segments the draw takes: lineCount, but never past the vertices.
    uint32_t DrawnLines() const;

    static void ReleaseAll() { HvPrimitiveBuffer::ReleaseAll(HvPrimitiveBuffer::kLines); }

    std::vector<HvLinePair> lines; // lineCount is its size
    uint8_t dynamic = 1;
    HvPrimitiveBuffer buffer{HvPrimitiveBuffer::kLines, this};
    std::vector<HvColouredVertex> vertexData;
    DWORD fvf = kFvf;

private:
    void Draw();
};
