#include "sim/OrlObjectMgr.h"

#include "sim/HvGameObject.h"
#include "sim/OrlSimController.h"
#include "sim/human/SimHuman.h"

OrlObjectMgr* OrlObjectMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlObjectMgr();
    return s_instance;
}

OrlObjectMgr::OrlObjectMgr()
{
    IOrlObjectMgr::Publish(this);
    HvGameObjectMgr::Publish(this);
}

OrlObjectMgr::~OrlObjectMgr()
{
    if (s_instance == this) s_instance = nullptr;
    if (IOrlObjectMgr::Existing() == this) IOrlObjectMgr::Publish(nullptr);
}

int32_t OrlObjectMgr::Initialize() { return HvGameObjectMgr::Initialize(); }

float OrlObjectMgr::GetFieldOfView(int32_t id)
{
    // The human's current view angle; any other id (none, or not a human)
    // answers the default view, which is no zoom.
    const SimHuman* human = dynamic_cast<SimHuman*>(HvGameObjectMgr::GetGameObject(id));
    return human ? human->currentState.fieldOfView : kDefaultFieldOfView;
}

IOrlSimController* OrlObjectMgr::GetSimController(int32_t id)
{
    // Through the simulated object: humans and vehicles carry a second
    // IOrlSimController in their own faces, which makes a direct cast
    // ambiguous (and null).
    OrlSimController* sim = dynamic_cast<OrlSimController*>(HvGameObjectMgr::GetGameObject(id));
    return sim ? static_cast<IOrlSimController*>(sim) : nullptr;
}

ISimHuman* OrlObjectMgr::GetSimHuman(int32_t id)
{
    IOrlSimController* sim = GetSimController(id);
    return sim ? sim->GetSimHuman() : nullptr;
}

ISimVehicle* OrlObjectMgr::GetSimVehicle(int32_t id)
{
    IOrlSimController* sim = GetSimController(id);
    return sim ? sim->GetSimVehicle() : nullptr;
}

OrlSimController* OrlObjectMgr::FindSimController(int32_t id) const
{
    return dynamic_cast<OrlSimController*>(HvGameObjectMgr::GetGameObject(id));
}
