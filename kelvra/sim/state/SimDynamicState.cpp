/*
 * Carries the animation flags of a dynamic prop between stream, game message and record, with an
 * extra time value for doors. The door versions build on the base ones, in the same field order on
 * the way out and in. Both decoders check the parameters first and leave the record alone when the
 * check fails. The remaining classes add only a factory here and inherit the rest.
 */
#include "sim/state/SimDynamicState.h"

#include <istream>
#include <new>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/state/StateRecordIO.h"

HvObject* SimDynamicState::Create() { return new (std::nothrow) SimDynamicState; }
HvObject* SimDoorState::Create() { return new (std::nothrow) SimDoorState; }
HvObject* SimGlassState::Create() { return new (std::nothrow) SimGlassState; }
HvObject* SimTargetState::Create() { return new (std::nothrow) SimTargetState; }
HvObject* SimSpotlightState::Create() { return new (std::nothrow) SimSpotlightState; }
HvObject* SimBirdState::Create() { return new (std::nothrow) SimBirdState; }

void SimDynamicState::Read(std::istream& in)
{
    uint8_t b[5];
    // A short stream returns before the first assignment, so the record keeps its old values.
    if (!StreamBytes(in, b, sizeof b)) return;
    StateBytes f(b);
    word = f.Take<uint32_t>();
    flags = f.Take<uint8_t>();
}

void SimDynamicState::Write(std::ostream& out) const
{
    WriteLE(out, word);
    WriteLE(out, flags);
}

// Dereferences parameter 1 unchecked; callers must have passed StateParamsMatch first.
void SimDynamicState::TakeFlags(const HvGameMessage& message) { flags = message.GetParam(1)->AsUChar(); }

void SimDynamicState::Decode(HvGameMessage* message)
{
    if (!StateParamsMatch(message, "SimDynamicState", {StateParam::kUChar})) return;
    TakeFlags(*message);
}

void SimDynamicState::Encode(HvGameMessage* message)
{
    if (!message) return;
    message->SetId(kMessageId);
    message->AddParam(HvUChar::Create(flags));
}

bool SimDynamicState::DiffersFrom(const HvGameObjectState& other)
{
    // A nonzero mark returns before the flags are touched, so a pending change waits here until a
    // pass with mark 0.
    if (fullSendMark != 0) return false;
    if (const SimDynamicState* o = dynamic_cast<const SimDynamicState*>(&other)) flags = o->flags;
    return true;
}

void SimDynamicState::Reset() { flags = 0; }

// Makes no class check of its own; both CopyFrom versions compare ids before calling it.
void SimDynamicState::CopyDynamicFrom(const SimDynamicState& o)
{
    headerA = o.headerA;
    headerB = o.headerB;
    fullSendMark = o.fullSendMark;
    timeStamp = o.timeStamp;
    word = o.word;
    flags = o.flags;
}

void SimDynamicState::CopyFrom(const HvGameObjectState& other)
{
    // The virtual id is compared, so a target record (82) refuses a plain prop record (73)
    // although it derives from it.
    if (other.GetTypeId() != GetTypeId()) return;
    CopyDynamicFrom(static_cast<const SimDynamicState&>(other));
}

void SimDoorState::Read(std::istream& in)
{
    uint8_t b[9];
    if (!StreamBytes(in, b, sizeof b)) return;
    StateBytes f(b);
    word = f.Take<uint32_t>();
    flags = f.Take<uint8_t>();
    heldTime = f.Take<float>();
}

void SimDoorState::Write(std::ostream& out) const
{
    SimDynamicState::Write(out);
    WriteLE(out, heldTime);
}

void SimDoorState::Decode(HvGameMessage* message)
{
    if (!StateParamsMatch(message, "SimDoorState", {StateParam::kUChar, StateParam::kFloat})) return;
    TakeFlags(*message);
    heldTime = message->GetParam(2)->AsFloat();
}

void SimDoorState::Encode(HvGameMessage* message)
{
    SimDynamicState::Encode(message);
    // The base has already added the flags as parameter 1, which makes this parameter 2, where
    // Decode looks for it.
    if (message) message->AddParam(HvFloat::Create(heldTime));
}

bool SimDoorState::DiffersFrom(const HvGameObjectState& other)
{
    // Stopping here on false keeps flags and heldTime in step: both are taken over or neither is.
    if (!SimDynamicState::DiffersFrom(other)) return false;
    if (const SimDoorState* o = dynamic_cast<const SimDoorState*>(&other)) heldTime = o->heldTime;
    return true;
}

void SimDoorState::Reset()
{
    SimDynamicState::Reset();
    heldTime = 0.0f;
}

void SimDoorState::CopyFrom(const HvGameObjectState& other)
{
    if (other.GetTypeId() != kClassId) return;
    const SimDoorState& o = static_cast<const SimDoorState&>(other);
    CopyDynamicFrom(o);
    heldTime = o.heldTime;
}
