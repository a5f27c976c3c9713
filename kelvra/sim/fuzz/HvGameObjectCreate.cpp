// Feeds peers' messages to the game-object manager: the first byte picks the
// message id (mostly 69, the creation message; also the deletions 71 and 76,
// the owner change 72 and the objects' own 75, 335 and 336), the rest is read
// as a game message's parameters. Ids outside the table, unknown classes and
// ids already in use must neither crash nor leak nor leave a handler behind.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"
#include "framework/HvGameMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlObjectMgr* objects = FuzzObjectMgr();
    if (!objects || !data || size == 0) return 0;
    static const uint16_t kIds[] = {69, 69, 69, 69, 71, 72, 75, 76, 335, 336};
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    // Several messages in a row, each with its own selector byte.
    for (int n = 0; n < 8 && in.peek() != std::char_traits<char>::eof(); ++n) {
        const uint8_t pick = static_cast<uint8_t>(in.get());
        HvGameMessage* m = HvGameMessage::Create(0);
        if (!m) break;
        try {
            m->Read(in);
        } catch (const HvFileException&) {
            m->Release();
            break;
        }
        m->SetId(kIds[pick % (sizeof kIds / sizeof kIds[0])]);
        OrlMessageMgr::GetInstance()->Post(m, false);
        m->Release();
        if (pick & 0x80) objects->Update();
    }
    for (int32_t id = 0; id < objects->GetIdTableSize(); ++id) {
        const HvGameObjectMgr::GameObjectRec* rec = objects->GetRecord(id);
        if (rec && (!rec->object || rec->object->GetObjectId() != id)) __builtin_trap();
    }
    if (objects->GetIdTableSize() > HvGameObjectMgr::kObjectIdCap) __builtin_trap();
    objects->Shutdown();
    return 0;
}
