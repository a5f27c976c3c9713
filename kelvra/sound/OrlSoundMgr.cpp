#include "sound/OrlSoundMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <vector>

#include "data/OrlDataMgr.h"
#include "dsound/Wave.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "sim/OrlSimController.h"
#include "sound/device/HvSndEffect.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

std::string Lower(const char* text)
{
    std::string s(text ? text : "");
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole file behind a data-folder name, at most limit bytes; false when
// it is missing, unreadable or longer.
bool ReadDataFile(const std::string& name, size_t limit, std::vector<uint8_t>& bytes)
{
    HvFileData* finder = HvFileData::Get();
    if (!finder) return false;
    HvFileName file;
    file.SetFileNameAndResolve(HvString(name.c_str()));
    if (!file.IsFound()) return false;
    std::istream* in = file.OpenReadBinary();
    bool ok = in && in->good();
    if (ok) {
        bytes.clear();
        char chunk[4096];
        while (ok) {
            in->read(chunk, sizeof chunk);
            const std::streamsize got = in->gcount();
            if (got <= 0) break;
            if (bytes.size() + size_t(got) > limit) ok = false;
            else bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    finder->CloseStreams(file.GetFileName());
    return ok;
}

} // namespace

OrlSoundMgr* OrlSoundMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlSoundMgr();
    return s_instance;
}

OrlSoundMgr::OrlSoundMgr() : weather_(std::make_unique<OrlWeatherSound>(*this))
{
    HvSoundMgr::Publish(this);
    IOrlSoundMgr::Publish(this);
}

OrlSoundMgr::~OrlSoundMgr()
{
    UnregisterHandlers();
    ShutdownSounds();
    weather_.reset();
    // The soldiers must not reach a manager that has gone.
    if (IHumanSounds::Installed() == this) IHumanSounds::Install(nullptr);
    if (IVehicleSounds::Installed() == this) IVehicleSounds::Install(nullptr);
    if (IOrlSoundMgr::Existing() == this) IOrlSoundMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

void OrlSoundMgr::SetStartSwitch(bool on)
{
    if (startSwitch_) return;
    startSwitch_ = on;
}

float OrlSoundMgr::Now() const
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

void OrlSoundMgr::Update()
{
    const HvClock* clock = HvClock::Existing();
    const float dt = clock ? clock->frameTime : 0.0f;
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        OrlSoundEffect& s = **it;
        if (s.IsFinished(true)) {
            it = oneShots_.erase(it);
            continue;
        }
        s.SetOcclusionPending(false);
        s.Update(dt);
        ++it;
    }
    UpdateTracks(dt);
    if (deviceReady_ && !stopped_ && !IsPaused()) {
        if (World().IsMissionPlaying()) {
            UpdateRandomEmitters(dt);
            UpdateWeather(dt);
        }
        for (auto& s : held_) {
            s->SetOcclusionPending(false);
            s->Update(dt);
        }
        if (!listenerDetached_)
            for (auto& s : ambient_) {
                s->SetOcclusionPending(false);
                s->Update(dt);
            }
        device_->Update();
    }
    for (auto it = sources_.begin(); it != sources_.end();) {
        const OrlSoundSource& s = *it->second;
        const bool timeUp = s.freeTime >= 0.0f && Now() >= s.freeTime;
        if (s.managerOwned && (!IsPlaying(s) || timeUp)) it = sources_.erase(it);
        else ++it;
    }
    HvSoundMgr::Update();
}

// ---- sound objects ----------------------------------------------------------

OrlSoundSource* OrlSoundMgr::CreateSource(int32_t ownerId, bool option)
{
    auto source = std::make_unique<OrlSoundSource>();
    source->ownerId = ownerId;
    source->option = option;
    OrlSoundSource* s = source.get();
    sources_.emplace(s, std::move(source));
    return s;
}

void OrlSoundMgr::ReleaseSource(const void* source)
{
    if (!source) return;
    // A radio line the soldier lets go is a sound of the device's.
    if (const OrlSoundEffect* s = FindSound(source)) {
        ReleaseSound(s);
        return;
    }
    const auto it = sources_.find(source);
    if (it == sources_.end()) return;
    ReleaseSound(FindSound(it->second->deviceSound));
    sources_.erase(it);
}

OrlSoundEffect* OrlSoundMgr::DeviceSoundOf(OrlSoundSource& source, bool make)
{
    OrlSoundEffect* e = FindSound(source.deviceSound);
    if (!e && make && deviceReady_) {
        e = CreateHeldSound(source.roomId != OrlSoundSource::kNoRoom);
        e->SetOwner(source.ownerId);
        source.deviceSound = e;
    }
    return e;
}

void OrlSoundMgr::StartOnDevice(OrlSoundSource& source, float delay)
{
    OrlSoundEffect* e = DeviceSoundOf(source, true);
    if (!e) return;
    // A source that moved between the interface and the world needs the
    // other kind of device sound.
    if (e->IsPositional() != (source.roomId != OrlSoundSource::kNoRoom)) {
        ReleaseSound(e);
        source.deviceSound = nullptr;
        e = DeviceSoundOf(source, true);
        if (!e) return;
    }
    e->SetWave(source.wave.CStr());
    if (source.frequency > 0) e->SetFrequency(uint32_t(source.frequency), 0, false);
    e->SetFadeLevel(source.volume, false);
    if (e->IsPositional()) e->SetPosition(source.position, uint32_t(source.roomId) & 0xFFFFu);
    e->Play(true, source.looping ? -1 : 0, delay > 0.0f ? delay : 0.0f);
}

void OrlSoundMgr::Stop(OrlSoundSource& source)
{
    source.playing = false;
    if (OrlSoundEffect* e = DeviceSoundOf(source, false)) e->Stop(true);
}

OrlSoundSource* OrlSoundMgr::Find(const void* handle) const
{
    if (!handle) return nullptr;
    const auto it = sources_.find(handle);
    return it == sources_.end() ? nullptr : it->second.get();
}

OrlSoundMgr::WaveLength OrlSoundMgr::LookUpWave(const std::string& name)
{
    if (const auto it = waves_.find(name); it != waves_.end()) return it->second;
    WaveLength length;
    std::vector<uint8_t> bytes;
    if (!name.empty() && ReadDataFile(name, kMaxWaveBytes, bytes)) {
        dsound::WaveSound sound;
        const dsound::WaveError error = dsound::ReadWave(bytes.data(), bytes.size(), &sound);
        if (error == dsound::WaveError::None) {
            length.rate = int32_t(sound.format.sampleRate);
            length.seconds = float(double(sound.Frames()) / double(sound.format.sampleRate));
        } else {
            HvLog::Line("OrlSoundMgr: Could not read wave ", HvString(name.c_str()), ": ",
                        dsound::WaveErrorText(error));
        }
    } else if (!name.empty()) {
        HvLog::Line("OrlSoundMgr: Could not load wave ", HvString(name.c_str()));
    }
    // Missing and damaged waves are remembered too: one line per name.
    waves_.emplace(name, length);
    return length;
}

void OrlSoundMgr::SetWave(OrlSoundSource& source, const char* wave)
{
    const std::string name = Lower(wave);
    const WaveLength length = LookUpWave(name);
    source.wave = HvString(name.c_str());
    source.waveSeconds = length.seconds;
    source.waveRate = length.rate;
}

void OrlSoundMgr::SetVolume(OrlSoundSource& source, float volume)
{
    source.volume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
    if (!(source.volume == source.volume)) source.volume = 0.0f; // NaN
}

void OrlSoundMgr::PlayAt(OrlSoundSource& source, const HvVector3& point, int32_t roomId, float delay)
{
    source.position = point;
    source.roomId = roomId;
    // "Any room": the simulation knows the point's room. Decided: a point in
    // no room plays in none; without a simulation the room stays open.
    if (roomId == OrlSoundSource::kAnyRoom)
        if (IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing()) {
            const int16_t found = sim->GetRoomIdAtPoint(point);
            source.roomId = found >= 0 ? int32_t(found) : OrlSoundSource::kNoRoom;
        }
    if (IsPlaying(source)) {
        OrlSoundEffect* e = DeviceSoundOf(source, false);
        if (e && e->IsPositional()) e->SetPosition(point, uint32_t(source.roomId) & 0xFFFFu);
        return;
    }
    if (source.waveSeconds < 0.0f) {
        source.playing = false;
        return;
    }
    source.playing = true;
    source.startTime = Now() + (delay > 0.0f ? delay : 0.0f);
    // The manager's one-shots play on the device by themselves.
    if (!source.managerOwned) StartOnDevice(source, delay);
}

bool OrlSoundMgr::IsPlaying(const OrlSoundSource& source) const
{
    if (!source.playing) return false;
    if (source.looping) return true;
    // The playback rate shortens or lengthens the wave.
    float seconds = source.waveSeconds;
    if (source.frequency > 0 && source.waveRate > 0) seconds *= float(source.waveRate) / float(source.frequency);
    return Now() < source.startTime + seconds;
}

OrlSoundSource* OrlSoundMgr::PlayOnce(const char* wave, const HvVector3& point, int32_t roomId, float delay,
                                      float volume)
{
    if (deviceReady_) {
        if (roomId == OrlSoundSource::kNoRoom) PlaySound2D(wave, volume);
        else if (IsCategoryOn(OrlSoundEffectHost::kEffects) && wave) {
            OrlSoundEffect* e = CreateSound(true);
            e->SetWave(Lower(wave).c_str());
            e->SetPosition(point, uint32_t(roomId) & 0xFFFFu);
            e->SetFadeLevel(volume, false);
            e->Play(false, 0, delay);
        }
    }
    OrlSoundSource* s = CreateSource(-1, false);
    s->managerOwned = true;
    SetWave(*s, wave);
    SetVolume(*s, volume);
    PlayAt(*s, point, roomId, delay);
    if (s->playing) return s;
    ReleaseSource(s);
    return nullptr;
}

// ---- IHumanSounds -----------------------------------------------------------

void OrlSoundMgr::PlayAt(const char* wave, const HvVector3& point, int32_t roomId)
{
    PlayOnce(wave, point, roomId, 0.0f, 1.0f);
}

void OrlSoundMgr::PlayAtVolume(const char* wave, const HvVector3& point, int32_t roomId, float volume)
{
    PlayOnce(wave, point, roomId, 0.0f, volume);
}

bool OrlSoundMgr::IsPlaying(void* emitter)
{
    if (OrlSoundEffect* e = FindSound(emitter)) return e->IsPlaying();
    const OrlSoundSource* s = Find(emitter);
    return s && IsPlaying(*s);
}

void OrlSoundMgr::Play(void* emitter, const char* wave, int32_t frequency, float volume, const HvVector3& point)
{
    OrlSoundSource* s = Find(emitter);
    if (!s) return;
    // A new wave starts from its beginning.
    if (s->wave != Lower(wave).c_str()) s->playing = false;
    SetWave(*s, wave);
    SetFrequency(*s, frequency);
    SetVolume(*s, volume);
    PlayAt(*s, point, OrlSoundSource::kAnyRoom);
}

void OrlSoundMgr::SetLooping(void* emitter, bool looping)
{
    if (OrlSoundSource* s = Find(emitter)) SetLooping(*s, looping);
}

void OrlSoundMgr::PlayPlayerDeathSound()
{
    if (deviceReady_) {
        PlayDeathMusic();
        return;
    }
    char wave[16];
    std::snprintf(wave, sizeof wave, "death%d.wav", int(deathPick_() % 4u) + 1);
    PlayInterfaceSound(wave, 1.0f);
}

void OrlSoundMgr::StartFiringSound(void* firingSound, const char* wave, float volume, bool looping)
{
    OrlSoundSource* s = Find(firingSound);
    if (!s) return;
    s->playing = false; // every start plays the start sound from its beginning
    SetWave(*s, wave);
    SetVolume(*s, volume);
    SetLooping(*s, looping);
    PlayAt(*s, s->position, s->roomId);
}

void OrlSoundMgr::StopFiringSound(void* firingSound)
{
    if (OrlSoundSource* s = Find(firingSound)) Stop(*s);
}

void OrlSoundMgr::PlayAtFiringSound(void* firingSound, const char* wave, float volume)
{
    if (const OrlSoundSource* s = Find(firingSound)) PlayOnce(wave, s->position, s->roomId, 0.0f, volume);
}

void OrlSoundMgr::PlayAtAfter(const char* wave, const HvVector3& point, int32_t roomId, float delay)
{
    PlayOnce(wave, point, roomId, delay, 1.0f);
}

void OrlSoundMgr::PlayInterfaceSound(const char* wave, float volume)
{
    PlayOnce(wave, HvVector3(0.0f, 0.0f, 0.0f), OrlSoundSource::kNoRoom, 0.0f, volume);
}

void* OrlSoundMgr::CreateEmitter(OrlSimController* owner, bool withOption)
{
    return CreateSource(owner ? owner->GetObjectId() : -1, withOption);
}

void* OrlSoundMgr::CreateFiringSound(OrlSimController* owner)
{
    return CreateSource(owner ? owner->GetObjectId() : -1, false);
}

void OrlSoundMgr::ReleaseEmitter(void* emitter)
{
    ReleaseSource(emitter);
}

void OrlSoundMgr::StartAt(void* emitter, const HvVector3& point, int32_t roomId)
{
    // A radio line handed to its soldier starts once, after its delay.
    if (OrlSoundEffect* e = FindSound(emitter)) {
        e->PlayAt(point, uint32_t(roomId) & 0xFFFFu, false, 0, emitter == radioLine_ ? radioDelay_ : 0.0f);
        return;
    }
    if (OrlSoundSource* s = Find(emitter)) PlayAt(*s, point, roomId);
}

void OrlSoundMgr::Stop(void* emitter)
{
    if (OrlSoundSource* s = Find(emitter)) Stop(*s);
}

void OrlSoundMgr::SetWave(void* emitter, const char* wave)
{
    if (OrlSoundSource* s = Find(emitter)) SetWave(*s, wave);
}

// ---- IVehicleSounds ---------------------------------------------------------

void OrlSoundMgr::SetUpdateDistance(void* emitter, float distance)
{
    if (OrlSoundSource* s = Find(emitter)) s->updateDistance = distance > 0.0f ? distance : 0.0f;
}

void OrlSoundMgr::SetPosition(void* emitter, const HvVector3& point, int32_t roomId)
{
    OrlSoundSource* s = Find(emitter);
    if (!s) return;
    s->position = point;
    s->roomId = roomId;
    OrlSoundEffect* e = DeviceSoundOf(*s, false);
    if (e && e->IsPositional()) e->SetPosition(point, uint32_t(roomId) & 0xFFFFu);
}

void OrlSoundMgr::SetFrequency(void* emitter, int32_t hertz)
{
    if (OrlSoundSource* s = Find(emitter)) SetFrequency(*s, hertz);
}

void OrlSoundMgr::SetEmitterVolume(void* emitter, float volume)
{
    if (OrlSoundSource* s = Find(emitter)) SetVolume(*s, volume);
}

void OrlSoundMgr::PlayEmitter(void* emitter, bool looping)
{
    OrlSoundSource* s = Find(emitter);
    if (!s) return;
    SetLooping(*s, looping);
    PlayAt(*s, s->position, s->roomId);
}

void OrlSoundMgr::StopEmitter(void* emitter)
{
    if (OrlSoundSource* s = Find(emitter)) Stop(*s);
}

bool OrlSoundMgr::IsEmitterPlaying(void* emitter)
{
    const OrlSoundSource* s = Find(emitter);
    return s && IsPlaying(*s);
}

void OrlSoundMgr::PlayLoopingFor(const char* wave, const HvVector3& point, int32_t roomId, float delay,
                                 float lifetime)
{
    if (deviceReady_ && wave && IsCategoryOn(OrlSoundEffectHost::kEffects)) {
        OrlSoundEffect* e = CreateSound(true);
        e->SetWave(Lower(wave).c_str());
        e->SetPosition(point, uint32_t(roomId) & 0xFFFFu);
        e->SetStopAfter(lifetime);
        e->Play(false, -1, delay);
    }
    OrlSoundSource* s = CreateSource(-1, false);
    s->managerOwned = true;
    s->looping = true;
    s->freeTime = Now() + (lifetime > 0.0f ? lifetime : 0.0f);
    SetWave(*s, wave);
    PlayAt(*s, point, roomId, delay);
    if (!s->playing) ReleaseSource(s);
}

// ---- the device and its sounds ----------------------------------------------

int32_t OrlSoundMgr::Initialize(HWND window, bool ownClock)
{
    // The own-clock stopwatch is not kept yet: the game clock times every sound.
    ownClock_ = ownClock;
    listenerDetached_ = ambienceStarted_ = false;
    environment_ = -1;
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    options_ = OrlSoundOptions::Read(state ? state->GetOptions() : nullptr);
    if (!device_) device_ = HvSoundMgrPC::GetInstance();
    const OrlDataMgr* data = OrlDataMgr::Existing();
    device_->Setup(window, data ? data->GetSoundVolumeCount() : 0);
    OpenDevice();
    listener_ = HvVector3(HvEffectParams::kUnset, HvEffectParams::kUnset, HvEffectParams::kUnset);
    return HvSoundMgr::Initialize(window, ownClock);
}

void OrlSoundMgr::OpenDevice()
{
    if (deviceReady_ || deviceDisabled_ || !device_) return;
    deviceReady_ = device_->Initialize(options_.useEax, options_.alternateCache, options_.soundInSoftware);
}

void OrlSoundMgr::CloseDevice(bool disable)
{
    if (!deviceDisabled_) deviceDisabled_ = disable;
    if (!deviceReady_ || stopped_) return;
    device_->Release();
    deviceReady_ = false;
}

void OrlSoundMgr::ApplyOptions(const OrlSoundOptions& fresh)
{
    const OrlSoundOptions::Changes changes = options_.Apply(fresh, deviceReady_);
    if (!deviceReady_) return;
    if (options_.effectsSwitch)
        for (auto& s : held_)
            if (s->GetLoopCount() == -1) s->RefreshVolume();
    if (changes.effects) {
        if (!(options_.effectsSwitch && options_.masterSwitch)) {
            oneShots_.clear();
            for (auto& s : held_) s->Stop(false);
        } else {
            for (auto& s : held_)
                if (s->GetLoopCount() == -1) s->Play(true, -1, 0.0f);
        }
    }
}

OrlSoundEffect* OrlSoundMgr::Append(SoundList& list, bool held, bool positional)
{
    list.push_back(std::make_unique<OrlSoundEffect>(*this, held, positional));
    return list.back().get();
}

OrlSoundEffect* OrlSoundMgr::CreateHeldSound(bool positional) { return Append(held_, true, positional); }

OrlSoundEffect* OrlSoundMgr::CreateSound(bool positional) { return Append(oneShots_, false, positional); }

void OrlSoundMgr::ReleaseSound(const OrlSoundEffect* sound)
{
    if (!sound) return;
    if (sound == scriptMusic_) scriptMusic_ = nullptr;
    for (SoundList* list : {&held_, &oneShots_})
        for (auto it = list->begin(); it != list->end(); ++it)
            if (it->get() == sound) {
                list->erase(it);
                return;
            }
}

OrlSoundEffect* OrlSoundMgr::FindSound(const void* handle) const
{
    if (!handle) return nullptr;
    for (const SoundList* list : {&held_, &oneShots_})
        for (const auto& s : *list)
            if (s.get() == handle) return s.get();
    return nullptr;
}

void OrlSoundMgr::PlaySound2D(const char* wave, float volume)
{
    if (!IsCategoryOn(OrlSoundEffectHost::kEffects) || !wave) return;
    OrlSoundEffect* s = CreateSound(false);
    s->SetWave(Lower(wave).c_str());
    s->SetFadeLevel(volume, false);
    s->Play(false, 0, 0.0f);
}

void OrlSoundMgr::PlaySound3D(const char* wave, const HvVector3& position, float volume, int32_t roomId)
{
    if (!IsCategoryOn(OrlSoundEffectHost::kEffects) || !wave) return;
    OrlSoundEffect* s = CreateSound(true);
    s->SetWave(Lower(wave).c_str());
    s->SetPosition(position, uint32_t(roomId) & 0xFFFFu);
    s->SetFadeLevel(volume, false);
    s->Play(false, 0, 0.0f);
}

void OrlSoundMgr::PlaySoundAt(const char* wave, const HvVector3& position, int32_t roomId, float delay,
                              bool occlusion)
{
    if (!IsCategoryOn(OrlSoundEffectHost::kEffects) || !wave) return;
    OrlSoundEffect* s = CreateSound(true);
    s->SetWave(Lower(wave).c_str());
    s->SetPosition(position, uint32_t(roomId) & 0xFFFFu);
    if (occlusion) s->SetOcclusionFlag();
    s->Play(false, 0, delay);
}

void OrlSoundMgr::Startup(bool full)
{
    StopMusic(true);
    deathMusicPlayed_ = false;
    ReleaseSound(scriptMusic_);
    listener_ = HvVector3(HvEffectParams::kUnset, HvEffectParams::kUnset, HvEffectParams::kUnset);
    environment_ = -1;
    if (full) oneShots_.clear();
    ClearAmbience();
    ambienceStarted_ = listenerDetached_ = false;
    SetEnvironment(kDefaultEnvironment);
    if (ownClock_) World().FreeSoundOcclusion();
    inForest_ = false;
    stopped_ = false;
}

void OrlSoundMgr::ShutdownSounds()
{
    current_.reset();
    background_.reset();
    oneShots_.clear();
    scriptMusic_ = nullptr;
    ClearAmbience();
    held_.clear();
    for (auto& entry : sources_) entry.second->deviceSound = nullptr;
    if (device_ && deviceReady_) device_->ReleaseSamples(true);
}

void OrlSoundMgr::Shutdown()
{
    ShutdownSounds();
    HvSoundMgr::Shutdown();
}

HvMusic* OrlSoundMgr::CreateMusic() { return deviceReady_ && device_ ? device_->CreateMusic() : nullptr; }

void OrlSoundMgr::ResizeWaveCache()
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    if (device_ && data) device_->SetSampleCount(data->GetSoundVolumeCount());
}

void OrlSoundMgr::AddSoundEntry(const char* name, const SoundVolEntry& entry)
{
    extraEntries_[Lower(name)] = entry;
}

HvSndEffect* OrlSoundMgr::CreateDeviceEffect(bool positional)
{
    return deviceReady_ && device_ ? device_->CreateEffect(positional) : nullptr;
}

const SoundVolEntry* OrlSoundMgr::FindSoundEntry(const HvString& name) const
{
    // The table lower-cases its names when it loads.
    const std::string key = Lower(name.CStr());
    if (const auto it = extraEntries_.find(key); it != extraEntries_.end()) return &it->second;
    const OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data || key.empty()) return nullptr;
    const SoundVolEntry& e = data->GetSoundVolume(HvString(key.c_str()));
    // A name the table lacks gives its empty default entry.
    return e.fileName.ToString().Length() == 0 ? nullptr : &e;
}

float OrlSoundMgr::RandomRange(float lo, float hi) { return g_HvRandom.RangeFloat(lo, hi); }

// ---- music and voice streams ------------------------------------------------

namespace {

float Clamp01(float v) { return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

const char* const kMenuMusic[] = {"qm_main_theme.wav", "action1.wav"};
const char* const kLoadingMusic[] = {"load1.wav", "load3.wav", "action3.wav"};
const char* const kDeathMusic[] = {"death1.wav", "death2.wav", "death3.wav", "death4.wav"};

template <size_t N> const char* Pick(const char* const (&list)[N])
{
    return list[g_HvRandom.RangeInt(0, int32_t(N) - 1)];
}

constexpr float kMusicFade = 2.0f;
constexpr float kDuckedLevel = 0.2f;
constexpr float kVoiceStreamLevel = 0.75f;

} // namespace

std::unique_ptr<OrlStreamTrack> OrlSoundMgr::MakeTrack(const char* wave, bool music)
{
    auto t = std::make_unique<OrlStreamTrack>();
    t->music = music;
    t->wave = HvString(wave);
    const SoundVolEntry* entry = FindSoundEntry(t->wave);
    if (!entry || entry->volume == 0.0f || !deviceReady_ || !device_) return t;
    t->stream.reset(device_->CreateMusic());
    if (t->stream) t->stream->SetSound(int32_t(entry->soundNumber), wave);
    return t;
}

void OrlSoundMgr::ApplyTrackVolume(OrlStreamTrack& t)
{
    if (t.absolute) t.applied = Clamp01(t.level * 0.8f);
    else if (t.music) t.applied = Clamp01(Clamp01(t.level * GetCategoryVolume(OrlSoundOptions::kMusic)) * 0.8f);
    else t.applied = Clamp01(t.level * GetCategoryVolume(OrlSoundOptions::kVoices));
    if (t.stream) t.stream->SetVolume(t.applied);
    t.absolute = false;
}

void OrlSoundMgr::StartTrack(OrlStreamTrack& t, int32_t loops)
{
    if (!t.stream || !IsCategoryOn(t.music ? OrlSoundOptions::kMusic : OrlSoundOptions::kVoices)) return;
    t.fadingOut = false;
    t.loops = loops;
    ApplyTrackVolume(t);
    t.stream->Play(loops);
}

void OrlSoundMgr::PlayMusic(const char* wave, int32_t loopCount, bool fadeIn)
{
    if (!wave || !CanPlay(OrlSoundOptions::kMusic)) return;
    if (current_ && musicName_ == wave) {
        background_.reset();
        if (current_->IsPlaying()) return;
        current_.reset();
    }
    musicName_ = HvString(wave);
    musicLoops_ = loopCount;
    if (!IsCategoryOn(OrlSoundOptions::kMusic)) return;
    if (background_ && background_->wave == wave) background_.reset();
    std::unique_ptr<OrlStreamTrack> t = MakeTrack(wave, true);
    if (fadeIn) {
        t->level = 0.1f;
        t->timeLeft = t->fadeTime = kMusicFade;
        t->fadingIn = true;
        t->fadingOut = false;
    }
    StartTrack(*t, loopCount);
    StopMusic(fadeIn);
    current_ = std::move(t);
}

void OrlSoundMgr::StopMusic(bool fadeOut)
{
    if (!current_) {
        background_.reset();
        return;
    }
    if (!fadeOut) {
        current_.reset();
        return;
    }
    if (current_->fadingIn) {
        if (current_->IsPlaying()) current_->stream->Stop();
        current_->fadingIn = current_->fadingOut = false;
    } else {
        current_->timeLeft = current_->fadeTime = kMusicFade;
        current_->fadingOut = true;
    }
    background_ = std::move(current_);
}

void OrlSoundMgr::PlayVoiceStream(const char* wave, bool stopMusic, bool keepBackground)
{
    if (!wave || !CanPlay(OrlSoundOptions::kVoices)) return;
    if (current_ && !current_->music) current_.reset();
    if (current_) {
        if (stopMusic) {
            current_.reset();
        } else {
            current_->target = current_->level = kDuckedLevel;
            if (current_->IsPlaying()) ApplyTrackVolume(*current_);
            background_ = std::move(current_);
        }
    }
    std::unique_ptr<OrlStreamTrack> t = MakeTrack(wave, false);
    keepBackground_ = keepBackground;
    t->target = t->level = kVoiceStreamLevel;
    StartTrack(*t, 0);
    current_ = std::move(t);
}

void OrlSoundMgr::OnVoiceStreamEnd()
{
    if (!deviceReady_ || !current_ || current_->music) return;
    current_.reset();
    if (background_ && !keepBackground_) {
        background_->target = background_->level = 1.0f;
        if (background_->IsPlaying()) ApplyTrackVolume(*background_);
        current_ = std::move(background_);
    } else {
        PlayLoadingMusic();
    }
    keepBackground_ = false;
}

void OrlSoundMgr::PlayMenuMusic()
{
    if (IsCategoryOn(OrlSoundOptions::kMusic)) PlayMusic(Pick(kMenuMusic), -1, true);
    else musicName_ = HvString(Pick(kMenuMusic));
}

void OrlSoundMgr::PlayLoadingMusic()
{
    if (IsCategoryOn(OrlSoundOptions::kMusic)) PlayMusic(Pick(kLoadingMusic), -1, true);
    else musicName_ = HvString(Pick(kLoadingMusic));
}

void OrlSoundMgr::PlayDeathMusic()
{
    if (!IsCategoryOn(OrlSoundOptions::kMusic) || deathMusicPlayed_) return;
    PlayMusic(Pick(kDeathMusic), 0, true);
    deathMusicPlayed_ = true;
}

void OrlSoundMgr::FadeTrack(OrlStreamTrack& t, float dt)
{
    if (t.fadingIn) {
        if (t.level < t.target) {
            t.timeLeft = std::max(t.timeLeft - dt, 0.0f);
            t.level = t.fadeTime > 0.0f ? t.target - t.timeLeft / t.fadeTime : t.target;
            if (t.IsPlaying()) ApplyTrackVolume(t);
        }
        if (!(t.timeLeft > 0.0f) || t.level >= t.target) t.fadingIn = t.fadingOut = false;
    } else if (t.fadingOut) {
        bool done = !t.IsPlaying() || !(t.level > 0.0f);
        if (!done) {
            t.timeLeft -= dt;
            if (t.timeLeft > 0.0f && t.fadeTime > 0.0f) {
                t.level = t.timeLeft / t.fadeTime * t.target;
                ApplyTrackVolume(t);
            } else {
                done = true;
            }
        }
        if (done) {
            if (t.IsPlaying()) t.stream->Stop();
            t.fadingIn = t.fadingOut = false;
        }
    }
}

void OrlSoundMgr::UpdateTracks(float dt)
{
    if (current_) {
        if (current_->IsPlaying()) {
            if (!(current_->music && !IsCategoryOn(OrlSoundOptions::kMusic))) FadeTrack(*current_, dt);
        } else if (current_->music) {
            current_.reset();
        } else {
            OnVoiceStreamEnd();
        }
    }
    if (background_) {
        if (background_->IsPlaying()) FadeTrack(*background_, dt);
        else background_.reset();
    }
    // One death theme per death: re-armed once it has ended or music is off.
    if (!current_ || !IsCategoryOn(OrlSoundOptions::kMusic)) deathMusicPlayed_ = false;
}
