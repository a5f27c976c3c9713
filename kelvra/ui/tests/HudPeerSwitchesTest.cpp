// The HUD's switches are the player's own keys: the mini-map's full screen
// (468) and showing (509), the squad panel (474) and the weapon panel (475)
// switch for a message posted here or routed back from the player himself,
// and not for the same message come in from another player.
#include <gtest/gtest.h>

#include <functional>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "ui/hud/HudMiniMap.h"
#include "ui/hud/HudSquadPanel.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {

TEST(HudPeerSwitches, OnlyThePlayersOwnMessagesSwitchTheHud)
{
    const uint8_t local = HvGameMessage::LocalPlayer();
    // Any number other than the player's own will do: 3, or 4 when the player is 3 himself.
    const uint8_t peer = uint8_t(local == 3 ? 4 : 3);
    // switched says whether the state flips, not what it ends as, so the rows need not know how
    // each element starts out.
    struct Row {
        const char* what;
        uint16_t id;
        bool routed;
        uint8_t sender;
        bool switched;
    } rows[] = {
        {"the map's full screen, posted here", HudMiniMap::kMsgFullScreen, false, local, true},
        {"the map's full screen from a peer", HudMiniMap::kMsgFullScreen, true, peer, false},
        {"the map's full screen routed back from the player", HudMiniMap::kMsgFullScreen, true, local, true},
        {"the map's showing, posted here", HudMiniMap::kMsgToggle, false, local, true},
        {"the map's showing from a peer", HudMiniMap::kMsgToggle, true, peer, false},
        {"the squad panel, posted here", HudSquadPanel::kMsgToggle, false, local, true},
        {"the squad panel from a peer", HudSquadPanel::kMsgToggle, true, peer, false},
        {"the weapon panel, posted here", HudWeaponPanel::kMsgToggle, false, local, true},
        {"the weapon panel from a peer", HudWeaponPanel::kMsgToggle, true, peer, false},
        {"the weapon panel routed back from the player", HudWeaponPanel::kMsgToggle, true, local, true},
    };
    // Each row makes new elements, so no switch from an earlier row carries over.
    for (const Row& r : rows) {
        HudMiniMap map;
        map.Build();
        HudSquadPanel squad;
        HudWeaponPanel weapons;
        // state and handle pick the one element that the row's id belongs to, so that the steps
        // after the choice are the same for all four switches.
        std::function<bool()> state;
        std::function<void(HvGameMessage*)> handle;
        if (r.id == HudMiniMap::kMsgFullScreen) {
            state = [&] { return map.IsFull(); };
            handle = [&](HvGameMessage* m) { map.HandleGameMessage(m); };
        } else if (r.id == HudMiniMap::kMsgToggle) {
            state = [&] { return map.IsShown(); };
            handle = [&](HvGameMessage* m) { map.HandleGameMessage(m); };
        } else if (r.id == HudSquadPanel::kMsgToggle) {
            state = [&] { return squad.IsShown(); };
            handle = [&](HvGameMessage* m) { squad.HandleGameMessage(m); };
        } else {
            state = [&] { return weapons.IsShown(); };
            handle = [&](HvGameMessage* m) { weapons.HandleGameMessage(m); };
        }
        const bool before = state();
        HvGameMessage* m = HvGameMessage::Create(r.id);
        // The value is true in each row, because false would switch nothing and a peer's message
        // would then seem refused for the wrong reason.
        m->AddParam(HvBool::Create(true));
        // No router takes part here, so the routed mark and the sender are set by hand. Both must
        // be in place before the handler runs, since they are all that tells a peer's message from
        // the player's own.
        m->SetRouted(r.routed);
        m->SetSender(r.sender);
        handle(m);
        m->Release();
        // Comparing with the state read before the message makes a refused message show as no
        // change.
        EXPECT_EQ(state() != before, r.switched) << r.what;
    }
}

} // namespace
