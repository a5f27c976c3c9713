// The game messages of the sound manager, checked before they are read, and
// what they do: the listener (105, 24), voice lines (431), the mission
// script's sounds (398), the end of play (212) and near misses (407-409);
// with the pause and resume of the runnable.
#include <cctype>
#include <chrono>
#include <cmath>
#include <string>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sound/OrlSoundMgr.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

// A null text gives an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative values, which a plain char above 127 can have.
std::string Lower(const char* text)
{
    std::string s(text ? text : "");
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

constexpr uint16_t kMsgListener = 105, kMsgListenerUnset = 24, kMsgVoice = 431, kMsgScriptSound = 398,
                   kMsgEndOfPlay = 212, kMsgShotSurface = 407, kMsgShotObject = 408, kMsgShotMissed = 409;
// Registered too, and left alone.
constexpr uint16_t kMsgIgnored = 39;

// What each handler reads, one letter a parameter: v three finite floats,
// f a finite float, i an integer (any integer kind or a bool), b a bool (or
// an integer), s a string, x present but not read. Further parameters are
// not read and may be anything.
const char* Pattern(uint16_t id)
{
    switch (id) {
    case kMsgListener: return "vv";
    case kMsgListenerUnset: return "";
    case kMsgVoice: return "iifxi";
    case kMsgScriptSound: return "vbbfsfb";
    case kMsgEndOfPlay: return "";
    // In 407 the shooter's id comes first, then a parameter that need only be present, then start,
    // direction and end. OnShotMessage reads by the same positions, so a change here must be made
    // there too.
    case kMsgShotSurface: return "ixvvv";
    case kMsgShotObject:
    case kMsgShotMissed: return "ixv";
    // Null makes Fault refuse the id, so HandleMessage's default case is left with the three shot
    // messages alone.
    default: return nullptr;
    }
}

// The range test counts on the type ids from HvChar to HvULong being consecutive and holding
// integer kinds only. HvBool is tested by itself.
bool IsInteger(uint16_t type)
{
    return type == HvBool::kTypeId || (type >= HvChar::kTypeId && type <= HvULong::kTypeId);
}

// Why the message cannot be read, or null.
const char* Fault(const HvGameMessage& m)
{
    const char* pattern = Pattern(m.GetId());
    if (!pattern) return "not a sound message";
    int32_t n = 0;
    for (const char* p = pattern; *p; ++p, ++n) {
        // The count is checked before the parameter is fetched, and a null entry is treated like a
        // missing one. This also covers the x parameters, whose type is then left unchecked.
        const HvObject* v = n < m.GetParamCount() ? m.GetParam(n) : nullptr;
        if (!v) return "too few parameters";
        const uint16_t type = v->GetTypeId();
        switch (*p) {
        case 'v': {
            if (type != HvFloat3::kTypeId) return "a parameter of the wrong type";
            const float* f = v->AsFloat3();
            // One NaN or infinity would spread through the distance and direction arithmetic of
            // the handlers, where comparisons with NaN are false.
            if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2])) return "a value that is not finite";
            break;
        }
        case 'f':
            if (type != HvFloat::kTypeId) return "a parameter of the wrong type";
            if (!std::isfinite(v->AsFloat())) return "a value that is not finite";
            break;
        case 'i':
        case 'b':
            if (!IsInteger(type)) return "a parameter of the wrong type";
            break;
        case 's':
            if (type != HvStr::kTypeId) return "a parameter of the wrong type";
            break;
        default: break;
        }
    }
    return nullptr;
}

// Vec and Int check nothing themselves. They may be used only on a message that Fault has passed,
// with an index whose pattern letter fits.
HvVector3 Vec(const HvGameMessage& m, int32_t n)
{
    const float* f = m.GetParam(n)->AsFloat3();
    return HvVector3(f[0], f[1], f[2]);
}

// The conversion back to signed restores negative values: 0xFFFFFFFF becomes -1, which
// PlayVoiceLine takes as no speaker.
int32_t Int(const HvGameMessage& m, int32_t n) { return int32_t(m.GetParamU32(n)); }

// An id outside the table shares slot 0, so DropMessage can index its arrays with whatever id it
// is given.
int SlotOf(uint16_t id)
{
    for (int i = 0; i < 8; ++i)
        if (OrlSoundMgr::kMessageIds[i] == id) return i;
    return 0;
}

// The steady clock never runs backwards, so a change of the system time cannot silence the drop
// log or flood it.
double Seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool OrlSoundMgr::CheckParams(const HvGameMessage& message) { return Fault(message) == nullptr; }

// Each drop is counted, but each slot logs at most one line a second. After a line at 10.0 s,
// drops at 10.3 and 10.6 are only counted, and one at 11.2 logs "2 more" and sets the count back
// to 0.
void OrlSoundMgr::DropMessage(uint16_t id, const char* why)
{
    ++droppedMessages_;
    const int slot = SlotOf(id);
    const double now = Seconds();
    if (now - lastDropLine_[slot] < 1.0) {
        ++unloggedDrops_[slot];
        return;
    }
    HvLog::Line("OrlSoundMgr: message ", int32_t(id), " dropped: ", why, " (", int32_t(unloggedDrops_[slot]),
                " more since the last line)");
    lastDropLine_[slot] = now;
    unloggedDrops_[slot] = 0;
}

// The base class registers first and its error is passed on unchanged. Without a router the result
// is still 0 but the flag stays false, so a later call can register. Once the flag is set, a
// repeated call adds no second set of handlers.
int32_t OrlSoundMgr::RegisterHandlers()
{
    const int32_t r = HvSoundMgr::RegisterHandlers();
    if (r != 0) return r;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router || handlersRegistered_) return 0;
    for (uint16_t id : kMessageIds)
        router->RegisterProcessor(id, new HvGameMessageHandler<OrlSoundMgr>(this, &OrlSoundMgr::HandleMessage), 0,
                                  true);
    router->RegisterProcessor(kMsgIgnored, new HvGameMessageHandler<OrlSoundMgr>(this, &OrlSoundMgr::OnIgnoredMessage),
                              0, true);
    handlersRegistered_ = true;
    return 0;
}

// The handlers are found again by this object's address, so this must run while the object still
// exists. If the router is already gone, only the flag is cleared.
void OrlSoundMgr::UnregisterHandlers()
{
    if (!handlersRegistered_) return;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        for (uint16_t id : kMessageIds) router->UnregisterProcessor(id, static_cast<const void*>(this));
        router->UnregisterProcessor(kMsgIgnored, static_cast<const void*>(this));
    }
    handlersRegistered_ = false;
}

// The one gate to the handlers: they index and convert parameters without checks of their own, so
// none may be reached before Fault has passed the message.
void OrlSoundMgr::HandleMessage(HvGameMessage* message)
{
    if (!message) return;
    if (const char* why = Fault(*message)) {
        DropMessage(message->GetId(), why);
        return;
    }
    switch (message->GetId()) {
    case kMsgListener: OnListenerMessage(message); break;
    case kMsgListenerUnset: OnListenerUnset(message); break;
    case kMsgVoice: OnVoiceMessage(message); break;
    case kMsgScriptSound: OnScriptSoundMessage(message); break;
    case kMsgEndOfPlay: OnEndOfPlayMessage(message); break;
    default: OnShotMessage(message); break;
    }
}

void OrlSoundMgr::OnListenerMessage(HvGameMessage* m) { MoveListener(Vec(*m, 0), Vec(*m, 1)); }

// Only the remembered position changes; the device keeps its listener. The next MoveListener
// measures its distance from this unset point.
void OrlSoundMgr::OnListenerUnset(HvGameMessage*)
{
    listener_ = HvVector3(HvEffectParams::kUnset, HvEffectParams::kUnset, HvEffectParams::kUnset);
}

void OrlSoundMgr::OnVoiceMessage(HvGameMessage* m)
{
    PlayVoiceLine(Int(*m, 0), Int(*m, 1), m->GetParam(2)->AsFloat(), Int(*m, 4));
}

void OrlSoundMgr::OnScriptSoundMessage(HvGameMessage* m)
{
    PlayScriptSound(Vec(*m, 0), m->GetParamU32(1) != 0, m->GetParamU32(2) != 0, m->GetParam(3)->AsFloat(),
                    m->GetParam(4)->AsStr(), m->GetParam(5)->AsFloat(), m->GetParamU32(6) != 0);
}

void OrlSoundMgr::OnEndOfPlayMessage(HvGameMessage*) { StopForEndOfPlay(); }

// Only 407 carries a start and an end. For 408 and 409 the null start makes PlayNearMiss look up
// the shooter's position, and the null end skips its check of the distance to the end.
void OrlSoundMgr::OnShotMessage(HvGameMessage* m)
{
    if (m->GetId() == kMsgShotSurface) {
        const HvVector3 start = Vec(*m, 2), end = Vec(*m, 4);
        PlayNearMiss(Int(*m, 0), &start, Vec(*m, 3), &end);
    } else {
        PlayNearMiss(Int(*m, 0), nullptr, Vec(*m, 2), nullptr);
    }
}

// ---- what the messages do ---------------------------------------------------

void OrlSoundMgr::MoveListener(const HvVector3& p, const HvVector3& d)
{
    if (!deviceReady_ || IsPaused()) return;
    // The top is the front crossed with the side (-d.y, d.x, 0), not
    // normalised.
    const HvVector3 top(-d.z * d.x, -d.z * d.y, d.x * d.x + d.y * d.y);
    // The device gets every move, even one below the threshold. With d = (0.6, 0, 0.8) the top is
    // (-0.48, 0, 0.36), at right angles to d.
    if (!listenerDetached_) device_->SetListener(p, d, top);
    const HvVector3 moved(p.x - listener_.x, p.y - listener_.y, p.z - listener_.z);
    // The distance runs from the last accepted position, not the last message, so small steps add
    // up until they pass the threshold. The costlier updates below then run once.
    if (moved.LengthSquared() < kListenerMoveThreshold * kListenerMoveThreshold) return;
    listener_ = p;
    ++listenerMoves_;
    StartAmbience();
    if (ownClock_) ChooseEnvironmentFromListener();
    else ChooseEnvironmentFromPlayer();
    UpdateLineSources(p);
    World().FillListenerEnvironment(listenerRecord_);
    if (wind_) wind_->Choose(p);
    weather_->UpdateListener(p, listenerRecord_);
    RequestOcclusionUpdates();
}

// One-shots are chosen by their armed stop timer, held and ambient sounds by being audible in 3D.
void OrlSoundMgr::RequestOcclusionUpdates()
{
    for (auto& s : oneShots_)
        if (s->IsStopTimerArmed()) s->RequestOcclusion();
    for (auto& s : held_)
        if (s->IsAudible3D()) s->RequestOcclusion();
    for (auto& s : ambient_)
        if (s->IsAudible3D()) s->RequestOcclusion();
}

void OrlSoundMgr::PlayVoiceLine(int32_t speakerId, int32_t line, float delay, int32_t variant)
{
    if (!CanPlay(OrlSoundEffectHost::kVoices)) return;
    OrlSoundWorld& world = World();
    if (!world.IsMissionPlaying()) return;
    // Radio lines are numbered from kRadioLines up. The offset comes off here, so the wave lookup
    // and the tests for 34 and 36 below see the plain line number.
    const bool radio = line >= kRadioLines;
    if (radio) line -= kRadioLines;
    // Decided: a radio line needs somebody to speak it, and a speaker must be
    // a soldier; anything else is dropped.
    if (radio && speakerId == -1) return;
    OrlSoundWorld::Speaker speaker;
    if (speakerId != -1 && !world.GetSpeaker(speakerId, speaker)) return;
    uint8_t flat = 0;
    // A negative variant is taken as the unsigned number it is.
    const char* wave = voices_.GetWaveName(line, speaker.voiceSet, flat, uint32_t(variant));
    if (!wave) return;
    if (radio && line != 34 && line != 36 && (speaker.speakingOnRadio || speaker.destroyed)) return;
    OrlSoundEffect* s = radio ? CreateHeldSound(flat == 0) : CreateSound(flat == 0);
    s->SetWave(wave);
    s->SetVoice(true, speakerId);
    // A radio line is not played here: the speaker receives its handle. radioLine_ and radioDelay_
    // must be set before that call, and radioLine_ names the sound only while it runs.
    if (radio) {
        radioLine_ = HandleOf(*s);
        radioDelay_ = delay;
        world.GiveRadioLine(speakerId, HandleOf(*s));
        radioLine_ = nullptr;
        return;
    }
    // A voice with a place sounds at the soldier's point; the others get no position and a level
    // of 0.6.
    if (flat == 0 && speakerId != -1) s->SetPosition(speaker.soundPosition, OrlSoundWorld::kNoRoom);
    else s->SetFadeLevel(0.6f, false);
    s->Play(false, 0, delay);
}

void OrlSoundMgr::PlayScriptSound(const HvVector3& position, bool positional, bool timed, float duration,
                                  const char* wave, float volume, bool music)
{
    if (!deviceReady_ || !wave) return;
    if (music) {
        // The script has one music sound, made at first use and reused. A later message changes
        // its wave and level, but its positional flag no longer counts.
        if (!scriptMusic_) scriptMusic_ = CreateHeldSound(positional);
        scriptMusic_->SetWave(Lower(wave).c_str());
        scriptMusic_->SetFadeLevel(volume, false);
        scriptMusic_->Play(false, 0, 0.0f);
        return;
    }
    std::string name = Lower(wave);
    // Lowering the case first lets this test find any spelling of the extension: "Alarm" and
    // "ALARM.WAV" both end up as "alarm.wav". The music name above gets no extension added.
    if (name.find(".wav") == std::string::npos) name += ".wav";
    OrlSoundEffect* s = CreateSound(positional);
    s->SetWave(name.c_str());
    s->SetFadeLevel(volume, false);
    if (positional) s->SetPosition(position, OrlSoundWorld::kNoRoom);
    if (timed) s->SetStopAfter(duration);
    s->Play(false, -1, 0.0f);
}

void OrlSoundMgr::StopForEndOfPlay()
{
    if (!deviceReady_) return;
    StopMusic(true);
    oneShots_.clear();
    StopAmbientSounds();
    // Held sounds are stopped but not freed, because others may still keep their handles.
    // One-shots have no keeper and are cleared whole.
    for (auto& s : held_) s->Stop(false);
    stopped_ = true;
    // The ambience goes whole; the next Startup starts it again.
    ClearAmbience();
}

// Pauses the sound. After the end of play, or when already paused, nothing is left to stop.
void OrlSoundMgr::SetFlag1()
{
    if (stopped_ || IsPaused()) return;
    HvSoundMgr::SetFlag1();
    current_.reset();
    background_.reset();
    StopAmbientSounds();
    for (auto& s : held_) s->Stop(false);
    oneShots_.clear();
    if (wind_) wind_->SetDisabled(true);
}

void OrlSoundMgr::ClearFlag1()
{
    if (!IsPaused()) return;
    HvSoundMgr::ClearFlag1();
    // The base flag is cleared even after the end of play, so the manager does not stay paused,
    // but nothing is started again.
    if (stopped_) return;
    // Both tracks went with the pause: music waits for the next start.
    RestartAmbientSounds();
    // Only held sounds with loop count -1 resume; one with a finite count stays silent after the
    // pause.
    for (auto& s : held_)
        if (s->GetLoopCount() == -1) s->Play(true, -1, 0.0f);
    if (wind_) wind_->SetDisabled(false);
}
