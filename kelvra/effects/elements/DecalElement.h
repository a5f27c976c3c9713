// HvDecalElement (kind 6): a textured mark laid on a surface at a hit point.
// With a target room its geometry is cut from the room's map geometry (the
// projected mesh builder's BuildNode) and the element keeps it: it flips
// through its frames and, with grow set, grows from its centre over each
// cycle, then goes (or, with keep, stays frozen on its last frame). Without a
// room the mark goes onto the first listed candidate of type 3 as a new part
// of its geometry (BuildPart) and the element returns to its pool at once.
//
// The element is its own projector: a parallel projection along -normal, the
// texture's u along the bitangent and v along the tangent, width by height,
// from near above the surface to far below it. The definitions' builder mode
// words are the projector's switches: A its projection kind, B its back-face
// test, C its clip; the facing-threshold flag and threshold its facing
// limit. The builder option is kept for the room builder, which has one form.
//
// Rules:
// - Frame: n = normal scaled by its fast inverse square root; t = (n.y, -n.x,
//   0) unless n.z is strictly the largest in magnitude, then (0, n.z, -n.y);
//   b = t × n; the projector's rotation has the columns n, b, t.
// - Growth: p = (age − delay) mod cycle / cycle; coordinates = (saved − 0.5)
//   / p + 0.5. A p of 0 (the frame where the cycle wraps) skips the step.
// - A cycle of 0 or no frames: frame 0 is never indexed past the list, and a
//   zero cycle keeps the first frame and the full size.
// - A candidate holding 4 decal parts (parts marked by flag34, which the
//   projection also skips) gets no more: the element goes at once.
// - Stream body, raw little-endian: started (1), position (12), normal (12),
//   target id (4), has-node (1) and the geometry node's own form, delay (4),
//   keep (1), cycle (4), two spare values (4 each), start time (4), frame
//   count (4).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvVector3.h"
#include "scene/lights/HvProjector.h"

class HvCamera;
class HvGeometryNode;
class HvRoom;

// A surface a decal request lists: type 3 is a geometry node that can take a
// mark; other types are passed over.
struct HvDecalCandidate {
    static constexpr uint32_t kGeometry = 3;
    uint32_t type = 0;
    HvGeometryNode* node = nullptr;
};

class HvDecalElement : public HvEffectElement, public HvProjector {
public:
    using Class = HvEffectElementClass<HvDecalElement, static_cast<uint32_t>(HvEffectElementKind::Decal)>;
    static constexpr int32_t kMaxCandidateDecals = 4;

    HvDecalElement();
    ~HvDecalElement() override;

    static HvDecalElement* Create(const HvVector3& position, const HvVector3& normal, HvRoom* room, int32_t roomId,
                                  uint32_t candidateCount, const HvDecalCandidate* candidates, float width,
                                  float height, float nearDepth, float farDepth, float delay);
    static void Release(HvDecalElement* e) { Class::Release(e); }
    static void UpdateAll(float timeMs);
    static void DrawAll(HvCamera* camera);
    static HvEffectElementList& Live() { return Class::Live(); }
    static void Install();

    // The decal's frame for a normal: rows (n.x, b.x, t.x), (n.y, b.y, t.y),
    // (n.z, b.z, t.z).
    static HvMatrix3 Frame(const HvVector3& normal);
    // The decal decal parts a node already carries.
    static int32_t MarkedParts(const HvGeometryNode& node);

    // Builds the decal once; false when that released the element.
    bool Start();
    void Update(float timeMs);

    HvGeometryNode* DecalNode() const { return node_; }
    HvRoom* Room() const { return room_; }
    void SetTarget(HvRoom* room, int32_t id);
    void SetFrames(void* const* states, int32_t count);
    int32_t FrameCount() const { return frames.Count(); }
    // The frame the last update showed (-1 before any).
    int32_t ShownFrame() const { return shownFrame_; }

    // ---- HvProjector
    void SetNodeTransform(const HvVector3& position, const HvMatrix3& rotation, float scale) override;
    void ProjectPoint(const HvVector3& p, float& u, float& v) const override;
    bool RejectsFace(const HvVector3& a, const HvVector3& b, const HvVector3& c) const override;
    bool SphereOutside(const HvSphere& sphere) const override;

    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t started = 0;
    HvVector3 hitPosition;
    HvVector3 normal;
    int32_t roomId = -1;
    uint32_t candidateCount = 0;
    const HvDecalCandidate* candidates = nullptr;
    HvMatrix3 frame{1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint32_t sourceBlend = 2, destinationBlend = 3;
    float delay = 0.0f;
    uint8_t keep = 0;
    float cycle = 1000.0f;
    float spare[2] = {};
    float startTime = -1.0f;
    uint32_t frameCount = 1;
    uint8_t grow = 0;
    uint8_t builderOption = 0;
    uint32_t modeWord = 3; // 5 once started
    HvArray<void*> frames{1};

private:
    void MakeRoomDecal();
    void MakeCandidateDecal();
    void ShowFrame(int32_t frame);
    void Grow(float p);

    HvRoom* room_ = nullptr;
    HvGeometryNode* node_ = nullptr;
    // The node's stage-0 coordinates as first built, one array per part.
    std::vector<std::vector<float>> saved_;
    bool savedTaken_ = false;
    int32_t shownFrame_ = -1;
    // The node being projected on (SetNodeTransform).
    HvVector3 nodePosition_;
    HvMatrix3 nodeRotation_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float nodeScale_ = 1.0f;
};
