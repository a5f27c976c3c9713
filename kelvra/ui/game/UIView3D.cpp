/*
 * Draws one model's scene through a borrowed camera and moves that view along position and
 * rotation keys. Render is the frame's entry: while playing is set it turns the game clock into a
 * time and passes it to Update, which samples the tracks into cameraPosition and cameraRotation.
 * Render then loads these into the camera, lets DrawModel draw, and puts the saved camera values
 * back. The two Fit methods hand the tracks' first and last key times to the controller's range,
 * so they are called after the keys are filled. UIModel searches the rooms of its scene for named
 * parts.
 */
#include "ui/game/UIView3D.h"

#include "foundation/HvMatrix3.h"
#include "framework/HvClock.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "scene/rooms/HvSceneCamera.h"
#include "world/MAPLoader.h"

namespace {

// A track at track time t (keys in ascending time): the first key's value up
// to its time, the last key's from its time on, an inner key's own value at
// its exact time, else the segment's interpolation. Equal times never make
// a segment, so no span is zero.
template <class Key, class Value, class Get, class Between>
Value SampleTrack(const std::vector<Key>& keys, uint32_t& current, float t, Get get, Between between)
{
    // keys must not be empty, since front() and back() are read at once; both callers test for
    // that first.
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Key& a = keys[i];
        const Key& b = keys[i + 1];
        // With keys at 0, 2, 2 and 5 and t = 2, the second key matches first, so the earlier of
        // the equal keys gives the value.
        if (a.time == t) {
            current = uint32_t(i);
            return get(a);
        }
        // Keys at 2 and 6 with t = 3 give the fraction 0.25. The strict comparisons on both sides
        // keep the divisor above zero.
        if (a.time < t && b.time > t) {
            current = uint32_t(i);
            return between(a, b, (t - a.time) / (b.time - a.time));
        }
    }
    // With ascending times the loop finds a key or a segment for any t between the ends. A t that
    // is not a number fails all the comparisons and lands here.
    return get(keys.back());
}

} // namespace

UIModel::UIModel() = default;

UIModel::~UIModel()
{
    delete scene;
    root.reset();
}

// The model's objects are its scene's rooms: each a geometry node and the
// scene nodes standing in it.
HvRoom* UIModel::FindObjectWithPart(const HvString& name) const
{
    if (!scene) return nullptr;
    for (int32_t i = 0; i < scene->rooms.Count(); ++i) {
        HvRoom* room = scene->rooms[i];
        if (room && room->geometry && room->geometry->FindPart(name)) return room;
    }
    return nullptr;
}

const HvNamedLocator* UIModel::FindPart(const HvString& name) const
{
    if (!scene) return nullptr;
    for (int32_t i = 0; i < scene->rooms.Count(); ++i) {
        HvRoom* room = scene->rooms[i];
        if (!room) continue;
        if (room->geometry)
            if (const HvNamedLocator* part = room->geometry->FindPart(name)) return part;
        for (HvSceneNode* object : room->objects) {
            const HvNode* node = object ? object->GetNode() : nullptr;
            if (const HvNamedLocator* part = node ? node->FindPartRecord(name) : nullptr) return part;
        }
    }
    return nullptr;
}

UIView3D::UIView3D()
{
    // With loopMode 0 Render clears playing once the duration has run out; any other value leaves
    // it set.
    startMode = 1;
    loopMode = 0;
}

UIView3D::~UIView3D() = default;

void UIView3D::SetFraming()
{
    // The field of view follows the rectangle's width: 231 units give about 0.283, the close
    // framing's 168 about 0.206. The position set here lasts until a position track overwrites it
    // in Update.
    fieldOfView = FieldOfViewFor(closeFraming ? kClose : kNormal);
    cameraPosition = closeFraming ? HvVector3{-9.24f, 0.0f, 0.912f} : HvVector3{-4.8f, 0.0f, 0.912f};
}

void UIView3D::FitPositionTrack()
{
    if (positionKeys.empty()) return;
    currentPositionKey = 0;
    // Relies on ascending key times: the first and last keys are taken as the track's limits
    // without a search.
    WidenRange(positionKeys.front().time, positionKeys.back().time);
}

void UIView3D::FitRotationTrack()
{
    if (rotationKeys.empty()) return;
    currentRotationKey = 0;
    WidenRange(rotationKeys.front().time, rotationKeys.back().time);
}

HvVector3 UIView3D::SamplePosition(float t)
{
    // Without keys the stored position is its own sample, so a caller gets the framing's place.
    if (positionKeys.empty()) return cameraPosition;
    return SampleTrack<HvLinearPositionKey, HvVector3>(
        positionKeys, currentPositionKey, t, [](const HvLinearPositionKey& k) { return k.value; },
        [](const HvLinearPositionKey& a, const HvLinearPositionKey& b, float s) {
            HvVector3 out;
            a.Interpolate(out, s, b);
            return out;
        });
}

HvQuaternion UIView3D::SampleRotation(float t)
{
    if (rotationKeys.empty()) return cameraRotation;
    return SampleTrack<HvSlerpRotationKey, HvQuaternion>(
        rotationKeys, currentRotationKey, t, [](const HvSlerpRotationKey& k) { return k.rotation; },
        [](const HvSlerpRotationKey& a, const HvSlerpRotationKey& b, float s) {
            HvQuaternion out;
            a.Interpolate(out, s, b);
            return out;
        });
}

void UIView3D::Update(float time)
{
    if (positionKeys.empty() && rotationKeys.empty()) return;
    const float t = EvaluateTime(time);
    // Each track writes its own value alone: with rotation keys and no position keys, the position
    // from SetFraming stays.
    if (!rotationKeys.empty()) cameraRotation = SampleRotation(t);
    if (!positionKeys.empty()) cameraPosition = SamplePosition(t);
}

void UIView3D::DrawModel(HvCamera& view)
{
    auto* sceneCamera = dynamic_cast<HvSceneCamera*>(&view);
    if (!sceneCamera || !model || !model->scene) return;
    HvScene* was = sceneCamera->scene;
    // The camera keeps a scene of its own. The model's scene is swapped in for the update and the
    // draw, then the former one goes back, so the camera's next user finds it unchanged.
    sceneCamera->scene = model->scene;
    sceneCamera->UpdateScene();
    sceneCamera->DrawScene();
    sceneCamera->scene = was;
}

void UIView3D::Render()
{
    if (!camera || !model) return;
    if (playing) {
        HvClock* clock = HvClock::Existing();
        const float now = clock ? clock->gameTime : 0.0f;
        // Started at 10 with a duration of 4, a clock of 11 gives t = 1, or 3 in reverse. Without
        // a clock, now counts as 0.
        float t = now - startClock;
        if (reverse) t = duration - t;
        Update(t);
        // Tested after Update, so the frame that passes the end still samples the tracks. Later
        // frames draw from the stored position and rotation, and the view rests there.
        if (loopMode == 0 && startClock + duration <= now) playing = 0;
    }
    HvCamera& c = *camera;
    auto* sceneCamera = dynamic_cast<HvSceneCamera*>(&c);
    const float fov = c.fieldOfView, aspect = c.aspect;
    const HvScreenRect viewport = c.viewport;
    const HvVector3 position = c.localPosition, world = c.worldPosition;
    HvRoom* room = sceneCamera ? sceneCamera->room : nullptr;

    const Rect& frame = closeFraming ? kClose : kNormal;
    c.fieldOfView = fieldOfView;
    // The rectangle is in the 640 x 480 virtual screen; the camera's own
    // viewport (the display's pixels) scales it, so the view keeps its place
    // at any resolution.
    const float sx = (viewport.maxX - viewport.minX) / 640.0f, sy = (viewport.maxY - viewport.minY) / 480.0f;
    // The arguments run minX, maxX, minY, maxY. In a 1280 x 960 viewport at the origin both scales
    // are 2, and the normal frame covers 142-604 x 300-760.
    c.viewport = HvScreenRect(viewport.minX + frame.left * sx, viewport.minX + frame.right * sx,
                              viewport.minY + frame.top * sy, viewport.minY + frame.bottom * sy);
    // Taken from the virtual rectangle, not the scaled one: 231 / 230 for the normal frame,
    // whatever the shape of the viewport.
    c.aspect = (frame.right - frame.left) / (frame.bottom - frame.top);
    c.localPosition = cameraPosition;
    HvMatrix3 rotation;
    rotation.FromQuaternion(cameraRotation);
    rotation.Transpose();
    c.localRotation = rotation;
    if (sceneCamera) sceneCamera->room = startRoom;
    c.UpdateTransform();
    c.Apply();
    DrawModel(c);

    c.fieldOfView = fov;
    c.aspect = aspect;
    c.viewport = viewport;
    c.localPosition = position;
    c.worldPosition = world;
    if (sceneCamera) sceneCamera->room = room;
    // Run again after the fields are back, so that what these two calls derive from them no longer
    // belongs to the view.
    c.UpdateTransform();
    c.Apply();
}
