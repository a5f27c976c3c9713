#include "effects/OrlEffectsMgr.h"

#include "display/sky/HvSky.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "scene/rooms/HvScene.h"

OrlEffectsMgr* OrlEffectsMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlEffectsMgr();
    return s_instance;
}

OrlEffectsMgr::OrlEffectsMgr() = default;

OrlEffectsMgr::~OrlEffectsMgr()
{
    UnregisterManagerHooks();
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->UnregisterProcessor(kMsgSkyEvent, static_cast<const void*>(this));
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlEffectsMgr::RegisterHandlers()
{
    const int32_t r = RegisterManagerHooks();
    if (r != 0) return r;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->RegisterProcessor(kMsgSkyEvent,
                                  new HvGameMessageHandler<OrlEffectsMgr>(this, &OrlEffectsMgr::HandleSkyEvent), 0,
                                  true);
    return 0;
}

int32_t OrlEffectsMgr::Initialize()
{
    return HvManager::Initialize();
}

void OrlEffectsMgr::HandleSkyEvent(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3) return;
    HvScene* scene = HvScene::Current();
    auto* sky = scene ? dynamic_cast<HvSky*>(scene->sky) : nullptr;
    if (!sky) return;
    HvObject* kind = message->GetParam(0);
    HvObject* index = message->GetParam(1);
    HvObject* direction = message->GetParam(2);
    if (!kind || !index || !direction) return;
    const float* d = direction->AsFloat3();
    sky->Strike(kind->AsUChar(), index->AsUChar(), HvVector3(d[0], d[1], d[2]));
}
