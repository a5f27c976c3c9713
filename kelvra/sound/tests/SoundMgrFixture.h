// The game sound manager over the loopback device, with its waves in a game
// folder (found by name as the game finds them), sound-table entries for
// them, a simulation of the test's own and the game clock stepped by hand.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DataGameFolder.h"
#include "SoundDeviceFixture.h"
#include "data/OrlSoundEnvironment.h"
#include "framework/HvClock.h"
#include "sim/human/SoundListenerEnvironment.h"
#include "sound/OrlSoundMgr.h"
#include "sound/OrlSoundWorld.h"

namespace soundtest {

// The simulation as the tests set it: a local player, objects, rooms by a
// rule, and soldiers that keep the radio lines handed to them.
struct FakeSoundWorld : OrlSoundWorld {
    bool missionPlaying = true;
    bool hasPlayer = true;
    int32_t playerId = 1;
    HvVector3 playerPosition{0.0f, 0.0f, 0.0f};
    int32_t playerRoom = 3;
    std::map<int32_t, HvVector3> objects;
    // Points with x above this lie in room 4, the rest in the player's.
    float otherRoomFrom = 1e9f;
    std::map<int32_t, Speaker> speakers;
    std::map<int32_t, void*> radioLines;
    int32_t speakerRoom = 7;

    bool IsMissionPlaying() override { return missionPlaying; }
    bool GetLocalPlayer(int32_t& id, HvVector3& p, int32_t& room) override
    {
        if (!hasPlayer) return false;
        id = playerId;
        p = playerPosition;
        room = playerRoom;
        return true;
    }
    bool GetObjectPosition(int32_t id, HvVector3& p) override
    {
        const auto it = objects.find(id);
        if (it == objects.end()) return false;
        p = it->second;
        return true;
    }
    int32_t GetRoomAt(const HvVector3& p) override { return p.x > otherRoomFrom ? 4 : playerRoom; }
    bool GetSpeaker(int32_t id, Speaker& out) override
    {
        const auto it = speakers.find(id);
        if (it == speakers.end()) return false;
        out = it->second;
        return true;
    }
    // The ambience's answers: the mission's sound data, room numbers (the
    // room id plus roomNumberBase), the listener's surroundings, the
    // effects manager's weather and the sky's flashes as they were given.
    const OrlSoundEnvironment* mission = nullptr;
    int32_t roomNumberBase = 100;
    bool hasListenerRecord = false;
    SoundListenerEnvironment listenerRecord;
    bool windZones = false;
    float weatherIntensity = -1.0f;
    struct SkyEvent {
        bool thunder, effect;
        HvVector3 direction;
        float time;
    };
    std::vector<SkyEvent> skyEvents;
    bool gameSky = false; // the game's message to the effects goes out as well
    int32_t occlusionPrepared = 0, occlusionFreed = 0;
    int32_t GetRoomNumberAt(const HvVector3& p) override { return GetRoomAt(p) + roomNumberBase; }
    int32_t GetLocalPlayerRoomNumber() override { return playerRoom + roomNumberBase; }
    bool FillListenerEnvironment(SoundListenerEnvironment& record) override
    {
        if (hasListenerRecord) record = listenerRecord;
        return hasListenerRecord;
    }
    void PrepareSoundOcclusion() override { ++occlusionPrepared; }
    void FreeSoundOcclusion() override { ++occlusionFreed; }
    const OrlSoundEnvironment* GetMissionSoundEnvironment() override { return mission; }
    void SetWindZones(bool present) override { windZones = present; }
    void SetWeatherIntensity(float v) override { weatherIntensity = v; }
    void PostSkyEvent(bool thunder, bool effect, const HvVector3& direction) override
    {
        const HvClock* clock = HvClock::Existing();
        skyEvents.push_back({thunder, effect, direction, clock ? clock->gameTime : 0.0f});
        if (gameSky) OrlSoundWorld::PostSkyEvent(thunder, effect, direction);
    }
    // As a soldier does: the previous line goes, the new one starts at its place.
    void GiveRadioLine(int32_t id, void* sound) override
    {
        IHumanSounds* human = OrlSoundMgr::Existing();
        if (radioLines[id]) human->ReleaseEmitter(radioLines[id]);
        radioLines[id] = sound;
        human->StartAt(sound, speakers[id].soundPosition, speakerRoom);
    }
};

class SoundMgrFixture : public SoundDeviceTest {
protected:
    // The waves written as files (a tone each); every name in names gets a
    // sound-table entry.
    void Start(const std::vector<std::string>& names, const std::vector<std::string>& heard = {})
    {
        for (const std::string& n : heard)
            folder.Write("data/sound/" + n, WaveBytes(1, 16, kMixRate, Pcm16(SineSamples(441, kMixRate, kMixRate / 2))));
        folder.Start();
        clock = HvClock::GetInstance();
        clock->gameTime = 0.0f;
        clock->frameTime = 0.05f;
        device_.Setup(nullptr, int32_t(names.size()) + 1);
        sounds = OrlSoundMgr::GetInstance();
        sounds->SetDevice(&device_);
        sounds->SetWorld(&world);
        sounds->OpenDevice();
        ASSERT_TRUE(sounds->IsDeviceReady());
        uint32_t index = 0;
        for (const std::string& n : names) {
            SoundVolEntry e;
            e.soundNumber = index++;
            sounds->AddSoundEntry(n.c_str(), e);
        }
        sounds->SetListenerPosition(HvVector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        if (sounds) sounds->Release();
        if (clock) clock->Release();
        SoundDeviceTest::TearDown();
    }
    void Frame()
    {
        clock->gameTime += clock->frameTime;
        sounds->Update();
        Render(DWORD(clock->frameTime * kMixRate));
    }
    // The waves of the one-shot list, in order.
    std::vector<std::string> OneShotWaves() const
    {
        std::vector<std::string> out;
        for (const auto& s : sounds->GetOneShots()) out.push_back(s->GetWaveName().CStr());
        return out;
    }
    const OrlSoundEffect* LastOneShot() const
    {
        return sounds->GetOneShots().empty() ? nullptr : sounds->GetOneShots().back().get();
    }

    DataGameFolder folder;
    FakeSoundWorld world;
    HvClock* clock = nullptr;
    OrlSoundMgr* sounds = nullptr;
};

} // namespace soundtest
