// UIView3D: the camera set-up through which a menu screen draws a model (the
// menu soldier, a map) into a fixed rectangle of the 640-wide virtual screen,
// and flies the camera along a keyframed path. UIModel: the shared record of
// a model file, counted by its users.
//
// Rules:
// - Two framings (virtual-screen units, left, right, top, bottom): normal
//   71-302 x 150-380, close 37-205 x 95-276; SetFraming applies the
//   close-framing flag to the field of view and the camera position.
// - A track at time t: the first key's value at or before its time, the last
//   key's at or after its time, a key's own value at its exact time, else the
//   segment's interpolation. Keys with equal times give the earlier key's
//   value: no division by a zero span.
// - Render draws nothing without a camera or a model, and leaves the camera's
//   field of view, aspect, viewport, position and room as they were (its
//   rotation keeps the view's). The rectangle is scaled from 640 x 480 to
//   the camera's viewport.
// Owned by the UI data manager. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "scene/animation/HvKey.h"
#include "scene/animation/HvKeyframeController.h"

class HvCamera;
class HvMapRoot;
class HvRoom;
struct HvNamedLocator;
class HvScene;

class UIModel {
public:
    UIModel();
    ~UIModel();
    UIModel(const UIModel&) = delete;
    UIModel& operator=(const UIModel&) = delete;

    // The first object (a room of the model's scene) whose geometry has a
    // part of that name; none without.
    HvRoom* FindObjectWithPart(const HvString& name) const;
    // The part of that name: each object in order, its own geometry first,
    // then the nodes standing in it in list order; none when no part has it.
    const HvNamedLocator* FindPart(const HvString& name) const;

    int32_t refCount = 0;
    HvString fileName;
    // What the loader built, owned: the render scene and the map root whose
    // records and node trees it points into (the scene goes first).
    HvScene* scene = nullptr;
    std::unique_ptr<HvMapRoot> root;
};

class UIView3D : public HvKeyframeController {
public:
    struct Rect {
        float left, right, top, bottom;
    };
    static constexpr Rect kNormal{71, 302, 150, 380};
    static constexpr Rect kClose{37, 205, 95, 276};
    static constexpr float kPi = 3.14159265f;

    UIView3D();
    ~UIView3D() override;

    void SetFraming();
    void FitPositionTrack();
    void FitRotationTrack();
    // The tracks at controller time; sets the camera position and rotation.
    void Update(float time) override;
    void Render();

    // The track values at track time t (the current keys follow).
    HvVector3 SamplePosition(float t);
    HvQuaternion SampleRotation(float t);
    static float FieldOfViewFor(const Rect& r) { return (r.right - r.left) * kPi * 0.25f / 640.0f; }

    HvCamera* camera = nullptr;
    UIModel* model = nullptr;
    HvRoom* startRoom = nullptr;
    uint8_t reverse = 0;
    float startClock = 0;
    float duration = 0;
    uint32_t currentPositionKey = 0;
    std::vector<HvLinearPositionKey> positionKeys;
    uint32_t currentRotationKey = 0;
    std::vector<HvSlerpRotationKey> rotationKeys;
    float fieldOfView = FieldOfViewFor(kNormal);
    HvVector3 cameraPosition{0, 0, 0};
    HvQuaternion cameraRotation{0, 0, 0, 1};
    uint8_t closeFraming = 0;

protected:
    // Draws the model's scene from the start room through the camera, set up
    // for the view (a scene camera draws; any other camera draws nothing).
    virtual void DrawModel(HvCamera& camera);
};
