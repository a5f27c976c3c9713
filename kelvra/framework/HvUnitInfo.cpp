/*
 * Fills a unit record from game messages, each of which sets one field from its first parameter,
 * and copies or clears it.
 */
#include "framework/HvUnitInfo.h"

#include <cstring>

#include "framework/HvGameMessage.h"

void HvUnitInfo::Reset()
{
    unitId_ = kNoId;
    owner_ = 0;
    kind_ = 0;
    name_.Clear();
    text_.Clear();
    for (uint32_t& v : values_) v = 0;
}

void HvUnitInfo::HandleMessage(const HvGameMessage& message)
{
    const HvObject* p = message.GetParam(0);
    if (!p) return;
    switch (message.GetId()) {
    case kMsgName: name_ = p->AsStr(); break;
    case kMsgText: text_ = p->AsStr(); break;
    // Copies the 12 bytes as they are, without number conversion: a float 1.0 is stored as
    // 0x3F800000.
    case kMsgValues: std::memcpy(values_, p->AsFloat3(), sizeof values_); break;
    default: break;
    }
}

void HvUnitInfo::CopyFrom(const HvUnitInfo& other)
{
    // Id, owner and kind stay the target's own.
    name_ = other.name_;
    text_ = other.text_;
    std::memcpy(values_, other.values_, sizeof values_);
}
