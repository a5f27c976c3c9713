// Feeds arbitrary bytes to the game-object manager's saved-game reader. A bad
// save must throw HvFileException and leave no half-read object; whatever it
// accepts must write itself out and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSimEnv.h"
#include "foundation/HvFileException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrlObjectMgr* objects = FuzzObjectMgr();
    if (!objects) return 0;
    objects->Shutdown();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), data ? size : 0));
    bool ok = true;
    try {
        objects->Read(in);
    } catch (const HvFileException&) {
        ok = false;
    }
    // Every object left is whole: registered, with its record alive.
    for (int32_t id = 0; id < objects->GetIdTableSize(); ++id) {
        const HvGameObjectMgr::GameObjectRec* rec = objects->GetRecord(id);
        if (rec && (!rec->alive || !rec->object || rec->object->GetObjectId() != id)) __builtin_trap();
    }
    if (ok) {
        std::ostringstream first;
        objects->Write(first);
        objects->Shutdown();
        std::istringstream again(first.str());
        try {
            objects->Read(again);
        } catch (const HvFileException&) {
            __builtin_trap(); // a save we wrote must read back
        }
        std::ostringstream second;
        objects->Write(second);
        if (second.str() != first.str()) __builtin_trap();
    }
    objects->Shutdown();
    return 0;
}
