// Feeds arbitrary bytes to the game-message reader, as a peer could send them.
// The reader must refuse bad input with HvFileException, never crash or read
// past the end; whatever it accepts must write itself out again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/HvFileException.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/OrlMessageMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        HvClassUtils::GetInstance()->Initialize();
        return OrlMessageMgr::GetInstance()->Initialize() == 0;
    }();
    if (!ready) return 0;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), data ? size : 0));
    HvGameMessage* m = HvGameMessage::Create(0);
    if (!m) return 0;
    bool ok = true;
    try {
        m->Read(in);
    } catch (const HvFileException&) {
        ok = false;
    }
    std::ostringstream out;
    m->Write(out);
    if (ok) {
        std::istringstream again(out.str());
        HvGameMessage* copy = HvGameMessage::Create(0);
        try {
            copy->Read(again);
        } catch (const HvFileException&) {
            __builtin_trap(); // a message we wrote must read back
        }
        if (copy->GetParamCount() != m->GetParamCount() || copy->GetId() != m->GetId()) __builtin_trap();
        copy->Release();
    }
    m->Release();
    return 0;
}
