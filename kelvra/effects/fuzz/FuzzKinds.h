// Element kinds the fuzz targets read into: a billboard-numbered and a
// halo-numbered kind whose body is a value and the owner's host id, and a
// registry whose restore functions hang each element on its host again.
#pragma once

#include "../tests/EffectTestKinds.h"
#include "effects/EffectManager.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"

namespace effectfuzz {

// The tests' element kinds: a value and the owner's host id as the body.
template <uint32_t Kind>
using Element = effecttest::Element<Kind>;

inline HvEffectElement* CreateBillboard(const HvEffectWords&) { return Element<4>::Class::Create(); }
inline HvEffectElement* CreateHalo(const HvEffectWords&) { return Element<14>::Class::Create(); }
inline void Restore(HvEffectElement* e) { e->AttachTo(EffectManager::FindHost(e->ownerId)); }

// Two host nodes (ids 0 and 1, as two rooms' models would carry) and the
// registry: two billboard types and one halo type.
struct Scene {
    HvNode rooms[2];
    Scene()
    {
        Element<4>::Install();
        Element<14>::Install();
        EffectManager::ClearRegistries();
        EffectManager::RegisterBillboard(nullptr, &CreateBillboard, &Restore);
        EffectManager::RegisterBillboard(nullptr, &CreateBillboard, &Restore);
        EffectManager::RegisterHalo(nullptr, &CreateHalo, &Restore);
        for (int i = 0; i < 2; ++i) {
            rooms[i].hostId = i;
            EffectManager::RegisterHost(&rooms[i]);
        }
    }
    ~Scene()
    {
        Element<4>::Uninstall();
        Element<14>::Uninstall();
    }
};

} // namespace effectfuzz
