/*
 * Keeps the unit's five member entries and its text as the last messages left them, until Reset
 * restores the defaults.
 */
#include "multiplayer/OrlUnitInfo.h"

#include "framework/HvGameMessage.h"

void OrlUnitInfo::Reset()
{
    HvUnitInfo::Reset();
    for (Member& m : members_) m = Member{};
    memberText_.Clear();
}

void OrlUnitInfo::HandleMessage(const HvGameMessage& message)
{
    switch (message.GetId()) {
    case kMsgMember: {
        const HvObject* index = message.GetParam(0);
        // The count is tested before parameters 1 to 3 are used without null checks.
        if (!index || message.GetParamCount() < 4) return;
        const int32_t i = index->AsChar();
        if (i < 0 || i >= kMemberCount) return;
        const uint32_t c = message.GetParam(3)->AsULong();
        // The whole entry is replaced; with c = 0, a and b are still stored, but the entry is
        // marked invalid.
        members_[i] = Member{static_cast<uint8_t>(c != 0 ? 1 : 0), message.GetParam(1)->AsUShort(),
                             message.GetParam(2)->AsUShort(), c};
        return;
    }
    case kMsgMemberText:
        if (const HvObject* text = message.GetParam(0)) memberText_ = text->AsStr();
        return;
    default: HvUnitInfo::HandleMessage(message); return;
    }
}

const OrlUnitInfo::Member* OrlUnitInfo::GetMember(int32_t index) const
{
    return index >= 0 && index < kMemberCount ? &members_[index] : nullptr;
}
