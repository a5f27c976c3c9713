// OrlWindSound: one of nine wind strengths as a looping base sound and a
// recurring gust, each faded in and out at random times, with other waves
// while the listener is in a forest. The wind controller makes one per wind
// level it plays and crossfades between them (SetState 1 start, 2 stop, each
// over kTransition seconds).
//
// Strengths 0 to 2 are breezy, 3 to 5 windy, 6 to 8 gusty (the row of the
// timing table). Its three sounds are held, non-positional sounds of the
// sound manager, given back with ReleaseSound. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"

class IOrlSoundMgr;
class OrlSoundEffect;

class OrlWindSound {
public:
    enum State : int32_t { kSteady = 0, kStarting = 1, kStopping = 2 };
    static constexpr float kTransition = 4.0f;
    static constexpr float kToggleFade = 2.0f;

    // A random duration: mean plus a uniform draw in -spread..spread.
    struct Timing {
        float mean, spread;
    };
    struct Row {
        Timing baseOn, baseOff, gustOn, gustOff;
        float gustLevel;
        float baseFactor; // of the level, for the base sounds
    };
    static const Row kRows[3];

    OrlWindSound(IOrlSoundMgr& sounds, int32_t strength);
    virtual ~OrlWindSound();
    OrlWindSound(const OrlWindSound&) = delete;
    OrlWindSound& operator=(const OrlWindSound&) = delete;

    void SetState(int32_t state);
    void Update(float dt);
    void SetLevel(float level);
    float GetLevel(bool base) const;
    float GetIntensity() const;
    bool IsActive() const { return base_ != nullptr; }
    void ReleaseSounds();

    int32_t GetStrength() const { return strength_; }
    int32_t GetState() const { return state_; }
    bool IsForest() const { return forest_; }
    OrlSoundEffect* GetBase() const { return base_; }
    OrlSoundEffect* GetPreviousBase() const { return previousBase_; }
    OrlSoundEffect* GetGust() const { return gust_; }
    const HvString& GetBaseWave() const { return baseWave_; }
    const HvString& GetGustWave() const { return gustWave_; }
    float GetBaseTimer() const { return baseTimer_; }
    float GetGustTimer() const { return gustTimer_; }

private:
    const Row& TheRow() const { return kRows[strength_ / 3]; }
    void ChooseWaves();
    OrlSoundEffect* MakeSound(const HvString& wave, bool base);
    void Release(OrlSoundEffect*& sound);
    void ForestTest();

    IOrlSoundMgr& sounds_;
    OrlSoundEffect* base_ = nullptr;
    OrlSoundEffect* previousBase_ = nullptr;
    OrlSoundEffect* gust_ = nullptr;
    int32_t strength_;
    int32_t state_ = kSteady;
    bool forest_;
    float level_ = 1.0f;
    float gustLevel_ = 1.0f;
    float baseTimer_ = 0.0f, gustTimer_ = 0.0f, transitionTimer_ = 0.0f;
    HvString baseWave_, gustWave_;
};
