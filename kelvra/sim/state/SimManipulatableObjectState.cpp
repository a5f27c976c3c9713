/*
 * Supplies the factory, message id and copy for a record that sends no fields of its own.
 */
#include "sim/state/SimManipulatableObjectState.h"

#include <new>

#include "framework/HvGameMessage.h"

HvObject* SimManipulatableObjectState::Create() { return new (std::nothrow) SimManipulatableObjectState; }

void SimManipulatableObjectState::Encode(HvGameMessage* message)
{
    if (message) message->SetId(kMessageId);
}

void SimManipulatableObjectState::CopyFrom(const HvGameObjectState& other)
{
    // The cast below relies on this check; a record of another class leaves this one unchanged.
    if (other.GetTypeId() != kClassId) return;
    const auto& o = static_cast<const SimManipulatableObjectState&>(other);
    headerA = o.headerA;
    headerB = o.headerB;
    fullSendMark = o.fullSendMark;
    timeStamp = o.timeStamp;
    word = o.word;
    halfWord = o.halfWord;
}
