// Element kinds the fuzz targets read into: a billboard-numbered and a
// halo-numbered kind whose body is a value and the owner's host id, and a
// registry whose restore functions hang each element on its host again.
#pragma once

#include "effects/EffectManager.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"

namespace effectfuzz {

template <uint32_t Kind>
class Element : public HvEffectElement {
public:
    using Class = HvEffectElementClass<Element, Kind>;
    Element() { elementKind = Kind; }
    bool ReadBody(std::istream& in) override { return ReadLE(in, value) && ReadLE(in, ownerId); }
    void WriteBody(std::ostream& out) const override
    {
        WriteLE(out, value);
        WriteLE(out, ownerId);
    }
    int32_t value = 0;
    static void Install() { HvEffectKinds::Install(Kind, &Class::DefaultOps()); }
};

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
        Element<4>::Class::ReleaseAll(false);
        Element<14>::Class::ReleaseAll(false);
        HvEffectKinds::Install(4, nullptr);
        HvEffectKinds::Install(14, nullptr);
    }
};

} // namespace effectfuzz
