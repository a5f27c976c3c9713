// OrlSoundWorld: what the game sound manager asks of the simulation for the
// voice lines and the near-miss whiz: the local player, objects by id, the
// room at a point and the speaking soldiers. The game's answers come from the
// simulation manager and the game-object manager (OrlSoundWorld::Game); tests
// give their own.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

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

    // The game's answers, through the published simulation managers.
    static OrlSoundWorld& Game();
};
