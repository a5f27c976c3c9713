// OrlWeatherSound: the rain in four levels (0 off, 1 and 2 light, 3 heavy):
// a main rain sound chosen by the ground under the listener, a rain-on-roof
// sound above the listener under cover, and positional rain at registered
// rain surfaces (the mission's "rain_tag_" sounds and the roofs the
// simulation finds) within 30 units of an outdoor listener.
//
// Rules:
// - Surface kinds: 1 grass, 2 street, 3 wood, 4 glass, 5 metal, 6 water;
//   kind 0, a kind above 6 or level 0 has no wave.
// - Volumes follow the listener's surroundings (SoundListenerEnvironment):
//   outdoors the base volume; under cover what the open portals let in.
// - A level set before any rain surface exists waits for the next listener
//   update.
// The sound manager owns one; its sounds are the manager's held sounds,
// given back with ReleaseSound. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "sim/human/SoundListenerEnvironment.h"

class IOrlSoundMgr;
class OrlSoundEffect;

class OrlWeatherSound {
public:
    enum Kind : int32_t { kNone = 0, kGrass = 1, kStreet = 2, kWood = 3, kGlass = 4, kMetal = 5, kWater = 6 };
    static constexpr float kSurfaceRangeSquared = 900.0f; // 30 units
    static constexpr float kRoofHeight = 0.75f;

    struct RainSurface {
        int32_t kind = kNone;
        HvString wave;
        HvVector3 position{0.0f, 0.0f, 0.0f};
        OrlSoundEffect* sound = nullptr;
        uint32_t frequency = 22050;
    };

    explicit OrlWeatherSound(IOrlSoundMgr& sounds);
    virtual ~OrlWeatherSound();
    OrlWeatherSound(const OrlWeatherSound&) = delete;
    OrlWeatherSound& operator=(const OrlWeatherSound&) = delete;

    // Releases every sound and drops every rain surface.
    void Reset();
    // Releases every sound; the surfaces stay.
    void ReleaseAllSounds();
    void AddRainSurface(const HvVector3& position, const char* name);
    void AddRainSurfaceByMaterial(const HvVector3& position, uint32_t material);
    void SetRainLevel(int32_t level);
    // The listener moved to position with these surroundings; true when the
    // ground under an outdoor listener changed the main sound.
    bool UpdateListener(const HvVector3& position, const SoundListenerEnvironment& record);
    void CopyWeatherRecord(const SoundListenerEnvironment& record) { record_ = record; }

    // The wave of a kind at a level, or null.
    static const char* RainWave(int32_t kind, int32_t level);
    // A surface's kind by its material code, as a roof or as ground.
    static int32_t MaterialKind(uint32_t material, bool roof);
    static int32_t NameKind(const char* name);
    // The cover's share of the weather: what the open portals of the
    // examined lists let in, at most ceiling, raised near an open portal up
    // to peak; a room whose portals touch no outdoor room keeps only 0.08.
    // The wind uses it too.
    static float CoverVolume(const SoundListenerEnvironment& record, float ceiling, float peak);
    float MainVolume() const;
    float RoofVolume() const;
    uint32_t Frequency() const { return level_ == 3 ? 28000u : 22050u; }

    int32_t GetRainLevel() const { return level_; }
    bool IsLevelPending() const { return pending_ != 0; }
    int32_t GetGroundKind() const { return groundKind_; }
    float GetBaseVolume() const { return baseVolume_; }
    OrlSoundEffect* GetMain() const { return main_; }
    OrlSoundEffect* GetPreviousMain() const { return previousMain_; }
    OrlSoundEffect* GetRoof() const { return roof_; }
    const std::vector<RainSurface>& GetSurfaces() const { return surfaces_; }
    const SoundListenerEnvironment& GetRecord() const { return record_; }

private:
    void ApplyLevel(int32_t level);
    void RestartMain(bool fade);
    void RestartRoof();
    void UpdateSurface(RainSurface& s, const HvVector3& listener, bool outdoors);
    void Release(OrlSoundEffect*& sound);

    IOrlSoundMgr& sounds_;
    int32_t level_ = 0;
    int32_t groundKind_ = kNone;
    uint32_t frequency_ = 22050;
    float baseVolume_ = 0.35f;
    OrlSoundEffect* main_ = nullptr;
    OrlSoundEffect* previousMain_ = nullptr;
    OrlSoundEffect* roof_ = nullptr;
    std::vector<RainSurface> surfaces_;
    SoundListenerEnvironment record_;
    uint8_t pending_ = 0;
};
