// OrlSoundWorld: what the game sound manager asks of the world around it: of
// the simulation for the voice lines, the near-miss whiz and the ambience
// (the local player, objects by id, rooms at points, the speaking soldiers,
// the listener's surroundings, the occlusion data), of the data manager the
// mission's sound surroundings, and of the effects manager the weather's
// state and the sky's flashes. The game's answers come from the
// simulation manager and the game-object manager (OrlSoundWorld::Game); tests
// give their own.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class ISimSound;
class OrlSoundEnvironment;
struct SoundListenerEnvironment;

class OrlSoundWorld {
public:
    // A soldier that speaks a voice line.
    struct Speaker {
        int8_t voiceSet = 1;
        HvVector3 soundPosition{0.0f, 0.0f, 0.0f};
        bool speakingOnRadio = false;
        bool destroyed = false;
    };
    static constexpr int32_t kNoRoom = 0xFFFF;

    virtual ~OrlSoundWorld() = default;
    virtual bool IsMissionPlaying() = 0;
    // The local player's id, position and room; false when there is none.
    virtual bool GetLocalPlayer(int32_t& id, HvVector3& position, int32_t& room) = 0;
    // An object's current position; false when the id is unknown.
    virtual bool GetObjectPosition(int32_t id, HvVector3& position) = 0;
    virtual int32_t GetRoomAt(const HvVector3& point) = 0;
    // The soldier behind the id; false for an unknown id or anything but a
    // soldier.
    virtual bool GetSpeaker(int32_t id, Speaker& out) = 0;
    // Hands the soldier a radio line (a sound handle of the manager's): the
    // soldier lets its previous line go, keeps this one and starts it at its
    // own place.
    virtual void GiveRadioLine(int32_t id, void* sound) = 0;

    // ---- the ambience. Defaults: no room numbers, no record, no mission data.
    // The number the name of the room at the point spells, 0 for none.
    virtual int32_t GetRoomNumberAt(const HvVector3& /*point*/) { return 0; }
    // The same for the local player's room.
    virtual int32_t GetLocalPlayerRoomNumber() { return 0; }
    // Fills the listener's surroundings; false, with the record as it was,
    // when the simulation has none to give.
    virtual bool FillListenerEnvironment(SoundListenerEnvironment& /*record*/) { return false; }
    // The per-room tables of the occlusion tests (own-clock mode).
    virtual void PrepareSoundOcclusion() {}
    virtual void FreeSoundOcclusion() {}
    // The simulation's occlusion test of a sound (it calls the sound's
    // RefreshVolume when done), forgetting a sound that goes away, and the
    // hand-over of a voice line to the soldiers who hear its speaker.
    virtual void RequestOcclusion(ISimSound& /*sound*/, bool /*outdoorPass*/) {}
    virtual void ForgetOcclusion(ISimSound& /*sound*/) {}
    virtual void HandOverVoice(const char* /*wave*/, int32_t /*speakerId*/) {}
    // The current mission's sound surroundings, or null.
    virtual const OrlSoundEnvironment* GetMissionSoundEnvironment() { return nullptr; }
    // The effects manager's weather: whether wind zones exist, the intensity.
    virtual void SetWindZones(bool /*present*/) {}
    virtual void SetWeatherIntensity(float /*intensity*/) {}
    // A thunder strike or an ambient effect in the direction from the
    // listener: game message 402 to player group 1, relation 0.
    virtual void PostSkyEvent(bool thunder, bool effect, const HvVector3& direction);

    // The game's answers, through the published simulation managers.
    static OrlSoundWorld& Game();
};
