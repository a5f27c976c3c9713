// What the vehicle save reader's fuzz target reads with: two vehicle files
// ("jeep.vcl", wheeled, model "jeep"; "tank.vcl", tracked, model "tank") and
// their models built in code (a hull with seats, four wheels with anchors, an
// engine block and a gun ring; a tracked hull with a turret), installed as
// the vehicles' sources, and the fuzz targets' object manager.
#pragma once

#include <string>

#include "FuzzSimEnv.h"
#include "data/OrlDataMgr.h"
#include "data/VehicleFile.h"
#include "foundation/HvLog.h"
#include "framework/HvClock.h"
#include "sim/vehicles/SimGroundVehicle.h"

namespace vehiclefuzz {

// Parents are named by the index Add returned, so a parent has to be added before its children.
// The body sits at the origin, so an offset given under it matches one given under index 0.
inline VehicleModel Jeep()
{
    VehicleModel m;
    const int32_t body = m.Add("<body>", 0, {0, 0, 0});
    m.Node(body).box = HvBoundingBox(HvVector3(-2, -1, 0.4f), HvVector3(2, 1, 1.6f));
    const int32_t engine = m.Add("staticengineblock", body, {0, 0, 0});
    m.Node(engine).box = HvBoundingBox(HvVector3(1, -0.6f, 0.5f), HvVector3(1.9f, 0.6f, 1.2f));
    m.Add("seat0", body, {0.3f, 0.45f, 1});
    m.Add("eject0", body, {0.3f, 1.8f, 0});
    m.Add("seat1", body, {-0.8f, -0.45f, 1});
    m.Add("eject1", body, {-0.8f, -1.8f, 0});
    m.Add("headlight0", body, {2, 0.6f, 1});
    for (const char* side : {"left", "right"})
        for (int i = 0; i < 2; ++i) {
            // The side sets the sign of y and i that of x. For "left" and i = 1, "<leftwheel1>"
            // sits at (-1.3, 0.85, 0.4) under index 0, and "leftwheel1anchor", 0.6 higher, at
            // (-1.3, 0.85, 1.0) under the body.
            const HvVector3 at(i ? -1.3f : 1.3f, side[0] == 'l' ? 0.85f : -0.85f, 0.4f);
            const int32_t w = m.Add("<" + std::string(side) + "wheel" + std::to_string(i) + ">", 0, at);
            m.Node(w).box = HvBoundingBox(HvVector3(-0.4f, -0.15f, -0.4f), HvVector3(0.4f, 0.15f, 0.4f));
            m.Add(std::string(side) + "wheel" + std::to_string(i) + "anchor", body, at + HvVector3(0, 0, 0.6f));
        }
    const int32_t turret = m.Add("<turret>", 0, {-0.5f, 0, 1.6f});
    const int32_t gun = m.Add("<maingun>", turret, {0, 0, 0.3f});
    m.Add("WeaponFX0", gun, {1.2f, 0, 0});
    return m;
}

inline VehicleModel Tank()
{
    VehicleModel m;
    const int32_t body = m.Add("<body>", 0, {0, 0, 0});
    m.Node(body).box = HvBoundingBox(HvVector3(-3, -1.5f, 0.3f), HvVector3(3, 1.5f, 1.8f));
    m.Add("seat0", body, {0.5f, 0.5f, 1.2f});
    m.Add("eject0", body, {0.5f, 2.5f, 0});
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the sign of x and bit 1 that of y, which gives four corners: i = 3
        // yields (-2.5, -1.2, 0), with the body anchor 0.8 above the track anchor.
        const HvVector3 at((i & 1) ? -2.5f : 2.5f, (i & 2) ? -1.2f : 1.2f, 0.0f);
        m.Add("bodyanchor" + std::to_string(i), body, at + HvVector3(0, 0, 0.8f));
        m.Add("trackanchor" + std::to_string(i), body, at);
    }
    for (const char* side : {"<lefttrack>", "<righttrack>"}) {
        // The third character tells the sides apart, 'e' against 'i', since both names open with
        // the same bracket.
        const int32_t t = m.Add(side, 0, {0, side[2] == 'e' ? 1.4f : -1.4f, 0.5f});
        m.Add("contactpoint0", t, {2.5f, 0, -0.5f});
        m.Add("contactpoint1", t, {-2.5f, 0, -0.5f});
    }
    const int32_t turret = m.Add("<turret>", 0, {0, 0, 1.8f});
    const int32_t gun = m.Add("<maingun>", turret, {1, 0, 0.3f});
    m.Add("WeaponFX0", gun, {4, 0, 0});
    return m;
}

// The caller gets the raw pointer. SetUp holds its two in statics and does not delete them,
// because the installed source hands them out later.
inline VehicleFile* Record(const char* name, int32_t type, const char* model)
{
    VehicleFile* v = new VehicleFile;
    v->name = HvFileName(name);
    v->type = type;
    v->modelName = HvString(model);
    return v;
}

// Once per process; false when the object manager could not be made.
inline bool SetUp()
{
    // The first result is kept, so a failed start is not tried again.
    static const bool ready = [] {
        if (!HvLog::Get()) HvLog::CreateGlobal()->SetEcho(false);
        if (!FuzzObjectMgr()) return false;
        OrlDataMgr::GetInstance()->CreatePools();
        HvClock::GetInstance()->frameTime = 1.0f / 60.0f;
        static VehicleFile* jeep = Record("jeep.vcl", 0, "jeep");
        static VehicleFile* tank = Record("tank.vcl", 6, "tank");
        // A damaged stream may name any file; other names yield null. Repeated lookups return the
        // same record, so vehicles share it.
        SimVehicle::SetVehicleFileSource([](const HvString& n) -> VehicleFile* {
            const std::string s = n.CStr();
            return s == "jeep.vcl" ? jeep : (s == "tank.vcl" ? tank : nullptr);
        });
        // Matches the record's modelName, "jeep", not the file name "jeep.vcl". Each call builds a
        // new model, so changes to an earlier one do not carry over.
        SimVehicle::SetModelSource([](const HvString& n, VehicleModel& out) {
            const std::string s = n.CStr();
            if (s == "jeep") out = Jeep();
            else if (s == "tank") out = Tank();
            else return false;
            return true;
        });
        return true;
    }();
    return ready;
}

} // namespace vehiclefuzz
