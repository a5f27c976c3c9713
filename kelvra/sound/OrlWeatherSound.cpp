#include "sound/OrlWeatherSound.h"

#include <cmath>
#include <cstring>

#include "framework/IOrlSoundMgr.h"
#include "sound/OrlSoundEffect.h"

namespace {

constexpr uint32_t kAnyRoom = 0xFFFF;

} // namespace

float OrlWeatherSound::CoverVolume(const SoundListenerEnvironment& r, float ceiling, float peak)
{
    constexpr float kSealed = 0.08f;
    float v = 0.1f * float(r.openSecond);
    if (r.firstList) v += 0.2f * float(r.openFirst);
    v = std::min(v, ceiling);
    bool flag4Rule = false;
    if (r.nearestOpen < 36.0f) {
        v += 0.1f * (6.0f - std::sqrt(r.nearestOpen));
        if (v > peak) {
            v = peak;
            flag4Rule = true;
        }
    }
    if (!flag4Rule) {
        if (v < 0.1f && r.portalsToRoom > 0) {
            v = 0.1f;
            flag4Rule = true;
        } else if (v > kSealed) {
            flag4Rule = true;
        }
    }
    if (flag4Rule && !r.outdoorNeighbour) v = kSealed;
    return v;
}

OrlWeatherSound::OrlWeatherSound(IOrlSoundMgr& sounds) : sounds_(sounds) {}

OrlWeatherSound::~OrlWeatherSound() { ReleaseAllSounds(); }

void OrlWeatherSound::Release(OrlSoundEffect*& sound)
{
    sounds_.ReleaseSound(sound);
    sound = nullptr;
}

void OrlWeatherSound::ReleaseAllSounds()
{
    Release(main_);
    Release(previousMain_);
    Release(roof_);
    for (RainSurface& s : surfaces_) Release(s.sound);
}

void OrlWeatherSound::Reset()
{
    ReleaseAllSounds();
    surfaces_.clear();
}

const char* OrlWeatherSound::RainWave(int32_t kind, int32_t level)
{
    static const char* const kWaves[6][2] = {
        {"e_rain_grass.wav", "e_rain_grass1.wav"}, {"e_rain_street.wav", "e_rain_street1.wav"},
        {"e_rain_wood.wav", "e_rain_wood1.wav"},   {"e_rain_glass.wav", "e_rain_glass1.wav"},
        {"e_rain_tin2.wav", "e_rain_tin.wav"},     {"e_rain_glass1.wav", "e_rain_water1.wav"},
    };
    if (kind < kGrass || kind > kWater || level == 0) return nullptr;
    return kWaves[kind - 1][level >= 2 ? 1 : 0];
}

int32_t OrlWeatherSound::MaterialKind(uint32_t material, bool roof)
{
    switch (material) {
    case 2: case 5: case 10: case 24: return kStreet;
    case 4: case 12: case 13: case 14: case 15: case 16: return kMetal;
    // Every other material, those outside 1 to 26 included (decided: an
    // unknown ground still sounds of rain).
    default: return roof ? kWood : kGrass;
    }
}

int32_t OrlWeatherSound::NameKind(const char* name)
{
    static const struct {
        const char* word;
        int32_t kind;
    } kWords[] = {{"street", kStreet}, {"wood", kWood}, {"glass", kGlass}, {"metal", kMetal}, {"water", kWater}};
    for (const auto& w : kWords)
        if (name && std::strstr(name, w.word)) return w.kind;
    return kGrass;
}

float OrlWeatherSound::MainVolume() const
{
    if (record_.outdoors) return baseVolume_;
    return CoverVolume(record_, 0.3f, 0.9f) * baseVolume_;
}

float OrlWeatherSound::RoofVolume() const
{
    if (record_.outdoors) return 0.0f;
    const float v = record_.firstList && !record_.secondList ? 0.15f : 0.5f;
    return level_ == 3 ? v * 1.2f : v;
}

void OrlWeatherSound::AddRainSurface(const HvVector3& position, const char* name)
{
    RainSurface s;
    s.kind = NameKind(name);
    s.position = position;
    surfaces_.push_back(s);
}

void OrlWeatherSound::AddRainSurfaceByMaterial(const HvVector3& position, uint32_t material)
{
    if (material < 1 || material > 26) material = 3;
    RainSurface s;
    s.kind = MaterialKind(material, true);
    s.position = position;
    surfaces_.push_back(s);
}

void OrlWeatherSound::SetRainLevel(int32_t level)
{
    // Decided: rain turned off stops at once; otherwise, without surfaces, an
    // off level would wait for a listener update that ignores level 0.
    if (surfaces_.empty() && level > 0) {
        level_ = level;
        pending_ = 1;
        return;
    }
    ApplyLevel(level);
}

void OrlWeatherSound::ApplyLevel(int32_t level)
{
    pending_ = 0;
    const int32_t old = level_;
    level_ = level;
    if (level <= 0 || level > 3) {
        ReleaseAllSounds();
        return;
    }
    baseVolume_ = level == 3 ? 0.45f : 0.35f;
    frequency_ = Frequency();
    if (old == 2 && level == 3 && main_) {
        main_->SetFadeLevel(MainVolume(), true);
        main_->SetFrequency(frequency_, 0, true);
        if (roof_) {
            roof_->SetFadeLevel(RoofVolume(), true);
            roof_->SetFrequency(frequency_, 0, true);
        }
        return;
    }
    RestartMain(true);
    RestartRoof();
    // Decided: the surfaces that sound now take the new wave; the others
    // start when the listener comes within their range.
    for (RainSurface& s : surfaces_) {
        if (!s.sound) continue;
        const char* wave = RainWave(s.kind, level_);
        s.frequency = 22050;
        s.sound->Stop(true);
        if (!wave) {
            Release(s.sound);
            continue;
        }
        s.wave = HvString(wave);
        s.sound->SetWave(wave);
        s.sound->SetFrequency(s.frequency, 0, true);
        s.sound->Play(false, -1, 0.0f);
    }
}

void OrlWeatherSound::RestartMain(bool fade)
{
    Release(previousMain_);
    if (main_) {
        if (fade && main_->IsPlaying()) {
            main_->StartFadeOut(1.0f);
            previousMain_ = main_;
            main_ = nullptr;
        } else {
            Release(main_);
        }
    }
    const char* wave = RainWave(groundKind_, level_);
    if (!wave) return;
    main_ = sounds_.CreateHeldSound(false);
    if (!main_) return;
    main_->SetWave(wave);
    main_->SetFadeLevel(MainVolume(), true);
    main_->SetFrequency(frequency_, 0, true);
    main_->Play(false, -1, 0.0f);
}

void OrlWeatherSound::RestartRoof()
{
    if (!roof_) return;
    const char* wave = RainWave(MaterialKind(uint32_t(record_.roofCode), true), level_);
    if (!wave) return;
    roof_->Stop(true);
    roof_->SetWave(wave);
    roof_->SetFadeLevel(RoofVolume(), true);
    roof_->SetFrequency(frequency_, 0, true);
    roof_->SetPosition(record_.position + HvVector3(0.0f, 0.0f, kRoofHeight), kAnyRoom);
    roof_->Play(false, -1, 0.0f);
}

void OrlWeatherSound::UpdateSurface(RainSurface& s, const HvVector3& listener, bool outdoors)
{
    if (!(outdoors && s.position.DistanceSquared(listener) < kSurfaceRangeSquared)) {
        Release(s.sound);
        return;
    }
    if (s.sound) return;
    const char* wave = RainWave(s.kind, level_);
    if (!wave) return;
    s.wave = HvString(wave);
    s.sound = sounds_.CreateHeldSound(true);
    if (!s.sound) return;
    s.sound->SetWave(wave);
    s.sound->SetOcclusionFlag();
    s.sound->SetFrequency(s.frequency, 0, true);
    s.sound->SetPosition(s.position, kAnyRoom);
    s.sound->Play(false, -1, 0.0f);
}

bool OrlWeatherSound::UpdateListener(const HvVector3& position, const SoundListenerEnvironment& record)
{
    if (level_ == 0) return false;
    if (pending_) ApplyLevel(level_);
    const bool wasOutdoors = record_.outdoors != 0;
    record_ = record;
    const bool outdoors = record_.outdoors != 0;
    for (RainSurface& s : surfaces_) UpdateSurface(s, position, outdoors);
    if (outdoors != wasOutdoors) {
        if (outdoors) {
            Release(roof_);
            if (main_) main_->SetFadeLevel(MainVolume(), true);
        } else {
            if (!roof_) roof_ = sounds_.CreateHeldSound(true);
            RestartRoof();
        }
    }
    if (outdoors) {
        const int32_t kind = MaterialKind(uint32_t(record_.surface), false);
        if (kind != groundKind_) {
            groundKind_ = kind;
            RestartMain(true);
            return true;
        }
        return false;
    }
    if (main_) main_->SetFadeLevel(MainVolume(), true);
    if (roof_) {
        roof_->SetPosition(record_.position + HvVector3(0.0f, 0.0f, kRoofHeight), kAnyRoom);
        roof_->SetFadeLevel(RoofVolume(), true);
        if (!roof_->IsPlaying() && roof_->IsInitialised()) {
            roof_->SetFrequency(frequency_, 0, true);
            roof_->Play(false, -1, 0.0f);
        }
    }
    return false;
}
