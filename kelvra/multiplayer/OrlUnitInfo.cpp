#include "multiplayer/OrlUnitInfo.h"

#include <cstring>

#include "framework/HvGameMessage.h"

void OrlUnitInfo::Reset()
{
    id_ = 65535;
    owner_ = 0;
    kind_ = 0;
    name_ = "";
    text_ = "";
    for (uint32_t& v : values_) v = 0;
    for (Member& m : members_) m = Member{};
    memberText_ = "";
}

void OrlUnitInfo::HandleMessage(const HvGameMessage* m)
{
    if (!m) return;
    const HvObject* p0 = m->GetParam(0);
    switch (m->GetId()) {
    case 134:
        if (p0) name_ = p0->AsStr();
        break;
    case 135:
        if (p0) text_ = p0->AsStr();
        break;
    case 136:
        if (p0) std::memcpy(values_, p0->AsFloat3(), sizeof values_);
        break;
    case 377: {
        if (!p0 || m->GetParamCount() < 4) return;
        const int32_t i = p0->AsChar();
        if (i < 0 || i >= kMembers) return;
        Member& e = members_[i];
        e.a = m->GetParam(1)->AsUShort();
        e.b = m->GetParam(2)->AsUShort();
        e.c = m->GetParam(3)->AsULong();
        e.valid = e.c != 0 ? 1 : 0;
        break;
    }
    case 378:
        if (p0) memberText_ = p0->AsStr();
        break;
    default:
        break;
    }
}

void OrlUnitInfo::ApplyValue(const HvObject* value)
{
    if (value && value->GetTypeId() == HvGameMessage::kTypeId) HandleMessage(static_cast<const HvGameMessage*>(value));
}

void OrlUnitInfo::CopyFrom(const OrlUnitInfo& other)
{
    name_ = other.name_;
    text_ = other.text_;
    std::memcpy(values_, other.values_, sizeof values_);
}
