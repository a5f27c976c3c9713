/*
 * Fills a HudSlotStatus for one slot by asking the inventory for its counts, then picks the
 * unlimited flag from HudSlotRules and a colour code from the ready amount. The rules are passed
 * in, so Current is needed only to take them from the running game.
 */
#include "ui/hud/HudSlotStatus.h"

#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"

HudSlotRules HudSlotRules::Current()
{
    HudSlotRules r;
    OrlStateMgr* state = OrlStateMgr::Existing();
    // A manager that does not exist leaves its field at the default: modeByte 0, difficulty 1.
    if (OrlGameInfo* info = state ? state->GetGameInfo() : nullptr) r.modeByte = info->arcadeMode;
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) r.difficulty = rules->GetDifficulty();
    return r;
}

bool HudGetItemSlotStatus(const Inventory* inventory, int8_t slot, const HudSlotRules& rules, HudSlotStatus& out)
{
    out = HudSlotStatus();
    const InventoryItem* item = inventory ? inventory->GetItem(slot) : nullptr;
    if (!item) return false;
    out.ready = inventory->GetReadyCount(slot);
    out.reserve = inventory->GetReserveCount(slot);
    const bool firearm = item->IsFirearm();
    const int32_t motion = firearm ? static_cast<const FirearmItem*>(item)->GetWeaponMotionType() : 0;
    const bool special = firearm && (motion == 4 || motion == 5);
    if (rules.modeByte == 1)
        out.unlimited = firearm ? 1 : 0;
    else
        out.unlimited = (inventory->IsFirearmAt(slot) && !special && rules.difficulty == 0) ? 1 : 0;
    if (out.ready == 0) {
        out.colourCode = 0;
        return true;
    }
    if (inventory->IsHandHeldItemAt(slot)) {
        out.colourCode = 2;
        return true;
    }
    const int32_t capacity =
        firearm ? inventory->GetMagazineCapacityAt(slot) : inventory->GetThrownItemCount(slot);
    // Low begins at 30 percent of capacity, inclusive: with a magazine of 30, 9 rounds give 1 and
    // 10 give 2.
    out.colourCode = double(out.ready) <= 0.3 * double(capacity) ? 1 : 2;
    return true;
}
