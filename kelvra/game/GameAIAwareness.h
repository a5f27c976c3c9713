// GameAIAwareness: the soldiers' awareness contacts (IAIAwarenessContacts)
// answered from the simulation's awareness manager, installed with the AI's
// game links (GameAIForces) and taken back with them.
//
// An observer is found by its game-object id every call. Its three lists are
// the awareness manager's "all" chain, its transient chain (heard and
// reported contacts) and its current chain. A copy names its record; the
// write-back looks for that record in the observer's "all" chain first, so a
// record freed since the copy was taken is never touched. Objects are seen
// through the object manager's kind-checked look-ups: a human's company, a
// vehicle's turret, a projectile's shooter as its owner.
// Main thread only.
#pragma once

#include "ai/controllers/AIAwarenessContacts.h"

class GameAIAwareness : public IAIAwarenessContacts {
public:
    static GameAIAwareness& Instance();

    void GetContacts(int32_t observerId, int32_t list, std::vector<AIAwarenessContact>& out) override;
    bool FindContact(int32_t observerId, int32_t objectId, AIAwarenessContact& out) override;
    void WriteBack(int32_t observerId, const AIAwarenessContact& contact) override;
    void UpdateContact(int32_t observerId, const AIAwarenessContact& contact) override;
    bool FindObject(int32_t objectId, AIAwarenessObject& out) override;
};
