/*
 * Answers the sound manager's questions about the mission, the player, speakers, rooms and
 * weather, and passes its occlusion and voice requests on to the simulation. The one GameWorld
 * keeps no state: it looks up the game's managers anew in each call, so they may come and go
 * between calls. When one is absent, a question gets a neutral answer and a request does nothing.
 * PostSkyEvent goes the other way and sends a game message.
 */
#include "sound/OrlSoundWorld.h"

#include "data/ActorFile.h"
#include "data/OrlDataMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/OrlSimController.h"
#include "sim/human/ISimHuman.h"

namespace {

// Null for a negative id, for an id without an object and for an object that is not an
// OrlSimController; the dynamic_cast covers the last two. Callers therefore test only the pointer.
IOrlSimController* Controller(int32_t id)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!objects || id < 0) return nullptr;
    return dynamic_cast<OrlSimController*>(objects->GetGameObject(id));
}

class GameWorld final : public OrlSoundWorld {
public:
    bool IsMissionPlaying() override
    {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        return sim && sim->IsMissionRunning();
    }
    // The three outputs are written together, and only on success. A player without a world
    // position counts as no player.
    bool GetLocalPlayer(int32_t& id, HvVector3& position, int32_t& room) override
    {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        IOrlSimController* player = sim ? sim->GetSubjectInterface() : nullptr;
        const HvVector3* p = player ? player->GetWorldPosition() : nullptr;
        if (!p) return false;
        id = player->GetObjectId();
        position = *p;
        room = player->GetRoomId();
        return true;
    }
    bool GetObjectPosition(int32_t id, HvVector3& position) override
    {
        IOrlSimController* c = Controller(id);
        const HvVector3* p = c ? c->GetWorldPosition() : nullptr;
        if (!p) return false;
        position = *p;
        return true;
    }
    int32_t GetRoomAt(const HvVector3& point) override
    {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        if (!sim) return kNoRoom;
        // The cast to 16 bits keeps the room id unsigned: -1 comes out as 65535, not as a negative
        // number.
        return int32_t(uint16_t(sim->GetRoomIdAtPoint(point)));
    }
    // False for an object that is not a human, on which PlayVoiceLine drops the line. A human
    // without an actor record speaks with voice set 1, and one without an aim point is placed at
    // the origin.
    bool GetSpeaker(int32_t id, Speaker& out) override
    {
        IOrlSimController* c = Controller(id);
        ISimHuman* human = c ? c->GetSimHuman() : nullptr;
        if (!human) return false;
        const ActorFile* actor = human->GetActorRecord();
        out.voiceSet = actor ? int8_t(actor->voiceType) : int8_t(1);
        const HvVector3* p = human->GetAimPoint();
        out.soundPosition = p ? *p : HvVector3(0.0f, 0.0f, 0.0f);
        out.speakingOnRadio = human->IsVoicePlaying();
        OrlSimController* sim = human->GetOrlSimController();
        out.destroyed = sim && sim->IsDestroyed();
        return true;
    }
    // The speaker is looked up again from the id. If there is no such human, the sound is handed
    // to nobody and the caller is not told.
    void GiveRadioLine(int32_t id, void* sound) override
    {
        IOrlSimController* c = Controller(id);
        if (ISimHuman* human = c ? c->GetSimHuman() : nullptr) human->PlayVoice(sound);
    }
    // 0 stands for no simulation here, while GetRoomAt answers kNoRoom in that case.
    int32_t GetRoomNumberAt(const HvVector3& point) override
    {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        return sim ? sim->GetRoomNumberAtPoint(point) : 0;
    }
    int32_t GetLocalPlayerRoomNumber() override
    {
        IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
        IOrlSimController* player = sim ? sim->GetSubjectInterface() : nullptr;
        return player ? player->GetRoomNumber() : 0;
    }
    // False without a simulation, and the record then keeps what it held before.
    bool FillListenerEnvironment(SoundListenerEnvironment& record) override
    {
        OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
        return sim && sim->GetSoundServices().FillListenerEnvironment(record);
    }
    void PrepareSoundOcclusion() override
    {
        if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->GetSoundServices().Prepare();
    }
    void FreeSoundOcclusion() override
    {
        if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->GetSoundServices().Free();
    }
    void RequestOcclusion(ISimSound& sound, bool outdoorPass) override
    {
        if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->GetSoundServices().Request(sound, outdoorPass);
    }
    void ForgetOcclusion(ISimSound& sound) override
    {
        if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->GetSoundServices().Forget(sound);
    }
    void HandOverVoice(const char* wave, int32_t speakerId) override
    {
        if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->GetSoundServices().HandOverVoice(wave, speakerId);
    }
    // The environment belongs to the data manager. Null when that manager does not exist, so
    // callers must test it.
    const OrlSoundEnvironment* GetMissionSoundEnvironment() override
    {
        const OrlDataMgr* data = OrlDataMgr::Existing();
        return data ? data->GetSoundEnvironment() : nullptr;
    }
    void SetWindZones(bool present) override
    {
        if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing()) effects->SetWindZones(present);
    }
    void SetWeatherIntensity(float intensity) override
    {
        if (OrlEffectsMgr* effects = OrlEffectsMgr::Existing()) effects->SetWeatherIntensity(intensity);
    }
};

} // namespace

// Sends message 402 with two flags as bytes and then the direction. Parameters are read by index,
// so their order is part of the message. Without a router no message is created.
void OrlSoundWorld::PostSkyEvent(bool thunder, bool effect, const HvVector3& direction)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    HvGameMessage* m = router ? HvGameMessage::Create(402) : nullptr;
    if (!m) return;
    m->AddParam(HvUChar::Create(thunder ? 1 : 0));
    m->AddParam(HvUChar::Create(effect ? 1 : 0));
    m->AddParam(HvFloat3::Create(direction));
    m->SetRecipientsRelation0(1);
    router->Post(m, false);
    // Gives up this function's own reference, so the message must not be touched afterwards.
    m->Release();
}

// The world is made at the first call and lives until the program ends. Callers borrow the
// reference and must not delete it.
OrlSoundWorld& OrlSoundWorld::Game()
{
    static GameWorld world;
    return world;
}
