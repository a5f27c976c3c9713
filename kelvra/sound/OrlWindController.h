// OrlWindController: which wind the listener hears. The mission's wind zones
// (zones whose environment is one of the wind levels 23 to 31) are handed
// over when the sound manager builds its zone table; the default entry
// covers everywhere else at a level below the zones' mean. Each listener
// move chooses the entry of the first zone holding the listener and, when
// its level differs, crossfades to a wind sound of that level (bringing back
// the one still fading out when it is that level). The wind is turned down
// indoors by what the listener's surroundings let in.
//
// Rules:
// - At most kMaxEntries entries (the default and 38 zones); further zones
//   are ignored.
// - FinishZones without any zone makes the controller inactive for good.
// - The default level is (sum of the zones' levels / entries) - 1, at most
//   3. Decided: a mean of 0 gives 3, as the unsigned wrap below zero does.
// Owned by the sound manager; main thread only.
#pragma once

#include <cstdint>
#include <memory>

class OrlSoundMgr;
class OrlWindSound;
struct HvVector3;
struct SoundListenerEnvironment;

class OrlWindController {
public:
    static constexpr int32_t kMaxEntries = 39;
    static constexpr int32_t kDefaultZone = 10000;
    static constexpr int32_t kNoWind = 9;

    struct Entry {
        int32_t zone = 0;
        int32_t level = 0;
    };

    explicit OrlWindController(OrlSoundMgr& sounds);
    ~OrlWindController();
    OrlWindController(const OrlWindController&) = delete;
    OrlWindController& operator=(const OrlWindController&) = delete;

    void AddZone(int32_t zoneIndex, int32_t environment);
    bool FinishZones();
    void Choose(const HvVector3& position);
    void Update(float dt);
    float GetIntensity() const;
    void Clear();
    void SetDisabled(bool disabled);

    // The wind's volume indoors for the listener's surroundings.
    static float VolumeFactor(const SoundListenerEnvironment& record);

    int32_t GetEntryCount() const { return entryCount_; }
    const Entry& GetEntry(int32_t i) const { return entries_[i]; }
    int32_t GetCurrentEntry() const { return currentEntry_; }
    int32_t GetCurrentZone() const { return currentZone_; }
    float GetVolumeFactor() const { return volumeFactor_; }
    OrlWindSound* GetCurrent() const { return current_.get(); }
    OrlWindSound* GetPrevious() const { return previous_.get(); }
    bool IsDisabled() const { return disabled_; }

private:
    void UpdateVolumeFactor();

    OrlSoundMgr& sounds_;
    std::unique_ptr<OrlWindSound> current_, previous_;
    int32_t currentZone_ = kDefaultZone;
    int32_t currentEntry_ = 0;
    int32_t entryCount_ = 1;
    Entry entries_[kMaxEntries];
    float volumeFactor_ = 1.0f;
    bool chosen_ = false;
    bool disabled_ = false;
};
