// Fakes for the effect messages: creators standing in for the library's
// decal, particle, billboard and projectile-light types that record what was
// asked (family, kind, position, size) and make nothing, and a scene of two
// rooms, a scene object and a hit node. Shared by the tests and the fuzz
// target.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvProjectedLightElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSoundMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"

namespace effectmsg {

struct Made {
    int32_t family, kind;
    HvVector3 position;
    float size = 0.0f; // billboard scale, decal width, light width
    const void* room = nullptr;
};

inline std::vector<Made>& Log()
{
    static std::vector<Made> log;
    return log;
}

// The sound manager as the effect messages see it: each effect sound noted.
struct EffectSounds : OrlSilentSoundMgr {
    EffectSounds() { Publish(this); }
    ~EffectSounds() override { Publish(nullptr); }
    void PlayEffectSound(int32_t type, float delay, float duration, const HvVector3& p, int32_t room) override
    {
        played.push_back({type, delay, p, room, duration});
    }
    struct Played {
        int32_t type;
        float delay;
        HvVector3 position;
        int32_t room;
        float duration = 0.0f;
    };
    std::vector<Played> played;
};

// A foliage model the cache knows by name: "bush.qob", a box.
inline void RegisterBush(HvModelCache& cache)
{
    HvGeometryNode* bush = cache.CreateGeometryNode();
    bush->name = HvString("bush.qob");
    bush->BuildBox(0.5f, 0.5f, 0.5f);
    cache.Register(bush);
}

// The (family, kind) of each effect asked for, in order.
inline std::vector<std::pair<int32_t, int32_t>> Kinds()
{
    std::vector<std::pair<int32_t, int32_t>> k;
    for (const Made& m : Log()) k.emplace_back(m.family, m.kind);
    return k;
}

inline HvVector3 VecOf(uint32_t handle)
{
    const void* p = HvEffectWordArgs::Get(handle);
    return p ? *static_cast<const HvVector3*>(p) : HvVector3(-999, -999, -999);
}

template <int32_t F, int32_t K>
HvEffectElement* Record(const HvEffectWords& w)
{
    Made m{F, K, {}, 0.0f, nullptr};
    if (F == 0) {
        m.position = VecOf(w[0]);
        m.room = HvEffectWordArgs::Get(w[2]);
        m.size = HvEffectWordArgs::AsFloat(w[5]);
    } else if (F == 1) {
        m.position = VecOf(w[0]);
        m.room = HvEffectWordArgs::Get(w[3]);
    } else if (F == 2) {
        const auto* a = static_cast<const HvBillboardElement::Args*>(EffectManager::ArgsOf(w));
        m.position = a->position;
        m.size = a->scale;
    } else if (F == 6) {
        const auto* a = static_cast<const HvProjectedLightElement::Args*>(EffectManager::ArgsOf(w));
        m.position = a->start;
        m.size = a->width;
        m.room = a->room;
    }
    Log().push_back(m);
    return nullptr;
}

template <int32_t F, int32_t... K>
void RegisterAll(std::integer_sequence<int32_t, K...>)
{
    (EffectManager::Register(F, nullptr, &Record<F, K>, nullptr), ...);
}

// The recording types in place of the library's.
inline void InstallRecorders()
{
    EffectManager::ClearRegistries();
    RegisterAll<0>(std::make_integer_sequence<int32_t, 10>{});
    RegisterAll<1>(std::make_integer_sequence<int32_t, 59>{});
    RegisterAll<2>(std::make_integer_sequence<int32_t, 10>{});
    RegisterAll<6>(std::make_integer_sequence<int32_t, 4>{});
    Log().clear();
}

// Two rooms, a scene object with a small model, a hit node.
struct World {
    HvScene scene;
    HvRoom* room0 = scene.CreateRoom();
    HvRoom* room1 = scene.CreateRoom();
    HvSceneNode* object = scene.CreateSceneNode();
    HvGeometryNode* model = new HvGeometryNode; // under object's node
    HvNode hit;
    World()
    {
        HvScene::SetCurrent(&scene);
        auto* group = new HvNode;
        object->SetNode(group);
        model->positions.SetSizeNoCopy(2);
        model->positions[0] = HvVector3(0, 0, 0.5f);
        model->positions[1] = HvVector3(0, 0, 1.5f);
        auto* part = new HvMeshPart;
        part->SetVertexCount(2);
        part->Vertex(0).positionIndex = 0;
        part->Vertex(1).positionIndex = 1;
        model->AddPart(part);
        model->refCount = 1;
        group->AddChild(model);
    }
    ~World()
    {
        if (OrlEffectsMgr* e = OrlEffectsMgr::Existing()) e->BulletHoles().Reset(false);
        HvScene::SetCurrent(nullptr);
    }
};

// A message of id with the parameters given (taken over).
inline HvGameMessage* Message(uint16_t id, std::initializer_list<HvObject*> params)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    for (HvObject* p : params) m->AddParam(p);
    return m;
}

inline HvObject* V(float x, float y, float z) { return HvFloat3::Create(HvVector3(x, y, z)); }
inline HvObject* Ptr(const void* p)
{
    HvVoidPtr* v = HvVoidPtr::Create();
    v->value = const_cast<void*>(p);
    return v;
}
inline HvObject* Str(const char* s) { return HvStr::Create(HvString(s)); }

} // namespace effectmsg
