// HudGetItemSlotStatus: what the weapon panel shows of one inventory slot:
// the rounds or items ready, the reserve, a colour code for the ready amount
// (0 empty, 1 low, 2 normal) and whether the reserve counts as unlimited
// (the panel then shows "-"). It reads and changes nothing else.
#pragma once

#include <cstdint>

class Inventory;

// The rules the unlimited-ammunition flag follows, read from the game
// (Current) or set by a caller.
struct HudSlotRules {
    // The mirrored settings' arcade-mode byte; 1 makes every firearm's
    // reserve unlimited.
    uint8_t modeByte = 0;
    int32_t difficulty = 1;
    static HudSlotRules Current();
};

struct HudSlotStatus {
    int32_t ready = -1;
    int32_t reserve = 0;
    int32_t colourCode = 2;
    uint8_t unlimited = 1;
};

// False for an empty slot, and for no inventory at all (as empty).
bool HudGetItemSlotStatus(const Inventory* inventory, int8_t slot, const HudSlotRules& rules, HudSlotStatus& out);
