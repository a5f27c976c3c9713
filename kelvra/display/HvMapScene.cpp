#include "display/HvMapScene.h"

#include <cmath>
#include <cstring>

#include "foundation/HvLog.h"
#include "render/device/HvRenderDevice.h"
#include "render/surfaces/HvSurface.h"
#include "scene/camera/HvOccluder.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "world/MAPLoader.h"

namespace {

float AsFloat(uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

void HvMapScene::FillLight(const HvMapLight& r, HvSceneLight& l)
{
    // The loader names the record's rotation "colour" and its colour
    // "secondColour"; values[] hold the words between the type and the range.
    l.type = r.kind;
    l.range = r.range;
    l.rangeSq = r.secondDistance;
    l.direction = r.direction;
    l.rotation = HvQuaternion(r.colour[0], r.colour[1], r.colour[2], r.colour[3]);
    l.position = r.position;
    l.enabled = r.flags[0];
    l.colour = HvColor{r.secondColour[0], r.secondColour[1], r.secondColour[2], r.secondColour[3]};
    l.flagB = r.flags[1];
    l.flagC = r.flags[2];
    l.flagD = r.flags[3];
    l.name = r.name;
    if (r.version <= 3) {
        // The old form: angle and half cone as stored; cos² and sin² from the
        // angle, as the scene light's own reader derives them.
        const float angle = AsFloat(r.values[0]);
        l.coneAngle = angle;
        l.halfCone = AsFloat(r.values[1]);
        const float x = 3.1415927f * angle * 0.0055555557f;
        l.coneCosSq = std::cos(x) * std::cos(x);
        l.coneSinSq = std::sin(x) * std::sin(x);
        return;
    }
    const uint32_t v = r.format;
    l.recordWord = r.values[1];
    l.boxHalfWidth = AsFloat(r.values[2]);
    l.boxHalfHeight = AsFloat(r.values[3]);
    l.flagE = r.flags[4];
    l.textureName = HvFileName(r.second);
    l.inverseSquare = v >= 2 ? r.formatFlag : 1;
    if (v >= 4) l.switchGroup = r.formatWord;
    if (v >= 5) {
        l.useInnerRadius = r.distanceFlag;
        l.SetInnerRadius(r.distance);
    }
    if (v >= 6) l.flagA = r.lastFlag;
    // The loader keeps the half cone it derived; the angle comes back from it.
    l.SetConeAngle(r.coneHalfAngle * 2.0f * 57.29577951f);
}

HvOccluder* HvMapScene::MakeOccluder(const HvMapOccluder& r)
{
    HvOccluder* made = nullptr;
    // The file gives the axis shapes as (base, axis, p, q[, r]); the loader
    // keeps the numbers as (q, p) and (q, r, p). p is the height, q the half
    // width (the cone's top one) and r the cone's bottom half width.
    switch (r.kind) {
    case 41: {
        auto* o = new HvPolygonOccluder(r.number);
        o->oneSided = r.flag;
        for (const HvVector3& p : r.points) o->points.Append(p);
        o->Prepare(); // fewer than three corners: never useful
        made = o;
        break;
    }
    case 42: {
        if (r.points.size() < 2 || r.numbers.size() < 2) return nullptr;
        auto* o = new HvCylinderOccluder(r.number);
        o->base = r.points[0];
        o->axis = r.points[1];
        o->height = r.numbers[1];
        o->halfWidth = r.numbers[0];
        o->Prepare();
        made = o;
        break;
    }
    case 44: {
        if (r.points.size() < 2 || r.numbers.size() < 3) return nullptr;
        auto* o = new HvConeOccluder(r.number);
        o->base = r.points[0];
        o->axis = r.points[1];
        o->height = r.numbers[2];
        o->topHalfWidth = r.numbers[0];
        o->bottomHalfWidth = r.numbers[1];
        o->Prepare();
        made = o;
        break;
    }
    default:
        return nullptr;
    }
    made->distanceCheck = r.hasDistance;
    if (made->distanceCheck) {
        made->inverted = r.secondFlag;
        made->distance = r.distance;
        made->distanceSquared = r.distanceSquared;
    }
    // The texture the map names is made on the device as a first-texture
    // state (addressing 3, filter 0, untransformed, as a model's default
    // texture); the state holds the surface, so the look-up's hold goes back.
    // Without a device, or for a name not found, the occluder has none.
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    if (surfaces && r.model.Length() > 0) {
        HvString name(r.model);
        name.ToLower();
        if (HvSurface* surface = surfaces->AcquireSurface(name, 0, 1)) {
            made->texture = device->GetState2(surface, 3, 0, uint32_t(-1));
            surfaces->ReleaseSurface(surface);
        } else {
            HvLog::Line("Couldn't load texture: ", name.CStr());
        }
    }
    return made;
}

void HvMapScene::Forget(HvMapRoot& root)
{
    for (const auto& node : root.rooms) node->renderRoom = nullptr;
    for (const auto& record : root.portals) record->renderPortal = nullptr;
    for (HvMapLight& record : root.lights) record.sceneLight = nullptr;
    for (HvMapOccluder& record : root.occluders) record.renderOccluder = nullptr;
    for (const auto& object : root.objects) object->sceneNode = nullptr;
    root.renderScene = nullptr;
}

bool HvMapScene::Build(HvMapRoot& root, HvScene& scene, bool lightsAndOccluders)
{
    root.renderScene = &scene;
    auto roomOf = [&root](int32_t index) -> HvRoom* {
        return index >= 0 && size_t(index) < root.rooms.size() ? root.rooms[size_t(index)]->renderRoom : nullptr;
    };
    for (const auto& node : root.rooms) {
        if (node->renderRoom) continue; // made by an earlier load
        HvRoom* room = scene.CreateRoom();
        if (!room) return false;
        room->scene = &scene;
        room->simRoom = node->simRoom;
        if (node->model) {
            ++node->model->refCount; // the room's own use, given back when it dies
            room->geometry = node->model;
        }
        node->renderRoom = room;
    }
    for (const auto& record : root.portals) {
        if (record->renderPortal) continue;
        HvPortal* p = scene.CreatePortal();
        if (!p) return false;
        record->renderPortal = p;
        p->name = record->name;
        for (int i = 0; i < 4; ++i) p->corners[i] = record->corners[i];
        p->plane = record->plane;
        p->roomA = roomOf(record->roomA);
        p->roomB = roomOf(record->roomB);
        p->attachedModel = record->model;
        p->ComputeEdgePlanes();
        p->ComputeBounds();
        if (p->roomA) p->roomA->AddPortal(p);
        if (p->roomB && p->roomB != p->roomA) p->roomB->AddPortal(p);
    }
    for (HvMapLight& record : root.lights) {
        if (record.sceneLight || !lightsAndOccluders) continue;
        HvRoom* own = roomOf(record.room);
        if (!own) {
            HvLog::Line("HvMapScene: light ", record.name.CStr(), " names no room of the map");
            return false;
        }
        HvSceneLight* l = scene.CreateLight();
        if (!l) return false;
        record.sceneLight = l;
        FillLight(record, *l);
        own->AddLight(l, true);
        for (int32_t other : record.otherRooms)
            if (HvRoom* r = roomOf(other)) r->AddLight(l, false);
        l->CreateRenderNode();
    }
    for (HvMapOccluder& record : root.occluders) {
        if (record.renderOccluder || !lightsAndOccluders) continue;
        HvRoom* room = roomOf(record.room);
        HvOccluder* o = room ? MakeOccluder(record) : nullptr;
        if (!o) {
            HvLog::Line("HvMapScene: occluder ", uint32_t(record.number), " of kind ", record.kind,
                        " names no room of the map or no shape");
            return false;
        }
        record.renderOccluder = o;
        room->AddOccluder(o);
    }
    for (const auto& object : root.objects) {
        HvRoom* room = roomOf(object->room);
        // Placed already, or refused by the loader (no room); a tree the
        // root no longer holds went with an earlier scene.
        if (object->sceneNode || !room || !object->node) continue;
        HvSceneNode* s = scene.CreateSceneNode();
        if (!s) return false;
        s->name = object->name;
        // The tree is the scene node's from now (it deletes it); the map root
        // must not delete it too.
        s->SetNode(object->node);
        object->node = nullptr;
        object->sceneNode = s;
        s->SetPlacementType(1);
        s->SetRoom(room);
    }
    return true;
}
