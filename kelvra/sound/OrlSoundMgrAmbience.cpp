// The sound manager's ambience: the mission's ambient records, the reverb
// zone table and the choice of the reverb environment.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/OrlSoundEnvironment.h"
#include "foundation/HvLineSegment.h"
#include "foundation/HvRandom.h"
#include "sound/OrlRandomAmbientSound.h"
#include "sound/OrlSoundMgr.h"
#include "sound/device/HvSoundMgrPC.h"

namespace {

// Every sound point lies in no room: that is the simulation's answer for
// sound points, which the callers store as 0x0FFF.
constexpr uint16_t kSoundPointRoom = 0x0FFF;
// Used for sounds whose position changes after creation, the line sources and the moved ambient
// sounds, in place of the fixed kSoundPointRoom.
constexpr uint32_t kAnyRoom = 0xFFFF;

// The tolerance applies to each axis separately, not to a distance. Above about 16 units
// neighbouring floats lie further apart than 1e-6, so there the test amounts to exact equality;
// callers must pass the same stored coordinates, not recomputed ones.
bool Near(const HvVector3& a, const HvVector3& b)
{
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f;
}

// Returns a pointer into the record's own list, or null when it has no points. It is good only
// while that list keeps its first node, so callers use it at once and do not store it.
const HvVector3* FirstPoint(const OrlAmbientRecord& r)
{
    auto& points = const_cast<HvList<HvVector3>&>(r.points);
    const auto* node = points.First();
    return node ? &node->value : nullptr;
}

} // namespace

// ---- zones and environments -------------------------------------------------

bool OrlSoundMgr::IsInsideZone(const HvVector3& p, int32_t i, const OrlSoundEnvironment* object)
{
    // A null object and an index outside the zone list both count as "not inside", so callers need
    // no checks of their own.
    if (!object || i < 0 || size_t(i) >= object->zones.size()) return false;
    const OrlZoneSoundRecord& z = object->zones[size_t(i)];
    // A circle is stored as its centre and one point on the rim. With first (0,0) and second (3,4)
    // the squared radius is 25, so (5,0) is still inside. Height is ignored for both shapes.
    if (z.shape == OrlZoneSoundRecord::kCircle) {
        const float rx = z.second.x - z.first.x, ry = z.second.y - z.first.y;
        const float dx = p.x - z.first.x, dy = p.y - z.first.y;
        return dx * dx + dy * dy <= rx * rx + ry * ry;
    }
    // The two corners may come in either order, hence the min and max on each axis. Points on the
    // border count as inside.
    return p.x >= std::min(z.first.x, z.second.x) && p.x <= std::max(z.first.x, z.second.x) &&
           p.y >= std::min(z.first.y, z.second.y) && p.y <= std::max(z.first.y, z.second.y);
}

int32_t OrlSoundMgr::ZoneEnvironment(uint16_t room, const HvVector3& p)
{
    // The table's zone indices are those of the mission's own zone records.
    const OrlSoundEnvironment* own = OwnEnvironment();
    if (!own) return kNoZone;
    // The first match wins. BuildZoneTable keeps the order of the records, so where zones of one
    // room overlap, the earlier record decides.
    for (const OrlReverbZone& z : reverbZones_)
        if (z.room == room && IsInsideZone(p, z.zone, own)) return z.environment;
    return kNoZone;
}

void OrlSoundMgr::BuildZoneTable()
{
    // The controller is replaced before the early return below, so a mission without its own
    // environment still gets a fresh one with no zones.
    wind_ = std::make_unique<OrlWindController>(*this);
    reverbZones_.clear();
    const OrlSoundEnvironment* own = OwnEnvironment();
    if (!own) return;
    for (size_t i = 0; i < own->zones.size(); ++i) {
        const OrlZoneSoundRecord& z = own->zones[i];
        if (!z.enabled) continue;
        // Nine consecutive environment values, kFirstWindLevel to kFirstWindLevel + 8, mark wind
        // zones. They go to the controller and never enter the reverb table, so they take none of
        // its places.
        if (z.environment >= kFirstWindLevel && z.environment < kFirstWindLevel + 9) {
            wind_->AddZone(int32_t(i), z.environment);
            continue;
        }
        // Decided: the table keeps the first 40 reverb zones; later ones are
        // left out (a wind zone still reaches the wind controller).
        if (reverbZones_.size() >= size_t(kMaxReverbZones)) continue;
        // A zone belongs to the one room that holds its first point: the centre of a circle, or
        // one corner of a rectangle. ZoneEnvironment matches it in that room only, even if its
        // area reaches into another.
        const int32_t room = World().GetRoomAt(z.first);
        // The room is stored in 16 bits, so negative answers and values from 0xFFFF up are dropped
        // before the cast could turn them into some other room.
        if (room < 0 || room >= 0xFFFF) continue;
        reverbZones_.push_back(OrlReverbZone{int32_t(i), z.environment, uint16_t(room)});
    }
    // Must follow the loop, since the controller can only finish its zones once all of them have
    // been added.
    World().SetWindZones(wind_->FinishZones());
}

void OrlSoundMgr::SetEnvironment(int32_t index)
{
    if (!IsCategoryOn(OrlSoundOptions::kEnvironment)) return;
    // An unchanged index is not sent to the device again, except while the listener is detached,
    // when each request goes through.
    if (index == environment_ && !listenerDetached_) return;
    environment_ = index;
    device_->SetEnvironment(index);
}

void OrlSoundMgr::ChooseEnvironmentFromPlayer()
{
    OrlSoundWorld& world = World();
    int32_t id = 0, room = 0;
    HvVector3 position;
    if (!world.IsMissionPlaying() || !world.GetLocalPlayer(id, position, room)) return;
    // The cast also turns a room of -1 into 0xFFFF, so both values mean "no room" and lead to the
    // default environment.
    if (uint16_t(room) == 0xFFFF) {
        SetEnvironment(kDefaultEnvironment);
        return;
    }
    const OrlRoomSoundRecord* record = nullptr;
    if (const OrlSoundEnvironment* own = OwnEnvironment()) {
        // Two identifiers are in play: the room number selects the room record, while the room
        // from GetLocalPlayer is what the reverb table is matched against.
        const int32_t number = world.GetLocalPlayerRoomNumber();
        for (const OrlRoomSoundRecord& r : own->rooms)
            if (r.room == number) {
                record = &r;
                break;
            }
    }
    // A zone takes precedence over the room's record. The record found above is only the fallback,
    // and the default environment comes last.
    const int32_t e = ZoneEnvironment(uint16_t(room), listener_);
    if (e != kNoZone) {
        inForest_ = e == kForestEnvironment;
        SetEnvironment(e);
        return;
    }
    inForest_ = false;
    SetEnvironment(record ? record->environment : kDefaultEnvironment);
}

void OrlSoundMgr::ChooseEnvironmentFromListener()
{
    OrlSoundWorld& world = World();
    const int32_t room = world.GetRoomAt(listener_);
    int32_t result = kDefaultEnvironment;
    // The listener's position decides here, not the player's room, and without zoneOverride_ the
    // result stays the default. The zone test still reads the mission's own zones; only the room
    // records come from the override.
    if (room >= 0 && room < 0xFFFF && zoneOverride_) {
        const int32_t e = ZoneEnvironment(uint16_t(room), listener_);
        if (e != kNoZone) {
            result = e;
        } else {
            const int32_t number = world.GetRoomNumberAt(listener_);
            for (const OrlRoomSoundRecord& r : zoneOverride_->rooms)
                if (r.room == number) {
                    result = r.environment;
                    break;
                }
        }
    }
    SetEnvironment(result);
}

// ---- the ambience -----------------------------------------------------------

void OrlSoundMgr::StartAmbience()
{
    // Repeated calls do nothing once the ambience runs. The flag is set only at the very end, so a
    // call that leaves early for want of a device or an environment can be made again later.
    if (ambienceStarted_ || !deviceReady_) return;
    SetEnvironment(kDefaultEnvironment);
    if (ownClock_) World().PrepareSoundOcclusion();
    const OrlSoundEnvironment* own = OwnEnvironment();
    // The override replaces the mission's ambient records as a whole; the two lists are not
    // merged. BuildZoneTable reads the mission's own zones in either case.
    const OrlSoundEnvironment* object = zoneOverride_ ? zoneOverride_ : own;
    if (!object) return;
    BuildZoneTable();
    OrlSoundEffect* bed = Append(ambient_, false, false);
    bed->SetWave(kAmbienceBed);
    bed->SetFadeLevel(0.4f, false);
    bed->Play(false, -1, 0.0f);
    for (const OrlAmbientRecord& r : object->ambients) AddAmbientObject(&r);
    weather_->CopyWeatherRecord(listenerRecord_);
    ambienceStarted_ = true;
}

// The name is tested before the kind, so a record whose name holds one of the three tags never
// becomes a line, multi-point or plain point source, whatever its kind says.
void OrlSoundMgr::AddAmbientObject(const OrlAmbientRecord* record)
{
    if (!record || listenerDetached_) return;
    const OrlAmbientRecord& r = *record;
    // strstr needs a valid string, so a missing name becomes an empty one, which matches none of
    // the tags.
    const char* name = r.name.CStr() ? r.name.CStr() : "";
    if (std::strstr(name, "rain_tag_")) {
        if (const HvVector3* at = FirstPoint(r); at && !ownClock_) weather_->AddRainSurface(*at, name);
        return;
    }
    if (std::strstr(name, "thunder")) {
        AddRandomEmitter(r, 2.25f, 2.75f, true);
        return;
    }
    if (std::strstr(name, "ambient_fx_")) {
        AddRandomEmitter(r, 1.25f, 1.75f, false);
        return;
    }
    const int32_t points = r.points.Count();
    if (r.kind == OrlAmbientRecord::kLine) {
        if (points >= 2) AddLineSource(r);
        return;
    }
    // Kind 0 is settled by the number of points: with three points it becomes an
    // OrlRandomAmbientSound, with one it falls through to the single source below.
    if (r.kind == OrlAmbientRecord::kMultiPoint || (r.kind == 0 && points > 1)) {
        ambient_.push_back(std::make_unique<OrlRandomAmbientSound>(*this, r));
        return;
    }
    // Decided: a point source without a point has nowhere to play; it makes
    // nothing.
    const HvVector3* at = FirstPoint(r);
    if (!at) return;
    OrlSoundEffect* s = Append(ambient_, true, r.positional != 0);
    s->SetPosition(*at, kSoundPointRoom);
    s->SetWave(name);
    if (r.occlusion) s->SetOcclusionFlag();
    s->SetFadeLevel(r.volume, false);
    // Only a real range gives random repeats. Equal periods, such as 0 and 0, start the sound at
    // once with loop count -1.
    if (r.minPeriod < r.maxPeriod) s->SetRandomRepeat(r.minPeriod, r.maxPeriod);
    else s->Play(false, -1, 0.0f);
}

void OrlSoundMgr::AddRandomEmitter(const OrlAmbientRecord& r, float delayLow, float delayHigh, bool thunder)
{
    auto e = std::make_unique<OrlRandomEmitter>();
    HvList<HvVector3> points = r.points; // the list walks only mutable
    for (const HvVector3& p : points) {
        // Points beyond the fixed array size are dropped. Positions and rooms are filled with the
        // same index, which UpdateRandomEmitters relies on when it picks one.
        if (e->positionCount >= OrlRandomEmitter::kMaxPositions) break;
        e->rooms[e->positionCount] = kSoundPointRoom;
        e->positions[e->positionCount++] = p;
    }
    e->minPeriod = r.minPeriod;
    e->maxPeriod = r.maxPeriod;
    e->delayLow = delayLow;
    e->delayHigh = delayHigh;
    e->thunder = thunder ? 1 : 0;
    e->effect = thunder ? 0 : 1;
    // The first wait is drawn like the later ones, so emitters do not all strike on the first
    // update.
    e->countdown = g_HvRandom.RangeFloat(r.minPeriod, r.maxPeriod);
    // The emitter holds this sound for its whole life and reuses it for each strike; ClearAmbience
    // releases it.
    e->sound = CreateHeldSound(true);
    e->sound->SetWave(r.name.CStr());
    e->sound->SetFadeLevel(r.volume, false);
    emitters_.push_back(std::move(e));
}

void OrlSoundMgr::AddLineSource(const OrlAmbientRecord& r)
{
    auto g = std::make_unique<OrlLineSourceGroup>();
    g->wave = r.name;
    g->volume = r.volume;
    g->occlusion = r.occlusion;
    HvList<HvVector3> points = r.points;
    // Points into the local copy of the list, which outlives the loop. Each pair of neighbouring
    // points makes one segment, so four points give three, up to kMaxSegments.
    const HvVector3* previous = nullptr;
    for (const HvVector3& p : points) {
        if (previous && g->segments.size() < size_t(OrlLineSourceGroup::kMaxSegments)) {
            OrlLineSegment s;
            s.start = *previous;
            s.end = p;
            s.direction = p - *previous;
            // Two equal points give a zero vector, which is left as it is because it cannot be
            // normalized. Steps along such a segment then stay at its start.
            if (s.direction.LengthSquared() > 0.0f) s.direction.Normalize();
            g->segments.push_back(s);
            // The wider margin applies only once the line has a second segment; a line of one
            // segment keeps the group's initial margin.
            if (g->segments.size() >= 2 && g->endMargin < OrlLineSourceGroup::kEndMargin) {
                g->endMargin = OrlLineSourceGroup::kEndMargin;
                g->endMarginSquared = OrlLineSourceGroup::kEndMargin * OrlLineSourceGroup::kEndMargin;
            }
        }
        previous = &p;
    }
    lineSources_.push_back(std::move(g));
}

void OrlSoundMgr::UpdateLineSources(const HvVector3& p)
{
    for (auto& group : lineSources_) {
        OrlLineSourceGroup& g = *group;
        // Finds the two smallest squared distances in one pass. For 900, 100, 400 the pair goes
        // from 900 alone to 100 and 900, then to 100 and 400. With a single segment, second keeps
        // its huge start value and so excludes nothing.
        float smallest = 3.4e38f, second = 3.4e38f;
        for (OrlLineSegment& s : g.segments) {
            s.distanceSquared = HvLineSegment(s.start, s.end).DistanceSquared(p, s.nearest);
            if (s.distanceSquared < smallest) {
                second = smallest;
                smallest = s.distanceSquared;
            } else if (s.distanceSquared < second) {
                second = s.distanceSquared;
            }
        }
        for (size_t i = 0; i < g.segments.size(); ++i) {
            OrlLineSegment& s = g.segments[i];
            // A segment sounds only within hearing range and among the two nearest. A tie for
            // second place lets more than two through. The rest give up their sound, and the
            // pointer is cleared so that a later approach creates a new one.
            if (!(s.distanceSquared < OrlLineSourceGroup::kHearingSquared && s.distanceSquared <= second)) {
                ReleaseSound(s.sound);
                s.sound = nullptr;
                continue;
            }
            HvVector3 q = s.nearest;
            // The direction has unit length, so the real length is needed to measure a margin back
            // from the far end.
            const float length = std::sqrt(s.end.DistanceSquared(s.start));
            if (q.DistanceSquared(s.start) < 25.0f) q = s.start + s.direction * g.endMargin;
            else if (q.DistanceSquared(s.end) < g.endMarginSquared)
                q = s.start + s.direction * (length - g.endMargin);
            if (!s.sound) {
                s.sound = CreateHeldSound(true);
                s.sound->SetWave(g.wave.CStr());
                if (g.occlusion) s.sound->SetOcclusionFlag();
                s.sound->SetFadeLevel(g.volume, true);
                s.sound->SetParamFlag(1);
                // Neighbouring segments get different frequencies, so two of them heard together
                // do not play the same wave in step.
                s.sound->SetFrequency(i % 2 == 0 ? 22050u : 21050u, 0, true);
                s.sound->PlayAt(q, kAnyRoom, false, -1, 0.0f);
            } else if (s.sound->IsPlaying(true)) {
                // A playing sound is only moved, so it follows the listener along the line without
                // starting over; one that has stopped is started again at the new point.
                s.sound->SetPositionNow(q, kAnyRoom);
            } else {
                s.sound->PlayAt(q, kAnyRoom, false, -1, 0.0f);
            }
        }
    }
}

void OrlSoundMgr::UpdateRandomEmitters(float dt)
{
    for (auto& emitter : emitters_) {
        OrlRandomEmitter& e = *emitter;
        if (!e.sound) continue;
        e.countdown -= dt;
        if (e.countdown > 0.0f) continue;
        // Decided: an emitter without positions never strikes.
        if (e.positionCount <= 0) continue;
        // The remainder maps the draw to a valid index: 7 with three positions gives 1. The check
        // above keeps the divisor from being zero.
        const int32_t i = g_HvRandom.RangeInt(1, 100) % e.positionCount;
        const HvVector3 p = e.positions[i];
        const HvVector3 v = p - listener_;
        const float d = std::sqrt(v.LengthSquared());
        // The wait grows with the distance, like the travel time of sound. The sky event below is
        // posted at once, so a distant strike is seen before it is heard.
        const float delay = g_HvRandom.RangeFloat(e.delayLow, e.delayHigh) + d * OrlRandomEmitter::kSecondsPerUnit;
        e.sound->PlayAt(p, e.rooms[i], false, 0, delay);
        // At the listener's own position d is zero and 1/d has no use, so a fixed direction along
        // z stands in.
        const bool still = std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f;
        const HvVector3 direction = still ? HvVector3(0.0f, 0.0f, 1.0f) : v * (1.0f / d);
        // The new wait starts afresh without carrying over the overshoot, so even a long dt gives
        // at most one strike per emitter and update.
        e.countdown = g_HvRandom.RangeFloat(e.minPeriod, e.maxPeriod);
        World().PostSkyEvent(e.thunder != 0, e.effect != 0, direction);
    }
}

void OrlSoundMgr::RemoveAmbientSound(const OrlAmbientRecord* record)
{
    const HvVector3* at = record ? FirstPoint(*record) : nullptr;
    if (!at) return;
    // The sound is found by the record's first point, not by the record itself, and only the first
    // match goes. Erasing invalidates the iterator, hence the immediate return.
    for (auto it = ambient_.begin(); it != ambient_.end(); ++it)
        if (Near((*it)->GetPosition(), *at)) {
            ambient_.erase(it);
            return;
        }
}

void OrlSoundMgr::MoveAmbientSound(const HvVector3& from, const HvVector3& to)
{
    for (auto& s : ambient_)
        if (Near(s->GetPosition(), from)) {
            s->SetPositionNow(to, kAnyRoom);
            return;
        }
}

void OrlSoundMgr::StopAmbientSounds()
{
    for (auto& s : ambient_) s->Stop(false);
}

void OrlSoundMgr::RestartAmbientSounds()
{
    // Only sounds with loop count -1 resume, the count that the ambience bed and the steady point
    // sources are started with.
    for (auto& s : ambient_)
        if (s->GetLoopCount() == -1) s->Play(true, -1, 0.0f);
}

void OrlSoundMgr::SetListenerDetached(bool detached)
{
    if (detached == listenerDetached_) return;
    // Set before the calls below, because SetEnvironment reads it: on detaching, the default
    // environment reaches the device even if it was already current.
    listenerDetached_ = detached;
    if (detached) {
        if (deviceReady_)
            device_->SetListener(HvVector3(0.0f, 0.0f, 0.0f), HvVector3(1.0f, 0.0f, 0.0f), HvVector3(0.0f, 0.0f, 1.0f));
        SetEnvironment(kDefaultEnvironment);
        StopAmbientSounds();
    } else {
        SetEnvironment(kDefaultEnvironment);
        ChooseEnvironmentFromListener();
        RestartAmbientSounds();
    }
}

void OrlSoundMgr::ClearAmbience()
{
    // Segments and emitters hold plain references to their sounds, so these are released before
    // the containers that name them are emptied.
    for (auto& g : lineSources_)
        for (OrlLineSegment& s : g->segments) ReleaseSound(s.sound);
    lineSources_.clear();
    for (auto& e : emitters_) ReleaseSound(e->sound);
    emitters_.clear();
    ambient_.clear();
    reverbZones_.clear();
    wind_.reset();
    // The weather object itself is kept and only reset, while the wind controller is destroyed and
    // built anew by BuildZoneTable.
    if (weather_) weather_->Reset();
}

// ---- the weather ------------------------------------------------------------

void OrlSoundMgr::SetRainActive(bool active) { weather_->SetRainLevel(active ? 1 : 0); }

void OrlSoundMgr::SetRainIntensity(float level)
{
    // Decided: the level is the nearest whole 0 to 3; anything outside (NaN
    // too) is off.
    const int32_t whole = level >= 0.0f && level <= 3.5f ? int32_t(std::lround(level)) : 0;
    weather_->SetRainLevel(whole);
}

void OrlSoundMgr::AddRainMaterialSurface(const HvVector3& position, uint32_t material)
{
    weather_->AddRainSurfaceByMaterial(position, material);
}

void OrlSoundMgr::UpdateWeather(float dt)
{
    float intensity = 0.0f;
    if (wind_) {
        wind_->Update(dt);
        intensity = wind_->GetIntensity();
    }
    const int32_t rain = weather_->GetRainLevel();
    // Wind and rain do not add up; the stronger one counts. Rain level 2 is worth 0.5, so with a
    // wind of 0.6 the result stays 0.6.
    if (rain >= 0 && rain <= 3) intensity = std::max(intensity, float(rain) * 0.25f);
    World().SetWeatherIntensity(intensity);
}
