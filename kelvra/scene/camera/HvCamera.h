// HvCamera: the scene node that looks at the world (node type id 0), a
// transform node placed, parented and animated like any other. Its world
// transform update rebuilds the view axes, the view and projection matrices,
// the clip planes and the screen mapping; Apply hands them to the published
// render device each frame after BeginScene.
//
// During a scene walk the camera culls bounding spheres and boxes against its
// clip planes and the occluders of the current view, keeps the stack of
// lights switched on for the node being drawn, and collects the nodes whose
// drawing is deferred to its render queue (an HvDrawList; it is the queue's
// HvDrawListCamera).
//
// Rules:
// - Valid for drawing after its first UpdateTransform with nearZ and farZ
//   set; a degenerate frame (target at the position, up along forward)
//   gives non-finite axes and owners avoid it.
// - Clip planes (a, b, c, d), normals into the view: a point is inside when
//   a·x + b·y + c·z + d > 0. TestClipPlanes switches off the planes a sphere
//   lies wholly inside and marks them in the caller's 16 bytes;
//   ActivateClipPlanes with the same bytes switches them on again. Callers
//   pair the two around each subtree. Tests run from the last plane down.
// - The occluders of the current view fill at most kMaxOccluders places; an
//   occluder offered past that is refused and the first refusal of a view is
//   logged.
// - Lights are pushed before a node is drawn and popped after it; the stack
//   switches them on and off in the published device's light manager.
//
// Stream form after the transform node's own part (little-endian): u8 the
// graph node's sorted byte, u32 projectionType, localUp (3 floats),
// localDirection (3 floats), fieldOfView, aspect, nearZ, farZ, the viewport
// left, right, top, bottom (4 floats), u32 streamValue. Read is
// all-or-nothing.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvPlane.h"
#include "render/states/HvRenderStateSet.h"
#include "render/device/HvDeviceContext.h"
#include "scene/camera/HvDrawList.h"
#include "scene/nodes/HvTransformNode.h"

class HvCameraGroup;
class HvLight;
class HvOccluder;

class HvCamera : public HvTransformNode, public HvDrawListCamera {
public:
    static constexpr int32_t kTypeId = 0;
    static constexpr int32_t kMaxPlanes = 16;
    static constexpr int32_t kMaxOccluders = 200;

    HvCamera();
    HvCamera(const HvCamera&) = delete;
    HvCamera& operator=(const HvCamera&) = delete;
    ~HvCamera() override;

    // The transform node's copy, then every camera field but the owned
    // render-state set (each camera keeps its own) and the render queue's
    // contents; what the other camera points at (queue, occluders, lights)
    // is shared, not copied.
    void CopyFrom(const HvCamera& other);

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // The transform node's update, then the camera rebuild.
    void UpdateTransform() override;
    // Recomputes axes, matrices, mapping and planes from the world transform.
    void Rebuild();

    // View and projection matrices, the camera matrix and the frame to the
    // published device. Nothing without a device.
    void Apply();

    // sphere: centre x, y, z, radius. True when culled.
    bool TestClipPlanes(const float sphere[4], uint8_t deactivated[kMaxPlanes]);
    void ActivateClipPlanes(uint8_t deactivated[kMaxPlanes]);
    bool IsSphereCulled(const float sphere[4]) const;
    bool IsBoxCulled(const float corners[8][3]) const;
    // Screen x, y, depth clamped to 0..1, and 1.0.
    void ProjectPoint(const float point[3], float out[4]) const;

    // HvDrawListCamera
    HvCamera* Camera() override { return this; }
    HvVector3 EyePosition() const override { return worldPosition; }
    float NearDistance() const override { return nearZ; }
    float FarDistance() const override { return farZ; }
    int32_t LightStackCount() const override { return lightStack.Count(); }
    HvLight* LightStackAt(int32_t index) const override;
    void PushState(HvLight* light) override;
    HvLight* PopState() override;
    void SetWorldMatrix(const float (&matrix)[16]) override;
    int32_t LightKind(const HvLight* light) const override;
    void SetLightKind(HvLight* light, int32_t kind) override;

    void BeginDraw();
    void EndDraw();
    // Queues object with node's world matrix when node's matrix mode (its
    // blend kind for the queue) is 0 or 1; false otherwise, or without a
    // queue or a node.
    bool QueueNode(HvGraphNode* object, HvTransformNode* node, uint32_t extra);

    // The occluders of the current view.
    bool AddOccluder(HvOccluder* occluder);
    void ClearOccluders();

    HvDrawList* renderQueue;
    uint32_t projectionType = 0; // 0 perspective, else orthographic
    HvVector3 localUp{0, 1, 0};
    HvVector3 worldUp;
    HvVector3 localDirection{1, 0, 0};
    HvVector3 target;
    HvVector3 lookAt;
    HvVector3 forward;
    HvVector3 up;
    HvVector3 side;
    float fieldOfView = 3.1415927f * 0.25f;
    float aspect = 1.3333334f;
    float zoom = 1.0f; // kept for the display manager
    float left = 0, right = 0, top = 0, bottom = 0;
    float nearZ = 1.0f;
    float farZ = 1000.0f;
    HvScreenRect viewport{0, 640, 0, 480};
    float projectionDistance = 1.0f;
    float viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float cameraMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float clipMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float halfWidth = 0, halfHeight = 0, centreX = 0, centreY = 0;
    uint32_t planeCount = 6;
    HvPlane planes[kMaxPlanes];
    uint32_t activePlaneCount = 6;
    uint8_t planeActive[kMaxPlanes];
    HvRenderStateSet ownStates; // owned; the camera's own operations do not use it
    HvOccluder* occluders[kMaxOccluders] = {};
    uint32_t occluderCount = 0;
    uint32_t streamValue = 0;
    HvArray<HvLight*> lightStack{1}; // not owned

    // Read by the instance groups' level choice: every switch distance is
    // scaled by it.
    float lodDistanceScale = 1.0f;
    // The group its owner gives it (not owned).
    HvCameraGroup* group = nullptr;

private:
    void BuildPlanes();
    bool occludersFullLogged_ = false;
};
