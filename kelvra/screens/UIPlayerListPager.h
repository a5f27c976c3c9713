// UIPlayerListPager (type 32): a pager over the players of the multiplayer
// game instead of its own items: each row shows one player's name, and its
// frame index carries the player's slot (0xFFFFFFFF for an empty row). Rows
// of players who hold a place are disabled; the local player's own row is
// enabled, clicked (selected) and, when he holds a place, marked (flag
// kMark). PREV and NEXT move the window one player; a row's click goes to
// the screen that holds the list. The lobby's "UNASSIGNED_LIST".
//
// Decisions:
// - Empty slots take no row; the window never starts past the 64 slots.
// - The server's own slot is left out while the settings say the server
//   does not play (their dedicated-server byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/widgets/HvPager.h"

struct PlayerSlot {
    bool present = false;
    int32_t id = -1;
    std::string name;
    bool assigned = false;
};

class UIPlayerListPager : public HvPager {
public:
    static constexpr int32_t kMaxSlots = 64;
    static constexpr uint32_t kMark = 0x4;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

    void Fill() override;
    void UpdateButtons() override;
    void HandleGameMessage(HvGameMessage* message) override;

    // The network manager's slots 0 to its highest used one (at most 64); a
    // test's own.
    virtual void GatherSlots(std::vector<PlayerSlot>& out) const;
    virtual int32_t LocalPlayer() const;
    // The server's slot when the server does not play, else -1.
    virtual int32_t SkippedSlot() const;

private:
    int32_t SlotCount() const;
    std::vector<PlayerSlot> slots_;
};
