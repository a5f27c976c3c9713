// The HUD's game messages from arbitrary input: a run of messages, each an id
// chosen from the ones the elements handle (24, 123, 417, 418, 464, 468, 474,
// 475, 506, 509), a parameter count and typed parameters (bool, int, long,
// unsigned long, or none), delivered to the weapon panel between updates and
// draws, with or without a soldier. Nothing may crash or read past a message's parameters, whatever the
// types; the panel's state stays within its values.
#include <cstddef>
#include <cstdint>

#include "core/ByteStream.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudWeaponPanel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint16_t kIds[] = {24, 123, 417, 418, 464, 468, 474, 475, 506, 509};
    core::ByteReader in(data, size);
    // A soldier with an empty inventory: every slot answers as empty.
    static SimHuman soldier{HvString("fuzz")};
    HudWeaponPanel panel;
    panel.SetSoldier((in.Remaining() && (data[0] & 0x80)) ? nullptr : &soldier);
    while (in.Remaining()) {
        const uint16_t id = kIds[in.U8() % 10];
        HvGameMessage* m = HvGameMessage::Create(id);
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
        panel.HandleGameMessage(m);
        m->Release();
        panel.Update(int8_t(in.U8()), int32_t(int8_t(in.U8())));
        panel.Draw(nullptr);
        if (panel.GetFireMode() < -1 || panel.GetFireMode() > 255) __builtin_trap();
    }
    return 0;
}
