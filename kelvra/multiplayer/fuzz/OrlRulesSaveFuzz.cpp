// The rules manager's save block and the save-game header read from arbitrary
// bytes (the first byte chooses): never a crash, a hang or a read past the
// end; a block that is refused changes nothing, one that is taken writes out
// again and reads back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/HvFileException.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlSaveGameHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in(bytes);
    if (data[0] & 1) {
        OrlSaveGameHeader header;
        if (!header.Read(in)) return 0;
        std::ostringstream out;
        header.Write(out);
        OrlSaveGameHeader again;
        std::istringstream back(out.str());
        if (!again.Read(back)) __builtin_trap();
        return 0;
    }
    OrlRulesMgr* rules = OrlRulesMgr::GetInstance();
    try {
        rules->Read(in);
    } catch (const HvFileException&) {
        return 0;
    }
    std::ostringstream out;
    rules->Write(out);
    std::istringstream back(out.str());
    try {
        rules->Read(back);
    } catch (const HvFileException&) {
        __builtin_trap();
    }
    return 0;
}
