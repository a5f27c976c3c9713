// Feeds a peer's game message to a soldier's handlers: the first byte picks
// one of the ids the soldier handles, the second whether it came from a peer
// and which, the rest is read as the message's byte form (its own id is
// replaced). Missing, extra and mistyped parameters must be dropped or taken
// without a crash, a read past the end or a leak; a message from a peer that
// does not own the soldier must change nothing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "framework/HvGameMessage.h"
#include "sim/human/SimHuman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzObjectMgr() || !data || size < 2) return 0;
    const uint16_t id = data[0] < SimHuman::kHandledIdCount ? SimHuman::kHandledIds[data[0]] : uint16_t(23);
    const bool routed = (data[1] & 0x80) != 0;
    const uint8_t sender = data[1] & 0x3F;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    std::istringstream in(bytes);
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return 0;
    try {
        m->Read(in);
    } catch (const HvFileException&) {
        m->Release();
        return 0;
    }
    m->SetId(id);
    m->SetRouted(routed);
    m->SetSender(sender);
    {
        SimHuman human{HvString("f")};
        human.SetObjectId(7);
        human.SetOwnerPlayer(1);
        human.SetAIControlled(1);
        const uint16_t keys = human.currentState.actionFlags;
        const uint8_t actions = human.currentState.statusFlags;
        human.HandleGameMessage(m);
        human.HandleGameMessage(m); // a repeat, from the state the first left
        const bool refused = routed && sender != 1;
        if (refused && (human.currentState.actionFlags != keys || human.currentState.statusFlags != actions ||
                        human.labelText.Length() != 0 || human.GetAIControlMode() != 1))
            __builtin_trap();
        if (human.currentState.pitch > SimHumanState::kPitchLimit || human.currentState.pitch < -SimHumanState::kPitchLimit)
            __builtin_trap();
    }
    m->Release();
    return 0;
}
