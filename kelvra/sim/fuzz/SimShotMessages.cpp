// Feeds a peer's game message to the simulation manager's shot, control and
// blast handlers: the first byte picks one of their ids, the second whether
// it came from a peer and which, the rest is read as the message's byte form
// (its own id is replaced). Two objects stand ready: id 1 owned by player 1
// and id 2 by player 2. Missing, extra and mistyped parameters, ids that name
// nothing and item indices outside an inventory must be taken without a
// crash, a hang or a read past the end; a message from a peer that neither
// owns the objects nor is the server must change no owner.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "framework/HvGameMessage.h"
#include "sim/OrlSimulationMgr.h"

namespace {

const uint16_t kIds[] = {21, 22, 23, 31, 386, 405, 406, 407, 408, 409, 410, 411, 412,
                         413, 414, 415, 416, 421, 422, 441, 442, 443, 463, 72, 73, 76};

OrlSimulationMgr* Sim()
{
    static OrlSimulationMgr* sim = [] {
        if (!FuzzObjectMgr()) return static_cast<OrlSimulationMgr*>(nullptr);
        OrlSimulationMgr* made = OrlSimulationMgr::GetInstance();
        made->Initialize();
        return made;
    }();
    return sim;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlSimulationMgr* sim = Sim();
    OrlObjectMgr* objects = FuzzObjectMgr();
    if (!sim || !objects || !data || size < 2) return 0;
    for (int32_t id = 1; id <= 2; ++id)
        if (!objects->GetGameObject(id)) objects->CreateGameObject(59, id, static_cast<uint8_t>(id));
    const uint16_t id = kIds[data[0] % (sizeof(kIds) / sizeof(kIds[0]))];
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
    OrlMessageMgr::GetInstance()->Dispatch(m, false);
    m->Release();
    // Only the server (player 0) or the owner hands objects on.
    const bool mayAssign = !routed || sender == 0 || sender == 1 || sender == 2;
    for (int32_t obj = 1; obj <= 2; ++obj) {
        HvGameObject* o = objects->GetGameObject(obj);
        if (!mayAssign && o && o->GetOwnerPlayer() != obj) __builtin_trap();
        if (o && o->GetOwnerPlayer() != obj) o->SetOwnerPlayer(static_cast<uint8_t>(obj));
    }
    return 0;
}
