// The visibility walk of the render scene: from the room that holds the
// camera through the portals the camera can see, narrowing the screen
// rectangle at every portal, with the scene nodes of each room reached that
// pass the camera's sphere test.
#include "scene/rooms/HvScene.h"

#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "scene/camera/HvCamera.h"
#include "scene/camera/HvOccluder.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneCamera.h"
#include "scene/rooms/HvSceneNode.h"

namespace {

const HvVertexColour kBlack{0, 0, 0, 1};

HvMatrix3 TransposedRotation(const HvQuaternion& q)
{
    HvMatrix3 m;
    m.FromQuaternion(q);
    m.Transpose();
    return m;
}

bool IsHidden(const HvSceneNode& sn)
{
    const HvNode* node = sn.GetNode();
    return node && node->IsHidden();
}

bool ReachedIn(const HvSceneNode& sn, int32_t stamp) { return sn.visitStamp == uint32_t(stamp); }

// The scene node's bounding sphere in the world: the node's sphere, moved
// through the scene node's own frame when it keeps one (placement 0).
void UpdateWorldSphere(HvSceneNode& sn)
{
    const HvNode* node = sn.GetNode();
    if (!node) return;
    const HvSphere& s = node->GetWorldSphere();
    if (sn.GetPlacementType() == 0) {
        HvVector3 turned;
        sn.GetRotation().RotateVector(turned, s.centre);
        const float scale = sn.GetScale();
        sn.boundingSphere.centre = sn.GetPosition() + turned * scale;
        sn.boundingSphere.radius = s.radius * scale;
    } else {
        sn.boundingSphere = s;
    }
}

void Take(HvSceneNode& sn, int32_t stamp, HvRoomView& roomView)
{
    sn.visitStamp = uint32_t(stamp);
    if (sn.collectWhenVisible) roomView.nodes.Append(&sn);
}

} // namespace

void HvScene::UpdateVisibility(HvSceneCamera& camera)
{
    for (HvRoom* r : rooms)
        if (r->relightPending) r->Relight(kBlack, 1);
    if (flags & kDrawAllRooms) return;

    camera.ClearOccluders();
    ++frameStamp;
    const HvVector3 savedPosition = camera.worldPosition;
    HvMatrix3 transposed = camera.worldRotation;
    transposed.Transpose();
    HvQuaternion savedRotation;
    savedRotation.FromMatrix(transposed);

    viewsInUse = 1;
    HvSceneView& first = views[0];
    first.ClearRooms();
    first.position = savedPosition;
    first.orientation = savedRotation;
    first.startRoom = camera.room;
    first.rect = camera.viewport;
    // More views may be added while views are processed: the count is read
    // again after each.
    for (int32_t i = 0; i < viewsInUse && i < views.Count(); ++i) ProcessView(camera, views[i]);

    camera.worldPosition = savedPosition;
    camera.worldRotation = TransposedRotation(savedRotation);
    camera.UpdateTransform();
    camera.Apply();
}

void HvScene::ProcessView(HvCamera& camera, HvSceneView& view)
{
    ++visitStamp;
    roomsFullLogged_ = false;
    camera.worldPosition = view.position;
    camera.worldRotation = TransposedRotation(view.orientation);
    camera.Rebuild();
    camera.Apply();

    HvRoom* start = view.startRoom;
    if (!start) return;
    VisitRoom(camera, view, start, view.rect, 0);
    if (start->visitStamp != visitStamp || !start->view) return;
    start->CollectVisibleNodes(camera, *start->view);
    start->CollectNodesNearPortals(camera, *start->view);
    if (!(flags & kNoPortalWalk)) WalkPortals(view, start, camera, *start->view, 0);
}

void HvScene::VisitRoom(HvCamera& camera, HvSceneView& view, HvRoom* room, const HvScreenRect& rect,
                        int32_t depth)
{
    if (!room) return;
    if (room->visitStamp == visitStamp) {
        if (room->view) room->view->UnionWith(rect);
        return;
    }
    HvRoomView* entry = view.NextRoomView();
    if (!entry) {
        // The draw list holds kMaxRoomViews rooms per view: the room is left
        // out of this view (and so is what lies behind it).
        if (!roomsFullLogged_) {
            HvLog::Line("HvScene: a view reached more than ", HvSceneView::kMaxRoomViews,
                        " rooms; further rooms of this view are left out");
            roomsFullLogged_ = true;
        }
        return;
    }
    static_cast<HvScreenRect&>(*entry) = rect;
    entry->reachedRoom = room;
    entry->depth = depth;
    view.CommitRoomView(room);
    room->visitStamp = visitStamp;
    for (HvOccluder* o : room->occluders) {
        if (!o || o->frameStamp == uint32_t(frameStamp)) continue;
        o->frameStamp = uint32_t(frameStamp);
        if (!o->IsUseful(camera)) continue;
        o->BuildVolume(camera);
        camera.AddOccluder(o); // the camera logs its first refusal
    }
}

void HvScene::WalkPortals(HvSceneView& view, HvRoom* room, HvCamera& camera, HvScreenRect rect, int32_t depth)
{
    // rect is a copy: it may be a room view, which moves when the view's
    // room list grows during the walk.
    for (int32_t i = 0; i < room->portals.Count(); ++i) {
        HvPortal* portal = room->portals[i];
        if (!portal) continue;
        portal->visitStamp = visitStamp;
        if (portal->busy) continue; // already being passed: a loop of rooms
        portal->busy = true;
        const bool inOpening = portal->IsViewerInOpening(camera);
        if (!inOpening && !portal->IsTraversableFrom(camera, room)) {
            portal->busy = false;
            continue;
        }
        if (portal->rectStamp != visitStamp) {
            portal->rectStamp = visitStamp;
            portal->UpdateScreenRect(camera);
        }
        if (!inOpening && !portal->visible) {
            portal->busy = false;
            continue;
        }
        HvScreenRect r = portal->screenRect;
        if (r.IntersectWith(rect)) {
            HvRoom* other = portal->GetOtherRoom(room);
            VisitRoom(camera, view, other, r, depth + 1);
            // A room left out of a full view is not walked from.
            if (other && other->visitStamp == visitStamp && other->view) {
                other->CollectVisibleNodes(camera, *other->view);
                if (portal->passThrough) WalkPortals(view, other, camera, r, depth + 1);
            }
        }
        portal->busy = false;
    }
}

// ------------------------------------------------------------------ rooms

void HvRoom::CollectVisibleNodes(HvCamera& camera, HvRoomView& roomView)
{
    if (!scene) return;
    const int32_t stamp = scene->visitStamp;
    for (auto it = objects.Begin(); !it.AtEnd(); ++it) {
        HvSceneNode* sn = *it;
        if (!sn || IsHidden(*sn) || ReachedIn(*sn, stamp)) continue;
        UpdateWorldSphere(*sn);
        const HvSphere& s = sn->boundingSphere;
        const float sphere[4] = {s.centre.x, s.centre.y, s.centre.z, s.radius};
        if (camera.IsSphereCulled(sphere)) continue;
        Take(*sn, stamp, roomView);
    }
}

void HvRoom::CollectNodesNearPortals(HvCamera& camera, HvRoomView& roomView)
{
    if (!scene) return;
    const int32_t stamp = scene->visitStamp;
    const HvVector3 eye = camera.worldPosition;
    for (HvPortal* portal : portals) {
        if (!portal) continue;
        const HvVector3 d = eye - portal->bounds.centre;
        if (!(d.Dot(d) < portal->bounds.radius * portal->bounds.radius)) continue;
        HvRoom* other = portal->GetOtherRoom(this);
        if (!other) continue;
        for (auto it = other->objects.Begin(); !it.AtEnd(); ++it) {
            HvSceneNode* sn = *it;
            if (!sn || !sn->seenThroughPortals || IsHidden(*sn) || ReachedIn(*sn, stamp)) continue;
            if (sn->GetNode()) {
                UpdateWorldSphere(*sn);
                if (!sn->boundingSphere.Intersects(portal->bounds)) continue;
            }
            Take(*sn, stamp, roomView);
        }
    }
}
