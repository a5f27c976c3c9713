/*
 * Runs lights that travel from a start to an end point and draw the room triangles they cover a
 * second time. UpdateAll takes the live elements through Update, which places the light (Move),
 * then gathers triangles into the element's arrays and copies them to its Direct3D buffers
 * (BuildGeometry); Draw shows what the last build left. The order matters: the build uses the
 * place Move set, and Draw refuses until placed and geometryReady are both set. Elements are
 * pooled, so OnRelease resets their state but keeps arrays and buffers. The static list s_buffered
 * records the elements whose buffers must go before a device reset.
 */
#include "effects/elements/HvProjectedLightElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "effects/EffectManager.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "scene/lights/HvLightMgr.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/primitives/HvSpriteListNode.h" // HvCapturedStates
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

// Turns a saved room id into a room of the current scene. With 12 rooms, ids 0 to 11 are looked
// up; -1, 12 or a missing scene give null, and a restored light without a room collects nothing.
HvRoom* LitSceneRoom(int32_t index)
{
    HvScene* scene = HvScene::Current();
    if (!scene || index < 0 || index >= scene->rooms.Count()) return nullptr;
    return scene->rooms[index];
}

constexpr DWORD kLitVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
// Bytes per vertex, which must agree with the format above and with the vertices copied by memcpy:
// position 12, diffuse colour 4, one texture coordinate pair 8.
constexpr uint32_t kLitStride = 24;

// The settings of the projectile-light types: projection mode, back-face
// and volume-clip words, lighting flag; types 3 and 4 are stamps kept off
// the live list by their caller.
struct ProjectileLightSetting {
    uint32_t kind, modeB, modeC;
    uint8_t lighting;
    // Replaces the duration worked out from distance and speed by a flat 110 ms.
    bool fixed110;
    bool stamp;
};
// Indexed by the type's number within its family, so the row order is fixed and the row count must
// match the range check in CreateOfType. Row 1 is the one with the 110 ms duration; rows 3 and 4
// are the stamps, with projector mode 1 instead of 2.
constexpr ProjectileLightSetting kProjectileLightSettings[5] = {
    {2, 1, 0, 1, false, false}, {2, 1, 1, 1, true, false}, {2, 1, 0, 1, false, false},
    {1, 1, 1, 1, false, true},  {1, 1, 1, 1, false, true},
};

} // namespace

HvProjectedLightElement::HvProjectedLightElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::ProjectedLight);
    // The lit surfaces draw with litStates; the node's own set would only
    // outlive the state-set binding in the pool.
    if (stateSet)
        if (HvStateSetBinding* sets = HvGraphNode::StateSetBinding()) sets->Release(stateSet);
    stateSet = nullptr;
    // Pooled lights die at exit and then tell the light managers' registry;
    // asking it now (this light is known to no manager yet) makes it before
    // the pool, so that it is destroyed after the pool.
    HvLightMgr::LightDestroyed(id);
}

// Takes the element out of s_buffered as well as freeing its buffers, since ReleaseDeviceBuffers
// would otherwise call FreeBuffers on a destroyed object.
HvProjectedLightElement::~HvProjectedLightElement()
{
    FreeBuffers();
    for (int32_t i = 0; i < s_buffered.Count(); ++i)
        if (s_buffered[i] == this) {
            // The last entry fills the gap, as the list's order has no meaning: removing A from A,
            // B, C leaves C, B. One removal is enough because RegisterDeviceBuffers refuses
            // duplicates.
            s_buffered[i] = s_buffered[s_buffered.Count() - 1];
            s_buffered.SetSize(s_buffered.Count() - 1);
            break;
        }
    delete[] vertices;
    delete[] indices;
}

void HvProjectedLightElement::Install()
{
    // Static because the registry is handed its address, so the table has to outlive this call.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.releaseAll = &ReleaseAll;
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        o.draw = &DrawAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ProjectedLight), &ops);
}

// Travel time in milliseconds for a speed in units per second: 10 units at speed 20 take 1000 / 20
// * 10 = 500 ms. The negated comparison also sends a NaN speed to the 1000 ms default.
float HvProjectedLightElement::Duration(const HvVector3& a, const HvVector3& b, float speed)
{
    const float length = std::sqrt((b - a).LengthSquared());
    if (length == 0.0f || !(speed > 0.0f)) return 1000.0f;
    return 1000.0f / speed * length;
}

// Sets up a plain light on the live list. The type's settings, frames, blend pair and duration are
// not set here; CreateOfType adds them afterwards.
HvProjectedLightElement* HvProjectedLightElement::Create(const Args& a)
{
    HvProjectedLightElement* e = Class::Create();
    if (!e) return nullptr;
    // A pooled element keeps what Release does not reset (a stamp turned
    // and set it last): the construction's projector first.
    e->mode = 0;
    e->skipBackFaces = e->clipToVolume = 0;
    e->localRotation = HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    e->visible = 1;
    e->modeValue = 3;
    // The same argument is stored as a local and as a fixed point, because its meaning depends on
    // the link: with an owner it is an offset in the owner's space, without one a world point. The
    // end point and the target work the same way.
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
    e->speed = a.speed;
    // Negative means not started: the first Update puts its own time here, so delay and travel
    // count from that update and not from creation.
    e->startTime = -1.0f;
    return e;
}

// Idempotent, so BuildGeometry can call it after creating either buffer without listing the
// element twice.
void HvProjectedLightElement::RegisterDeviceBuffers(HvProjectedLightElement* e)
{
    if (!e) return;
    for (int32_t i = 0; i < s_buffered.Count(); ++i)
        if (s_buffered[i] == e) return;
    s_buffered.Append(e);
}

void HvProjectedLightElement::FreeBuffers()
{
    // The device holds what is bound to it: let go of the stream and the
    // indices first, or the buffers would outlive a release before a reset
    // (every draw binds them again).
    if (vertexBuffer || indexBuffer) {
        HvRenderDevice* device = HvRenderDevice::Get();
        HvDeviceContext* context = device ? device->Context() : nullptr;
        if (IDirect3DDevice8* d3d = context ? context->device : nullptr) {
            d3d->SetStreamSource(0, nullptr, 0);
            d3d->SetIndices(nullptr, 0);
        }
    }
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    // Zero capacities go with the null pointers, so the next BuildGeometry creates both buffers
    // anew. The arrays in memory are untouched.
    vertexBufferCapacity = indexBufferCapacity = 0;
    geometryReady = 0;
}

// FreeBuffers does not alter s_buffered, so the loop can walk it directly; the list is emptied
// once at the end. Elements register again when they next create a buffer.
void HvProjectedLightElement::ReleaseDeviceBuffers()
{
    for (int32_t i = 0; i < s_buffered.Count(); ++i) s_buffered[i]->FreeBuffers();
    s_buffered.SetSize(0);
}

// With keepPersistent set the device buffers stay, because surviving elements may still draw from
// them. The result is true whatever the class's own release returned.
bool HvProjectedLightElement::ReleaseAll(bool keepPersistent)
{
    Class::ReleaseAll(keepPersistent);
    // Every pooled element that owns buffers is in the registry.
    if (!keepPersistent) ReleaseDeviceBuffers();
    return true;
}

void HvProjectedLightElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        // Read before the update, which may release the element and take it off the list.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvProjectedLightElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvProjectedLightElement::DrawAll(HvCamera* camera)
{
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e))
        static_cast<HvProjectedLightElement*>(e)->Draw(camera);
}

// Creates a light of one of the five projectile types. args must point to this class's Args, as
// the cast cannot check it; null or an index outside the family gives null.
HvEffectElement* HvProjectedLightElement::CreateOfType(int32_t global, const void* args)
{
    if (!args) return nullptr;
    const int32_t type = global - EffectManager::GlobalIndex(6, 0);
    if (type < 0 || type >= 5) return nullptr;
    const ProjectileLightSetting& s = kProjectileLightSettings[type];
    HvProjectedLightElement* e = Create(*static_cast<const Args*>(args));
    if (!e) return nullptr;
    e->lightKind = s.kind;
    e->modeB = s.modeB;
    e->modeC = s.modeC;
    e->lighting = s.lighting;
    e->mode = int32_t(s.kind);
    e->skipBackFaces = s.modeB;
    e->clipToVolume = s.modeC;
    const HvEffectTypeFrames& t = EffectManager::TypeFrames(global);
    e->frameCount = uint32_t(t.count);
    // One full cycle of the animation: 8 frames of 50 ms make 400 ms. A type without frames counts
    // as one, and a period that is still not positive becomes 1000 so that Move can divide by it.
    e->animationPeriod = t.frameMs * float(t.count > 0 ? t.count : 1);
    if (!(e->animationPeriod > 0.0f)) e->animationPeriod = 1000.0f;
    e->sourceBlend = t.source;
    e->destinationBlend = t.destination;
    EffectManager::FillFrames(global, e->frames);
    // Both ends are resolved to world points first, since the duration depends on their real
    // distance. It is measured only here: a node that moves later changes the light's path and
    // speed, not its travel time.
    const HvVector3 a = e->ownerLink.node ? HvFollowedNode::Place(*e->ownerLink.node, e->localStart) : e->fixedStart;
    const HvVector3 b = e->targetLink.node ? HvFollowedNode::Place(*e->targetLink.node, e->localEnd) : e->fixedEnd;
    e->currentStart = a;
    e->currentEnd = b;
    e->duration = s.fixed110 ? 110.0f : Duration(a, b, e->speed);
    if (s.stamp) {
        // The caller drives it and gives it back with ReleaseStamp.
        e->SetSaved(false);
        // Off the live list, UpdateAll and DrawAll no longer reach it, so the caller must call its
        // frame methods and finally ReleaseStamp.
        Class::Live().Remove(e);
        e->firstUpdate = 1;
        // Zero instead of -1 keeps Update from stamping its own start, so the age equals the time
        // the caller passes in.
        e->startTime = 0.0f;
    }
    return e;
}

// Does by hand the reset and the return to the pool, for an element that is no longer on the live
// list. Live elements are refused and go through Release.
void HvProjectedLightElement::ReleaseStamp(HvProjectedLightElement* e)
{
    if (!e || Class::Live().Contains(e)) return;
    e->OnRelease();
    Class::Pool().Release(e);
}

// Second half of loading: ReadBody brings back only ids, and this turns them into node and room
// links and refills the type's frames. An element of another class is left alone.
void HvProjectedLightElement::RestoreOfType(int32_t global, HvEffectElement* element)
{
    auto* e = dynamic_cast<HvProjectedLightElement*>(element);
    if (!e) return;
    EffectManager::FillFrames(global, e->frames);
    const int32_t ownerId = e->ownerLink.id, targetId = e->targetLink.id;
    // The saved ids are copied out and the links put back to -1 before Follow, so each link is
    // made from the unlinked state. An end without a node uses its fixed point in Move.
    e->ownerLink.id = e->targetLink.id = -1;
    if (ownerId != -1) e->ownerLink.Follow(e, EffectManager::FindHost(ownerId));
    if (targetId != -1) e->targetLink.Follow(e, EffectManager::FindHost(targetId));
    if (e->room.id != -1) e->room.room = LitSceneRoom(e->room.id);
}

// One frame of the light. With a first update at 1000, a delay of 200 and a duration of 500, it
// starts moving after 1200 and is released by the first update after 1700, unless endless.
void HvProjectedLightElement::Update(float t)
{
    if (startTime < 0.0f) startTime = t;
    age = t - startTime;
    if (!(age > delay)) return;
    firstUpdate = 0;
    Move(t);
    BuildGeometry();
    // Kept last, because the element goes back to the pool here and its fields are reset.
    if (!endless && delay + duration < age) Release(this);
}

// Places the light for time t and picks its animation frame. Expects startTime to be set and the
// delay to have passed, otherwise run would be negative.
void HvProjectedLightElement::Move(float t)
{
    modeValue = 5;
    currentStart = ownerLink.node ? HvFollowedNode::Place(*ownerLink.node, localStart) : fixedStart;
    currentEnd = targetLink.node ? HvFollowedNode::Place(*targetLink.node, localEnd) : fixedEnd;
    const float run = t - startTime - delay;
    // Fraction of the way covered, starting over after each duration: with 500 ms, a run of 750
    // gives 250 / 500 = 0.5. An endless light therefore repeats its flight.
    const float along = duration > 0.0f ? std::fmod(run, duration) / duration : 0.0f;
    localPosition = currentStart + (currentEnd - currentStart) * along;
    UpdateTransform();
    if (frames.Count() > 0 && animationPeriod > 0.0f) {
        int32_t frame = int32_t(std::fmod(run, animationPeriod) / animationPeriod * float(frameCount));
        // frameCount comes from the type or the stream while frames is filled separately, so the
        // index is held to the frames present. With 8 frames over 400 ms, a run of 450 gives 50 /
        // 400 * 8 = frame 1.
        frame = std::clamp(frame, 0, frames.Count() - 1);
        // The state is added only when the frame changes. This relies on shownFrame going back to
        // -1 whenever litStates is cleared, or a reused element would miss its first texture.
        if (frame != shownFrame) {
            shownFrame = frame;
            if (auto* state = static_cast<HvRenderState*>(frames[frame])) litStates.AddState(state);
        }
    }
    if (HvRenderDevice* device = HvRenderDevice::Get()) litStates.AddState(device->GetState0(0, sourceBlend, destinationBlend));
    placed = 1;
}

// Appends one node's lit triangles to the element's arrays and moves the new vertices into world
// space. The arrays may grow in the call, so pointers into them must not be kept across it.
void HvProjectedLightElement::Collect(const HvGeometryNode& geometry)
{
    HvLightAsProjector projector(*this);
    HvProjectedMeshBuilder builder;
    builder.projector = &projector;
    // Vertices before this index came from earlier nodes and are already in world space; moving
    // them again would displace them.
    const uint32_t first = vertexCount;
    builder.BuildArrays(geometry, vertices, indices, vertexCount, indexCount, vertexCapacity, indexCapacity);
    // The builder keeps the node's own positions; the draw is in world space
    // (identity world matrix), so a room node that is not at the origin
    // would be lit in the wrong place. Map rooms are seldom turned or
    // scaled: those are only moved.
    static constexpr HvMatrix3 kUnturned{1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (geometry.worldRotation == kUnturned && geometry.worldScale == 1.0f) {
        const HvVector3& at = geometry.worldPosition;
        for (uint32_t i = first; i < vertexCount; ++i) {
            // For a room at (100, 0, 50), the vertex (1, 2, 3) becomes (101, 2, 53).
            vertices[i].x += at.x;
            vertices[i].y += at.y;
            vertices[i].z += at.z;
        }
        return;
    }
    for (uint32_t i = first; i < vertexCount; ++i) {
        const HvVector3 p = HvFollowedNode::Place(geometry, HvVector3(vertices[i].x, vertices[i].y, vertices[i].z));
        vertices[i].x = p.x;
        vertices[i].y = p.y;
        vertices[i].z = p.z;
    }
}

// Collects the lit triangles and uploads them. Without a room the counts are left alone, so arrays
// that are already filled are uploaded as they stand.
void HvProjectedLightElement::BuildGeometry()
{
    if (room.room) {
        vertexCount = indexCount = 0;
        if (room.room->geometry) Collect(*room.room->geometry);
        if (portals) {
            // Radius of the sphere tested against each portal: the larger side of the projection
            // in mode 2, the far distance in the other modes.
            const float reach = mode == 2 ? std::max(width, height) : farDistance;
            for (HvPortal* portal : room.room->portals) {
                if (!portal) continue;
                HvVector3 nearest;
                float distance = 0.0f;
                if (!portal->SphereTest(worldPosition, reach, nearest, distance)) continue;
                HvRoom* other = portal->GetOtherRoom(room.room);
                if (other && other != room.room && other->geometry) Collect(*other->geometry);
            }
        }
    }
    if (vertexCount == 0 || indexCount == 0) {
        geometryReady = 0;
        return;
    }
    // Stays 0 until both copies have succeeded, so each early return below leaves Draw with
    // nothing to show instead of half-updated buffers.
    geometryReady = 0;
    HvRenderDevice* device = HvRenderDevice::Get();
    HvDeviceContext* context = device ? device->Context() : nullptr;
    IDirect3DDevice8* d3d = context ? context->device : nullptr;
    if (!d3d) return;
    constexpr DWORD kDynamicWriteOnly = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC; // 0x208
    // The buffer is sized by the array's capacity, not by this frame's count, so it is made again
    // only when the array has grown. After a refusal pointer and capacity are cleared, and the
    // next build tries again.
    if (vertexBufferCapacity < vertexCapacity || !vertexBuffer) {
        if (vertexBuffer) vertexBuffer->Release();
        vertexBuffer = nullptr;
        vertexBufferCapacity = 0;
        if (d3d->CreateVertexBuffer(vertexCapacity * kLitStride, kDynamicWriteOnly, kLitVertexFormat, D3DPOOL_DEFAULT,
                                    &vertexBuffer) != D3D_OK)
            vertexBuffer = nullptr;
        if (!vertexBuffer) return;
        vertexBufferCapacity = vertexCapacity;
        // Buffers in the default pool must be released before a Direct3D 8 device can be reset,
        // hence the registration and the release hook.
        RegisterDeviceBuffers(this);
        HvRenderDevice::AddReleaseHook(&ReleaseDeviceBuffers);
    }
    if (indexBufferCapacity < indexCapacity || !indexBuffer) {
        if (indexBuffer) indexBuffer->Release();
        indexBuffer = nullptr;
        indexBufferCapacity = 0;
        if (d3d->CreateIndexBuffer(indexCapacity * 2, kDynamicWriteOnly, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                   &indexBuffer) != D3D_OK)
            indexBuffer = nullptr;
        if (!indexBuffer) return;
        indexBufferCapacity = indexCapacity;
        RegisterDeviceBuffers(this);
    }
    BYTE* bytes = nullptr;
    // Discard lets the driver hand out fresh memory while the previous contents are still being
    // drawn. Only the used part is then written.
    if (vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD) != D3D_OK || !bytes) return;
    std::memcpy(bytes, vertices, size_t(vertexCount) * kLitStride);
    vertexBuffer->Unlock();
    bytes = nullptr;
    if (indexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD) != D3D_OK || !bytes) return;
    std::memcpy(bytes, indices, size_t(indexCount) * 2);
    indexBuffer->Unlock();
    geometryReady = 1;
}

// Draws the last uploaded triangles; the camera is not used.
bool HvProjectedLightElement::Draw(HvCamera*)
{
    HvRenderDevice::ReclaimStates();
    if (!visible || !placed || !geometryReady || !vertexCount || !indexCount || !vertexBuffer || !indexBuffer)
        return false;
    HvRenderDevice* device = HvRenderDevice::Get();
    HvDeviceContext* context = device ? device->Context() : nullptr;
    IDirect3DDevice8* d3d = context ? context->device : nullptr;
    if (!d3d) return false;
    // Collect has already put the vertices in world space, so a world matrix left by an earlier
    // draw would move them a second time.
    device->SetWorldMatrix(HvDeviceContext::Identity());
    d3d->SetRenderState(D3DRS_VERTEXBLEND, 0);
    // Resolved over the states in effect, as a scene walk would: an
    // unresolved set applies nothing.
    HvCapturedStates captured(&litStates);
    litStates.Apply();
    HvPrimitiveMesh mesh;
    mesh.vertexBuffer = vertexBuffer;
    mesh.indexBuffer = indexBuffer;
    mesh.fvf = kLitVertexFormat;
    mesh.vertexType = 0;
    mesh.vertexCount = vertexCount;
    mesh.triangleCount = indexCount / 3;
    mesh.lightingMode = 0;
    device->DrawBatch1(mesh, 2);
    return true;
}

// Freezes the point that hung on the node at its present world place. This must come before Drop,
// which ends the link; afterwards Move uses the fixed point. The two tests are separate because
// one node can be both owner and target.
void HvProjectedLightElement::DetachOwner(HvTransformNode* n)
{
    if (n && n == ownerLink.node) {
        fixedStart = HvFollowedNode::Place(*n, localStart);
        ownerLink.Drop(this);
    }
    if (n && n == targetLink.node) {
        fixedEnd = HvFollowedNode::Place(*n, localEnd);
        targetLink.Drop(this);
    }
    // Whatever let go, the light ends a second later.
    endless = 0;
    duration = age + 1000.0f;
    HvEffectElement::DetachOwner(n);
}

void HvProjectedLightElement::SetRoom(const void* r, int32_t roomId)
{
    room.room = static_cast<HvRoom*>(const_cast<void*>(r));
    room.id = roomId;
}

// Puts the element back to its defaults before it is reused. Vertex and index counts go to zero,
// but the arrays, device buffers and their capacities stay, so the next light need not allocate
// them again.
void HvProjectedLightElement::OnRelease()
{
    placed = geometryReady = 0;
    litStates.Clear();
    speed = 1.0f;
    width = height = nearDistance = 1.0f;
    farDistance = 100.0f;
    delay = 0.0f;
    valueA = valueB = 0;
    room.Set(nullptr);
    portals = 0;
    targetLink.Drop(this);
    ownerLink.Drop(this);
    currentStart = currentEnd = localStart = localEnd = fixedStart = fixedEnd = HvVector3();
    frames.SetSize(0);
    // Belongs with clearing litStates above: it makes the next Move add its frame's state again.
    shownFrame = -1;
    endless = 0;
    duration = 1000.0f;
    animationPeriod = 1000.0f;
    age = 0.0f;
    startTime = -1.0f;
    frameCount = 0;
    vertexCount = indexCount = 0;
    lightKind = modeB = modeC = 0;
    // The projector's switches too: the next type sets its own, a plain create none.
    mode = 0;
    skipBackFaces = clipToVolume = 0;
    lighting = firstUpdate = 0;
    HvEffectElement::OnRelease();
}

// The fields carry no tags or sizes, so ReadBody must read the same fields in the same order and
// widths; a change here needs the same change there.
void HvProjectedLightElement::WriteBody(std::ostream& out) const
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
    WriteLE(out, duration);
    WriteLE(out, spareA[0]);
    WriteLE(out, spareA[1]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) WriteLE(out, orientation.m[r * 3 + c]);
    WriteLE(out, sourceBlend);
    WriteLE(out, destinationBlend);
    WriteLE(out, delay);
    WriteLE(out, endless);
    WriteLE(out, animationPeriod);
    WriteLE(out, spareB[0]);
    WriteLE(out, spareB[1]);
    WriteLE(out, startTime);
    WriteLE(out, age);
    WriteLE(out, frameCount);
    WriteLE(out, speed);
}

// Stops at the first failed read and returns false, with the fields before it already overwritten,
// so a failed element should not be used.
bool HvProjectedLightElement::ReadBody(std::istream& in)
{
    if (!HvProjectedLight::Read(in)) return false;
    if (!ReadLE(in, placed) || !ReadLE(in, geometryReady)) return false;
    for (HvVector3* v : {&currentStart, &currentEnd, &localStart, &localEnd, &fixedStart, &fixedEnd})
        if (!HvReadVector3(in, *v)) return false;
    if (!ReadLE(in, ownerLink.id) || !ReadLE(in, targetLink.id) || !ReadLE(in, room.id) || !ReadLE(in, portals) ||
        !ReadLE(in, duration) || !ReadLE(in, spareA[0]) || !ReadLE(in, spareA[1]))
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!ReadLE(in, orientation.m[r * 3 + c])) return false;
    if (!ReadLE(in, sourceBlend) || !ReadLE(in, destinationBlend) || !ReadLE(in, delay) || !ReadLE(in, endless) ||
        !ReadLE(in, animationPeriod) || !ReadLE(in, spareB[0]) || !ReadLE(in, spareB[1]) || !ReadLE(in, startTime) ||
        !ReadLE(in, age) || !ReadLE(in, frameCount) || !ReadLE(in, speed))
        return false;
    // Collected again by the next update; the links come back through the
    // type's restore.
    geometryReady = 0;
    vertexCount = indexCount = 0;
    shownFrame = -1;
    return true;
}
