// OrlSoundOptions: the player's sound options as the sound manager keeps
// them, and its answers to "may this category play, and how loud".
// Categories: 0 effects, 1 music, 2 voices, 3 environment; the environment
// has no switch or volume of its own: it follows the master switch and its
// volume is the master volume squared.
//
// The options file is outside input: every volume taken from it is clamped
// to 0..1 (0.1..1 while the device is open, where a 0 would stall the
// fades) and a NaN reads as the default 1.0.
#pragma once

#include <cstdint>

class HvOptions;

struct OrlSoundOptions {
    enum Category : int { kEffects = 0, kMusic = 1, kVoices = 2, kEnvironment = 3 };
    static constexpr float kOpenMinimum = 0.1f;

    virtual ~OrlSoundOptions() = default;

    bool effectsSwitch = true, musicSwitch = true, voiceSwitch = true, masterSwitch = true;
    float effectsVolume = 1.0f, musicVolume = 1.0f, voiceVolume = 1.0f, masterVolume = 1.0f;
    bool alternateCache = false, useEax = true, soundInSoftware = false;

    // The record read from the options (the defaults without them); volumes
    // clamped to 0..1.
    static OrlSoundOptions Read(const HvOptions* options);

    bool IsCategoryOn(int category, bool deviceReady) const;
    float GetCategoryVolume(int category, bool deviceReady) const;

    // What an application of fresh options changed, for the manager to act on.
    struct Changes {
        bool effects = false; // the effects switch or the master switch
        bool music = false;   // the music switch or the master switch
    };
    // Takes the fresh options: with the device closed the switches and
    // volumes only (volumes 0..1); open, the volumes at 0.1..1, the two
    // device options that take effect at the next opening, and
    // SoundInSoftware kept as it was read at first.
    Changes Apply(const OrlSoundOptions& fresh, bool deviceReady);
};
