/*
 * Owns the game's sound objects and streamed tracks, opens the device they play on and steps them
 * in Update. Callers reach kept sounds by handle: a call finds the sound, writes its Book, and
 * StartOnDevice copies the Book to the device effect when the sound starts. One-shots belong to
 * oneShots_ and go once both their book and their device effect are done, so a pointer to one is
 * good only until then. Music and voice lines are streams: current_ is the one in front,
 * background_ the one fading out or held quiet behind it.
 */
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

// Wave names are looked up in lower case, and null becomes an empty string. The cast is needed
// because tolower is undefined for negative char values other than EOF.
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
            // Tested before the bytes are added, so the buffer never grows past the limit; a file
            // of exactly limit bytes still passes. After a failure the buffer may hold the first
            // part of the file.
            if (bytes.size() + size_t(got) > limit) ok = false;
            else bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    // Reached on success and on failure alike, so a stream that was opened does not stay open.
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
    // The lists are emptied here and not left to the members' own destruction: each sound's
    // destructor calls ForgetSound on this manager, which needs the handle table and the virtual
    // call intact. ShutdownSounds leaves the kept sounds alive, hence the clearing of held_ after
    // it.
    UnregisterHandlers();
    ShutdownSounds();
    held_.clear();
    weather_.reset();
    // The soldiers must not reach a manager that has gone.
    if (IHumanSounds::Installed() == this) IHumanSounds::Install(nullptr);
    // Each published pointer is taken back only while it is still this manager, so one installed
    // since then stays.
    if (IVehicleSounds::Installed() == this) IVehicleSounds::Install(nullptr);
    if (IOrlSoundMgr::Existing() == this) IOrlSoundMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

void OrlSoundMgr::SetStartSwitch(bool on)
{
    // Works one way: once the switch is on, further calls change nothing, not even a call with
    // false.
    if (startSwitch_) return;
    startSwitch_ = on;
}

float OrlSoundMgr::Now() const
{
    const HvClock* clock = HvClock::Existing();
    // Without a clock the time stands at 0, so a book that is playing does not run out.
    return clock ? clock->gameTime : 0.0f;
}

void OrlSoundMgr::Update()
{
    const HvClock* clock = HvClock::Existing();
    float dt = clock ? clock->frameTime : 0.0f;
    if (ownClock_) {
        ownClockWatch_.Update();
        // The watch counts in milliseconds: 250 becomes a step of 0.25 seconds. It is started
        // again at once, so the next frame measures only its own time.
        dt = float(ownClockWatch_.Elapsed()) * 0.001f;
        ownClockWatch_.Start();
    }
    // One-shots and tracks are stepped even while the game is paused or the device is closed, so
    // finished ones still go away; the other lists wait for a ready, running device. The done test
    // comes before the step, and the reference must not be used after the erase.
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        OrlSoundEffect& s = **it;
        if (IsOneShotDone(s)) {
            it = oneShots_.erase(it);
            continue;
        }
        // Lifts the block on a new occlusion request, which RequestOcclusion refuses while one is
        // pending.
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
    HvSoundMgr::Update();
}

bool OrlSoundMgr::IsOneShotDone(OrlSoundEffect& s)
{
    const OrlSoundEffect::Book& book = s.GetBook();
    // A negative freeTime means there is no end time. Once the time is up the book no longer holds
    // the sound, but a device effect must still finish. Sounds from PlaySound2D and PlaySound3D
    // never start their book, so for them the device alone decides.
    const bool timeUp = book.freeTime >= 0.0f && Now() >= book.freeTime;
    if (!timeUp && IsPlaying(s)) return false;
    return !s.GetDeviceEffect() || s.IsFinished(true);
}

// ---- sound objects reached by handles ---------------------------------------

void* OrlSoundMgr::CreateKeptSound(int32_t ownerId, bool option)
{
    // Its kind is known at its first start, which makes its device effect.
    held_.push_back(std::make_unique<OrlSoundEffect>(*this, true, true, false));
    // The list holds pointers, so this reference stays good when the list grows.
    OrlSoundEffect& s = *held_.back();
    s.SetOwner(ownerId);
    s.GetBook().kept = true;
    s.GetBook().option = option;
    return HandleOf(s);
}

void* OrlSoundMgr::HandleOf(OrlSoundEffect& sound)
{
    // A sound gets its handle at the first request and keeps it, so asking twice gives the same
    // one.
    if (!sound.GetHandle()) sound.SetHandle(handles_.Add(&sound));
    return sound.GetHandle();
}

void OrlSoundMgr::ForgetSound(OrlSoundEffect& sound)
{
    World().ForgetOcclusion(sound);
    // Removed only while the handle still stands for this very sound; otherwise the destruction of
    // a replaced sound would end the handle its successor has taken over.
    if (handles_.Find(sound.GetHandle()) == &sound) handles_.Remove(sound.GetHandle());
}

OrlSoundEffect* OrlSoundMgr::FindKept(const void* handle) const
{
    OrlSoundEffect* s = Find(handle);
    // Keeps one-shots and radio lines out of the calls that work on the book, even when their
    // handle is live.
    return s && s->GetBook().kept ? s : nullptr;
}

size_t OrlSoundMgr::GetKeptCount() const
{
    return size_t(std::count_if(held_.begin(), held_.end(), [](const auto& s) { return s->GetBook().kept; }));
}

// Puts a new sound without a device effect in the old one's place, with the same book, owner and
// handle, so callers notice nothing. The old object is destroyed on the way: use the returned
// reference afterwards, and take references to the book anew. A sound that is not in held_ comes
// back unchanged.
OrlSoundEffect& OrlSoundMgr::Renew(OrlSoundEffect& old)
{
    for (auto& entry : held_) {
        if (entry.get() != &old) continue;
        auto fresh = std::make_unique<OrlSoundEffect>(*this, true, old.IsPositional(), false);
        fresh->GetBook() = old.GetBook();
        fresh->SetOwner(old.GetOwner());
        fresh->SetHandle(old.GetHandle());
        handles_.Replace(old.GetHandle(), fresh.get());
        // Cleared before the old sound is destroyed below, so that its ForgetSound finds no handle
        // to remove.
        old.SetHandle(nullptr);
        entry = std::move(fresh);
        return *entry;
    }
    return old;
}

void OrlSoundMgr::StartOnDevice(OrlSoundEffect& kept, float delay)
{
    if (!deviceReady_) return;
    OrlSoundEffect* e = &kept;
    const bool positional = e->GetBook().roomId != OrlSoundEffect::Book::kNoRoom;
    // A sound that moved between the interface and the world needs the other
    // kind of device effect.
    if (e->GetDeviceEffect() && e->IsPositional() != positional) e = &Renew(*e);
    e->AttachDevice(positional);
    if (!e->GetDeviceEffect()) return;
    // Taken only now, because Renew may have replaced the object and its book.
    const OrlSoundEffect::Book& book = e->GetBook();
    // The wave goes first: Play refuses a sound that was never bound, and an effect just made by
    // Renew or AttachDevice has no wave yet.
    e->SetWave(book.wave.CStr());
    // A frequency of 0 leaves the wave at its own rate.
    if (book.frequency > 0) e->SetFrequency(uint32_t(book.frequency), 0, false);
    e->SetFadeLevel(book.volume, false);
    if (e->IsPositional()) e->SetPosition(book.position, uint32_t(book.roomId) & 0xFFFFu);
    e->Play(true, book.looping ? -1 : 0, delay > 0.0f ? delay : 0.0f);
}

void OrlSoundMgr::Stop(OrlSoundEffect& sound)
{
    sound.GetBook().playing = false;
    // Clearing the loop count matters: ApplyOptions restarts held sounds whose count is still -1,
    // and this one must stay stopped.
    if (sound.GetDeviceEffect()) sound.Stop(true);
}

OrlSoundMgr::WaveLength OrlSoundMgr::LookUpWave(const std::string& name)
{
    // Each name is read from disk once; later calls take the stored length.
    if (const auto it = waves_.find(name); it != waves_.end()) return it->second;
    WaveLength length;
    std::vector<uint8_t> bytes;
    if (!name.empty() && ReadDataFile(name, kMaxWaveBytes, bytes)) {
        dsound::WaveSound sound;
        const dsound::WaveError error = dsound::ReadWave(bytes.data(), bytes.size(), &sound);
        if (error == dsound::WaveError::None) {
            length.rate = int32_t(sound.format.sampleRate);
            // Frames divided by frames per second: 44100 frames at 22050 give 2 seconds.
            // Book::IsPlayingAt scales this by the playback rate, so the same wave played at 44100
            // lasts 1 second.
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

// Fills the book only. The device effect gets its wave in StartOnDevice, or from the code that
// plays a one-shot.
void OrlSoundMgr::SetWave(OrlSoundEffect& sound, const char* wave)
{
    const std::string name = Lower(wave);
    const WaveLength length = LookUpWave(name);
    OrlSoundEffect::Book& book = sound.GetBook();
    book.wave = HvString(name.c_str());
    book.waveSeconds = length.seconds;
    book.waveRate = length.rate;
}

void OrlSoundMgr::SetVolume(OrlSoundEffect& sound, float volume)
{
    float& v = sound.GetBook().volume;
    v = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
    // NaN fails both comparisons above and is stored as it is; it is the one value that does not
    // equal itself.
    if (!(v == v)) v = 0.0f; // NaN
}

// Starts the book and, for a kept sound, the device. A sound that is still playing is moved but
// not restarted, so a caller who wants it from the beginning clears book.playing first, as Play
// does for a new wave and StartFiringSound at each start.
void OrlSoundMgr::PlayAt(OrlSoundEffect& sound, const HvVector3& point, int32_t roomId, float delay)
{
    OrlSoundEffect::Book& book = sound.GetBook();
    book.position = point;
    book.roomId = roomId;
    // "Any room": the simulation knows the point's room. Decided: a point in
    // no room plays in none; without a simulation the room stays open.
    if (roomId == OrlSoundEffect::Book::kAnyRoom)
        if (IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing()) {
            const int16_t found = sim->GetRoomIdAtPoint(point);
            book.roomId = found >= 0 ? int32_t(found) : OrlSoundEffect::Book::kNoRoom;
        }
    if (IsPlaying(sound)) {
        if (book.kept && sound.GetDeviceEffect() && sound.IsPositional())
            sound.SetPosition(point, uint32_t(book.roomId) & 0xFFFFu);
        return;
    }
    // A negative length means the wave could not be read, so there is nothing to time and the book
    // must not claim to play.
    if (book.waveSeconds < 0.0f) {
        book.playing = false;
        return;
    }
    book.playing = true;
    // The start may lie ahead, and the book counts as playing during the delay too: at time 10, a
    // delay of 2 and a wave of 1.5 seconds keep it playing until 13.5.
    book.startTime = Now() + (delay > 0.0f ? delay : 0.0f);
    // A one-shot's device part was started by whoever played it.
    if (book.kept) StartOnDevice(sound, delay);
}

// Drives the device effect first and the book second, since PlayAt does not start the device for a
// sound that is not kept. With the effects off the book still runs, so the sound lives as long as
// it would have been heard.
OrlSoundEffect* OrlSoundMgr::PlayOnce(const char* wave, const HvVector3& point, int32_t roomId, float delay,
                                      float volume)
{
    const bool inInterface = roomId == OrlSoundEffect::Book::kNoRoom;
    OrlSoundEffect* s = CreateSound(!inInterface);
    if (IsCategoryOn(OrlSoundEffectHost::kEffects) && wave) {
        s->SetWave(Lower(wave).c_str());
        if (!inInterface) s->SetPosition(point, uint32_t(roomId) & 0xFFFFu);
        s->SetFadeLevel(volume, false);
        s->Play(false, 0, inInterface ? 0.0f : delay);
    } else {
        s->Release(); // nothing for the device: the book alone says when it goes
    }
    SetWave(*s, wave);
    SetVolume(*s, volume);
    PlayAt(*s, point, roomId, delay);
    // A sound with an unreadable wave and nothing on the device is done at once. It is released
    // here, so callers must expect null.
    if (!IsOneShotDone(*s)) return s;
    ReleaseSound(s);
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
    OrlSoundEffect* s = Find(emitter);
    if (!s) return false;
    // A radio line plays on the device only.
    return s->GetBook().kept ? IsPlaying(*s) : s->IsPlaying();
}

// Repeating the call with the wave that is already playing does not restart it; the sound takes
// the new settings and PlayAt only moves it.
void OrlSoundMgr::Play(void* emitter, const char* wave, int32_t frequency, float volume, const HvVector3& point)
{
    OrlSoundEffect* s = FindKept(emitter);
    if (!s) return;
    // A new wave starts from its beginning.
    if (s->GetBook().wave != Lower(wave).c_str()) s->GetBook().playing = false;
    SetWave(*s, wave);
    SetFrequency(*s, frequency);
    SetVolume(*s, volume);
    PlayAt(*s, point, OrlSoundEffect::Book::kAnyRoom);
}

void OrlSoundMgr::SetLooping(void* emitter, bool looping)
{
    if (OrlSoundEffect* s = FindKept(emitter)) SetLooping(*s, looping);
}

void OrlSoundMgr::PlayPlayerDeathSound()
{
    if (deviceReady_) {
        PlayDeathMusic();
        return;
    }
    char wave[16];
    // A draw of 6 gives 6 % 4 + 1 = 3, so death3.wav. Without a device this only starts a book.
    std::snprintf(wave, sizeof wave, "death%d.wav", int(deathPick_() % 4u) + 1);
    PlayInterfaceSound(wave, 1.0f);
}

void OrlSoundMgr::StartFiringSound(void* firingSound, const char* wave, float volume, bool looping)
{
    OrlSoundEffect* s = FindKept(firingSound);
    if (!s) return;
    OrlSoundEffect::Book& book = s->GetBook();
    book.playing = false; // every start plays the start sound from its beginning
    SetWave(*s, wave);
    SetVolume(*s, volume);
    SetLooping(*s, looping);
    PlayAt(*s, book.position, book.roomId);
}

void OrlSoundMgr::StopFiringSound(void* firingSound)
{
    if (OrlSoundEffect* s = FindKept(firingSound)) Stop(*s);
}

// The shot is a separate one-shot at the firing sound's place, so the firing sound itself plays on
// undisturbed.
void OrlSoundMgr::PlayAtFiringSound(void* firingSound, const char* wave, float volume)
{
    if (const OrlSoundEffect* s = FindKept(firingSound))
        PlayOnce(wave, s->GetBook().position, s->GetBook().roomId, 0.0f, volume);
}

void OrlSoundMgr::PlayAtAfter(const char* wave, const HvVector3& point, int32_t roomId, float delay)
{
    PlayOnce(wave, point, roomId, delay, 1.0f);
}

void OrlSoundMgr::PlayInterfaceSound(const char* wave, float volume)
{
    PlayOnce(wave, HvVector3(0.0f, 0.0f, 0.0f), OrlSoundEffect::Book::kNoRoom, 0.0f, volume);
}

void* OrlSoundMgr::CreateEmitter(OrlSimController* owner, bool withOption)
{
    return CreateKeptSound(owner ? owner->GetObjectId() : -1, withOption);
}

void* OrlSoundMgr::CreateFiringSound(OrlSimController* owner)
{
    return CreateKeptSound(owner ? owner->GetObjectId() : -1, false);
}

void OrlSoundMgr::ReleaseEmitter(void* emitter)
{
    // A radio line the soldier lets go goes the same way.
    ReleaseSound(Find(emitter));
}

void OrlSoundMgr::StartAt(void* emitter, const HvVector3& point, int32_t roomId)
{
    OrlSoundEffect* s = Find(emitter);
    if (!s) return;
    if (s->GetBook().kept) {
        PlayAt(*s, point, roomId);
        return;
    }
    // A radio line handed to its soldier starts once, after its delay.
    s->PlayAt(point, uint32_t(roomId) & 0xFFFFu, false, 0, emitter == radioLine_ ? radioDelay_ : 0.0f);
}

void OrlSoundMgr::Stop(void* emitter)
{
    if (OrlSoundEffect* s = FindKept(emitter)) Stop(*s);
}

void OrlSoundMgr::SetWave(void* emitter, const char* wave)
{
    if (OrlSoundEffect* s = FindKept(emitter)) SetWave(*s, wave);
}

// ---- IVehicleSounds ---------------------------------------------------------

void OrlSoundMgr::SetUpdateDistance(void* emitter, float distance)
{
    if (OrlSoundEffect* s = FindKept(emitter)) s->GetBook().updateDistance = distance > 0.0f ? distance : 0.0f;
}

// Stores the room as given. Unlike PlayAt it does not look up kAnyRoom; that happens at the next
// start made from the book.
void OrlSoundMgr::SetPosition(void* emitter, const HvVector3& point, int32_t roomId)
{
    OrlSoundEffect* s = FindKept(emitter);
    if (!s) return;
    s->GetBook().position = point;
    s->GetBook().roomId = roomId;
    if (s->GetDeviceEffect() && s->IsPositional()) s->SetPosition(point, uint32_t(roomId) & 0xFFFFu);
}

void OrlSoundMgr::SetFrequency(void* emitter, int32_t hertz)
{
    if (OrlSoundEffect* s = FindKept(emitter)) SetFrequency(*s, hertz);
}

void OrlSoundMgr::SetEmitterVolume(void* emitter, float volume)
{
    if (OrlSoundEffect* s = FindKept(emitter)) SetVolume(*s, volume);
}

void OrlSoundMgr::PlayEmitter(void* emitter, bool looping)
{
    OrlSoundEffect* s = FindKept(emitter);
    if (!s) return;
    // Comes before PlayAt, which starts the device from the book's looping flag.
    SetLooping(*s, looping);
    PlayAt(*s, s->GetBook().position, s->GetBook().roomId);
}

void OrlSoundMgr::StopEmitter(void* emitter)
{
    if (OrlSoundEffect* s = FindKept(emitter)) Stop(*s);
}

bool OrlSoundMgr::IsEmitterPlaying(void* emitter)
{
    const OrlSoundEffect* s = FindKept(emitter);
    return s && IsPlaying(*s);
}

// The loop has two ends: the stop timer ends it on the device, and freeTime ends it in the book.
// The timer stands still during the delay, while freeTime counts from now. With a delay of 2 and a
// lifetime of 5 the book lets go after 5 seconds, but the sound stays until the device stops at
// about 7.
void OrlSoundMgr::PlayLoopingFor(const char* wave, const HvVector3& point, int32_t roomId, float delay,
                                 float lifetime)
{
    OrlSoundEffect* s = CreateSound(true);
    if (IsCategoryOn(OrlSoundEffectHost::kEffects) && wave) {
        s->SetWave(Lower(wave).c_str());
        s->SetPosition(point, uint32_t(roomId) & 0xFFFFu);
        s->SetStopAfter(lifetime);
        s->Play(false, -1, delay);
    } else {
        s->Release();
    }
    OrlSoundEffect::Book& book = s->GetBook();
    book.looping = true;
    book.freeTime = Now() + (lifetime > 0.0f ? lifetime : 0.0f);
    SetWave(*s, wave);
    PlayAt(*s, point, roomId, delay);
    if (IsOneShotDone(*s)) ReleaseSound(s);
}

// ---- the device and its sounds ----------------------------------------------

int32_t OrlSoundMgr::Initialize(HWND window, bool ownClock)
{
    ownClock_ = ownClock;
    ownClockWatch_.Start();
    listenerDetached_ = ambienceStarted_ = false;
    environment_ = -1;
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Read before OpenDevice, which hands the EAX, cache and software settings to the device.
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
    // May be called again at any time: an open device is kept, and a disabled one stays closed.
    if (deviceReady_ || deviceDisabled_ || !device_) return;
    deviceReady_ = device_->Initialize(options_.useEax, options_.alternateCache, options_.soundInSoftware);
}

void OrlSoundMgr::CloseDevice(bool disable)
{
    // Set before the early return, so disabling counts even when no device is open. A later call
    // with false does not lift it.
    if (!deviceDisabled_) deviceDisabled_ = disable;
    if (!deviceReady_ || stopped_) return;
    // The preview's device effect goes with the device; it gets a new one
    // at its next play.
    if (preview_) preview_ = std::make_unique<OrlSoundEffect>(*this, true, false, false);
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
        // One-shots are dropped for good, while held sounds are stopped with their loop counts
        // kept. That count is how the other branch knows which ones to start again when the
        // effects come back on.
        if (!(options_.effectsSwitch && options_.masterSwitch)) {
            oneShots_.clear();
            for (auto& s : held_) s->Stop(false);
        } else {
            for (auto& s : held_)
                if (s->GetLoopCount() == -1) s->Play(true, -1, 0.0f);
        }
    }
    if (changes.music) {
        if (options_.musicSwitch && options_.masterSwitch) {
            // Music comes back only outside a mission, and only if a name is remembered; PlayMusic
            // stores the name even while music is off.
            if (!current_ && !World().IsMissionPlaying() && musicName_.Length() > 0)
                PlayMusic(musicName_.CStr(), musicLoops_, false);
        } else {
            StopMusic(false);
            deathMusicPlayed_ = false;
        }
    }
    // A playing track takes the new volumes. Its level stays the full level a
    // new track starts with: the volume rule multiplies it by the music
    // volume, so a level set to the music volume as well would play the
    // music at its volume squared, quieter after every visit to the options
    // with nothing changed. A fading track keeps its fade's level.
    if (current_ && current_->music) {
        if (!current_->fadingIn && !current_->fadingOut) current_->target = current_->level = 1.0f;
        if (current_->IsPlaying()) ApplyTrackVolume(*current_);
    }
}

// ---- the options screen's preview ------------------------------------------

void OrlSoundMgr::BeginOptionsPreview()
{
    if (!preview_) preview_ = std::make_unique<OrlSoundEffect>(*this, true, false);
    // Remembered before current_ is dropped, because the preview's music sample goes through
    // PlayMusic and overwrites musicName_ and musicLoops_.
    if (current_ && current_->music && current_->IsPlaying()) {
        previewTookMusic_ = true;
        previewMusicName_ = musicName_;
        previewMusicLoops_ = musicLoops_;
    }
    current_.reset();
}

// The preview's own music sample replaced the remembered music; the music
// the preview stopped plays again from its start when the options allow it
// and no mission is being played, as music switched back on in the menus
// does.
void OrlSoundMgr::EndOptionsPreview()
{
    preview_.reset();
    current_.reset();
    const bool giveBack = previewTookMusic_;
    previewTookMusic_ = false;
    if (giveBack) {
        // Put back before ApplyOptions, which may itself start musicName_. The last line of the
        // function then starts it only if that has not happened.
        musicName_ = previewMusicName_;
        musicLoops_ = previewMusicLoops_;
    }
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Previews turn switches on in options_ for their own use; reading the stored options again
    // undoes that.
    ApplyOptions(OrlSoundOptions::Read(state ? state->GetOptions() : nullptr));
    if (giveBack && !current_ && !World().IsMissionPlaying()) PlayMusic(musicName_.CStr(), musicLoops_, false);
}

void OrlSoundMgr::PreviewSound(int32_t kind, float a, float b)
{
    if (!deviceReady_ || !preview_) return;
    // A preview plays in the paused game too: the mark alone is lifted, so
    // that nothing the pause stopped starts again.
    const bool paused = IsPaused();
    if (paused) HvRunnable::ClearFlag1();
    // The switches are forced on so that a preview is heard even when the player has the category
    // off.
    options_.masterSwitch = true;
    const float level = a * b;
    // Kind 2 plays the voice sample, 0 and 3 the effects sample and 1 the music; other kinds play
    // nothing.
    if (kind == 0 || kind == 2 || kind == 3) {
        const bool voice = kind == 2;
        current_.reset();
        options_.effectsSwitch = true;
        if (voice) options_.voiceSwitch = true;
        const char* wave = voice ? kPreviewVoiceWave : kPreviewEffectsWave;
        // The effect may have lost its device part when CloseDevice replaced it.
        if (!preview_->GetDeviceEffect()) preview_->AttachDevice(false);
        preview_->SetWave(wave);
        preview_->SetVoice(voice, 0);
        preview_->SetFixedVolume(level);
        // Without its wave the effect would replay the last one it had.
        if (preview_->GetWaveName() == wave) preview_->Play(true, 0, 0.0f);
        else {
            preview_->Stop(true);
            HvLog::Line("OrlSoundMgr: The options preview cannot play ", HvString(wave));
        }
    } else if (kind == 1) {
        options_.musicSwitch = true;
        PreviewMusic(level);
    }
    if (paused) HvRunnable::SetFlag1();
}

void OrlSoundMgr::PreviewMusic(float level)
{
    // The first call starts the sample; later ones, while it is still there, only change its
    // level, so the music does not jump back to its start.
    if (!current_) {
        PlayMusic(kPreviewMusicWave, -1, false);
        if (!current_ || !current_->stream)
            HvLog::Line("OrlSoundMgr: The options preview cannot play ", HvString(kPreviewMusicWave));
        if (!current_) return;
    }
    OrlStreamTrack& t = *current_;
    t.target = t.level = level;
    // Set at each call because ApplyTrackVolume clears it after one use. It leaves the category
    // volume out, so a level of 0.5 is applied as 0.4.
    t.absolute = true;
    if (t.IsPlaying()) ApplyTrackVolume(t);
}

OrlSoundEffect* OrlSoundMgr::Append(SoundList& list, bool held, bool positional)
{
    list.push_back(std::make_unique<OrlSoundEffect>(*this, held, positional));
    return list.back().get();
}

OrlSoundEffect* OrlSoundMgr::CreateHeldSound(bool positional) { return Append(held_, true, positional); }

OrlSoundEffect* OrlSoundMgr::CreateSound(bool positional) { return Append(oneShots_, false, positional); }

// Looks the pointer up by address before using it, so null or a sound that has already gone is
// ignored. Erasing runs the destructor, which also ends the sound's handle.
void OrlSoundMgr::ReleaseSound(const OrlSoundEffect* sound)
{
    if (!sound) return;
    // Cleared first, so the member does not point to a destroyed sound.
    if (sound == scriptMusic_) scriptMusic_ = nullptr;
    for (SoundList* list : {&held_, &oneShots_})
        for (auto it = list->begin(); it != list->end(); ++it)
            if (it->get() == sound) {
                list->erase(it);
                return;
            }
}

OrlSoundEffect* OrlSoundMgr::FindSound(const OrlSoundEffect* sound) const
{
    if (!sound) return nullptr;
    for (const SoundList* list : {&held_, &oneShots_})
        for (const auto& s : *list)
            if (s.get() == sound) return s.get();
    return nullptr;
}

void OrlSoundMgr::PlaySound2D(const char* wave, float volume)
{
    // With the effects off nothing is made at all, unlike PlayOnce, whose book runs on.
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
    // Must come before Play, which passes the flag on in its occlusion request.
    if (occlusion) s->SetOcclusionFlag();
    s->Play(false, 0, delay);
}

// Resets the manager for a new start. Held sounds stay apart from the script music, and one-shots
// go only when full is set. The music is not cut: StopMusic moves it to background_, where it
// fades out.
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
    if (ownClock_) {
        ownClockWatch_.Start();
        World().FreeSoundOcclusion();
    }
    inForest_ = false;
    stopped_ = false;
}

void OrlSoundMgr::ShutdownSounds()
{
    preview_.reset();
    current_.reset();
    background_.reset();
    oneShots_.clear();
    // The sound it points to may be destroyed in the lists here, so the pointer must not outlive
    // them.
    scriptMusic_ = nullptr;
    ClearAmbience();
    // The kept sounds stay with their callers, without their device effects.
    for (auto it = held_.begin(); it != held_.end();) {
        if (!(*it)->GetBook().kept) {
            it = held_.erase(it);
            continue;
        }
        // The element is replaced in place and not erased, so the iterator stays good. The new
        // sound keeps the handle its caller holds and gets a device effect at its next start.
        if ((*it)->GetDeviceEffect()) Renew(**it);
        ++it;
    }
    // Comes after the effects and streams that play the samples have been dropped.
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
    // Stored in lower case to match the key FindSoundEntry builds; a second entry of the same name
    // replaces the first.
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
    // Added entries are looked up first, so one overrides the data table's entry of the same name.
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

// The length comes from the array's type, so a name added to one of the lists is drawn without any
// other change.
template <size_t N> const char* Pick(const char* const (&list)[N])
{
    return list[g_HvRandom.RangeInt(0, int32_t(N) - 1)];
}

// Used for both directions, so an old track fades out over the same 2 seconds in which the new one
// fades in.
constexpr float kMusicFade = 2.0f;
constexpr float kDuckedLevel = 0.2f;
constexpr float kVoiceStreamLevel = 0.75f;

} // namespace

// Never returns null. A wave that is not in the table or has volume 0, or a closed device, gives a
// track without a stream, so callers test stream before using it.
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

// Music is scaled by 0.8 after the category volume: level 1 at a music volume of 0.5 is applied as
// 0.4. Voice lines take their category volume without that factor.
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
    // Applied before Play, so the stream does not begin at another volume.
    ApplyTrackVolume(t);
    t.stream->Play(loops);
}

void OrlSoundMgr::PlayMusic(const char* wave, int32_t loopCount, bool fadeIn)
{
    if (!wave || !CanPlay(OrlSoundOptions::kMusic)) return;
    // A copy: the name may be the remembered one's own text, replaced below.
    const HvString name(wave);
    // Music that is already playing is left alone, so asking for it twice does not restart it; if
    // it has ended it is dropped and started afresh below.
    if (current_ && musicName_ == name) {
        background_.reset();
        if (current_->IsPlaying()) return;
        current_.reset();
    }
    // Stored before the category test, so that ApplyOptions can start this music when the player
    // switches it on.
    musicName_ = name;
    musicLoops_ = loopCount;
    if (!IsCategoryOn(OrlSoundOptions::kMusic)) return;
    // The same wave may still be fading out behind; without this it would be heard twice.
    if (background_ && background_->wave == name) background_.reset();
    std::unique_ptr<OrlStreamTrack> t = MakeTrack(name.CStr(), true);
    if (fadeIn) {
        t->level = 0.1f;
        t->timeLeft = t->fadeTime = kMusicFade;
        t->fadingIn = true;
        t->fadingOut = false;
    }
    StartTrack(*t, loopCount);
    // Takes the old track out of current_ before the new one goes in. With a fade it moves to
    // background_ and the two cross over; otherwise it is dropped at once.
    StopMusic(fadeIn);
    current_ = std::move(t);
}

void OrlSoundMgr::StopMusic(bool fadeOut)
{
    // With nothing in front, the track behind is cut off, so a second call during a fade-out ends
    // the fade.
    if (!current_) {
        background_.reset();
        return;
    }
    if (!fadeOut) {
        current_.reset();
        return;
    }
    // A track still fading in is stopped outright; UpdateTracks then finds it silent in
    // background_ and drops it.
    if (current_->fadingIn) {
        if (current_->IsPlaying()) current_->stream->Stop();
        current_->fadingIn = current_->fadingOut = false;
    } else {
        current_->timeLeft = current_->fadeTime = kMusicFade;
        current_->fadingOut = true;
    }
    // Replaces whatever was there, so no more than two tracks exist at a time.
    background_ = std::move(current_);
}

void OrlSoundMgr::PlayVoiceStream(const char* wave, bool stopMusic, bool keepBackground)
{
    if (!wave || !CanPlay(OrlSoundOptions::kVoices)) return;
    // An earlier voice line is cut, but music already held quiet behind it stays in background_
    // and can return after the new line.
    if (current_ && !current_->music) current_.reset();
    if (current_) {
        if (stopMusic) {
            current_.reset();
        } else {
            // At full music volume this is heard at 0.2 * 0.8 = 0.16.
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
        // Back from the quiet level used behind the voice line to the full level. The category
        // volume comes in again through ApplyTrackVolume.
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
    // With music off only a name is drawn and remembered, for ApplyOptions to start later.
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
            // Worked out from the time left and not stepped, so the first step replaces the
            // starting level of 0.1. With a target of 1 and 0.5 seconds left of 2, the level is
            // 0.75.
            t.level = t.fadeTime > 0.0f ? t.target - t.timeLeft / t.fadeTime : t.target;
            if (t.IsPlaying()) ApplyTrackVolume(t);
        }
        if (!(t.timeLeft > 0.0f) || t.level >= t.target) t.fadingIn = t.fadingOut = false;
    } else if (t.fadingOut) {
        // A track that has ended or is already silent need not wait for its time to run out.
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

// Looks at current_ first, because the end of a voice line may move background_ to the front; the
// track behind is tested afterwards, as it then stands. Music that has ended is simply dropped,
// while a voice line that has ended hands over to OnVoiceStreamEnd.
void OrlSoundMgr::UpdateTracks(float dt)
{
    if (current_) {
        if (current_->IsPlaying()) {
            // Music that is switched off keeps its fade where it is.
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
