// HvTracerElement (element kind 10): a glowing streak that travels from a
// start point to an end point, a double-sided textured quad turned to face
// the viewer whose centre crosses the line once per travel time and which
// grows to its full size over the first hundredth of its frame period. Each
// end may ride on a scene node, followed every frame.
//
// Followed nodes (HvFollowedNode, shared by the element kinds that follow
// nodes): the element enters the node's attachments while it follows it, so
// a node that is destroyed tells the element (DetachOwner), which keeps the
// node's last placement of the point and lets go of that node only. A
// deleted node is never read.
//
// The streaks (4 positions in world space) go through batches shared by
// every tracer (HvEffectBatches), each one's vertices copied again when it
// was shaped.
//
// Guards the travel needs: a travel time of 0 (not positive), a zero-length
// line or a viewer on the line through the end points leave the quad as it
// was that frame; nothing not finite reaches the node.
//
// Stream form after the element head: started (1), scale, colour (4 floats),
// current start, current end, local start, local end, world start, world end
// (3 floats each), start node id, end node id, start room id, end room id,
// the geometry node's stream form, start half-width, end half-width, maximum
// half-length, travel time, two spare floats, direction, side, third axis (3
// floats each), delay, loop (1), frame period, two spare floats, start time,
// frame count, speed. The node's form is always there; Read refuses a node
// that is not the streak's shape (4 positions, one part of 4 vertices), and
// an element that never started is written with a node built for it.
#pragma once

#include <cstdint>

#include "effects/HvEffectElement.h"
#include "foundation/HvArray.h"
#include "foundation/HvVector3.h"
#include "render/device/HvColor.h"

class HvCamera;
class HvGeometryNode;
class HvMeshBatch;
class HvRoom;

// A scene node an element follows without owning it (see above).
struct HvFollowedNode {
    HvTransformNode* node = nullptr;
    int32_t id = -1;

    // Follows n (none allowed), letting go of the node followed before.
    void Follow(HvNodeAttachment* self, HvTransformNode* n);
    void Drop(HvNodeAttachment* self);
    // The node's transform applied to a point of its frame: position +
    // scale x (rotation x local).
    static HvVector3 Place(const HvTransformNode& n, const HvVector3& local);
};

// Stream helpers the lit kinds share: three raw floats; a state added to a
// node's set (nothing without a set or a state).
void HvWriteVector3(std::ostream& out, const HvVector3& v);
bool HvReadVector3(std::istream& in, HvVector3& v);
class HvGraphNode;
class HvRenderState;
void HvAddNodeState(HvGraphNode& node, HvRenderState* state);

// A room and its index, -1 for none.
struct HvRoomLink {
    HvRoom* room = nullptr;
    int32_t id = -1;
    void Set(HvRoom* r);
};

// What the line kinds (tracer, beam) share.
bool HvFinite(const HvVector3& v);
// The current scene's room of an index, none outside it.
HvRoom* HvSceneRoom(int32_t index);
// The creation arguments both line kinds take first.
struct HvLineArgs {
    HvVector3 start, end;
    HvTransformNode* startNode = nullptr;
    HvTransformNode* endNode = nullptr;
    HvRoom* startRoom = nullptr;
    HvRoom* endRoom = nullptr;
};

// The two ends of a line kind: fixed points or points riding on nodes, with
// their rooms. Stream form: current start, current end, local start, local
// end, world start, world end (3 floats each), start node id, end node id,
// start room id, end room id.
struct HvLineEnds {
    HvVector3 currentStart, currentEnd, localStart, localEnd, worldStart, worldEnd;
    HvFollowedNode startNode, endNode;
    HvRoomLink startRoom, endRoom;

    // The points (offsets in their nodes' frames when there are nodes).
    void SetEnds(HvNodeAttachment* self, const HvLineArgs& a);
    // The end points of this frame, from the nodes or the fixed points.
    void PlaceEnds();
    // A followed node going away: its point keeps where the node last put it.
    void DetachEnd(HvNodeAttachment* self, HvTransformNode* node);
    // No nodes, no rooms, every fixed and local point 0.
    void ReleaseEnds(HvNodeAttachment* self);
    void WriteEnds(std::ostream& out) const;
    // Ids only: RestoreEnds finds the nodes and rooms again.
    bool ReadEnds(std::istream& in);
    void RestoreEnds(HvNodeAttachment* self);
};
// The texture frame at a time past the delay: one pass through count frames
// every period, within the frames held; -1 when there is none to show.
int32_t HvFrameIndex(float elapsed, float period, uint32_t count, int32_t held);
// The viewer-facing frame of the line from s along D (not normalised): the
// unit direction, the unit vector c from the line's point nearest the eye
// (its parameter limited to 0..1 when clampToSegment) to the eye, and the
// side c x direction. False when the line or that vector has no length.
bool HvFacingSide(const HvVector3& s, const HvVector3& D, const HvVector3& eye, bool clampToSegment,
                  HvVector3& direction, HvVector3& c, HvVector3& side);

class HvTracerElement : public HvEffectElement, public HvLineEnds {
public:
    using Class = HvEffectElementClass<HvTracerElement, 10>;
    static constexpr float kStartHalfWidth = 0.125f;
    static constexpr float kEndHalfWidth = 0.125f;
    static constexpr float kMaxHalfLength = 1.25f;

    // Creation arguments of the projectile-effect family (EffectManager::CreateWith).
    struct Args : HvLineArgs {
        float scale = 1.0f;
        float colour[4] = {1, 1, 1, 1};
        float delay = 0.0f;
        float speed = 1.0f;
    };

    HvTracerElement();
    ~HvTracerElement() override;

    static void Install();
    static HvTracerElement* Create(const Args& a);
    static void Release(HvTracerElement* e) { Class::Release(e); }
    static void UpdateAll(float timeMs, HvCamera* camera);
    static void DrawAll(HvCamera* camera);
    // ReleaseAll, then the streaks' batches given back once none is live.
    static bool ReleaseAll(bool keepPersistent);
    static const HvArray<HvMeshBatch*>& Batches();

    // The projectile-effect type's creator and restorer (the registry's).
    static HvEffectElement* CreateOfType(int32_t global, const void* args);
    static void RestoreOfType(int32_t global, HvEffectElement* e);

    void Update(float timeMs, HvCamera* camera);
    // 1000 / speed x length, the travel time of the definitions (0 for
    // coinciding points).
    static float TravelTime(const HvVector3& a, const HvVector3& b, float speed);

    void DetachOwner(HvTransformNode* node) override;
    bool ReadBody(std::istream& in) override;
    void WriteBody(std::ostream& out) const override;
    void OnRelease() override;

    uint8_t started = 0;
    float scale = 1.0f;
    HvColor colour{1, 1, 1, 1};
    HvGeometryNode* node = nullptr; // owned
    float startHalfWidth = kStartHalfWidth;
    float endHalfWidth = kEndHalfWidth;
    float maxHalfLength = kMaxHalfLength;
    float travelTime = 0.0f;
    float spareA[2] = {0, 0};
    HvVector3 direction{1, 0, 0};
    HvVector3 side{0, 1, 0};
    HvVector3 thirdAxis{0, 0, 1};
    uint32_t sourceBlend = 2, destinationBlend = 3;
    float delay = 0.0f;
    uint8_t loop = 0;
    float framePeriod = 1000.0f;
    float spareB[2] = {0, 0};
    float startTime = -1.0f;
    uint32_t frameCount = 1;
    float speed = 1.0f;
    HvArray<void*> frames{1};
    int32_t shownFrame = -1;

private:
    HvVector3 viewerNormal_{0, 0, 1};
    void Start();
    void ShowFrame(float age);
    // False (nothing changed) when this frame's shape is not defined.
    bool Shape(float age, const HvVector3& eye);
};
