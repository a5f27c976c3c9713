// A game for the props' tests and benchmark: the vehicles' game (VehicleGame.h:
// data manager, object manager, rules, clock and the sample map's rooms) with
// the sample grenade ("frag.prj" and its model "frag.pob"), the sample
// stationary gun ("mg_mounted.gun", "mg_mounted.pob") and test descriptions:
// "rocket.prj" (ends on impact), "dud.prj" (mass 0, a model of no size),
// "smoke.prj" (the grenade's model, strongly slowed by the air: it comes to
// rest where it lands), "missile.prj" (kind 1: self-propelled, ends on impact).
#pragma once

#include <string>

#include "VehicleGame.h"
#include "data/OrlDataMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/props/SimGun.h"
#include "sim/props/SimProjectile.h"
#include "world/HvSimLevel.h"

namespace propkit {

inline bool PropModels(const HvString& name, VehicleModel& out)
{
    if (std::string(name.CStr()) == "dud.pob") {
        out = VehicleModel(); // a root without geometry: no size at all
        return true;
    }
    return vehiclekit::SampleModels(name, out);
}

class PropGame : public vehiclekit::VehicleGame {
public:
    bool StartProps()
    {
        using vehiclekit::ReadSample;
        game.Write("data/equip/frag.prj", ReadSample("equip/frag.prj"));
        game.Write("data/equip/frag.pob", ReadSample("equip/frag.pob"));
        game.Write("data/equip/mg_mounted.gun", ReadSample("equip/mg_mounted.gun"));
        game.Write("data/equip/mg_mounted.pob", ReadSample("equip/mg_mounted.pob"));
        game.Write("data/equip/rocket.prj", "<ProjectileFile><Type>0</Type><ModelFileName>frag.pob</ModelFileName>"
                                            "<Weight>2</Weight><DetonateOnImpact>1</DetonateOnImpact>"
                                            "<DelayTime>10</DelayTime></ProjectileFile>");
        game.Write("data/equip/dud.prj", "<ProjectileFile><Type>0</Type><ModelFileName>dud.pob</ModelFileName>"
                                         "<Weight>0</Weight><DelayTime>10</DelayTime></ProjectileFile>");
        game.Write("data/equip/smoke.prj", "<ProjectileFile><Type>0</Type><ModelFileName>frag.pob</ModelFileName>"
                                           "<Weight>1</Weight><AirResistanceConstant>0.8</AirResistanceConstant>"
                                           "<DelayTime>9</DelayTime></ProjectileFile>");
        game.Write("data/equip/missile.prj", "<ProjectileFile><Type>1</Type><ModelFileName>frag.pob</ModelFileName>"
                                             "<Weight>2</Weight><DetonateOnImpact>1</DetonateOnImpact>"
                                             "<DelayTime>10</DelayTime></ProjectileFile>");
        if (!Start()) return false;
        HvClassUtils::GetInstance()->Register(SimProjectile::kClassId, &SimProjectile::Create);
        HvClassUtils::GetInstance()->Register(SimGun::kClassId, &SimGun::Create);
        SimProjectile::SetModelSource(&PropModels);
        SimGun::SetModelSource(&PropModels);
        data = OrlDataMgr::Existing();
        room0 = scene->FindRoomByName(HvString("0"));
        return data && room0;
    }
    ~PropGame()
    {
        SimProjectile::SetModelSource(nullptr);
        SimGun::SetModelSource(nullptr);
        SimGun::SetGunFileSource(nullptr);
    }

    // Message 328 for the description, launched now from the point.
    static HvGameMessage* LaunchMessage(uint16_t typeIndex, const HvVector3& at, const HvVector3& velocity,
                                        float launchTime, int32_t shooter, uint16_t roomId)
    {
        HvGameMessage* m = HvGameMessage::Create(SimProjectile::kMsgCreate);
        m->AddParam(HvStr::Create(HvString("Projectile1")));
        m->AddParam(HvUShort::Create(typeIndex));
        m->AddParam(HvFloat3::Create(at));
        m->AddParam(HvFloat3::Create(velocity));
        m->AddParam(HvFloat::Create(launchTime));
        m->AddParam(HvFloat::Create(0.0f));
        m->AddParam(HvLong::Create(shooter));
        m->AddParam(HvUShort::Create(roomId));
        return m;
    }
    // A projectile made by the object manager and launched from the point in
    // the room (0xFFFF: none, it must find its own).
    SimProjectile* Launch(const char* file, const HvVector3& at, const HvVector3& velocity, HvSimRoom* from)
    {
        auto* p = dynamic_cast<SimProjectile*>(objects->CreateGameObject(SimProjectile::kClassId, nextId++, 0));
        if (!p) return nullptr;
        HvGameMessage* m = LaunchMessage(data->FindProjectileIndex(HvString(file)), at, velocity, clock->gameTime,
                                         -1, from ? from->id : 0xFFFF);
        p->InitFromMessage(m);
        m->Release();
        return p;
    }
    // The sample gun placed by its creation message, facing the heading.
    SimGun* PlaceGun(const HvVector3& at, float heading = 0.0f)
    {
        auto* g = dynamic_cast<SimGun*>(objects->CreateGameObject(SimGun::kClassId, nextId++, 0));
        if (!g) return nullptr;
        HvSimLevel* l = scene->FindLevelAtPoint(at + HvVector3(0, 0, 1.0f));
        HvGameMessage* m = HvGameMessage::Create(SimGun::kMsgCreate);
        m->AddParam(HvStr::Create(HvString("gun1")));
        m->AddParam(HvUShort::Create(data->FindGunIndex(HvString("mg_mounted.gun"))));
        m->AddParam(HvFloat3::Create(at));
        m->AddParam(HvFloat3::Create(HvVector3(std::cos(heading), std::sin(heading), 0.0f)));
        m->AddParam(HvUShort::Create(l ? l->id : 0));
        g->InitFromMessage(m);
        m->Release();
        return g;
    }
    // Frames of the clock's frame time: the time moves on, then the object runs.
    template <class T>
    void Frames(T& object, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            clock->gameTime += clock->frameTime;
            object.Run();
        }
    }

    OrlDataMgr* data = nullptr;
    HvSimRoom* room0 = nullptr;
};

} // namespace propkit
