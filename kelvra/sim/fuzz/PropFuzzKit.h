// What the props' save reader fuzz targets read with: the grenade "frag.prj"
// (model "frag.pob", a 0.08 x 0.08 x 0.1 body) and the stationary gun
// "mg_mounted.gun" (model "mg_mounted.pob": "<gun>" 1.0 up with its helper
// points, full-auto at 600 a minute), their models built in code and
// installed as the props' sources, and the fuzz targets' object manager.
#pragma once

#include <string>

#include "FuzzSimEnv.h"
#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "data/ProjectileFile.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "sim/props/SimGun.h"
#include "sim/props/SimProjectile.h"

namespace propfuzz {

inline bool Models(const HvString& name, VehicleModel& m)
{
    const std::string s = name.CStr();
    m = VehicleModel();
    if (s == "frag.pob") {
        m.Node(0).box = HvBoundingBox(HvVector3(-0.04f, -0.04f, -0.05f), HvVector3(0.04f, 0.04f, 0.05f));
        return true;
    }
    if (s != "mg_mounted.pob") return false;
    m.Node(0).box = HvBoundingBox(HvVector3(-0.5f, -0.4f, 0), HvVector3(0.3f, 0.4f, 0.9f));
    const int32_t gun = m.Add("<gun>", 0, {0, 0, 1});
    m.Node(gun).box = HvBoundingBox(HvVector3(-0.3f, -0.06f, -0.08f), HvVector3(1.2f, 0.06f, 0.08f));
    m.Add("MuzzleFlashPoint", gun, {1.2f, 0, 0});
    m.Add("CameraPoint", gun, {-0.6f, 0, 0.3f});
    m.Add("BrassEjectionPoint", gun, {0.2f, -0.1f, 0});
    return true;
}

// Once per process; false when the object manager could not be made.
inline bool SetUp()
{
    static const bool ready = [] {
        if (!HvLog::Get()) HvLog::CreateGlobal()->SetEcho(false);
        if (!FuzzObjectMgr()) return false;
        OrlDataMgr::GetInstance()->CreatePools();
        HvClock::GetInstance()->frameTime = 1.0f / 60.0f;
        static ProjectileFile* frag = [] {
            ProjectileFile* p = new ProjectileFile;
            p->name = HvFileName("frag.prj");
            p->modelFileName = HvFileName("frag.pob");
            p->weight = 0.4f;
            p->airResistanceConstant = 0.02f;
            p->delayTime = 4.0f;
            return p;
        }();
        static GunFile* mg = [] {
            GunFile* g = new GunFile;
            g->name = HvFileName("mg_mounted.gun");
            g->modelFileName = HvFileName("mg_mounted.pob");
            GunFireMode mode;
            mode.rateOfFire = 600;
            mode.roundsPerPull = 1;
            mode.fullAuto = 1;
            g->fireModes.Append(mode);
            return g;
        }();
        SimProjectile::SetTypeSource([](int32_t index, const HvString* n) -> const ProjectileFile* {
            return (n && std::string(n->CStr()) == "frag.prj") || (!n && index == 0) ? frag : nullptr;
        });
        SimGun::SetGunFileSource([](int32_t index, const HvString* n) -> GunFile* {
            return (n && std::string(n->CStr()) == "mg_mounted.gun") || (!n && index == 0) ? mg : nullptr;
        });
        SimProjectile::SetModelSource(&Models);
        SimGun::SetModelSource(&Models);
        return true;
    }();
    return ready;
}

} // namespace propfuzz
