// The game-info and player-info stream forms as a peer sends them: a refused
// stream leaves the record as it was; an accepted one writes back and reads
// again to the same bytes; never more than 36 names.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/HvGameInfo.h"
#include "framework/HvPlayerInfo.h"

namespace {
class GameInfo : public HvGameInfo {
public:
    HvGameInfo* CreateNew() const override { return new GameInfo; }
};
std::string Written(const HvObject& o)
{
    std::ostringstream out;
    o.Write(out);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    {
        std::istringstream in(bytes);
        GameInfo g;
        const std::string before = Written(g);
        g.Read(in);
        if (in.fail()) {
            if (Written(g) != before) __builtin_trap();
        } else {
            if (g.mNumPlayers > HvGameInfo::kMaxNames || g.mNumObservers > HvGameInfo::kMaxNames) __builtin_trap();
            const std::string once = Written(g);
            std::istringstream again(once);
            GameInfo h;
            h.Read(again);
            if (again.fail() || Written(h) != once) __builtin_trap();
        }
    }
    {
        std::istringstream in(bytes);
        HvPlayerInfo p;
        p.Read(in);
        if (!in.fail()) {
            const std::string once = Written(p);
            std::istringstream again(once);
            HvPlayerInfo q;
            q.Read(again);
            if (again.fail() || Written(q) != once) __builtin_trap();
        }
    }
    return 0;
}
