/*
 * Writes a ModsCont.txt description for each of two sample mods, one marked CLIENT-SIDE and one
 * SERVER-SIDE.
 */
#include "testing/SampleMods.h"

namespace sample {

std::vector<ContentFile> ModFiles()
{
    struct Mod {
        const char* folder;
        const char* name;
        const char* multiplayer;
    };
    // The names bring their own double quotes, since the text below puts them behind NAME
    // unchanged.
    const Mod mods[] = {{"desert_ops", "\"Desert Operations\"", "CLIENT-SIDE"},
                        {"night_raid", "\"Night Raid\"", "SERVER-SIDE"}};
    std::vector<ContentFile> out;
    for (const Mod& m : mods)
        out.push_back({std::string("mods/") + m.folder + "/ModsCont.txt",
                       std::string("NAME ") + m.name + "\nAUTHOR \"Corvane samples\"\nVERSION 1.0\nMULTIPLAYER " +
                           m.multiplayer + "\n"});
    return out;
}

} // namespace sample
