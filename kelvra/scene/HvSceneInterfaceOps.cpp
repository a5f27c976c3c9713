// The scene interface's services over the render scene, its rooms, portals
// and scene nodes, and the geometry of loaded models.
#include "scene/HvSceneInterface.h"

#include <algorithm>

#include "foundation/HvFloatToInt.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvRay.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "scene/rooms/HvSimpleSky.h"

namespace {

// Opaque black is the starting colour handed to the lighting calls below, so that light adds up
// from nothing.
const HvVertexColour kBlack{0, 0, 0, 1};
const HvVertexColour kWhite{1, 1, 1, 1};
// A render light of this type is one of the room's special light nodes.
constexpr uint32_t kSpecialLightType = 8;

HvNode* NodeOf(HvNodeInterface* object) { return object ? object->AsNode() : nullptr; }

HvGeometryNode* AsGeometry(HvTransformNode* n)
{
    return n && n->IsGeometry() ? static_cast<HvGeometryNode*>(n) : nullptr;
}

// As with geometry, the kind test must come before the static cast; null and other kinds give
// null.
HvLight* AsLight(HvTransformNode* n) { return n && n->IsLight() ? static_cast<HvLight*>(n) : nullptr; }

// Nothing is checked here, so every method that goes through it needs a valid model and a part
// number within its count.
const HvMeshPart* PartOf(const HvGeometryNode* model, int32_t part) { return model->parts[part]; }

// The installed line-of-sight hook, asked by the static lighting's
// occlusion test (which wants "blocked").
HvSceneInterface::LightLineOfSight g_lineOfSight = nullptr;

bool BlockedByWorld(const HvVector3& centre, const HvVector3& lightPoint, HvGeometryNode* /*model*/)
{
    // The hook answers "can be seen" and the occlusion test wants "blocked", hence the negation.
    // With no hook installed nothing is blocked. The hook gets the light's point first and the
    // centre second, the reverse of this function's own parameters.
    return g_lineOfSight && !g_lineOfSight(lightPoint, centre, nullptr);
}

// Walks the node's children in order (the count is read again after each).
template <class Visit>
void EachChild(HvNode& node, Visit visit)
{
    // The visitor is taken by value, so one that gathers a result must capture it by reference, as
    // those below do.
    for (int32_t i = 0; i < node.children.Count(); ++i) visit(node.children[i]);
}

// Returns whether any light was met anywhere below the node, not whether one changed: a light
// already in the wanted state counts too.
bool EnableLights(HvNode& node, bool enabled)
{
    bool met = false;
    EachChild(node, [&](HvTransformNode* c) {
        if (HvLight* light = AsLight(c)) {
            light->enabled = enabled ? 1 : 0;
            met = true;
        } else if (HvNode* group = HvNode::AsGroup(c)) {
            // The recursive call stands on the left of the "or" on purpose. The other way round,
            // it would be skipped once a light had been met, and the lights of later groups would
            // keep their old state.
            met = EnableLights(*group, enabled) || met;
        }
    });
    return met;
}

void ListLights(HvNode& node, HvRoom& room, bool add)
{
    EachChild(node, [&](HvTransformNode* c) {
        if (HvLight* light = AsLight(c)) {
            // Adding and removing choose the list by the same test. A light's type must therefore
            // stay the same while it is registered, or removal would look for it in the wrong
            // list.
            const bool special = light->lightType == kSpecialLightType;
            if (add)
                special ? room.AddSpecialLightNode(light) : room.AddLightNode(light);
            else
                special ? room.RemoveSpecialLightNode(light) : room.RemoveLightNode(light);
        } else if (HvNode* group = HvNode::AsGroup(c)) {
            ListLights(*group, room, add);
        }
    });
}

// A depth-first search in child order in which the first match ends the walk. The parent handed
// back is the group directly holding the matching geometry, which may lie well below the node
// first asked. On failure both outputs are left alone.
bool FindMarkerIn(HvNode& node, const HvString& name, HvNode*& parent, const HvNamedLocator*& found)
{
    for (int32_t i = 0; i < node.children.Count(); ++i) {
        HvTransformNode* c = node.children[i];
        if (const HvGeometryNode* g = AsGeometry(c)) {
            if (const HvNamedLocator* marker = g->FindPart(name)) {
                parent = &node;
                found = marker;
                return true;
            }
        } else if (HvNode* group = HvNode::AsGroup(c)) {
            if (FindMarkerIn(*group, name, parent, found)) return true;
        }
    }
    return false;
}

// One channel of a packed colour: 0 to 255, never past its byte.
uint32_t Channel(float value)
{
    // The clamp is made while the value is still signed, so a negative one becomes 0 instead of a
    // huge unsigned number. A value of 1.5 gives 382 or 383 and is held at 255; unclamped, it
    // would spill into the next channel once shifted.
    const int32_t v = HvFloatToInt(value * 255.0f);
    return uint32_t(std::clamp(v, 0, 255));
}

} // namespace

// The occlusion test is a plain static function pointer with no interface to ask, so the hook is
// also kept in a file-wide variable. That makes it common to all interfaces: the last hook set is
// the one in force.
void HvSceneInterface::SetLightLineOfSightHook(LightLineOfSight hook)
{
    hooks_.lineOfSight = hook;
    g_lineOfSight = hook;
    // A null hook also removes the test itself, so no occlusion call is made just to be told that
    // nothing blocks.
    HvSceneNode::sOcclusionTest = hook ? &BlockedByWorld : nullptr;
}

// ------------------------------------------------------------------ models

const HvMeshFace* HvSceneInterface::GetFace(const HvGeometryNode* model, int32_t part, int32_t face) const
{
    // Points into the part's own face list and not to a copy, so it holds only as long as that
    // list is neither resized nor freed.
    return &PartOf(model, part)->Faces()[face];
}

int32_t HvSceneInterface::GetFaceCount(const HvGeometryNode* model, int32_t part) const
{
    return PartOf(model, part)->Faces().Count();
}

void HvSceneInterface::GetFaceVertices(const HvGeometryNode* model, int32_t part, int32_t face, uint32_t& a,
                                       uint32_t& b, uint32_t& c) const
{
    // Takes two steps, from face corner to part vertex and from there to the geometry's position.
    // In a debug box built by AttachDebugBox, face 4 has corners 8, 9 and 10, which give positions
    // 1, 5 and 6. The results fit GetVertex, not the part's normals or colours.
    const HvMeshPart* p = PartOf(model, part);
    const HvMeshFace& f = p->Faces()[face];
    a = p->GetPositionIndex(int32_t(f.corner[0]));
    b = p->GetPositionIndex(int32_t(f.corner[1]));
    c = p->GetPositionIndex(int32_t(f.corner[2]));
}

const HvVector3* HvSceneInterface::GetVertex(const HvGeometryNode* model, int32_t index) const
{
    return &model->positions[index];
}

HvSphere HvSceneInterface::GetPartBounds(const HvGeometryNode* model, int32_t part) const
{
    return PartOf(model, part)->localSphere;
}

int32_t HvSceneInterface::GetMarkerCount(const HvGeometryNode* model) const { return model->locators.Count(); }

void HvSceneInterface::GetMarker(const HvGeometryNode* model, int32_t index, HvVector3& position,
                                 HvString& name) const
{
    const HvNamedLocator& marker = model->locators[index];
    position = marker.position;
    name = marker.name;
}

bool HvSceneInterface::FindMarkerPosition(const HvGeometryNode* model, const HvString& name,
                                          HvVector3& position) const
{
    const HvNamedLocator* marker = model->FindPart(name);
    // When the marker is missing, the position keeps the caller's value, so a default set
    // beforehand survives.
    if (!marker) return false;
    position = marker->position;
    return true;
}

void HvSceneInterface::VisitVertices(const HvGeometryNode* model, HvPointVisitor& visitor) const
{
    // The points are passed on as stored, in the model's own frame, with no world transform
    // applied.
    for (const HvVector3& v : model->positions) visitor.Point(v);
}

void HvSceneInterface::ResetGeometryLighting(HvGeometryNode* model, int32_t mode)
{
    // The old device resources are let go before the mode changes, so none made for the former
    // mode stay in use.
    model->ReleaseDeviceResources();
    model->SetLightingMode(mode, 0);
    // Mode 3 takes no lighting pass here: its parts become plain white and the geometry is marked
    // for rebuilding. Any other mode starts its lighting afresh from black.
    if (mode == 3) {
        model->deviceDirty = 1;
        for (HvMeshPart* p : model->parts) p->SetColourAll(kWhite);
    } else {
        model->BeginLighting(kBlack);
    }
}

// ------------------------------------------------------------------ frames

void HvSceneInterface::WorldToLocalPoints(const HvTransformNode* node, HvVector3& a, HvVector3& b) const
{
    // Undoes the node's transform in reverse order: position off first, then rotation, then scale.
    // For an unturned node at x = 10 with scale 2, world x = 14 becomes (14 - 10) * 0.5 = 2. Both
    // points are changed in place.
    const float inverse = 1.0f / node->worldScale;
    for (HvVector3* p : {&a, &b}) {
        HvVector3 local;
        // The transposed matrix serves as the inverse, which holds only while worldRotation is a
        // pure rotation; scale is kept apart in worldScale for that reason.
        HvMatrix3::TransformTransposed(local, *p - node->worldPosition, node->worldRotation);
        *p = local * inverse;
    }
}

HvRay& HvSceneInterface::WorldToLocalRay(HvRay& out, const HvTransformNode* node, const HvRay& ray) const
{
    // WorldToLocalPoints converts two points at a time, so the origin is given a throwaway
    // partner.
    HvVector3 origin = ray.origin, unused = ray.origin;
    WorldToLocalPoints(node, origin, unused);
    HvVector3 direction;
    // The direction is turned but not scaled, so it keeps its length. A distance measured along
    // the local ray must be multiplied by worldScale to be a world distance.
    HvMatrix3::TransformTransposed(direction, ray.direction, node->worldRotation);
    // Written only after both parts have been read, so out may be the same ray as the input.
    out = HvRay(origin, direction);
    return out;
}

void HvSceneInterface::LocalToWorldRay(const HvTransformNode* node, HvVector3& point, HvVector3& direction) const
{
    HvVector3 turned;
    HvMatrix3::Transform(turned, node->worldRotation, point);
    // The forward transform scales before it moves: local x = 2 on a node with scale 2 at x = 10
    // gives 2 * 2 + 10 = 14, the reverse of WorldToLocalPoints. The direction below is just
    // turned.
    point = turned * node->worldScale + node->worldPosition;
    HvMatrix3::Transform(turned, node->worldRotation, direction);
    direction = turned;
}

HvSphere HvSceneInterface::GetLocalBounds(const HvTransformNode* node) const { return node->localSphere; }

HvSphere HvSceneInterface::GetObjectBounds(const HvTransformNode* node) const { return node->worldSphere; }

HvSphere& HvSceneInterface::CopyObjectBounds(const HvTransformNode* node, HvSphere& out) const
{
    out = node->worldSphere;
    return out;
}

int32_t HvSceneInterface::GetLightingMode(const HvTransformNode* node) const { return node->lightingMode; }

// ------------------------------------------------------------------ trees

void HvSceneInterface::CollectGroupChildren(HvNodeInterface* object, HvArray<HvNodeInterface*>& list) const
{
    HvNode* node = NodeOf(object);
    if (!node) return;
    // Direct children only. Lights and geometry are passed over, and groups inside a child group
    // are not listed; the list is added to, not emptied first.
    EachChild(*node, [&](HvTransformNode* c) {
        if (HvNode* group = HvNode::AsGroup(c)) list.Append(group->AsInterface());
    });
}

int32_t HvSceneInterface::CountGroupChildren(HvNodeInterface* object) const
{
    HvNode* node = NodeOf(object);
    int32_t count = 0;
    if (node)
        EachChild(*node, [&](HvTransformNode* c) { count += HvNode::AsGroup(c) ? 1 : 0; });
    return count;
}

bool HvSceneInterface::SetLightNodesEnabled(HvNodeInterface* object, bool enabled)
{
    HvNode* node = NodeOf(object);
    // False covers both an object without a node and a tree that holds no light.
    return node && EnableLights(*node, enabled);
}

void HvSceneInterface::RegisterLightNodes(HvNodeInterface* object, HvRoom* room)
{
    if (HvNode* node = NodeOf(object); node && room) ListLights(*node, *room, true);
}

void HvSceneInterface::UnregisterLightNodes(HvNodeInterface* object, HvRoom* room)
{
    if (HvNode* node = NodeOf(object); node && room) ListLights(*node, *room, false);
}

bool HvSceneInterface::FindMarker(HvNodeInterface* object, const HvString& name, HvNodeInterface*& owner,
                                  HvVector3& position, HvQuaternion& orientation) const
{
    HvNode* node = NodeOf(object);
    HvNode* parent = nullptr;
    const HvNamedLocator* marker = nullptr;
    // The three outputs are written only after a match, so on false they still hold what the
    // caller put there.
    if (!node || !FindMarkerIn(*node, name, parent, marker)) return false;
    owner = parent->AsInterface();
    // Position and rotation are the marker's own stored values; they are not brought into the
    // owner's frame or the world's.
    position = marker->position;
    orientation = marker->rotation;
    return true;
}

// Deleting null does nothing, so an object without a node is simply ignored.
void HvSceneInterface::DeleteNode(HvNodeInterface* object) { delete NodeOf(object); }

HvNodeInterface* HvSceneInterface::GetGraphInterface(HvNode* node) const
{
    return node ? node->AsInterface() : nullptr;
}

HvNodeInterface* HvSceneInterface::GetParentInterface(HvNodeInterface* object) const
{
    HvNode* node = NodeOf(object);
    return node ? GetParentInterfaceOfNode(node) : nullptr;
}

HvNodeInterface* HvSceneInterface::GetParentInterfaceOfNode(HvTransformNode* node) const
{
    // A node at the top of its tree, or one whose parent is not a group, has no parent interface
    // and gives null.
    HvNode* parent = node ? HvNode::AsGroup(node->parent) : nullptr;
    return parent ? parent->AsInterface() : nullptr;
}

// ------------------------------------------------------------------ portals and rooms

bool HvSceneInterface::PortalIntersectRay(const HvPortal* portal, const HvRay& ray, HvVector3& point,
                                          float& t) const
{
    return portal->IntersectRay(ray, point, t);
}

bool HvSceneInterface::PortalSweepSphere(const HvPortal* portal, const HvVector3& origin, const HvVector3& spare,
                                         float radius, const HvVector3& direction, HvVector3& point,
                                         float& t) const
{
    return portal->SweepSphere(origin, spare, radius, direction, point, t);
}

void HvSceneInterface::PortalClosestPoint(const HvPortal* portal, const HvVector3& point, HvVector3& nearest) const
{
    portal->ClosestPoint(point, nearest);
}

void HvSceneInterface::VisitRoomPoints(const HvRoom* room, HvPointVisitor& visitor) const
{
    // A room without geometry still has its portal corners visited, so the visitor may get points
    // from either source or from none.
    if (room->geometry) VisitVertices(room->geometry, visitor);
    for (const HvPortal* p : room->portals)
        for (const HvVector3& corner : p->corners) visitor.Point(corner);
}

void HvSceneInterface::ReleaseRoomGeometry(HvRoom* room, bool release) { room->ReleaseGeometry(release); }

HvNodeInterface* HvSceneInterface::GetRoomContent(HvRoom* room) const { return room->contentNode.AsInterface(); }

void* HvSceneInterface::GetSimRoom(const HvRoom* room) const { return room->simRoom; }

// Only raises the flag; no lighting is done during this call.
void HvSceneInterface::MarkRoomForRelight(HvRoom* room) { room->relightPending = true; }

bool HvSceneInterface::AreRoomLightsOn(const HvRoom* room) const { return room->lightsOn; }

void HvSceneInterface::SetRoomLightsOn(HvRoom* room, bool on)
{
    // ToggleLights takes no target state, so the comparison is what makes this a setter: asking
    // twice for the same state changes nothing the second time.
    if (room->lightsOn != on) room->ToggleLights();
}

// ------------------------------------------------------------------ the render scene

void HvSceneInterface::RelightAllRooms()
{
    if (HvScene* scene = HvScene::Current()) scene->RelightAll(kBlack, 1);
}

HvSceneNode* HvSceneInterface::CreateSceneNode()
{
    HvScene* scene = HvScene::Current();
    return scene ? scene->CreateSceneNode() : nullptr;
}

void HvSceneInterface::DestroySceneNode(HvSceneNode* node)
{
    HvScene* scene = HvScene::Current();
    if (!scene || !node) return;
    // The node is deleted only if it is found in the current scene's list; one that is not there
    // is left alone.
    HvArray<HvSceneNode*>& list = scene->sceneNodes;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list[i] != node) continue;
        // The last entry fills the gap, so removal moves just one element but does not keep the
        // list's order. When the node is itself the last entry, it is copied onto itself and then
        // cut off.
        list[i] = list[list.Count() - 1];
        list.SetSize(list.Count() - 1);
        delete node;
        return;
    }
}

void HvSceneInterface::DestroyScene()
{
    delete HvScene::Current(); // takes itself back
}

bool HvSceneInterface::CreateSimpleSky(const HvString& name)
{
    HvScene* scene = HvScene::Current();
    if (!scene) return false;
    // A sky whose model failed to load would only draw nothing in place of
    // the one the scene has: it goes, as a failed mission sky does.
    auto* sky = new HvSimpleSky;
    if (!sky->Load(name)) {
        delete sky;
        return false;
    }
    // The sky passes to the scene here; this method deletes it only on the failed path above.
    scene->SetSky(sky);
    return true;
}

void HvSceneInterface::UpdateDynamicLighting()
{
    if (HvScene* scene = HvScene::Current()) scene->UpdateDynamicLighting();
}

void HvSceneInterface::CheckSunLights()
{
    if (HvScene* scene = HvScene::Current()) scene->CheckSunLights();
}

void HvSceneInterface::ScaleOutdoorVertexColours(float factor)
{
    HvScene* scene = HvScene::Current();
    if (!scene) return;
    for (HvRoom* room : scene->rooms) {
        HvGeometryNode* g = room->geometry;
        // Which rooms are scaled is decided by the name of their geometry alone: it must start
        // with "1".
        if (!g || !g->name.StartsWith("1")) continue;
        for (HvMeshPart* p : g->parts) {
            for (int32_t k = 0; k < p->VertexCount(); ++k) {
                // The factor is applied to the colour the part has now, with no original kept
                // here, so repeated calls multiply. A channel that was cut off at full brightness
                // does not regain its old value from a later, smaller factor.
                const HvVertexColour c = p->GetColour(k);
                // Packed as alpha, red, green, blue from the highest byte down. Alpha is left out
                // of the scaling, so translucency does not change with brightness.
                p->SetPackedColour(k, Channel(c.a) << 24 | Channel(factor * c.r) << 16 | Channel(factor * c.g) << 8 |
                                          Channel(factor * c.b));
            }
            // Both the part and its geometry are marked, and the scene is told a restore is
            // pending, since the new colours have so far been written only to the mesh data.
            p->deviceDirty = 1;
        }
        g->deviceDirty = 1;
        scene->restorePending = true;
    }
}

void HvSceneInterface::LightSceneNode(HvSceneNode* node)
{
    if (!node) return;
    // The flag is set even when the node is in no room; lighting it at once needs a room, since
    // that is where LightObject is asked.
    node->dynamicallyLit = 1;
    if (HvRoom* room = node->GetRoom()) room->LightObject(*node, kBlack);
}
