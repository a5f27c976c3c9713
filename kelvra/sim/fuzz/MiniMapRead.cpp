// Feeds a saved mini-map state to the mini-map's reader. Whatever comes in,
// the read must end without a crash, a read past the end or an allocation
// sized by an unchecked count; an accepted state must write and read back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/SimMiniMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SimMiniMap* map = new SimMiniMap(nullptr);
    map->zoneHighlights.clear();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    map->Read(in);
    if (!in.fail()) {
        std::ostringstream first;
        map->Write(first);
        map->zoneHighlights.clear();
        std::istringstream again(first.str());
        map->Read(again);
        if (again.fail()) std::abort();
        std::ostringstream second;
        map->Write(second);
        if (second.str() != first.str()) std::abort();
    }
    return 0;
}
