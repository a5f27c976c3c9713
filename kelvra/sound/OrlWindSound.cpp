/*
 * Plays one strength of wind by switching a base sound and a gust on and off at random intervals.
 * SetState begins a start or a stop and sets the transition timer, and Update has to be called
 * with the elapsed time to bring that transition to its end. Only in the steady state does Update
 * follow the listener into or out of a forest and run the two on/off timers. Waves, timings and
 * level factors follow from the row, strength / 3, which the constructor's clamp to 0..8 keeps
 * inside the table.
 */
#include "sound/OrlWindSound.h"

#include <algorithm>

#include "foundation/HvRandom.h"
#include "framework/IOrlSoundMgr.h"
#include "sound/OrlSoundEffect.h"

const OrlWindSound::Row OrlWindSound::kRows[3] = {
    {{16, 8}, {22, 8}, {12, 4}, {32, 12}, 0.55f, 0.8f},
    {{18, 10}, {26, 12}, {14, 4}, {28, 12}, 0.65f, 0.95f},
    {{20, 10}, {24, 8}, {16, 4}, {24, 12}, 0.7f, 1.0f},
};

namespace {

// Row 0's baseOn of {16, 8} gives 8 to 24 seconds. No interval drawn from the table is shorter
// than 8 seconds, so a 2-second toggle fade is over before the interval started with it ends.
float Draw(const OrlWindSound::Timing& t) { return t.mean + g_HvRandom.RangeFloat(-t.spread, t.spread); }

} // namespace

OrlWindSound::OrlWindSound(IOrlSoundMgr& sounds, int32_t strength)
    : sounds_(sounds), strength_(std::clamp(strength, 0, 8)), forest_(sounds.IsInForest())
{
}

OrlWindSound::~OrlWindSound() { ReleaseSounds(); }

void OrlWindSound::Release(OrlSoundEffect*& sound)
{
    sounds_.ReleaseSound(sound);
    sound = nullptr;
}

void OrlWindSound::ReleaseSounds()
{
    Release(base_);
    Release(previousBase_);
    Release(gust_);
}

// At level 0.5 in row 1 the base gets 0.5 * 0.95 = 0.475 and the gust 0.65 * 0.5 = 0.325. The
// gust's factor is 1 until SetState copies the row's value.
float OrlWindSound::GetLevel(bool base) const { return base ? level_ * TheRow().baseFactor : gustLevel_ * level_; }

float OrlWindSound::GetIntensity() const
{
    // Strength 8 with both sounds playing gives 0.8 + 0.02 + 0.04 = 0.86. The two extras stay
    // below one strength step of 0.1, so a stronger wind always ranks higher.
    float v = float(strength_) * 0.1f;
    if (base_ && base_->IsPlaying()) v += 0.02f;
    if (gust_ && gust_->IsPlaying()) v += 0.04f;
    return v;
}

void OrlWindSound::SetLevel(float level)
{
    level_ = level;
    if (base_) base_->SetFadeLevel(GetLevel(true), true);
    if (previousBase_) previousBase_->SetFadeLevel(GetLevel(true), true);
    if (gust_) gust_->SetFadeLevel(GetLevel(false), true);
}

void OrlWindSound::ChooseWaves()
{
    const int row = strength_ / 3;
    if (row == 0) {
        baseWave_ = HvString(forest_ ? "ew_breezy_f.wav" : "ew_windy_base1.wav");
        gustWave_ = HvString("ew_breezy_over.wav");
    } else if (row == 1) {
        baseWave_ = HvString(forest_ ? "ew_windy_base2.wav" : "ew_windy_base1.wav");
        gustWave_ = HvString("ew_windy_over.wav");
    } else {
        // Drawn afresh on each call, so leaving the forest may bring the other base wave.
        baseWave_ = HvString(forest_ ? "ew_gusty_f.wav"
                                     : g_HvRandom.RangeInt(0, 1) == 0 ? "ew_gusty_base1.wav" : "ew_gusty_base2.wav");
        gustWave_ = HvString("ew_gusty_over2.wav");
    }
}

OrlSoundEffect* OrlWindSound::MakeSound(const HvString& wave, bool base)
{
    OrlSoundEffect* s = sounds_.CreateHeldSound(false);
    if (!s) return nullptr;
    s->SetWave(wave.CStr());
    s->SetFadeLevel(GetLevel(base), true);
    return s;
}

void OrlWindSound::SetState(int32_t value)
{
    if (value == kSteady || value == state_) return;
    if (state_ == kStarting) {
        // Asked anything while still starting: it goes at once.
        ReleaseSounds();
        return;
    }
    // Only a start gets this far while stopping: the fading sounds are cut but kept, and the start
    // below reuses them.
    if (state_ == kStopping) {
        if (base_) base_->Stop(true);
        if (gust_) gust_->Stop(true);
    }
    state_ = value;
    transitionTimer_ = kTransition;
    gustLevel_ = TheRow().gustLevel;
    if (value == kStarting) {
        if (!base_ || !gust_) ChooseWaves();
        if (!base_) base_ = MakeSound(baseWave_, true);
        if (!gust_) gust_ = MakeSound(gustWave_, false);
        if (base_) {
            base_->StartFadeIn(kTransition);
            base_->Play(false, -1, 0.0f);
        }
        baseTimer_ = Draw(TheRow().baseOn);
        // The gust is made but not played; it first waits out an off interval. Timers stand still
        // during the transition, so in row 0 the first gust comes about 24 to 48 seconds after the
        // start.
        gustTimer_ = Draw(TheRow().gustOff);
        return;
    }
    for (OrlSoundEffect* s : {base_, gust_}) {
        if (!s) continue;
        if (s->IsFadingIn()) s->Stop(true);
        else if (s->IsPlaying() && !s->IsFadingOut()) s->StartFadeOut(kTransition);
    }
}

void OrlWindSound::ForestTest()
{
    const bool forest = sounds_.IsInForest();
    if (forest == forest_) return;
    forest_ = forest;
    if (base_ && !base_->IsFadingIn() && base_->IsPlaying() && !base_->IsFadingOut()) {
        base_->StartFadeOut(kTransition);
        // There is one slot for an outgoing base, so an older one still fading there is given back
        // before the pointer is overwritten.
        Release(previousBase_);
        previousBase_ = base_;
    } else {
        // Decided: a base sound that is fading in, silent or already fading
        // out is dropped; only a steady one fades under the new one.
        Release(base_);
    }
    base_ = nullptr;
    // The gust wave depends on the row alone, so gust_ carries on untouched. The base timer also
    // keeps its remaining time.
    ChooseWaves();
    base_ = MakeSound(baseWave_, true);
    if (base_) {
        base_->StartFadeIn(kToggleFade);
        base_->Play(false, -1, 0.0f);
    }
}

void OrlWindSound::Update(float dt)
{
    if (!base_) return;
    // Decided: the sounds are held sounds, which the sound manager's frame
    // already steps; stepping them here too would halve every fade.
    if (state_ == kStarting || state_ == kStopping) {
        transitionTimer_ -= dt;
        if (transitionTimer_ <= 0.0f) {
            if (state_ == kStopping) ReleaseSounds();
            state_ = kSteady;
        }
        return;
    }
    if (previousBase_ && !previousBase_->IsPlaying()) Release(previousBase_);
    ForestTest();
    // Built after ForestTest, which may have replaced base_. The timers are references so that
    // each new draw lands in the member.
    struct Toggle {
        OrlSoundEffect* sound;
        float& timer;
        const Timing& on;
        const Timing& off;
    } toggles[] = {{base_, baseTimer_, TheRow().baseOn, TheRow().baseOff},
                   {gust_, gustTimer_, TheRow().gustOn, TheRow().gustOff}};
    for (Toggle& t : toggles) {
        if (!t.sound) continue;
        t.timer -= dt;
        if (t.timer > 0.0f) continue;
        if (t.sound->IsPlaying()) {
            t.sound->StartFadeOut(kToggleFade);
            t.timer = Draw(t.off);
        } else {
            t.sound->StartFadeIn(kToggleFade);
            t.sound->Play(false, -1, 0.0f);
            t.timer = Draw(t.on);
        }
    }
}
