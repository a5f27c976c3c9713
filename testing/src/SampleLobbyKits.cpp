/*
 * Builds one XML kit list in memory and returns it under the path kits/no_restrictions.kil.
 */
#include "testing/SampleLobbyKits.h"

#include <string>

namespace sample {

std::vector<ContentFile> LobbyKitFiles()
{
    std::string s = "<KitRestriction Name = \"No Restrictions\">\n";
    const auto actor = [&s](const std::string& file, std::initializer_list<const char*> kits) {
        s += "\t<Actor Name = \"" + file + "\">\n";
        for (const char* kit : kits) s += std::string("\t\t<Kit Name = \"") + kit + "\"/>\n";
        s += "\t</Actor>\n";
    };
    for (int p = 1; p <= 4; ++p) {
        const std::string n = std::to_string(p);
        actor("mp_plt" + n + "_male.atr", {"multi_01.kit", "rifleman.kit", "medic.kit"});
        // The loop writes six Actor blocks: p = 1 and 2 get a male and a rifleman block, 3 and 4 a
        // male one.
        if (p <= 2) actor("mp_plt" + n + "_rifleman.atr", {"rifleman.kit", "medic.kit"});
    }
    s += "</KitRestriction>\n";
    return {{"kits/no_restrictions.kil", s}};
}

} // namespace sample
