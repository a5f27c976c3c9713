/*
 * Turns play, fade, position and volume calls into commands for one device effect, and keeps its
 * own state so that it still answers when there is none. SetWave must succeed before a start can
 * be heard, since it binds the wave and fills the distances from the sound table. Play is the gate
 * for starts: it checks category, delay, position and silencing in turn, and Update calls it again
 * when a delay or a random gap runs out. Volume changes pass through ApplyVolume, which stops a
 * positional sound that has become too quiet and restarts a looping one once it is loud enough.
 */
#include "sound/OrlSoundEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/HvLog.h"
#include "sound/device/HvSndEffect.h"

namespace {

// NaN counts as 0: gains come from callers' arithmetic.
float Clamp01(float v)
{
    // The negated test is what catches NaN: every comparison with NaN is false, so v <= 0.0f would
    // let it through.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

// lastStart_ begins at the creation time, so Update waits kVoiceKeepSeconds from here before it
// frees the voice of a sound that has not started. A null device effect is a normal state.
OrlSoundEffect::OrlSoundEffect(OrlSoundEffectHost& host, bool held, bool positional, bool withDevice)
    : host_(host), device_(withDevice ? host.CreateDeviceEffect(positional) : nullptr), held_(held),
      positional_(positional), lastStart_(host.Now())
{
}

void OrlSoundEffect::AttachDevice(bool positional)
{
    if (device_) return;
    positional_ = positional;
    device_.reset(host_.CreateDeviceEffect(positional));
}

// The body runs before the members are destroyed, so the host can still read the handle in
// ForgetSound.
OrlSoundEffect::~OrlSoundEffect() { host_.ForgetSound(*this); }

ISimSound::Params OrlSoundEffect::GetOcclusionParams() const
{
    Params p;
    p.reference = params_.minDistance;
    p.maximum = params_.maxDistance;
    p.room = params_.roomId;
    p.position = params_.position;
    p.emitter = ownerId_;
    return p;
}

// Asking again for the bound wave changes nothing, so a playing sound is not cut. waveName_
// changes only when a bind succeeds, which lets a caller compare GetWaveName with the name it
// asked for, as PreviewSound does.
void OrlSoundEffect::SetWave(const char* name, int32_t)
{
    if (!name || !*name || !device_) return;
    if (device_->HasSound()) {
        if (std::strcmp(device_->GetName(), name) == 0) return;
        device_->Release();
    }
    const SoundVolEntry* entry = host_.FindSoundEntry(HvString(name));
    if (!entry || entry->rolloff == 0.0f) {
        HvLog::Line("SOUND: Cannot Find: ", name);
        return;
    }
    entry_ = *entry;
    device_->SetSound(int32_t(entry_.soundNumber), name, 0, false);
    ++binds_;
    // Only the first bind fills the parameters; a later wave keeps them, while entry_, and with it
    // GetLength, follows the new wave.
    if (!initialised_) {
        params_.rolloff = entry_.rolloff;
        params_.minDistance = entry_.minDistance;
        params_.maxDistance = entry_.maxDistance;
        params_.recordVolume = entry_.volume;
        params_.vector = HvVector3(0.0f, 0.0f, 0.0f);
        started_ = false;
        initialised_ = true;
    }
    waveName_ = HvString(name);
}

void OrlSoundEffect::SetPosition(const HvVector3& position, uint32_t roomId)
{
    if (!positional_) {
        params_.position = position;
        params_.roomId = roomId;
        return;
    }
    // A first position before any start is only recorded; CopyParamsToDevice hands it over when
    // the sound starts.
    if (!positionValid_ && !(initialised_ && started_)) {
        params_.position = position;
        params_.roomId = roomId;
        cachedPosition_ = position;
        positionValid_ = true;
        return;
    }
    // Measured from the position of the last occlusion request, not from the last call, so small
    // moves add up: with a threshold of 0.5, steps of 0.2 give 0.2, 0.4 and 0.6, and the third one
    // asks for a new test. A playing sound's device position follows each move regardless.
    const HvVector3 d = position - cachedPosition_;
    const bool none = std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f;
    const bool change = !none && std::sqrt(d.LengthSquared()) >= moveThreshold_;
    params_.position = position;
    params_.roomId = roomId;
    positionValid_ = true;
    if (!initialised_ || !device_ || !EffectsOn()) return;
    if (IsPlaying()) {
        if (!none) device_->SetPosition(position);
    } else if (change && started_) {
        device_->SetPosition(position);
    }
    if (change) {
        cachedPosition_ = position;
        RequestOcclusion();
    }
}

// Skips the move threshold: the device and the occlusion test get the position even when it has
// not changed.
void OrlSoundEffect::SetPositionNow(const HvVector3& position, uint32_t roomId)
{
    params_.position = position;
    params_.roomId = roomId;
    if (positional_) positionValid_ = true;
    if (!initialised_ || !device_ || !EffectsOn()) return;
    device_->SetPosition(position);
    cachedPosition_ = position;
    RequestOcclusion();
}

void OrlSoundEffect::SetVelocity(const HvVector3& v)
{
    if (!positional_) return;
    params_.vector = v;
    if (device_ && EffectsOn() && (IsPlaying() || started_)) device_->SetVector(v);
}

void OrlSoundEffect::SetFadeLevel(float level, bool alsoTarget)
{
    fadeLevel_ = Clamp01(level);
    if (alsoTarget) fadeTarget_ = fadeLevel_;
    // A positional sound takes the new level at its next ApplyVolume, for instance in Play.
    if (!positional_) ApplyVolume();
}

void OrlSoundEffect::SetFrequency(uint32_t hz, int32_t unused, bool force)
{
    if (device_ && EffectsOn()) device_->SetFrequency(hz, unused, force);
}

void OrlSoundEffect::PlayAt(const HvVector3& position, uint32_t roomId, bool restart, int32_t loops, float delay)
{
    SetPosition(position, roomId);
    Play(restart, loops, delay);
}

void OrlSoundEffect::CopyParamsToDevice()
{
    device_->SetMinMaxDistance(params_.minDistance, params_.maxDistance);
    device_->SetVector(params_.vector);
    if (positional_) device_->SetPosition(params_.position);
    device_->SetVolume(params_.finalVolume);
}

void OrlSoundEffect::Play(bool restart, int32_t loops, float delay)
{
    // Set before the early returns, so a start that is refused or delayed still has its loop
    // count; Update starts a delayed sound with loops_.
    loops_ = loops;
    stoppedByRequest_ = false;
    if (!device_ || !host_.IsCategoryOn(Category())) {
        // Marked as started although nothing plays: IsFinished then reports a sound that does not
        // loop as done, and its owner can drop it.
        started_ = true;
        return;
    }
    if (!initialised_) {
        started_ = true;
        HvLog::Line("SOUND: Uninitialized: ", waveName_);
        return;
    }
    if (delay > 0.0f) {
        startPending_ = true;
        timer_ = delay;
        return;
    }
    fadingOut_ = false;
    startPending_ = false;
    if (busy_) return;
    // While busy_ is set, SetMuted records its flag but leaves the device alone, so an occlusion
    // answer given during the request below cannot start or stop the sound halfway. The test of
    // muted_ further down picks the flag up.
    busy_ = true;
    // A positional sound without a position cannot start, nor can a silenced one whose occlusion
    // answer is still awaited.
    const bool blocked = (positional_ && !positionValid_) || (occlusionPending_ && (muted_ || inaudible_));
    if (!blocked) {
        RequestOcclusion();
        ApplyVolume();
        if (positional_ && voice_ && speakerId_ >= 0) host_.HandOverVoice(device_->GetName(), speakerId_);
        if (!muted_ && !inaudible_) {
            CopyParamsToDevice();
            device_->Play(restart ? 1 : 0, loops_, 0);
            started_ = true;
            lastStart_ = host_.Now();
        }
    }
    busy_ = false;
}

void OrlSoundEffect::Stop(bool clearLoops)
{
    // Asked before stoppedByRequest_ is set, because IsPlaying answers false from then on.
    if (IsPlaying()) device_->Stop();
    stoppedByRequest_ = true;
    fadingIn_ = fadingOut_ = false;
    if (clearLoops) loops_ = 0;
}

bool OrlSoundEffect::IsFinished(bool)
{
    // The order matters: a loop or an armed stop timer is never finished, even when silenced. A
    // delayed sound has started_ still false and falls through to the last line, so it is not
    // dropped while it waits.
    if (loops_ == -1 || stopArmed_) return false;
    if (muted_ || inaudible_) return true;
    if (started_) return !device_ || !device_->IsPlaying();
    return false;
}

bool OrlSoundEffect::IsPlaying(bool)
{
    if (stoppedByRequest_ || !device_) return false;
    return device_->IsPlaying();
}

bool OrlSoundEffect::IsAudible3D()
{
    return positional_ && !stoppedByRequest_ && (muted_ || inaudible_ || IsPlaying());
}

void OrlSoundEffect::Release()
{
    started_ = false;
    if (!device_) return;
    device_->Release();
    device_.reset();
}

float OrlSoundEffect::DistanceSteps() const
{
    // With a minimum distance of 10, a sound 30 away gives 30 / 10 - 1 = 2; inside the minimum the
    // result is negative and the callers leave the volume alone.
    const HvVector3 d = params_.position - host_.GetListenerPosition();
    return std::sqrt(d.LengthSquared()) / std::max(params_.minDistance, kMinMinDistance) - 1.0f;
}

void OrlSoundEffect::ApplyVolume()
{
    const bool playing = IsPlaying();
    if (fixedVolume_) {
        params_.finalVolume = fadeLevel_;
        if (playing) device_->SetVolume(params_.finalVolume);
    }
    const float sum = Clamp01(params_.gainA + params_.gainB);
    const float cat = host_.GetCategoryVolume(Category());
    if (!positional_) {
        // A fixed level (the options preview) is heard as it is: the stored
        // category volume is the one the player is changing.
        params_.finalVolume = Clamp01(fixedVolume_ ? fadeLevel_ : fadeLevel_ * cat);
        if (playing) device_->SetVolume(params_.finalVolume);
        return;
    }
    float v = cat * fadeLevel_ * sum;
    if (host_.SoundInSoftware()) {
        // Each step about halves the volume (10^-0.3 is 0.501), so two steps leave a quarter.
        const float x = DistanceSteps();
        if (x > 0.0f) v *= Clamp01(std::pow(10.0f, -0.3f * x));
    }
    params_.finalVolume = v;
    if (device_) device_->SetVolume(v);
    // Comes last because it may set finalVolume to 0 or enter Play again.
    SetInaudible(v <= kInaudible);
}

void OrlSoundEffect::SetInaudible(bool inaudible)
{
    if (inaudible == inaudible_ || busy_) return;
    inaudible_ = inaudible;
    if (inaudible) {
        if (IsPlaying() && !muted_) device_->Stop();
        params_.finalVolume = 0.0f;
    } else {
        RestartLooping();
    }
}

void OrlSoundEffect::RestartLooping()
{
    // A random repeat is left to its own timer in Update, and a one-shot that fell silent does not
    // come back.
    if (loops_ == -1 && !randomRepeat_ && !stoppedByRequest_) Play(true, -1, 0.0f);
}

void OrlSoundEffect::RefreshVolume()
{
    if (IsPlaying()) {
        ApplyVolume();
        return;
    }
    const float sum = Clamp01(params_.gainA + params_.gainB);
    const float base = host_.GetCategoryVolume(Category()) * params_.recordVolume;
    if (!positional_) {
        params_.finalVolume = Clamp01(fadeLevel_ * base);
        if (device_) device_->SetVolume(params_.finalVolume);
        return;
    }
    float v = base * fadeLevel_ * sum;
    // Written directly and not through SetInaudible, so an idle sound is not restarted from here.
    // It is judged before the distance law is applied.
    inaudible_ = v <= kInaudible;
    if (!inaudible_ && host_.SoundInSoftware()) {
        const float x = DistanceSteps();
        if (x > 0.0f) v *= Clamp01(std::pow(10.0f, -0.0903f * x));
    }
    params_.finalVolume = v;
    if (device_) device_->SetVolume(v);
}

void OrlSoundEffect::RequestOcclusion()
{
    if (!device_ || !EffectsOn() || (voice_ && !host_.IsCategoryOn(OrlSoundEffectHost::kVoices))) return;
    // One request at a time; the manager clears the pending flag before each Update, after which
    // the sound may ask again.
    if (!positional_ || !initialised_ || !positionValid_ || occlusionPending_) return;
    occlusionPending_ = true;
    host_.RequestOcclusion(*this, occlusionFlag_);
}

void OrlSoundEffect::SetRandomRepeat(float shortest, float longest)
{
    randomRepeat_ = true;
    shortestGap_ = shortest;
    longestGap_ = longest;
    timer_ = 0.0f;
}

void OrlSoundEffect::Update(float dt)
{
    if (!device_ || !EffectsOn()) {
        Stop(false);
        return;
    }
    if (hold_) {
        if (holdReplay_ && !IsPlaying()) Play(false, 0, 0.0f);
        return;
    }
    // A start leaves the timer at or below 0, so the next frame draws a new gap, counted from the
    // start and not from the end of the wave. Gaps of 1 to 2 seconds become 4.
    if (randomRepeat_ && timer_ <= 0.0f) timer_ = std::max(host_.RandomRange(shortestGap_, longestGap_), kMinRepeatGap);
    // Stop timers and fades stand still while a start is pending.
    if (!startPending_ && !randomRepeat_) {
        if (stopArmed_) {
            stopLeft_ -= dt;
            if (stopLeft_ <= 0.0f) {
                Stop(true);
                stopArmed_ = false;
            }
        }
        StepFade(dt);
    } else {
        timer_ -= dt;
        if (timer_ <= 0.0f) {
            if (IsPlaying()) HvLog::Line("Timer Sound playing on restart");
            startPending_ = false;
            Play(false, loops_, 0.0f);
        }
    }
    if (IsPlaying()) return;
    if (device_ && host_.Now() - lastStart_ >= kVoiceKeepSeconds) device_->FreeVoice();
}

void OrlSoundEffect::StepFade(float dt)
{
    if (fadingIn_) {
        fadeLeft_ -= dt;
        if (fadeLeft_ <= 0.0f || fadeDuration_ <= 0.0f) {
            fadeLeft_ = 0.0f;
            fadeLevel_ = fadeTarget_;
            fadingIn_ = fadingOut_ = false;
        } else {
            // With a target of 1 and 0.5 seconds left of 2, the level is 1 - 0.25 = 0.75.
            fadeLevel_ = std::max(fadeTarget_ - fadeLeft_ / fadeDuration_ * fadeTarget_, 0.0f);
        }
        ApplyVolume();
    } else if (fadingOut_) {
        // The clock of a fade-out runs only while the sound is heard.
        if (muted_ || inaudible_ || !IsPlaying() || !(params_.finalVolume > 0.0f)) return;
        fadeLeft_ -= dt;
        if (fadeLeft_ > 0.0f && fadeDuration_ > 0.0f) {
            fadeLevel_ = fadeLeft_ / fadeDuration_ * fadeTarget_;
        } else {
            Stop(true);
            // Put back after the stop, so that the next play is not silent.
            fadeLevel_ = fadeTarget_;
            fadingIn_ = fadingOut_ = false;
        }
        ApplyVolume();
    }
}

void OrlSoundEffect::SetHold(bool hold)
{
    hold_ = hold;
    if (!hold && IsPlaying()) Stop(false);
    holdReplay_ = false;
}

void OrlSoundEffect::SetStopAfter(float seconds)
{
    // Written so that NaN is refused along with times that are too short.
    if (held_ || !(seconds >= kMinStopAfter)) return;
    stopArmed_ = true;
    stopLeft_ = seconds;
}

void OrlSoundEffect::StartFadeIn(float duration)
{
    if (hold_ || holdReplay_ || randomRepeat_) return;
    fadeLevel_ = 0.1f;
    fadingIn_ = true;
    fadeDuration_ = fadeLeft_ = duration;
}

void OrlSoundEffect::StartFadeOut(float duration)
{
    if (fadingOut_) return;
    if (fadingIn_) {
        Stop(true);
        return;
    }
    fadingOut_ = true;
    fadeDuration_ = fadeLeft_ = duration;
}

void OrlSoundEffect::SetMuted(bool muted)
{
    if (muted == muted_) return;
    muted_ = muted;
    if (busy_) return;
    if (muted) {
        if (IsPlaying() && !inaudible_) device_->Stop();
    } else {
        RestartLooping();
    }
}

void OrlSoundEffect::SetVolume(float gainA, float gainB)
{
    // The gains are clamped singly here and their sum again in ApplyVolume, so 0.7 and 0.6 count
    // as 1.
    const float a = Clamp01(gainA), b = Clamp01(gainB);
    const bool changed = a != params_.gainA || b != params_.gainB;
    params_.gainA = a;
    params_.gainB = b;
    if (changed && device_ && EffectsOn() && !busy_) ApplyVolume();
}

void OrlSoundEffect::ApplyVolumeIfIdle(float, float)
{
    if (device_ && !busy_) ApplyVolume();
}
