// AISoldierAwareness: one soldier's reactions to what its human has seen and
// heard, and its list of up to six targets, most important first. Reactions
// wait for a random delay drawn by the human's alert state.
//
// Stream form: reaction delay (float), delay state (i32); then, only while an
// awareness manager exists, the target count and each target's object id.
#pragma once

#include <cstdint>
#include <iosfwd>

class AISoldierController;

class AISoldierAwareness {
public:
    static constexpr int32_t kMaxTargets = 6;

    explicit AISoldierAwareness(AISoldierController* owner) : soldier(owner) {}
    virtual ~AISoldierAwareness() = default;
    virtual bool Read(std::istream& in);
    virtual void Write(std::ostream& out) const;

    void Update();
    // The delay range of an alert state (seconds); states outside 0-4 use 0's.
    static void DelayRange(int32_t alertState, float& low, float& high);
    int32_t GetTargetCount() const { return targetCount; }
    // Object id of target i, -1 outside the list.
    int32_t GetTarget(int32_t i) const;
    // Virtual so that a test can stand in for the awareness manager.
    virtual bool IsThreatLevel5(int32_t objectId) const;
    // The body parts of the target in view, as the contact's flag bits 13
    // (head) to 18 (chest); false without a threat-level-5 contact. No
    // awareness manager is below the AI yet, so there is never one.
    virtual bool GetBodyPartFlags(int32_t /*objectId*/, uint32_t& /*flags*/) const { return false; }

    AISoldierController* soldier;
    int32_t targetCount = 0;
    int32_t targets[kMaxTargets] = {-1, -1, -1, -1, -1, -1};
    float reactionDelay = -1.0f;
    int32_t delayState = -1;
};
