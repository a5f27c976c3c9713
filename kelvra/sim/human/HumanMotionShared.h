// What the motion handlers share: the soldier's words as the motion code
// names them, the clock, the channel names and the play calls. Private to
// the HumanMotion*.cpp files.
//
// Where the words live (one place, so a later change of the state record
// touches only this file):
// - moveBits: the state record's actionFlags (bits of SimHumanState.h);
//   actionBits: its statusFlags; requestedPosture: modeA; requestedLean:
//   modeB; carriageMode: modeC; woundMask: woundBits; selectedSlot: itemIndex
//   as a byte (255 nothing); obstructed: flagD; firing: triggerHeld
//   (SimHuman::Firing).
// - airborne, statusWord and lastThrowTime are frame values the record does
//   not carry; the soldier keeps them (SimHuman.h).
// Channels: the empty name is the whole body; an arm or other bone channel
// the character lacks is skipped, so a play meant for the arms never falls
// through to the whole body.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "framework/HvClock.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "sim/human/SimHuman.h"

namespace humanmotion {

enum : uint16_t {
    kForward = 0x1,
    kBackward = 0x2,
    kSideLeft = 0x4,
    kSideRight = 0x8,
    kMoveMask = 0xF,
    kRun = 0x10,
    kShuffle = 0x20,
    kPeekLeft = 0x40,
    kPeekRight = 0x80,
    kToggleStance = 0x100,
};
enum : uint8_t { kUseItem = 0x1, kChangeMagazine = 0x2 };

// Standard bones by number.
enum : int32_t {
    kSpineLow = 2,
    kSpineMid = 3,
    kSpineTop = 4,
    kNeck = 6,
    kHead = 7,
    kRBicep = 8,
    kRHand = 10,
    kLBicep = 11,
    kLForearm = 12,
    kLHand = 13,
    kLThigh = 18,
};

// The motion-name table as strings, made once (the plays look motions up by
// name and must not build a string every frame).
const HvString& MotionString(int32_t index);
const HvString& EmptyChannel();
// A motion the shared table lacks (the content has no file for it) is not
// played: its channel goes on with what it plays. The first play of each such
// name writes one log line.
void NoteIfMissing(const HumanMotion& m, int32_t motion);

inline float FrameTime()
{
    HvClock* c = HvClock::Existing();
    return c ? c->frameTime : 0.0f;
}
inline float GameTime()
{
    HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

inline uint16_t MoveBits(const SimHuman& h) { return h.currentState.actionFlags; }
inline uint16_t PrevMoveBits(const SimHuman& h) { return h.previousState.actionFlags; }
inline uint8_t ActionBits(const SimHuman& h) { return h.currentState.statusFlags; }
inline uint8_t PrevActionBits(const SimHuman& h) { return h.previousState.statusFlags; }
inline uint8_t SelectedSlot(const SimHuman& h) { return uint8_t(h.currentState.itemIndex); }
inline uint32_t& RequestedPosture(SimHuman& h) { return h.currentState.modeA; }
inline uint32_t& RequestedLean(SimHuman& h) { return h.currentState.modeB; }
inline bool Moving(const SimHuman& h) { return (MoveBits(h) & kMoveMask) != 0; }

// The channel of a standard bone; null when the character lacks the bone.
inline const HvString* BoneChannel(const HumanMotion& m, int32_t bone)
{
    if (!m.boneMap || m.boneMap->GetBoneIndex(bone) < 0) return nullptr;
    return &m.boneMap->GetBoneName(bone);
}

// The blend of n frames, 0 during the hit flash.
inline float Blend(const HumanMotion& m, float frames) { return m.owner && m.owner->hitFlash ? 0.0f : frames; }

// PlayMotionEx on a channel (null: skipped); the motion index is checked
// against the table. The manager starts it at once (BlendMotion) with the
// tag as the fade length. The fullBody mark stays with the motion code
// (fullBodyBusy): the manager's blend option would fade the channel's list
// out as soon as the motion starts, so it is always 0 here.
inline void PlayOn(HumanMotion& m, const HvString* channel, int32_t motion, uint8_t loop, uint8_t fullBody,
                   float blend, float start = 0.0f, uint8_t keep = 1, float tag = 0.0f)
{
    (void)fullBody;
    if (!channel || motion < 0 || motion >= kMotionNameCount) return;
    NoteIfMissing(m, motion);
    m.Mgr().BlendMotion(MotionString(motion), loop, 0, blend, *channel, start, keep, tag);
}
inline void PlayBody(HumanMotion& m, int32_t motion, uint8_t loop, uint8_t fullBody, float blend,
                     float start = 0.0f, uint8_t keep = 1, float tag = 0.0f)
{
    PlayOn(m, &EmptyChannel(), motion, loop, fullBody, blend, start, keep, tag);
}
// Both arm channels: "LBicep", then "RBicep".
inline void PlayArms(HumanMotion& m, int32_t motion, uint8_t loop, uint8_t fullBody, float blend,
                     float start = 0.0f, uint8_t keep = 1, float tag = 0.0f)
{
    PlayOn(m, BoneChannel(m, kLBicep), motion, loop, fullBody, blend, start, keep, tag);
    PlayOn(m, BoneChannel(m, kRBicep), motion, loop, fullBody, blend, start, keep, tag);
}
inline void ReleaseHands(HumanMotion& m)
{
    if (const HvString* c = BoneChannel(m, kRHand)) m.Mgr().ReleaseLimbAnchor(*c, 10.0f);
    if (const HvString* c = BoneChannel(m, kLHand)) m.Mgr().ReleaseLimbAnchor(*c, 10.0f);
}
inline int32_t Frames(const HvMotion* r) { return r ? r->GetFrameCount() : 0; }

// Progress views: shown only for a player-controlled or camera-viewed soldier.
bool ShowsViews(const SimHuman& h);
void ShowView(HumanMotion& m, int32_t kind, float progress);
void HideView(HumanMotion& m);

InventoryItem* ItemInHand(SimHuman& h);
InventoryItem* ItemInSlot(SimHuman& h, uint8_t slot);
bool IsThrown(const InventoryItem* item);
bool IsHandHeld(const InventoryItem* item);
// A hand-held item's catalogue class; -1 for anything else.
int32_t ItemClass(const InventoryItem* item);
// A counted item's pieces; -1 for anything else.
int32_t* ItemCount(InventoryItem* item);

} // namespace humanmotion
