#include "sound/OrlWindController.h"

#include <algorithm>

#include "data/OrlSoundEnvironment.h"
#include "sound/OrlSoundMgr.h"
#include "sound/OrlWeatherSound.h"
#include "sound/OrlWindSound.h"

OrlWindController::OrlWindController(OrlSoundMgr& sounds) : sounds_(sounds) {}

OrlWindController::~OrlWindController() { Clear(); }

void OrlWindController::Clear()
{
    current_.reset();
    previous_.reset();
}

void OrlWindController::AddZone(int32_t zoneIndex, int32_t environment)
{
    if (entryCount_ >= kMaxEntries || entryCount_ <= 0 || environment < OrlSoundMgr::kFirstWindLevel) return;
    entries_[entryCount_++] = Entry{zoneIndex, environment - OrlSoundMgr::kFirstWindLevel};
}

bool OrlWindController::FinishZones()
{
    if (entryCount_ <= 1) {
        entryCount_ = 0;
        return false;
    }
    int32_t sum = 0;
    for (int32_t i = 1; i < entryCount_; ++i) sum += entries_[i].level;
    const int32_t q = sum / entryCount_;
    entries_[0].level = q == 0 ? 3 : std::min(q - 1, 3);
    chosen_ = false;
    return true;
}

float OrlWindController::VolumeFactor(const SoundListenerEnvironment& r)
{
    return r.outdoors ? 1.0f : OrlWeatherSound::CoverVolume(r, 0.4f, 0.95f);
}

void OrlWindController::UpdateVolumeFactor()
{
    const float v = VolumeFactor(sounds_.GetListenerEnvironment());
    if (v == volumeFactor_) return;
    if (current_) current_->SetLevel(v);
    if (previous_) previous_->SetLevel(v);
    volumeFactor_ = v;
}

void OrlWindController::Choose(const HvVector3& p)
{
    if (entryCount_ <= 0 || disabled_) return;
    UpdateVolumeFactor();
    const OrlSoundEnvironment* zones = sounds_.World().GetMissionSoundEnvironment();
    if (!zones) return;
    if (currentEntry_ != 0 && sounds_.IsInsideZone(p, entries_[currentEntry_].zone, zones)) return;
    int32_t next = 0;
    for (int32_t i = 1; i < entryCount_; ++i)
        if (sounds_.IsInsideZone(p, entries_[i].zone, zones)) {
            next = i;
            break;
        }
    const int32_t level = entries_[next].level;
    if (!(chosen_ && level == entries_[currentEntry_].level)) {
        if (previous_ && previous_->GetStrength() == level) {
            std::swap(previous_, current_);
            if (previous_) previous_->SetState(OrlWindSound::kStopping);
            current_->SetState(OrlWindSound::kStarting);
        } else {
            previous_.reset();
            if (current_) {
                current_->SetState(OrlWindSound::kStopping);
                previous_ = std::move(current_);
            }
            if (level != kNoWind) {
                current_ = std::make_unique<OrlWindSound>(sounds_, level);
                current_->SetLevel(volumeFactor_);
                current_->SetState(OrlWindSound::kStarting);
            }
        }
    }
    currentEntry_ = next;
    currentZone_ = next == 0 ? kDefaultZone : entries_[next].zone;
    chosen_ = true;
}

void OrlWindController::Update(float dt)
{
    if (entryCount_ <= 0 || disabled_) return;
    for (std::unique_ptr<OrlWindSound>* s : {&current_, &previous_}) {
        if (!*s) continue;
        if (!(*s)->IsActive()) s->reset();
        else (*s)->Update(dt);
    }
}

float OrlWindController::GetIntensity() const { return current_ ? current_->GetIntensity() : 0.0f; }

void OrlWindController::SetDisabled(bool disabled)
{
    if (disabled == disabled_) return;
    disabled_ = disabled;
    if (disabled) {
        Clear();
        currentEntry_ = 0;
        currentZone_ = kDefaultZone;
        chosen_ = false;
    } else {
        Choose(sounds_.GetListenerPosition());
    }
}
