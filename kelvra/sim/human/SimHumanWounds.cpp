// The hit report applied on every peer: counted wounds, the impact effect and
// the wound sounds, the run-over reaction, death with its sounds and cry, the
// stun of a stun-only blast, and the campaign record of a persistent soldier.
#include <cmath>

#include "data/CampaignStateFile.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanCombat.h"

using namespace SimHumanCombat;

uint32_t SimHuman::hitReportsSent = 0;
uint32_t SimHuman::killReportsSent = 0;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kAnyRoom = 0xFFFF;
constexpr uint8_t kServerGroup = 1;
// Campaign record status.
constexpr int32_t kStatusWounded = 1;
constexpr int32_t kStatusKilled = 2;
// The peek bits of actionFlags, which a wound or a stun drops.
constexpr uint16_t kPeekBits = 0x40 | 0x80;

float Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

void PostToGroup(HvGameMessage* m)
{
    m->SetRecipientsRelation0(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, true);
    m->Release();
}

} // namespace

namespace SimHumanCombat {

int32_t HitReactionDirection(const HvVector3& body, const HvVector3& vectorB)
{
    const float px = -vectorB.x, py = -vectorB.y;
    const float lengths = std::sqrt((body.x * body.x + body.y * body.y) * (px * px + py * py));
    // A push without a horizontal part comes from nowhere: from behind.
    if (!(lengths > 0.0f)) return 0;
    const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, (body.x * px + body.y * py) / lengths)));
    if (angle < kPi / 4.0f) return 0;
    if (angle >= 3.0f * kPi / 4.0f) return 1;
    const float side = body.x * py - body.y * px;
    return side > 0.0f ? 3 : 2;
}

} // namespace SimHumanCombat

const char* SimHuman::WoundWave() const
{
    return IsPlayerControlled() && !currentState.IsDead() ? "e_avatar_whump.wav" : "e_wound_whump.wav";
}

void SimHuman::SendVoiceCry(int32_t voiceEvent)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgVoiceCry);
    if (!m) return;
    m->AddParam(HvInt::Create(GetObjectId()));
    m->AddParam(HvInt::Create(voiceEvent));
    m->AddParam(HvFloat::Create(0.5f));
    m->AddParam(HvInt::Create(-1));
    m->AddParam(HvInt::Create(g_HvRandom.RangeInt(0, 100)));
    PostToGroup(m);
}

void SimHuman::ApplyHitReport(uint8_t bone, uint8_t flags, const HvVector3& vectorA, const HvVector3& vectorB,
                              int32_t deathMotion)
{
    // A report of no effect changes nothing at all: no wound, no impact
    // effect and no sound, even with the bullet bit beside it.
    if (flags & kNoEffect) return;
    IHumanSounds* sounds = IHumanSounds::Installed();

    // 1. The counted wound.
    if (!(flags & kStunOnly)) {
        currentState.AddWound(bone);
        ++woundCount;
        if (campaignRecord) {
            campaignRecord->recordValue2 = woundCount;
            if (bone < sizeof campaignRecord->recordBytes) campaignRecord->recordBytes[bone] = 1;
        }
    }

    // 2. The reaction by kind, first match only.
    if (flags & kBullet) {
        HvVector3 bonePosition;
        HvQuaternion boneRotation;
        BonePose(bone, bonePosition, boneRotation);
        HvVector3 turned, world;
        boneRotation.RotateVector(turned, vectorA);
        bodyRotation.RotateVector(world, turned + bonePosition);
        world = world + currentState.position;
        if (HvGameMessage* m = HvGameMessage::Create(kMsgImpactEffect)) {
            m->AddParam(HvFloat3::Create(world));
            PostToGroup(m);
        }
        if (!woundSoundPlayed) {
            if (sounds) sounds->PlayAt(WoundWave(), world, kAnyRoom);
            woundSoundPlayed = 1;
        }
    } else if (flags & kBlast) {
        if ((flags & kFirstPoint) && !woundSoundPlayed) {
            const HvVector3 at = currentState.position + HvVector3(0.0f, 0.0f, 0.75f);
            if (sounds) sounds->PlayAt(WoundWave(), at, kAnyRoom);
            woundSoundPlayed = 1;
        }
    } else if (flags & kFall) {
        // A fall has no reaction of its own.
    } else if (motion) {
        motion->hitByVehicle = 1;
        motion->vehicleHitSide = HitReactionDirection(currentState.bodyDirection, vectorB);
    }

    const bool living = !currentState.IsDead();
    if (flags & kKilled) {
        // 3. Death.
        if (attachedEffectActive || attachedEffect) {
            if (displayNode && attachedEffect)
                if (IHumanEffects* effects = IHumanEffects::Installed())
                    effects->RemoveAttachedEffect(displayNode, attachedEffect);
            attachedEffectActive = 0;
            attachedEffect = nullptr;
        }
        if (motion) motion->deathMotion = deathMotion;
        if (living && IsPlayerControlled()) {
            if (!woundSoundPlayed) {
                if (sounds) sounds->PlayAt("e_avatar_whump.wav", aimPoint, GetRoomId());
                woundSoundPlayed = 1;
            }
            if (sounds) sounds->PlayPlayerDeathSound();
        }
        if (campaignRecord) campaignRecord->recordValue1 = kStatusKilled;
        if (living) SendVoiceCry(kVoiceKilled);
        if (currentState.triggerHeld) ReleaseTrigger();
        currentState.MarkDead();
        return;
    }

    // 4. Survived.
    if (flags & kStunOnly) {
        ResetMotionState();
        currentState.actionFlags = static_cast<uint16_t>(currentState.actionFlags & ~kPeekBits);
        currentState.modeB = 0;
        holdStartTime = Now();
        holdDuration = kStunLength;
        SetStunned(true);
        return;
    }
    if (campaignRecord && campaignRecord->recordValue1 != kStatusKilled) campaignRecord->recordValue1 = kStatusWounded;
    wasWounded = 1;
    if (living && !(flags & kFall)) SendVoiceCry(kVoiceWounded);
    currentState.actionFlags = static_cast<uint16_t>(currentState.actionFlags & ~kPeekBits);
    currentState.modeB = 0;
}
