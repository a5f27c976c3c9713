/*
 * Keeps an object's cached world placement and its membership in rooms, portals and voxels in
 * step. A change only sets dirty flags; the first reader recomputes centre, rotation and radius
 * from the shape and scene node. UpdateRoom uses that centre to find room and level,
 * RelinkToVoxels does nothing until there is a room, and QueryWorldBox supplies the box for
 * linking. Dirty marks, room updates and relinking run down through the children, while the
 * destructor undoes the links of this object alone.
 */
#include "world/HvSimController.h"

#include "foundation/HvLog.h"
#include "foundation/HvVector3.h"
#include "scene/HvSceneInterface.h"
#include "scene/HvSimShape.h"
#include "scene/geometry/HvGeometryNode.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"


HvSimController::HvSimController(const HvString& objectName) : name(objectName) {}

// SetRoom is virtual, but from this destructor the call runs this class's version, whatever a
// subclass overrides. It has to come before the shape is removed, since it still sets the shape's
// render room.
HvSimController::~HvSimController()
{
    ClearPortalLinks();
    ClearPolygonLinks();
    SetRoom(nullptr);
    if (HvSimScene::Get() && !parent && bounds)
        if (HvSceneInterface* scene = HvSceneInterface::Get()) {
            scene->RemoveSceneObject(bounds);
            bounds = nullptr;
        }
    delete localGrid;
    localGrid = nullptr;
    voxelLinks.UnlinkAllInControllerChain();
}

// ---- hit codes and hooks: the base encodes nothing

void HvSimController::EncodeHitPart(uint8_t, uint32_t*) {}
void HvSimController::EncodeHitMaterial(const HvModelPolygon*, uint32_t*) {}
uint32_t HvSimController::DecodeHitPart(uint32_t) { return 0; }
int32_t HvSimController::DecodeHitMaterial(uint32_t) { return -1; }
bool HvSimController::QueryHook(void*, void*, void*) { return true; }
void HvSimController::NotifyHook(void*) {}
void HvSimController::IdleHook() {}

// ---- placement

void HvSimController::UpdateWorldBounds()
{
    // Cleared before the early return too: with no shape or node the cached values stand until
    // something marks the object dirty again.
    positionDirty = 0;
    transformDirty = 0;
    if (!bounds || !sceneNode) return; // callers attach both before placing the object
    const int32_t kind = bounds->GetTransformKind();
    // Kind 0 takes the node's values as local to the shape, so they are rotated, scaled, then
    // moved. Unrotated, local centre (1, 0, 0) at scale 2 and shape position (10, 0, 0) gives (12,
    // 0, 0), and radius 0.5 becomes 1.
    if (kind == 0) {
        const HvQuaternion q = bounds->GetWorldRotation();
        const float scale = bounds->GetWorldScale();
        HvVector3 c;
        q.RotateVector(c, sceneNode->GetLocalCentre());
        worldCentre = c * scale + bounds->GetWorldPosition();
        worldRotation = q * sceneNode->GetLocalRotation();
        worldRadius = sceneNode->GetRadius() * scale;
        return;
    }
    // For the other kinds the node's values are taken as world values; all but kind 1 refresh the
    // shape before they are read.
    if (kind != 1) bounds->Refresh();
    worldCentre = sceneNode->GetLocalCentre();
    worldRotation = sceneNode->GetLocalRotation();
    worldRadius = sceneNode->GetRadius();
}

void HvSimController::InvalidateWorldBounds()
{
    transformDirty = 1;
    if (sceneNode) sceneNode->Invalidate();
    for (HvSimController* child : children)
        if (child) child->InvalidateWorldBounds();
}

void HvSimController::MarkBoundsDirty()
{
    positionDirty = 1;
    transformDirty = 1;
    for (HvSimController* child : children)
        if (child) child->MarkBoundsDirty();
}

const HvVector3& HvSimController::WorldCentre()
{
    if (BoundsDirty()) UpdateWorldBounds();
    return worldCentre;
}

const HvQuaternion& HvSimController::WorldRotation()
{
    if (BoundsDirty()) UpdateWorldBounds();
    return worldRotation;
}

float HvSimController::WorldRadius()
{
    if (BoundsDirty()) UpdateWorldBounds();
    return worldRadius;
}

// ---- room and level

void HvSimController::SetRoom(HvSimRoom* newRoom)
{
    // Spares the object leaving and re-entering the same list. Below, both rooms are called while
    // the room field still holds the old one.
    if (newRoom == room) return;
    if (room) room->RemoveController(this);
    if (newRoom) newRoom->AddController(this);
    room = newRoom;
    if (!parent && bounds) bounds->SetRenderRoom(newRoom ? newRoom->renderRoom : HvSimShape::kNoRenderRoom);
}

// The hint is tried first, then the whole scene. Children are handed the room found: if hint A
// fails and the scene finds a level in B, they get B; if nothing is found, they still get A.
void HvSimController::UpdateRoom(HvSimRoom* hint)
{
    HvSimRoom* handed = hint;
    bool found = false;
    if (hint) {
        if (HvSimLevel* l = hint->FindFloorLevel(WorldCentre())) {
            SetRoom(hint);
            level = l;
            found = true;
        }
    }
    if (!found) {
        HvSimScene* scene = HvSimScene::Get();
        HvSimLevel* l = scene ? scene->FindLevelAtPoint(WorldCentre()) : nullptr;
        if (l) {
            SetRoom(l->room);
            level = l;
            handed = l->room;
        } else if (HvLog* log = HvLog::Get()) {
            *log << "HvSimController: Couldn't find a room for " << name << " at location ";
            Vector3Print(*log, worldCentre);
            *log << '\n';
            log->Flush();
        }
    }
    for (HvSimController* child : children)
        if (child) child->UpdateRoom(handed);
}

// ---- voxels and portals

void HvSimController::RelinkToVoxels()
{
    // Without a room the children are not visited either.
    if (!room) return;
    if (movementMode != kShapeNone) {
        UnlinkFromVoxels();
        room->LinkController(this);
    }
    for (HvSimController* child : children)
        if (child) child->RelinkToVoxels();
}

void HvSimController::UnlinkFromVoxels() { voxelLinks.UnlinkAllInControllerChain(); }

void HvSimController::AddPortal(HvSimPortal* portal) { portals.Append(portal); }

void HvSimController::ClearPolygonLinks()
{
    if (polygonRoom) polygonRoom->UnlinkPolygonObjects(this);
    linkedPolygons.clear();
    polygonRoom = nullptr;
}

void HvSimController::ClearPortalLinks()
{
    for (HvSimPortal* portal : portals)
        if (portal) portal->RemoveController(this);
    portals.SetCapacity(0);
}

// ---- the world box the room links the object by

HvBoundingBox HvSimController::QueryWorldBox()
{
    const HvVector3& c = WorldCentre();
    // Read directly because WorldCentre() just above has brought the whole cache up to date.
    const HvQuaternion& q = worldRotation;
    HvBoundingBox out;
    // The polygon kind without models falls through to the local box at the end, as the sub-box
    // branch excludes it.
    if (movementMode == kShapePolygon && polygonModels.Count() > 0) {
        HvSceneInterface* scene = HvSceneInterface::Get();
        const bool local = bounds && bounds->HasLocalSubShapes();
        for (HvPolygonModel* model : polygonModels) {
            if (!model || !scene || !model->geometry) continue;
            // A shape in local space places the model's own sphere itself;
            // otherwise the model's world sphere is where the model stands
            // (its own sphere lies about its origin).
            const HvSphere own =
                local ? scene->GetLocalBounds(model->geometry) : scene->GetObjectBounds(model->geometry);
            HvVector3 centre = own.centre;
            float radius = own.radius;
            if (local) {
                HvVector3 r;
                bounds->GetWorldRotation().RotateVector(r, centre);
                const float scale = bounds->GetWorldScale();
                centre = r * scale + bounds->GetWorldPosition();
                radius *= scale;
            }
            // The cube around the sphere: centre (4, 0, 1) and radius 2 give (2, -2, -1) to (6, 2,
            // 3).
            out.AddPoint(centre - HvVector3(radius, radius, radius));
            out.AddPoint(centre + HvVector3(radius, radius, radius));
        }
        return out;
    }
    if (movementMode == kShapeCylinder) {
        // The centre is the cylinder's base, so the height is added upward only: base (5, 5, 0),
        // radius 0.4 and height 1.8 give (4.6, 4.6, 0) to (5.4, 5.4, 1.8).
        out.AddPoint(c - HvVector3(hitRadius, hitRadius, 0.0f));
        out.AddPoint(c + HvVector3(hitRadius, hitRadius, hitHeight));
        return out;
    }
    if (subBoxes.Count() > 0 && movementMode != kShapePolygon) {
        const bool local = bounds && bounds->HasLocalSubShapes();
        for (const HvSimSubBox& sub : subBoxes) {
            if (!sub.node) continue;
            HvQuaternion r = sub.node->GetLocalRotation();
            HvVector3 centre = sub.node->GetLocalCentre();
            if (local) {
                const HvQuaternion sq = bounds->GetWorldRotation();
                r = sq * r;
                HvVector3 t;
                sq.RotateVector(t, centre);
                centre = t + bounds->GetWorldPosition();
            }
            HvBoundingBox turned;
            sub.box.GetRotatedBox(r, turned);
            out.AddPoint(turned.min + centre);
            out.AddPoint(turned.max + centre);
        }
        return out;
    }
    // The negated test makes a NaN bound in x count as no box too.
    if (!(localBox.min.x <= localBox.max.x)) return out; // no box: covers nothing
    HvBoundingBox turned;
    localBox.GetRotatedBox(q, turned);
    out.AddPoint(turned.min + c);
    out.AddPoint(turned.max + c);
    return out;
}
