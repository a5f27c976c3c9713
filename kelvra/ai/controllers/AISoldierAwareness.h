// AISoldierAwareness: one soldier's reactions to what its human has seen and
// heard, and its list of up to six targets, most important first. Reactions
// wait for a random delay drawn by the human's alert state.
//
// The contacts come through IAIAwarenessContacts (installed by the game):
// copies of the human's awareness records, whose AI bits (3, 4 noticed-as-
// hostile, 9 noticed) are written back at once. Without a source the passes
// find nothing and no contact exists.
//
// How the passes tell the fire team (IAISoldierTeam), decided here:
//   - "report it"                  -> OnHostileSighted (object, record)
//   - the reaction to a vehicle    -> OnVehicleSighted
//   - fire near the soldier        -> OnMemberShotAt (the record's source)
//   - the attacker (state 4)       -> OnMemberShotAt (the attacker)
//   - a blast (state 9)            -> OnGrenadeThrownAt (source, position)
//   - its own noise report         -> OnNoiseHeard (record)
//   - distant fire                 -> OnDistantNoise (record)
//   - a far level-3 human's place  -> OnNoiseAtPosition (record)
//
// Stream form: reaction delay (float), delay state (i32); then, only while an
// awareness source is installed, the target count and each target's object
// id. Targets read back hold no contact copy: GetTarget looks it up again.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "ai/controllers/AIAwarenessContacts.h"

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
    // Object id of target i, -1 outside the list or when an entry read back
    // from a stream has no contact any more.
    int32_t GetTarget(int32_t i) const;
    // Virtual so that a test can stand in for the awareness manager.
    virtual bool IsThreatLevel5(int32_t objectId) const;
    // The body parts of the target in view, as the contact's flag bits 13
    // (head) to 18 (chest); false without a threat-level-5 contact. When no
    // part is in view the chest (bit 18) counts as seen.
    virtual bool GetBodyPartFlags(int32_t objectId, uint32_t& flags) const;
    // Contacts of the third list at level 5, not noticed, of a destroyed
    // object within 5 units; each counted one is marked noticed.
    int32_t CountDeadNearby();
    // Ordered insertion of a contact of the object into the targets.
    void InsertTarget(const AIAwarenessContact& contact, const AIAwarenessObject& object);

    AISoldierController* soldier;
    int32_t targetCount = 0;
    int32_t targets[kMaxTargets] = {-1, -1, -1, -1, -1, -1};
    // The contact copy of each target set by InsertTarget this tick.
    AIAwarenessContact targetContacts[kMaxTargets];
    // Entries read from a stream, whose contact must be found again.
    bool lookUp[kMaxTargets] = {};
    float reactionDelay = -1.0f;
    int32_t delayState = -1;
    std::string seeText;
    std::string hearText;

private:
    // The passes' copies of the contact lists, kept between ticks so that a
    // tick copies into storage it already has. One each: the state pass
    // counts the dead nearby while it walks its own.
    std::vector<AIAwarenessContact> stateList_, heardList_, deadList_;

    void StatePass(int32_t state, float now);
    void HeardPass(float now);
    void WriteBack(const AIAwarenessContact& c) const;
};
