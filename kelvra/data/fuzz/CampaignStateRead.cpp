// Feeds arbitrary bytes to the campaign state reader, as a damaged ".csf" save
// could hold them. The reader must answer false, never crash, read past the end
// or allocate for counts the bytes cannot hold; an accepted state must write
// and read again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/CampaignStateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    for (bool withHeader : {true, false}) {
        std::istringstream in(bytes);
        CampaignStateFile s;
        if (!s.ReadBin(in, withHeader)) continue;
        std::ostringstream out;
        s.WriteBin(out, withHeader);
        std::istringstream again(out.str());
        CampaignStateFile t;
        if (!t.ReadBin(again, withHeader) || t.teams.Count() != s.teams.Count()) __builtin_trap();
    }
    return 0;
}
