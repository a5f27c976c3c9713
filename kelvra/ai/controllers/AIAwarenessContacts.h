// IAIAwarenessContacts: a soldier's contacts as its awareness reactions read
// them. The contact lists belong to the simulation's awareness manager; the
// game installs the source that answers from it (GameAIAwareness), tests
// install hand-made lists. Without a source every list is empty and no
// contact exists.
//
// A soldier reads copies of its human's records: the copy carries a handle of
// the record it came from, and WriteBack puts the AI's own bits (3, 4 and 9)
// back onto that record, if the record is still in the observer's lists.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvVector3.h"

// An awareness record as the soldier reads it.
struct AIAwarenessContact {
    static constexpr uint32_t kLevelMask = 0x7u, kBitsMask = 0x18u, kNoticed = 1u << 9;

    HvVector3 position;
    // The clock's time at the sighting (the first time stamp) and at the
    // last change of state (the second).
    float firstStamp = 0.0f;
    float secondStamp = 0.0f;
    float value = 0.0f;
    // Bits 0-2 threat level (5 in sight), 3-4 the awareness bits, 5-8 the
    // contact state, 9 noticed by the AI, 13-18 the body parts in view.
    uint32_t flags = 0;
    // The seen object, and the second object (the source of a heard one).
    int32_t objectId = -1;
    int32_t secondId = -1;
    // The record the copy came from; only the source reads it.
    const void* record = nullptr;

    int32_t Level() const { return int32_t(flags & kLevelMask); }
    int32_t State() const { return int32_t((flags >> 5) & 15u); }
    bool Noticed() const { return (flags & kNoticed) != 0; }
    void MarkNoticed() { flags |= kNoticed; }
    // Bits 3 and 4 at 0 and 1: the sighting is hostile.
    bool IsHostile() const { return (flags & kBitsMask) == 0x10u; }
    void MarkHostile() { flags = (flags & ~kBitsMask) | 0x10u; }
};

// Another object as the reactions see it.
struct AIAwarenessObject {
    int32_t company = -1;
    bool destroyed = false;
    // A captive, hostage or fleeing human: never reacted to.
    bool outOfFight = false;
    bool human = false;
    bool vehicle = false;
    bool turret = false;
    HvVector3 position;
    // The object that owns it (a projectile's shooter), -1 for none.
    int32_t ownerId = -1;
    // For the debug texts.
    std::string name;
};

class IAIAwarenessContacts {
public:
    // The observer's lists: every contact, the heard and reported ones, and
    // the current ones.
    enum List : int32_t { kFirst = 0, kSecond = 1, kThird = 2 };

    virtual ~IAIAwarenessContacts() = default;

    // The installed source, or null.
    static IAIAwarenessContacts* Get();
    static void Install(IAIAwarenessContacts* source);

    // Copies of the observer's list in list order (out is cleared first).
    virtual void GetContacts(int32_t observerId, int32_t list, std::vector<AIAwarenessContact>& out) = 0;
    // The observer's contact for an object in its first list.
    virtual bool FindContact(int32_t observerId, int32_t objectId, AIAwarenessContact& out) = 0;
    // Bits 3, 4 and 9 of the copy onto its record.
    virtual void WriteBack(int32_t observerId, const AIAwarenessContact& contact) = 0;
    // Records a team mate's sighting in the observer's list.
    virtual void UpdateContact(int32_t observerId, const AIAwarenessContact& contact) = 0;
    virtual bool FindObject(int32_t objectId, AIAwarenessObject& out) = 0;
};
