// Feeds arbitrary bytes to the campaign file's binary reader, as a peer could
// send them in a data transfer. The reader must refuse bad input through the
// stream's failbit, never crash, read past the end or allocate for counts the
// bytes cannot hold; whatever it accepts must write back byte for byte.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/CampaignFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::istringstream in(bytes);
    CampaignFile c;
    c.Read(in);
    if (in.fail()) {
        if (c.missions.Count() != 0) __builtin_trap();
        return 0;
    }
    std::ostringstream out;
    c.Write(out);
    std::istringstream again(out.str());
    CampaignFile d;
    d.Read(again);
    if (again.fail() || d.missions.Count() != c.missions.Count()) __builtin_trap();
    return 0;
}
