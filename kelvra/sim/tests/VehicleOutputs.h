// What a vehicle asks of the sound and effects managers, recorded: stand-ins
// installed as IVehicleSounds and IVehicleEffects for one test and taken back
// after it.
#pragma once

#include <map>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/IVehicleSounds.h"

namespace vehiclekit {

struct RecordedEmitter {
    std::vector<std::string> waves; // every wave set, in order
    int32_t frequency = 0;
    float volume = 1.0f;
    float distance = 0.0f;
    bool playing = false;
    bool looping = false;
    bool released = false;
    int plays = 0;
    HvVector3 position;
};

struct PlayedSound {
    std::string wave;
    HvVector3 point;
    int32_t roomId = 0;
    float delay = 0.0f;
    float lifetime = -1.0f; // PlayLoopingFor only
};

class RecordedSounds : public IVehicleSounds {
public:
    RecordedSounds() { Install(this); }
    ~RecordedSounds() override
    {
        // Empties the slot only while it still holds this recorder; another one installed in the
        // meantime stays in place.
        if (Installed() == this) Install(nullptr);
    }
    void* CreateEmitter(OrlSimController*, bool) override
    {
        // Each emitter is a heap object of its own because its address is the handle: the vector
        // may move its pointers as it grows, but the emitter stays put.
        emitters.emplace_back(new RecordedEmitter);
        return emitters.back().get();
    }
    void ReleaseEmitter(void* e) override
    {
        // The entry is marked, not deleted, so its waves and play count stay readable. Null is
        // ignored here, while the calls that go through At need a real handle.
        if (e) static_cast<RecordedEmitter*>(e)->released = true, static_cast<RecordedEmitter*>(e)->playing = false;
    }
    void SetWave(void* e, const char* wave) override { At(e).waves.push_back(wave); }
    void SetUpdateDistance(void* e, float d) override { At(e).distance = d; }
    void SetPosition(void* e, const HvVector3& p, int32_t) override { At(e).position = p; }
    void SetFrequency(void* e, int32_t hz) override
    {
        At(e).frequency = hz;
        ++frequencyCalls;
    }
    void SetEmitterVolume(void* e, float v) override { At(e).volume = v; }
    void PlayEmitter(void* e, bool looping) override
    {
        At(e).playing = true, At(e).looping = looping;
        // Counts starts: a second play without a stop leaves playing true but raises this to 2.
        ++At(e).plays;
    }
    void StopEmitter(void* e) override { At(e).playing = false; }
    bool IsEmitterPlaying(void* e) override { return At(e).playing; }
    void PlayAtAfter(const char* wave, const HvVector3& p, int32_t room, float delay) override
    {
        // The lifetime is left out and keeps its -1, which tells this entry from one of
        // PlayLoopingFor.
        played.push_back({wave, p, room, delay});
    }
    void PlayLoopingFor(const char* wave, const HvVector3& p, int32_t room, float delay, float lifetime) override
    {
        played.push_back({wave, p, room, delay, lifetime});
    }

    static RecordedEmitter& At(void* e) { return *static_cast<RecordedEmitter*>(e); }
    int Count(const std::string& wave) const
    {
        int n = 0;
        // The comparison adds 1 or 0. Only entries in played count; waves set on emitters do not.
        for (const PlayedSound& s : played) n += s.wave == wave;
        return n;
    }
    const PlayedSound* Find(const std::string& wave) const
    {
        // The first match in call order. The pointer leads into the vector, so a later recorded
        // sound may invalidate it.
        for (const PlayedSound& s : played)
            if (s.wave == wave) return &s;
        return nullptr;
    }

    std::vector<std::unique_ptr<RecordedEmitter>> emitters;
    std::vector<PlayedSound> played;
    int frequencyCalls = 0;
};

// Two calls share this record: StartEffect fills type and point and leaves node at -1,
// StartNodeEffects fills tag and node and leaves type at -1.
struct StartedEffect {
    int32_t type = -1;
    HvVector3 point;
    std::string tag; // StartNodeEffects
    int32_t node = -1;
};

class RecordedEffects : public IVehicleEffects {
public:
    RecordedEffects() { Install(this); }
    ~RecordedEffects() override
    {
        if (Installed() == this) Install(nullptr);
    }
    void StartEffect(int32_t type, const HvVector3& p, const HvVector3&, int32_t, float) override
    {
        started.push_back({type, p, "", -1});
    }
    void StartNodeEffects(OrlSimController*, int32_t node, const char* tag, int32_t) override
    {
        started.push_back({-1, {}, tag, node});
    }
    void StopLightEffect(OrlSimController*, int32_t node) override { stoppedLights.push_back(node); }
    void CreateLight(const HvVector3& p, int32_t, const float (&values)[4], float time) override
    {
        lights.push_back(p);
        // Values and time are those of the latest light only, while lights keeps the point of each
        // one.
        lightValues.assign(values, values + 4);
        lightTime = time;
    }
    void* CreateDust(OrlSimController*, int32_t node, const HvVector3&, float, float*) override
    {
        dust[node] = false;
        // A map's elements keep their address when others are added, so the flag can serve as the
        // handle. A second call for the same node returns the same flag, switched off again.
        return &dust[node];
    }
    void SwitchDust(void* d, bool on, float, float) override { *static_cast<bool*>(d) = on; }
    void ReleaseDust(void*) override { ++releasedDust; }
    float QueryLight(OrlSimController*, bool, bool firing, int32_t flashNode, const HvVector3& point, int32_t, bool refresh,
                     uint32_t* state, float) override
    {
        ++lightQueries;
        refreshes += refresh ? 1 : 0;
        lastRefresh = refresh, lastFiring = firing, lastFlashNode = flashNode, lastLightPoint = point;
        // The caller's own counter goes up by one per query, so a test can see that the same state
        // is handed in again.
        if (state) ++*state;
        return 0.25f;
    }
    struct Shadow {
        HvVector3 position;
        HvQuaternion rotation;
        float length = 0.0f, width = 0.0f;
        HvRoom* room = nullptr;
    };
    void DrawVehicleShadow(OrlSimController*, const HvVector3& p, const HvQuaternion& r, float length, float width,
                           HvRoom* room) override
    {
        shadows.push_back({p, r, length, width, room});
    }
    std::vector<Shadow> shadows;
    int CountTag(const std::string& tag) const
    {
        int n = 0;
        for (const StartedEffect& e : started) n += e.tag == tag;
        return n;
    }

    std::vector<StartedEffect> started;
    std::vector<int32_t> stoppedLights;
    std::vector<HvVector3> lights;
    std::vector<float> lightValues;
    float lightTime = 0.0f;
    std::map<int32_t, bool> dust; // by node: switched on
    int releasedDust = 0;
    int lightQueries = 0;
    int refreshes = 0;
    bool lastRefresh = false, lastFiring = false;
    int32_t lastFlashNode = -2;
    HvVector3 lastLightPoint;
};

} // namespace vehiclekit
