// The effect messages: the eighteen game messages the effects manager takes
// (bullet impacts, casings, debris, typed and named effects, explosions,
// darkening, floor decals, rustling foliage, weather, sky, particle detail,
// wound hits, the mission's preparation), each checked before it is read.
//
// The check: every parameter the handler reads must be there, of the value
// class its senders put there (a value of another class is refused, not read
// as that class's default), floats and three-float vectors finite, pointers
// non-null and of their kind, room indices below the scene's room count. A
// message that fails makes nothing. Pointer messages (387, 388, 393) are
// taken from this process only (HvMessageOrigin), so a pointer is this
// process's own; a room pointer is still looked up among the scene's rooms
// and an object among its scene nodes before it is used.
//
// Draws (the rustle's rare leaves) use the library's own generator, so the
// game's shared one, which the AI and replays follow, is not moved.
#include <cctype>
#include <cmath>
#include <string>

#include "display/OrlDisplayMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/DecalEffectDefinitions.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "effects/world/BrassProjectile.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/HvWeatherEffect.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "framework/HvEffectTypes.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSoundMgr.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"
#include "framework/HvClock.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/SimHuman.h"

const uint16_t OrlEffectsMgr::kEffectMessageIds[18] = {387, 386, 388, 389, 391, 392, 393, 394, 404,
                                                       395, 396, 397, 399, 376, 400, 401, 402, 403};

namespace {

// What each id reads, one letter a parameter: v HvFloat3 (finite), f HvFloat
// (finite), l HvLong, c HvChar, C HvUChar, w HvUShort, i HvInt, L HvULong,
// b HvBool, s HvStr, p HvVoidPtr (non-null). Null for an id not taken.
const char* Pattern(uint16_t id)
{
    switch (id) {
    case 376: case 392: case 394: case 395: return "";
    case 386: return "lc";
    case 387: return "vvwp";
    case 388: return "svvp";
    case 389: return "lvv";
    case 391: return "vvCCbbf";
    case 393: return "vfp";
    case 396: case 397: return "vi";
    case 399: case 404: return "v";
    case 400: return "svvw";
    case 401: return "iff";
    case 402: return "CCv";
    case 403: return "L";
    default: return nullptr;
    }
}

uint16_t ClassOf(char letter)
{
    switch (letter) {
    case 'v': return HvFloat3::kTypeId;
    case 'f': return HvFloat::kTypeId;
    case 'l': return HvLong::kTypeId;
    case 'c': return HvChar::kTypeId;
    case 'C': return HvUChar::kTypeId;
    case 'w': return HvUShort::kTypeId;
    case 'i': return HvInt::kTypeId;
    case 'L': return HvULong::kTypeId;
    case 'b': return HvBool::kTypeId;
    case 's': return HvStr::kTypeId;
    case 'p': return HvVoidPtr::kTypeId;
    default: return 0;
    }
}

bool ParamsFit(const HvGameMessage& m)
{
    const char* pattern = Pattern(m.GetId());
    if (!pattern) return false;
    int32_t n = 0;
    for (const char* p = pattern; *p; ++p, ++n) {
        const HvObject* v = n < m.GetParamCount() ? m.GetParam(n) : nullptr;
        if (!v || v->GetTypeId() != ClassOf(*p)) return false;
        if (*p == 'v') {
            const float* f = v->AsFloat3();
            if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) return false;
        }
        if (*p == 'f' && !std::isfinite(v->AsFloat())) return false;
        if (*p == 'p' && !v->AsVoidPtr()) return false;
    }
    return true;
}

HvVector3 Vec(const HvGameMessage& m, int32_t n)
{
    const float* f = m.GetParam(n)->AsFloat3();
    return HvVector3(f[0], f[1], f[2]);
}

// The scene's room at an index, null outside the list (or without a scene).
HvRoom* RoomAt(int64_t index)
{
    HvScene* scene = HvScene::Current();
    if (!scene || index < 0 || index >= scene->rooms.Count()) return nullptr;
    return scene->rooms[int32_t(index)];
}

bool IsSceneRoom(const void* p)
{
    HvScene* scene = HvScene::Current();
    for (int32_t i = 0; scene && i < scene->rooms.Count(); ++i)
        if (scene->rooms[i] == p) return true;
    return false;
}

HvSceneNode* SceneNodeOf(const void* p)
{
    HvScene* scene = HvScene::Current();
    for (int32_t i = 0; scene && i < scene->sceneNodes.Count(); ++i)
        if (scene->sceneNodes[i] == p) return scene->sceneNodes[i];
    return nullptr;
}

void Particle(int32_t kind, const HvVector3& at, const HvVector3& direction, HvRoom* room = nullptr)
{
    HvParticleEffectRequest r;
    r.position = at;
    r.direction = direction;
    r.room = room;
    EffectManager::CreateParticleEffect(HvParticleEffects::Words(kind, r));
}

void Billboard(int32_t kind, const HvVector3& at, float scale)
{
    HvBillboardElement::Args a;
    a.position = at;
    a.scale = scale;
    EffectManager::CreateWith(2, kind, &a);
}

void Decal(int32_t kind, const HvVector3& at, const HvVector3& normal, HvRoom* room, float width, float height,
           float nearDepth, float farDepth)
{
    HvDecalRequest r;
    r.position = at;
    r.normal = normal;
    r.room = room;
    r.width = width;
    r.height = height;
    r.nearDepth = nearDepth;
    r.farDepth = farDepth;
    EffectManager::CreateDecal(HvDecalEffects::Words(kind, r));
}

void Scorch(const HvVector3& at, HvRoom* room, float r)
{
    Decal(2, at, HvVector3(1.0f, 0.0f, 0.0f), room, r, r, 0.1f, r + 1.0f);
}

void LightFlash(const HvVector3& at, HvRoom* room, float value)
{
    HvProjectedLightElement::Args a;
    a.start = at;
    a.end = at;
    a.room = room;
    a.width = value;
    a.height = value;
    a.nearDistance = 1.0f;
    a.farDistance = 100.0f;
    EffectManager::CreateWith(6, 1, &a);
}

// The geometry under node (every level of detail: they are its children),
// each vertex behind the world plane n·X + d ≤ 0 turned dark grey.
void DarkenBehind(HvTransformNode* t, const HvVector3& n, float d, int32_t depth)
{
    if (!t || depth > HvNode::kMaxDepth) return;
    if (auto* g = dynamic_cast<HvGeometryNode*>(t)) {
        // The plane in the node's space: n' = s Mᵀ n, d' = n·T + d.
        HvVector3 local;
        HvMatrix3::TransformTransposed(local, n, g->worldRotation);
        local = local * g->worldScale;
        const float dl = n.Dot(g->worldPosition) + d;
        for (HvMeshPart* part : g->parts) {
            for (int32_t k = 0; k < part->VertexCount(); ++k) {
                HvMeshVertex& v = part->Vertex(k);
                if (v.positionIndex >= uint32_t(g->positions.Count())) continue;
                if (local.Dot(g->positions[int32_t(v.positionIndex)]) + dl <= 0.0f)
                    v.colour = HvVertexColour{0.25f, 0.25f, 0.25f, 1.0f};
            }
            part->deviceDirty = 1;
        }
        g->deviceDirty = 1;
        return;
    }
    if (HvNode* group = HvNode::AsGroup(t))
        for (int32_t i = 0; i < group->children.Count(); ++i) DarkenBehind(group->children[i], n, d, depth + 1);
}

} // namespace

void OrlEffectsMgr::RegisterEffectMessages()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    for (uint16_t id : kEffectMessageIds)
        router->RegisterProcessor(id, new HvGameMessageHandler<OrlEffectsMgr>(this, &OrlEffectsMgr::HandleEffectMessage),
                                  0, true);
}

void OrlEffectsMgr::UnregisterEffectMessages()
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        for (uint16_t id : kEffectMessageIds) router->UnregisterProcessor(id, static_cast<const void*>(this));
}

HvCamera* OrlEffectsMgr::ImpactCamera() const
{
    if (viewCamera_) return viewCamera_;
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    return display ? display->GetMainCamera() : nullptr;
}

// "Neither vector is normalised": the cone test compares f·d with
// |f| |d| cos(fov / 2), the same as the angle between them.
bool OrlEffectsMgr::CasingInView(const HvVector3& eye, const HvVector3& lookAt, float fieldOfView,
                                 const HvVector3& object)
{
    const HvVector3 d = object - eye, f = lookAt - eye;
    const float dd = d.Dot(d);
    if (!(dd < 900.0f)) return false;
    return f.Dot(d) > std::sqrt(f.Dot(f) * dd) * std::cos(fieldOfView * 0.5f);
}

DebrisProjectile* OrlEffectsMgr::FindFreeDebris() const
{
    for (const auto& d : debris_)
        if (!d->IsActive()) return d.get();
    return nullptr;
}

BrassProjectile* OrlEffectsMgr::FindFreeBrass() const
{
    for (const auto& b : brass_)
        if (!b->IsActive()) return b.get();
    return nullptr;
}

// The soldier's slot is not looked into: the simulation sends 386 only for a
// shot of the weapon in hand, and its inventory offers no kind test here.
void OrlEffectsMgr::EjectCasing(IOrlSimController* object, int32_t slot)
{
    if (!object || settings_.particleDetail == 0 || slot < 0) return;
    if (!object->IsHuman() && !object->IsGun()) return;
    if (HvCamera* camera = ImpactCamera()) {
        const HvVector3* at = object->GetWorldPosition();
        if (!at || !CasingInView(camera->worldPosition, camera->lookAt, camera->fieldOfView, *at)) return;
    }
    BrassProjectile* b = FindFreeBrass();
    HvClock* clock = HvClock::Existing();
    if (b) b->Launch(object, clock ? clock->gameTime : 0.0f);
}

int32_t OrlEffectsMgr::WeatherLevelOf(float intensity)
{
    if (intensity < 0.33f) return 0;
    if (intensity > 0.67f) return 2;
    return 1;
}

void OrlEffectsMgr::SetWeather(int32_t kind)
{
    DropWeather();
    weather_ = HvMakeWeather(kind, library_.Random());
    IOrlSoundMgr* sound = IOrlSoundMgr::Existing();
    if ((kind == 0 || kind == 2) && sound) sound->SetRainIntensity(0.0f);
}

void OrlEffectsMgr::SetWeatherLevel(int32_t level)
{
    if (!weather_) return;
    weather_->SetLevel(level);
    if (weather_->Kind() != HvWeatherEffect::kRain) return;
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->SetRainIntensity(float(level + 1));
}

void OrlEffectsMgr::SetParticleDetail(int32_t level)
{
    HvHaloElement::SetOnAll(level > 0);
    if (foliage_) foliage_->SetDetail(level);
}

void OrlEffectsMgr::PlaceBulletHole(const HvVector3& point, const HvVector3& normal, uint32_t surface, HvNode* node)
{
    holes_.Place(point, normal, surface, node, settings_.bulletHoleMax);
}

void OrlEffectsMgr::HandleEffectMessage(HvGameMessage* message)
{
    if (!message) return;
    if (!ParamsFit(*message)) {
        ++refusedMessages_;
        return;
    }
    const HvGameMessage& m = *message;
    auto P = [&](int32_t n) { return m.GetParam(n); };
    const HvVector3 up(0.0f, 0.0f, 1.0f);
    switch (m.GetId()) {
    case 376: PrepareMission(); return;
    case 386: {
        if (settings_.particleDetail == 0 || P(1)->AsChar() < 0) return;
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        auto* object = sim ? dynamic_cast<IOrlSimController*>(sim->FindSimObject(P(0)->AsLong())) : nullptr;
        // The local player's own soldier makes no case here.
        OrlSimController* avatar = sim ? static_cast<OrlSimController*>(sim->GetAvatarHuman()) : nullptr;
        const IOrlSimController* own = avatar;
        if (object && (!own || own->GetObjectId() != object->GetObjectId())) EjectCasing(object, P(1)->AsChar());
        return;
    }
    case 387: {
        auto* face = static_cast<HvNodeInterface*>(P(3)->AsVoidPtr());
        HvNode* node = face->AsNode();
        if (!node || node->AsInterface() != face) {
            ++refusedMessages_;
            return;
        }
        const HvVector3 point = Vec(m, 0), normal = Vec(m, 1);
        const uint32_t code = P(2)->AsUShort();
        const uint32_t s = (code >> 8) & 0x7F;
        PlaceBulletHole(point, normal, s, node);
        if (code & 0x8000) PlaceBulletHole(point, -normal, s, node);
        HvVector3 turned, world, n;
        HvMatrix3::Transform(turned, node->worldRotation, point);
        world = node->worldPosition + turned * node->worldScale;
        HvMatrix3::Transform(n, node->worldRotation, normal);
        if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->PlayBulletImpact(s, world, -1, 0.1f);
        HvCamera* camera = ImpactCamera();
        const float sphere[4] = {world.x, world.y, world.z, 0.25f};
        if (camera && camera->IsSphereCulled(sphere)) return;
        switch (s) {
        case 2: case 4: case 5: case 12: case 13: case 14: case 15: case 16: Particle(31, world, n); break;
        case 9: case 10: Particle(33, world, n); break;
        default: Billboard(7, HvVector3(world.x, world.y, world.z + 0.5f), 1.0f); break;
        }
        return;
    }
    case 388: {
        if (!IsSceneRoom(P(3)->AsVoidPtr())) {
            ++refusedMessages_;
            return;
        }
        // All 50 flying: the request is dropped.
        DebrisProjectile* d = FindFreeDebris();
        HvClock* clock = HvClock::Existing();
        if (d)
            d->Launch(HvString(P(0)->AsStr()), static_cast<HvRoom*>(P(3)->AsVoidPtr()), Vec(m, 1), Vec(m, 2), 20.0f,
                      10.0f, clock ? clock->gameTime : 0.0f);
        return;
    }
    case 389: {
        const int32_t t = P(0)->AsLong();
        const HvVector3 at = Vec(m, 1), dir = Vec(m, 2);
        if ((t >= 0 && t <= 2) || (t >= 9 && t <= 11) || t == 18 || t == 19) {
            Particle(t, at, dir);
        } else if (t >= 68 && t <= 79) {
            static const float kSize[3] = {1.0f, 2.0f, 4.0f};
            Billboard((t - 68) / 3, at, kSize[(t - 68) % 3]);
        }
        return;
    }
    case 391: {
        const HvVector3 p = Vec(m, 0), v = Vec(m, 1);
        const uint32_t kind = P(2)->AsUChar();
        HvRoom* room = RoomAt(P(3)->AsUChar());
        const bool air = P(4)->AsBool(), water = P(5)->AsBool();
        const float depth = P(6)->AsFloat();
        if (kind < 1 || kind > 4) return;
        if (!room) {
            ++refusedMessages_;
            return;
        }
        // The blast's sound by kind: an air burst, a blast in water, a
        // frag (kinds 1, 4 and 3) or a medium blast (kind 2).
        const int32_t sound = kind == 2 ? 69 : kind == 3 ? 68 : air ? 71 : water ? 83 : 68;
        if (IOrlSoundMgr* s = IOrlSoundMgr::Existing())
            s->PlayEffectSound(sound, 0.0f, 0.0f, p, int32_t(P(3)->AsUChar()));
        const HvVector3 surface(p.x, p.y, p.z + depth);
        float r = 3.0f, flash = 0.0f;
        if (kind == 1 || kind == 4) {
            if (air) {
                Billboard(1, HvVector3(p.x, p.y, p.z + 1.0f), 5.0f);
                if (kind == 4) flash = 20.0f;
            } else if (water && depth < 2.0f) {
                Particle(35, surface, v);
                Particle(36, surface, v);
            } else if (water) {
                Billboard(3, p, 2.5f);
                if (kind == 4) flash = 30.0f;
            } else {
                Billboard(2, HvVector3(p.x, p.y, p.z + 1.0f), 5.0f);
                if (kind == 4) flash = 30.0f;
            }
        } else {
            if (kind == 2) r = 4.0f;
            if (water) {
                Particle(35, surface, kind == 3 ? up : v);
                Particle(36, surface, kind == 3 ? up : v);
            } else {
                Particle(26, p, v, kind == 3 ? room : nullptr);
                Particle(27, p, v, kind == 3 ? room : nullptr);
            }
        }
        Scorch(p, room, r);
        if (flash > 0.0f) LightFlash(p, room, flash);
        for (int32_t i = 0; i < room->portals.Count(); ++i) {
            HvPortal* portal = room->portals[i];
            HvVector3 nearest;
            float distance = 0.0f;
            if (!portal || !portal->SphereTest(p, r, nearest, distance)) continue;
            if (HvRoom* other = portal->GetOtherRoom(room); other && other != room) Scorch(p, other, r);
        }
        // The props near the blast carry its scorch on their models, saved
        // and cleared with their holes.
        ScorchRegisteredModels(p, int32_t(kind));
        return;
    }
    case 392: case 394: case 395: return;
    case 393: {
        HvSceneNode* object = SceneNodeOf(P(2)->AsVoidPtr());
        HvNode* node = object ? object->GetNode() : nullptr;
        if (!node) {
            ++refusedMessages_;
            return;
        }
        DarkenBehind(node, Vec(m, 0), P(1)->AsFloat(), 0);
        return;
    }
    case 396:
    case 397: {
        HvRoom* room = RoomAt(P(1)->AsInt());
        if (!room) {
            ++refusedMessages_;
            return;
        }
        const HvVector3 p = Vec(m, 0);
        const bool large = m.GetId() == 397;
        Decal(large ? 9 : 8, HvVector3(p.x, p.y, p.z + 1.0f), HvVector3(0.0f, 0.0f, -1.0f), room,
              large ? 2.0f : 1.0f, large ? 2.0f : 1.0f, 0.1f, large ? 3.0f : 2.0f);
        return;
    }
    case 399: {
        const uint32_t draw = library_.Random().NextInt();
        Particle(draw % 2000 == 0 ? 57 : 32, Vec(m, 0), up);
        // The leaves' sound, in no room.
        if (IOrlSoundMgr* s = IOrlSoundMgr::Existing()) s->PlayEffectSound(42, 0.0f, 0.0f, Vec(m, 0), 0xFFFF);
        return;
    }
    case 400: {
        HvRoom* room = RoomAt(P(3)->AsUShort());
        if (!room) {
            ++refusedMessages_;
            return;
        }
        // A copy is lower-cased: the sender's name stays as it was.
        std::string name(P(0)->AsStr());
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        int32_t type = -1;
        for (int32_t t = 0; t < kEffectTypeCount && type < 0; ++t) {
            const HvString& entry = GetEffectTypeName(t);
            if (entry.Length() > 0 && name.compare(0, size_t(entry.Length()), entry.CStr()) == 0) type = t;
        }
        if (type < 0) {
            // A "damage..." name is the simulation's damage request; it
            // reads its own arguments out of the (lower-cased) name.
            OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
            if (sim && name.compare(0, 6, "damage") == 0)
                sim->AddDamageRequest(HvString(name.c_str()), static_cast<HvSimRoom*>(room->simRoom), Vec(m, 1));
            return;
        }
        // The direction is the rotation applied to (0, 0, 1), as for the
        // helper points the named effect stands for; so the rotation turns
        // (0, 0, 1) onto the direction.
        HvQuaternion q;
        q.FromTwoVectors(up, Vec(m, 2));
        HvMatrix3 rot;
        rot.FromQuaternion(q);
        rot.Transpose();
        HvVector3 dir;
        HvMatrix3::Transform(dir, rot, up);
        const HvVector3 at = Vec(m, 1);
        if (type <= 27) Particle(type, at, dir, room);
        else if (type >= 38 && type <= 67) Particle(type - 10, at, dir, room);
        else if (type >= 68 && type <= 85) Billboard((type - 68) / 3, at, float(1 << ((type - 68) % 3)));
        else if (type >= 28 && type <= 31) Billboard(type - 22, at, 1.0f); // 32-37 name kinds that do not exist
        return;
    }
    case 401: {
        SetWeather(P(0)->AsInt());
        SetWeatherLevel(WeatherLevelOf(P(1)->AsFloat()));
        return;
    }
    case 402: HandleSkyEvent(message); return;
    case 403: {
        const uint32_t level = P(0)->AsULong();
        SetParticleDetail(level > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(level));
        return;
    }
    case 404: Billboard(6, Vec(m, 0), 0.5f); return;
    default: return;
    }
}
