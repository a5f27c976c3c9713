/*
 * Runs a projector light that stands at a source point, turns toward a target point and plays its
 * frames over its duration. Install registers the kind's operations, CreateOfType fills a pooled
 * element from a settings table, and UpdateAll then takes the live lights through Update, which
 * places them, has their geometry built and releases the ones whose time is up. Both ends are kept
 * as current, local and fixed points, and Place derives the current one from one of the other two.
 * A saved light goes through ReadBody first and RestoreOfType after it, because the stream holds
 * ids where the element needs pointers.
 */
#include "effects/elements/HvSpotlightElement.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "effects/EffectManager.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

// A null scene or an index outside the room list, -1 included, gives null, so a stored room id can
// be passed in unchecked.
HvRoom* SpotSceneRoom(int32_t index)
{
    HvScene* scene = HvScene::Current();
    if (!scene || index < 0 || index >= scene->rooms.Count()) return nullptr;
    return scene->rooms[index];
}

// Light types (family 7): light kind (the projector's mode), the two mode
// words, lighting flag; type 3 is the spotlight with its cone.
struct LightTypeSetting {
    uint32_t kind, modeB, modeC;
    uint8_t lighting;
};
// Indexed by the type within the family. Row 1 alone turns lighting on, and row 3, the spotlight,
// alone has modeC set, which CreateOfType also copies to clipToVolume.
constexpr LightTypeSetting kLightTypeSettings[7] = {
    {1, 1, 0, 0}, {1, 1, 0, 1}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0},
};
constexpr int32_t kSpotlightType = 3;

} // namespace

HvSpotlightElement::HvSpotlightElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::Spotlight);
    duration = 600.0f;
    age = -1.0f;
}

void HvSpotlightElement::Install()
{
    // Static because Install is given its address: the table has to outlive this call.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.releaseAll = &ReleaseAll;
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        o.draw = &DrawAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Spotlight), &ops);
}

HvSpotlightElement* HvSpotlightElement::Create(const Args& a)
{
    HvSpotlightElement* e = Class::Create();
    if (!e) return nullptr;
    // A pooled element keeps what Release does not reset (a light switched
    // off, a flash's time, its last axes): the construction's values first.
    e->visible = 1;
    e->modeValue = 3;
    e->endless = 0;
    e->duration = 600.0f;
    e->direction = HvVector3(1, 0, 0);
    e->secondAxis = HvVector3(0, 1, 0);
    e->side = HvVector3(0, 0, 1);
    // The same point goes into all three copies: local is read as an offset while a node is
    // followed, fixed as a world position when none is.
    e->localStart = e->fixedStart = e->currentStart = a.start;
    e->localEnd = e->fixedEnd = e->currentEnd = a.end;
    e->ownerLink.Follow(e, a.owner);
    e->targetLink.Follow(e, a.target);
    e->room.Set(a.room);
    e->valueA = a.valueA;
    e->valueB = a.valueB;
    e->width = a.width;
    e->height = a.height;
    e->nearDistance = a.nearDistance;
    e->farDistance = a.farDistance;
    e->delay = a.delay;
    // Negative means not started. The first Update stamps the time, so the delay counts from that
    // update and not from creation.
    e->startTime = -1.0f;
    return e;
}

bool HvSpotlightElement::ReleaseAll(bool keepPersistent)
{
    Class::ReleaseAll(keepPersistent);
    // The registry is shared with the projected lights: their buffers go too
    // and are made again by their next collection.
    if (!keepPersistent) ReleaseDeviceBuffers();
    return true;
}

void HvSpotlightElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        // Update may release the element and take it off the live list, so the next one is fetched
        // beforehand.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvSpotlightElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvSpotlightElement::DrawAll(HvCamera* camera)
{
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e))
        static_cast<HvSpotlightElement*>(e)->Draw(camera);
}

HvEffectElement* HvSpotlightElement::CreateOfType(int32_t global, const void* args)
{
    if (!args) return nullptr;
    // Turns the global type number into 0 to 6 within family 7. Anything else is refused before an
    // element is taken from the pool.
    const int32_t type = global - EffectManager::GlobalIndex(7, 0);
    if (type < 0 || type >= 7) return nullptr;
    const LightTypeSetting& s = kLightTypeSettings[type];
    HvSpotlightElement* e = Create(*static_cast<const Args*>(args));
    if (!e) return nullptr;
    e->lightKind = s.kind;
    e->modeB = s.modeB;
    e->modeC = s.modeC;
    e->lighting = s.lighting;
    e->firstUpdate = 1;
    e->mode = int32_t(s.kind);
    e->skipBackFaces = s.modeB;
    e->clipToVolume = s.modeC;
    e->endless = 1;
    const HvEffectTypeFrames& t = EffectManager::TypeFrames(global);
    e->frameCount = uint32_t(t.count);
    // 8 frames of 50 ms give 400 ms. A product of zero keeps Create's 600. As the element is
    // endless, this sets only the length of one frame cycle, not a lifetime.
    if (t.frameMs * float(t.count) > 0.0f) e->duration = t.frameMs * float(t.count);
    e->sourceBlend = t.source;
    e->destinationBlend = t.destination;
    EffectManager::FillFrames(global, e->frames);
    if (type == kSpotlightType) {
        // atan2(1, 1) is a quarter of pi, so both squares below come to about 0.5 and coneDegrees
        // to about 45.
        const float half = std::atan2(1.0f, 1.0f);
        e->firstColour = HvColor{1, 1, 1, 1};
        e->secondColour = HvColor{0, 0, 0, 1};
        e->range = e->farDistance;
        e->cosineSquared = std::cos(half) * std::cos(half);
        e->sineSquared = std::sin(half) * std::sin(half);
        e->coneDegrees = half * 180.0f / 3.14159265f;
        e->sphereCentre = HvVector3();
        e->sphereRadius = e->range;
    }
    return e;
}

void HvSpotlightElement::RestoreOfType(int32_t global, HvEffectElement* element)
{
    auto* e = dynamic_cast<HvSpotlightElement*>(element);
    if (!e) return;
    EffectManager::FillFrames(global, e->frames);
    // The ids are set aside and cleared because Follow returns early when the node is unchanged.
    // If a host is not found and no node was held, the id then stays -1 and Place uses the fixed
    // point.
    const int32_t ownerId = e->ownerLink.id, targetId = e->targetLink.id;
    e->ownerLink.id = e->targetLink.id = -1;
    if (ownerId != -1) e->ownerLink.Follow(e, EffectManager::FindHost(ownerId));
    if (targetId != -1) e->targetLink.Follow(e, EffectManager::FindHost(targetId));
    if (e->room.id != -1) e->room.room = SpotSceneRoom(e->room.id);
}

HvVector3 HvSpotlightElement::SideOf(const HvVector3& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // Both forms are perpendicular to d, and the branch picks one that contains the largest
    // component, so the length cannot be zero for a unit vector. For (0, 0, 1) the first form
    // would be all zeros, while the second gives (0, 1, 0).
    HvVector3 s = (ax >= ay && ax >= az) || (ay >= ax && ay >= az) ? HvVector3(d.y, -d.x, 0) : HvVector3(0, d.z, -d.y);
    s.Normalize();
    return s;
}

void HvSpotlightElement::Update(float t)
{
    if (startTime < 0.0f) startTime = t;
    age = t - startTime;
    // The comparison is strict: with a delay of 0 the first update, at age 0, still shows nothing.
    // A hidden light also stops here, before the expiry test, though its age keeps running.
    if (!(age > delay) || !visible) return;
    firstUpdate = 0;
    Place(t);
    BuildGeometry();
    // Comes last because the element goes back to the pool here. With delay 100 and duration 600
    // it ends at the first update whose age is above 700.
    if (!endless && delay + duration < age) Release(this);
}

void HvSpotlightElement::Place(float t)
{
    modeValue = 5;
    currentStart = ownerLink.node ? HvFollowedNode::Place(*ownerLink.node, localStart) : fixedStart;
    currentEnd = targetLink.node ? HvFollowedNode::Place(*targetLink.node, localEnd) : fixedEnd;
    HvVector3 d = currentEnd - currentStart;
    // A source on its target has no direction: the axes stay as they were.
    if (d.LengthSquared() > 0.0f) {
        d.Normalize();
        direction = d;
        side = SideOf(d);
        // For direction (1, 0, 0) the side is (0, -1, 0) and this gives (0, 0, 1). The three stay
        // at right angles, as the rotation built from them below requires.
        secondAxis = side.Cross(direction);
        secondAxis.Normalize();
    }
    localPosition = currentStart;
    localRotation = HvMatrix3{direction.x, secondAxis.x, side.x, direction.y, secondAxis.y,
                              side.y,      direction.z, secondAxis.z, side.z};
    UpdateTransform();
    // The frames run over the duration; none or no duration shows the first.
    if (frames.Count() > 0) {
        int32_t frame = 0;
        if (duration > 0.0f)
            frame = int32_t(std::fmod(t - startTime - delay, duration) / duration * float(frameCount));
        // With 8 frames over 400 ms, 450 ms past the delay wraps to 50 and gives frame 1. The
        // clamp matters when frameCount is larger than the number of frames actually held.
        frame = std::clamp(frame, 0, frames.Count() - 1);
        if (frame != shownFrame) {
            shownFrame = frame;
            if (auto* state = static_cast<HvRenderState*>(frames[frame])) litStates.AddState(state);
        }
    }
    if (HvRenderDevice* device = HvRenderDevice::Get())
        litStates.AddState(device->GetState0(0, sourceBlend, destinationBlend));
    placed = 1;
}

void HvSpotlightElement::OnRelease()
{
    HvProjectedLightElement::OnRelease();
    duration = 600.0f;
    age = -1.0f;
    direction = HvVector3(1, 0, 0);
    secondAxis = HvVector3(0, 1, 0);
    side = HvVector3(0, 0, 1);
    // CreateOfType writes the cone for the spotlight type only, so it is zeroed here to keep
    // another type from inheriting it from the pool.
    range = coneDegrees = cosineSquared = sineSquared = sphereRadius = 0.0f;
}

// Order and widths must match ReadBody exactly. Frames are not written; RestoreOfType fills them
// again from the type.
void HvSpotlightElement::WriteBody(std::ostream& out) const
{
    HvProjectedLight::Write(out);
    WriteLE(out, placed);
    WriteLE(out, geometryReady);
    for (const HvVector3* v : {&currentStart, &currentEnd, &localStart, &localEnd, &fixedStart, &fixedEnd})
        HvWriteVector3(out, *v);
    WriteLE(out, ownerLink.id);
    WriteLE(out, targetLink.id);
    WriteLE(out, room.id);
    WriteLE(out, portals);
    HvWriteVector3(out, direction);
    HvWriteVector3(out, secondAxis);
    HvWriteVector3(out, side);
    WriteLE(out, sourceBlend);
    WriteLE(out, destinationBlend);
    WriteLE(out, delay);
    WriteLE(out, endless);
    WriteLE(out, duration);
    WriteLE(out, reserved[0]);
    WriteLE(out, reserved[1]);
    WriteLE(out, startTime);
    WriteLE(out, age);
    WriteLE(out, frameCount);
}

bool HvSpotlightElement::ReadBody(std::istream& in)
{
    if (!HvProjectedLight::Read(in)) return false;
    if (!ReadLE(in, placed) || !ReadLE(in, geometryReady)) return false;
    for (HvVector3* v : {&currentStart, &currentEnd, &localStart, &localEnd, &fixedStart, &fixedEnd})
        if (!HvReadVector3(in, *v)) return false;
    // The || chain reads left to right and stops at the first failure, which keeps the stream
    // order but leaves the element partly filled.
    if (!ReadLE(in, ownerLink.id) || !ReadLE(in, targetLink.id) || !ReadLE(in, room.id) || !ReadLE(in, portals) ||
        !HvReadVector3(in, direction) || !HvReadVector3(in, secondAxis) || !HvReadVector3(in, side) ||
        !ReadLE(in, sourceBlend) || !ReadLE(in, destinationBlend) || !ReadLE(in, delay) || !ReadLE(in, endless) ||
        !ReadLE(in, duration) || !ReadLE(in, reserved[0]) || !ReadLE(in, reserved[1]) || !ReadLE(in, startTime) ||
        !ReadLE(in, age) || !ReadLE(in, frameCount))
        return false;
    // The stored flag is read only to keep the stream position. It is cleared along with the
    // counts, so the light does not claim geometry it has not built.
    geometryReady = 0;
    vertexCount = indexCount = 0;
    // Place clamps its index to 0 or more, so -1 never matches and the next placement adds the
    // frame's state again.
    shownFrame = -1;
    return true;
}
