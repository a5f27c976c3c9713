// SimTarget: a pop-up target of the training ranges (class id 81; nodes
// tagged "<target>"): a dynamic prop that the mission script raises (message
// 427), that falls at the first bullet or blast that reaches it while raised,
// and that reports the fall to the scripts like a destroyed object. It is
// never destroyed for good.
//
// Rules:
// - Its animation runs forwards to raise it and backwards (reverse) to lower
//   it. Rising plays the start sounds and then every destroy sound; falling
//   plays the stop sounds (the prop's rule for a reversed motion).
// - Hit points 1.0 and category indestructible, whatever the node's
//   "destroycatagory=" says.
// - A lowered target lets bullets pass with their power and ignores blasts.
//   A raised one stops a bullet (power 0), loses 1.0 hit point per bullet
//   (no falloff, no penetration test) and falls at any blast that is not
//   stun-only; the outcome goes out in message 421 (server only).
// - The hit result knocks a raised target down and notifies the scripts once;
//   a bullet on a polygon-collision target leaves its impact mark (387) and
//   plays the hit sound, but no exit mark.
// - Stream form: SimDynamic's, then raised (u8).
// Main thread only.
#pragma once

#include <cstdint>

#include "sim/props/SimDynamic.h"

class SimTarget : public SimDynamic {
public:
    static constexpr uint16_t kClassId = 81;
    static constexpr uint16_t kMsgRaise = 427;
    static HvObject* Create();

    explicit SimTarget(const HvString& name = HvString());

    uint16_t GetTypeId() const override { return kClassId; }
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    void Reset() override;
    bool IsTarget() override { return true; }
    void BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitWord, float distance,
                   const HvVector3& hitPoint, const HvVector3& surface, const HvVector3& x,
                   const HvVector3& shotDirection, float& power) override;
    void BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitWord, bool direct,
                  bool directional, bool inFront, bool inZone, float distance, const HvVector3& centre,
                  const HvVector3& towardsCentre, bool firstPoint) override;
    void ApplyHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b,
                        const HvVector3& c) override;
    SimDynamicState* CreateState() const override { return new SimTargetState; }
    void SetHitPointsForCategory() override;

    // Message 427: raises the target unless it stands already.
    void OnRaiseRequest();
    void Raise();
    void KnockDown();

    bool raised = false;

protected:
    bool ReadTail(std::istream& in) override;
    void TakeTail() override { raised = readRaised_ != 0; }
    void WriteTail(std::ostream& out) const override;

private:
    void PostHitResult(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b, const HvVector3& c);
    uint8_t readRaised_ = 0;
};
