// HvGameObjectState: the base of the replicated state records of simulated
// objects. The owner of an object compares its current record with the last
// one sent (UpdateFrom) and, when they differ, encodes it into a game message;
// the receiving peer decodes the message into a record and applies it.
//
// Rules:
// - A fresh record: headerA 0, headerB and fullSendMark 0xFFFF, timeStamp 0.
// - fullSendMark 0 marks a record that must go out in full; the record
//   classes then report it as differing and their encoders say so in the
//   message's first parameter.
// - The base fields are not part of a record's stream form: Read and Write
//   do nothing here, record classes stream their own fields. The type id is
//   the record class's (a base record answers 0).
// - UpdateFrom stamps the time only when both records are of one class.
// - DiffersFrom is asked of the last record sent with the object's current
//   one; when it answers true it has taken the compared fields over, so it
//   is not const.
// - A Decode that finds a parameter missing, of another type or not a
//   finite number drops the whole message with a log line and changes
//   nothing (state/StateRecordIO.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "framework/HvObject.h"

class HvGameMessage;

class HvGameObjectState : public HvObject {
public:
    HvGameObjectState() = default;
    ~HvGameObjectState() override;

    uint16_t GetTypeId() const override { return 0; }

    // False, nothing changed, for a record of another class; else DiffersFrom
    // (other), with timeStamp set to the game time.
    virtual bool UpdateFrom(const HvGameObjectState& other);
    // Stamps the game time; record classes read their fields from the message.
    virtual void Decode(HvGameMessage* message);
    virtual bool ValidateA(int32_t arg);
    virtual bool ValidateB(int32_t arg);
    // Record classes set the message id and append their quantised fields.
    virtual void Encode(HvGameMessage* message);
    virtual void SetHeaderA(uint16_t value) { headerA = value; }
    virtual void SetHeaderB(uint16_t value) { headerB = value; }
    virtual void SetFullSendMark(uint16_t value) { fullSendMark = value; }
    // Record classes compare field by field with fixed thresholds and take
    // the compared fields over when they answer true.
    virtual bool DiffersFrom(const HvGameObjectState& other);

    // The game clock's time, 0 without a clock.
    static float GameTime();

    uint16_t headerA = 0;
    uint16_t headerB = 0xFFFF;
    uint16_t fullSendMark = 0xFFFF;
    float timeStamp = 0.0f;
};
