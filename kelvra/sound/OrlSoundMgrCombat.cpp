// The combat and effect sounds: impacts by surface, the fires and blasts of
// visual effects, breaking glass and the whiz of a near miss.
#include <cmath>

#include "foundation/HvRandom.h"
#include "sound/OrlSoundMgr.h"

namespace {

const char* const kRicochets[] = {
    "e_bullet_wric.wav",  "e_bullet_wric2.wav", "e_bullet_wric3.wav", "e_bullet_ric2.wav",  "e_bullet_sric1.wav",
    "e_bullet_sric2.wav", "e_bullet_rich1.wav", "e_bullet_rich.wav",  "e_bullet_rich1.wav", "e_bullet_dric2.wav",
    "e_bullet_mric1.wav", "e_bullet_mric2.wav", "e_bullet_mric3.wav", "e_bullet_ric2.wav",  "e_bullet_dric.wav",
    "e_bullet_dric1.wav", "e_bullet_dric2.wav", "e_bullet_ric1.wav",
};
// The first ricochet of each surface group.
constexpr int kWood = 0, kConcrete = 4, kSand = 7, kMetal = 10, kDirt = 14;

const char* const kGlass[] = {
    "a_smglass1.wav",  "a_smglass2.wav",  "a_smglass3.wav", "a_medglass1.wav", "a_medglass2.wav",
    "a_medglass3.wav", "a_lgglass1.wav", "a_lgglass2.wav", "a_lgglass3.wav",
};

const char* const kWhiz[] = {"e_bullet_wiz1.wav", "e_bullet_wiz2.wav", "e_bullet_wiz3.wav", "e_bullet_wiz4.wav"};

const char* ImpactWave(uint32_t surface, int32_t r, bool toggle)
{
    switch (surface) {
    case 1: case 3: case 11: case 25: case 26: // carpet, wood, drywall, broken glass, heavy wood
        return r <= 20 ? kRicochets[kWood + r % 4] : toggle ? "e_bullet_wood.wav" : "e_bullet_tree.wav";
    case 2: // concrete
        return r > 60 ? "e_bullet_con.wav" : kRicochets[kConcrete + r % 3];
    case 4: case 12: case 13: case 14: case 15: case 16: // the metals, gas tank, steam pipe, electrical
        return r <= 40 ? kRicochets[kMetal + r % 4] : toggle ? "e_bullet_hmet.wav" : "e_bullet_lmet.wav";
    case 5: case 24: // asphalt, gravel
        return r > 20 ? "e_bullet_snd.wav" : kRicochets[kSand + r % 3];
    case 6: case 9: case 10: // sand, puddle, water
        return "e_bullet_water.wav";
    default:
        return r <= 25 ? kRicochets[kDirt + r % 4] : "e_bullet_dirt.wav";
    }
}

enum class Kind { None, Loop, OneShot };
struct EffectSound {
    Kind kind = Kind::None;
    const char* wave = nullptr;
    const char* other = nullptr; // the second of a coin toss
    float raise = 0.0f;
    bool keepDelay = false;
};

EffectSound EffectSoundOf(int32_t type)
{
    switch (type) {
    case 9: case 12: case 15: case 21: case 50: case 52: case 53: return {Kind::Loop, "e_smfire.wav"};
    case 10: return {Kind::Loop, "a_smoldertank2.wav", nullptr, 1.0f};
    case 11: case 14: case 17: case 44: return {Kind::Loop, "e_bigfire.wav"};
    case 13: case 16: return {Kind::Loop, "e_medfire.wav"};
    case 38: case 71: return {Kind::OneShot, "a_exfrag_air.wav"};
    case 42: return {Kind::OneShot, "e_leaves.wav", nullptr, 0.0f, true};
    case 68: case 74: case 80: return {Kind::OneShot, "a_exfrag1.wav", "a_exfrag2.wav"};
    case 69: case 72: case 75: case 81: return {Kind::OneShot, "a_exm1.wav", "a_exm2.wav"};
    case 70: case 73: case 76: case 82: return {Kind::OneShot, "a_crumblecement.wav"};
    case 77: case 78: case 79: case 83: case 84: case 85: return {Kind::OneShot, "a_exfragwater2.wav"};
    default: return {};
    }
}

constexpr float kBlastDelay = 0.15f;

// The point of the whole line through a along d nearest to p; a itself for
// a direction of (about) nothing.
HvVector3 NearestOnLine(const HvVector3& a, const HvVector3& d, const HvVector3& p)
{
    if (std::fabs(d.x) <= 1e-6f && std::fabs(d.y) <= 1e-6f && std::fabs(d.z) <= 1e-6f) return a;
    const float t = (p - a).Dot(d) / d.Dot(d);
    return HvVector3(a.x + d.x * t, a.y + d.y * t, a.z + d.z * t);
}

} // namespace

void OrlSoundMgr::PlayBulletImpact(uint32_t surface, const HvVector3& position, int32_t roomId, float delay)
{
    if (!CanPlay(OrlSoundEffectHost::kEffects)) return;
    const int32_t r = g_HvRandom.RangeInt(1, 100);
    const char* wave = ImpactWave(surface, r, woodMetalToggle_);
    woodMetalToggle_ = g_HvRandom.NextBool();
    PlaySoundAt(wave, position, roomId, delay, false);
}

void OrlSoundMgr::PlayEffectSound(int32_t type, float delay, float stopAfter, const HvVector3& position,
                                  int32_t roomId)
{
    if (!CanPlay(OrlSoundEffectHost::kEffects)) return;
    const EffectSound e = EffectSoundOf(type);
    if (e.kind == Kind::OneShot) {
        const char* wave = e.other && !g_HvRandom.NextBool() ? e.other : e.wave;
        PlaySoundAt(wave, position, roomId, e.keepDelay ? delay : delay + kBlastDelay, false);
    } else if (e.kind == Kind::Loop) {
        // Nobody keeps the fire: it ends with its stop timer, or with the
        // one-shot list.
        OrlSoundEffect* s = CreateSound(true);
        s->SetWave(e.wave);
        s->SetPosition(HvVector3(position.x, position.y, position.z + e.raise), uint32_t(roomId) & 0xFFFFu);
        s->SetStopAfter(stopAfter);
        s->Play(false, -1, delay);
    }
}

void OrlSoundMgr::PlayGlassBreak(const HvVector3& position, int32_t roomId, float size)
{
    if (!CanPlay(OrlSoundEffectHost::kEffects)) return;
    const int32_t sizeClass = size < 0.75f ? 0 : size < 1.5f ? 1 : 2;
    const int32_t i = g_HvRandom.RangeInt(0, 2);
    PlaySoundAt(kGlass[3 * sizeClass + i], position, int32_t(uint32_t(roomId) & 0xFFFFu), kBlastDelay, false);
    // A broken pane may open the listener to the weather: his surroundings are
    // read again for the wind and the rain at his last position.
    World().FillListenerEnvironment(listenerRecord_);
    if (wind_) wind_->Choose(listener_);
    weather_->UpdateListener(listener_, listenerRecord_);
}

void OrlSoundMgr::PlayNearMiss(int32_t shooterId, const HvVector3* start, const HvVector3& direction,
                               const HvVector3* end)
{
    if (!CanPlay(OrlSoundEffectHost::kEffects)) return;
    OrlSoundWorld& world = World();
    int32_t playerId = -1, playerRoom = OrlSoundWorld::kNoRoom;
    HvVector3 player(0.0f, 0.0f, 0.0f);
    if (!world.GetLocalPlayer(playerId, player, playerRoom) || shooterId == playerId) return;
    HvVector3 a(0.0f, 0.0f, 0.0f);
    if (start) a = *start;
    else if (!world.GetObjectPosition(shooterId, a)) return;
    constexpr float kFar = kWhizMinDistance * kWhizMinDistance;
    if (!((player - a).LengthSquared() > kFar)) return;
    if (end && !((*end - player).LengthSquared() > kFar)) return;
    const HvVector3 c = NearestOnLine(a, direction, player);
    if (!((c - player).LengthSquared() <= kWhizRadius * kWhizRadius)) return;
    const int32_t room = world.GetRoomAt(c);
    if (room != playerRoom) return;
    PlaySoundAt(kWhiz[g_HvRandom.RangeInt(0, 3)], c, room, 0.0f, true);
}
