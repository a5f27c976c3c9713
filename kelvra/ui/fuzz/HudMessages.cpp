// The HUD's game messages from arbitrary input: a run of messages, each an id
// chosen from the ones the elements handle (24, 123, 417, 418, 464, 468, 474,
// 475, 506, 509), an origin (posted here, routed back from the player, or
// come in from a peer), a parameter count and typed parameters (bool, int,
// long, unsigned long, or none), delivered to the weapon panel, the squad
// panel and the mini-map between the panels' updates and draws, with or
// without a soldier. Nothing may crash or read past a message's parameters,
// whatever the types; the panel's state stays within its values, the map's
// bottom edge never moves, and a peer's message switches nothing.
#include <cstddef>
#include <cstdint>

#include "core/ByteStream.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudMiniMap.h"
#include "ui/hud/HudSquadPanel.h"
#include "ui/hud/HudWeaponPanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint16_t kIds[] = {24, 123, 417, 418, 464, 468, 474, 475, 506, 509};
    core::ByteReader in(data, size);
    // A soldier with an empty inventory: every slot answers as empty.
    static SimHuman soldier{HvString("fuzz")};
    HudWeaponPanel panel;
    panel.SetSoldier((in.Remaining() && (data[0] & 0x80)) ? nullptr : &soldier);
    // The local unit (1, 2, 3): orders naming it change the squad panel.
    HudSquadInputs squadIn;
    squadIn.hasSoldier = true;
    squadIn.name = u"Fuzz Soldier";
    squadIn.members = {HudSquadMember{}};
    squadIn.hasLocalUnit = true;
    squadIn.localUnit[0] = 1, squadIn.localUnit[1] = 2, squadIn.localUnit[2] = 3;
    HudSquadPanel squad;
    squad.SetReader([&] { return squadIn; });
    HudMiniMap map;
    map.Build();
    const uint8_t local = HvGameMessage::LocalPlayer();
    while (in.Remaining()) {
        const uint16_t id = kIds[in.U8() % 10];
        HvGameMessage* m = HvGameMessage::Create(id);
        const uint8_t origin = in.U8();
        const bool peer = (origin & 2) != 0;
        m->SetRouted(peer || (origin & 1) != 0);
        m->SetSender(peer ? uint8_t(local + 1 + origin % 7) : local);
        const uint8_t count = in.U8() % 6;
        for (uint8_t i = 0; i < count; ++i) {
            const uint8_t kind = in.U8() % 5;
            const uint32_t v = in.U32();
            switch (kind) {
            case 0: m->AddParam(HvBool::Create((v & 1) != 0)); break;
            case 1: m->AddParam(HvInt::Create(int32_t(v))); break;
            case 2: m->AddParam(HvLong::Create(int32_t(v))); break;
            case 3: m->AddParam(HvULong::Create(v)); break;
            default: m->AddParam(nullptr); break;
            }
        }
        const bool shown[4] = {panel.IsShown(), squad.IsShown(), map.IsShown(), map.IsFull()};
        panel.HandleGameMessage(m);
        squad.HandleGameMessage(m);
        map.HandleGameMessage(m);
        m->Release();
        const bool after[4] = {panel.IsShown(), squad.IsShown(), map.IsShown(), map.IsFull()};
        for (int k = 0; k < 4; ++k)
            if (peer && after[k] != shown[k]) __builtin_trap();
        panel.Update(int8_t(in.U8()), int32_t(int8_t(in.U8())));
        panel.Draw(nullptr);
        squad.Draw(nullptr);
        if (panel.GetFireMode() < -1 || panel.GetFireMode() > 255) __builtin_trap();
        if (map.GetRect().bottom != 0.99f) __builtin_trap();
    }
    return 0;
}
