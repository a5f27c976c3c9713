/*
 * Manages one counted reference to a player info, and picks the name to show for a slot.
 */
#include "framework/HvUserRecord.h"

#include "framework/HvPlayerInfo.h"

namespace {
const HvString& ErrorName()
{
    static const HvString text("<ERROR>");
    return text;
}
const HvString& UnknownName()
{
    static const HvString text(" ??? ");
    return text;
}
} // namespace

HvUserRecord::~HvUserRecord()
{
    if (info) info->Release();
}

void HvUserRecord::Reset()
{
    if (info) info->Release();
    info = nullptr;
    userIndex = kEmpty;
    secondValue = -1;
}

void HvUserRecord::SetInfo(HvPlayerInfo* playerInfo)
{
    if (!playerInfo) return;
    if (!info) {
        playerInfo->AddRef();
        info = playerInfo;
    } else if (info != playerInfo) {
        // Writes into the record already held, so the pointer stays the same and its other holders
        // see the new data.
        info->Assign(*playerInfo);
    }
}

const HvString& HvUserRecord::GetName() const
{
    // The index is tested first: an empty slot gives the error text even while it holds an info.
    if (userIndex == kEmpty) return ErrorName();
    if (!info) return UnknownName();
    return info->username;
}
