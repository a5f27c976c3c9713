// SimDynamicState: the replicated state record of a dynamic prop (class id
// 73), and the records of its subclasses: SimDoorState (77, one float more),
// SimGlassState (79), SimTargetState (82), SimSpotlightState (87) and
// SimBirdState (167), the last four the prop's record under their own class
// ids.
//
// A prop's record is sent only on a forced pass of the object manager: the
// prop forces one exactly when its state changes, so DiffersFrom never
// compares the flags; it takes them over when the pass is forced and answers
// false otherwise.
//
// Flags: bit 0 the prop's animation runs; doors add bit 1 open, bit 2 held
// (heldTime carries the animation time to show) and bit 4 locked. The door's
// own description puts the locked bit at bit 4 (value 16); other texts that
// speak of "bit 0" for the lock mean the same state and follow the record.
//
// Message 334: parameter 0 the object id (the object manager's), 1 the flags
// as HvUChar, then a door's heldTime as HvFloat.
// Stream form: word (u32), flags (u8); a door then heldTime (f32). The base
// fields are not written.
// Main thread only.
#pragma once

#include <cstdint>

#include "sim/HvGameObjectState.h"

class SimDynamicState : public HvGameObjectState {
public:
    static constexpr uint16_t kClassId = 73;
    static constexpr uint16_t kMessageId = 334;
    static constexpr uint8_t kAnimating = 0x01;
    static HvObject* Create();

    SimDynamicState() { Reset(); }

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Decode(HvGameMessage* message) override;
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState& other) override;
    // flags = 0; word and the base fields stay.
    virtual void Reset();
    // Every field of a record of the same class, the base's included; a
    // record of another class is ignored.
    virtual void CopyFrom(const HvGameObjectState& other);

    bool IsAnimating() const { return (flags & kAnimating) != 0; }

    uint32_t word = 0;
    uint8_t flags = 0;

protected:
    // Takes the flags from a message whose parameters have been checked.
    void TakeFlags(const HvGameMessage& message);
    void CopyDynamicFrom(const SimDynamicState& other);
};

class SimDoorState : public SimDynamicState {
public:
    static constexpr uint16_t kClassId = 77;
    static constexpr uint8_t kOpen = 0x02;
    static constexpr uint8_t kHeld = 0x04;
    static constexpr uint8_t kLocked = 0x10;
    static HvObject* Create();

    SimDoorState() { Reset(); }

    uint16_t GetTypeId() const override { return kClassId; }
    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    void Decode(HvGameMessage* message) override;
    void Encode(HvGameMessage* message) override;
    bool DiffersFrom(const HvGameObjectState& other) override;
    void Reset() override;
    void CopyFrom(const HvGameObjectState& other) override;

    float heldTime = 0.0f;
};

class SimGlassState : public SimDynamicState {
public:
    static constexpr uint16_t kClassId = 79;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kClassId; }
};

class SimTargetState : public SimDynamicState {
public:
    static constexpr uint16_t kClassId = 82;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kClassId; }
};

class SimSpotlightState : public SimDynamicState {
public:
    static constexpr uint16_t kClassId = 87;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kClassId; }
};

class SimBirdState : public SimDynamicState {
public:
    static constexpr uint16_t kClassId = 167;
    static HvObject* Create();

    uint16_t GetTypeId() const override { return kClassId; }
};
