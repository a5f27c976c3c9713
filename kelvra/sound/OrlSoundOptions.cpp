/*
 * Turns the player's options into a bounded record and answers from it whether a category plays
 * and how loud. Read builds a fresh record, and Apply merges it into the one in use and reports
 * which switches changed. Both answers depend on the device being open and the master switch being
 * on.
 */
#include "sound/OrlSoundOptions.h"

#include "framework/HvOptions.h"

namespace {

// NaN must be caught first, since it fails both comparisons and would pass through. With lo = 0.1,
// 0.05 gives 0.1 and 1.7 gives 1.0.
float Clamp(float v, float lo)
{
    if (v != v) return 1.0f; // NaN: the default
    return v < lo ? lo : v > 1.0f ? 1.0f : v;
}

} // namespace

OrlSoundOptions OrlSoundOptions::Read(const HvOptions* options)
{
    OrlSoundOptions r;
    if (!options) return r;
    r.effectsSwitch = options->effectsSwitch;
    r.musicSwitch = options->musicSwitch;
    r.voiceSwitch = options->voiceSwitch;
    r.masterSwitch = options->masterSwitch;
    r.effectsVolume = Clamp(options->effectsVolume, 0.0f);
    r.musicVolume = Clamp(options->musicVolume, 0.0f);
    r.voiceVolume = Clamp(options->voiceVolume, 0.0f);
    r.masterVolume = Clamp(options->masterVolume, 0.0f);
    r.alternateCache = options->alternateCache;
    r.useEax = options->useEAX;
    r.soundInSoftware = options->soundInSoftware;
    return r;
}

bool OrlSoundOptions::IsCategoryOn(int category, bool deviceReady) const
{
    if (!deviceReady || !masterSwitch) return false;
    switch (category) {
    case kEffects: return effectsSwitch;
    case kMusic: return musicSwitch;
    case kVoices: return voiceSwitch;
    case kEnvironment: return true;
    default: return false;
    }
}

float OrlSoundOptions::GetCategoryVolume(int category, bool deviceReady) const
{
    if (!IsCategoryOn(category, deviceReady)) return 0.0f;
    switch (category) {
    case kEffects: return effectsVolume * masterVolume;
    case kMusic: return musicVolume * masterVolume;
    case kVoices: return voiceVolume * masterVolume;
    // Only the environment gets here, as IsCategoryOn has refused unknown categories. With a
    // master of 0.8 it plays at 0.64, and effects at 0.5 play at 0.4.
    default: return masterVolume * masterVolume;
    }
}

OrlSoundOptions::Changes OrlSoundOptions::Apply(const OrlSoundOptions& fresh, bool deviceReady)
{
    Changes c;
    // The comparisons must come before the assignments below, which overwrite the old switches.
    const bool masterChanged = fresh.masterSwitch != masterSwitch;
    c.effects = masterChanged || fresh.effectsSwitch != effectsSwitch;
    c.music = masterChanged || fresh.musicSwitch != musicSwitch;
    effectsSwitch = fresh.effectsSwitch;
    musicSwitch = fresh.musicSwitch;
    voiceSwitch = fresh.voiceSwitch;
    masterSwitch = fresh.masterSwitch;
    const float lo = deviceReady ? kOpenMinimum : 0.0f;
    effectsVolume = Clamp(fresh.effectsVolume, lo);
    musicVolume = Clamp(fresh.musicVolume, lo);
    voiceVolume = Clamp(fresh.voiceVolume, lo);
    masterVolume = Clamp(fresh.masterVolume, lo);
    if (deviceReady) {
        alternateCache = fresh.alternateCache;
        useEax = fresh.useEax;
    }
    return c;
}
