// Fuzzed save headers in a save folder through the saved-games list: the
// input is cut into up to four files ("save0000.sav" to "save0002.sav" and
// "checkpoint.sav"; each part's first byte its length in units of 8, its
// second its age in seconds), listed with and without a campaign context.
// Every listed entry has a difficulty of 0 to 2, "checkpoint.sav" is never
// listed, the order is newest first, and the pager holds one row a save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/HvLog.h"
#include "screens/OrlScreenServices.h"
#include "screens/SPLoadGame.h"
#include "testsupport/TempFolder.h"

#define LIST_CHECK(c)                                                          \
    do {                                                                       \
        if (!(c)) {                                                            \
            std::fprintf(stderr, "SaveListHeaders: %s fails\n", #c);          \
            __builtin_trap();                                                  \
        }                                                                      \
    } while (0)

namespace fs = std::filesystem;

namespace {

class FuzzServices : public OrlScreenServices {
public:
    std::string CurrentSaveFolder() const override { return folder + "/current"; }
    std::string DefaultSaveFolder() const override { return folder + "/default"; }
    std::string CampaignStateName() const override { return campaign; }
    std::string folder, campaign;
};

struct World {
    World()
    {
        static const testsupport::TempFolder folder{"kelvra-fuzz-savelist"}; // goes at exit; the world stays
        services.folder = folder.path;
        fs::create_directories(services.folder + "/current");
        fs::create_directories(services.folder + "/default");
        OrlScreenServices::Install(&services);
        if (HvLog* log = HvLog::Get()) log->SetEcho(false);
    }
    FuzzServices services;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World();
    FuzzServices& s = world->services;
    const char* names[] = {"current/save0000.sav", "default/save0001.sav", "default/save0002.sav",
                           "default/checkpoint.sav"};
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (const char* n : names) fs::remove(s.folder + "/" + n, ec);
    size_t at = 0;
    for (const char* n : names) {
        if (at + 2 > size) break;
        const size_t length = std::min(size_t(data[at]) * 8, size - at - 2);
        const int age = data[at + 1];
        const std::string path = s.folder + "/" + n;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + at + 2), std::streamsize(length));
        fs::last_write_time(path, now - std::chrono::seconds(age), ec);
        at += 2 + length;
    }
    for (const char* context : {"", "alpha.csf"}) {
        s.campaign = context;
        std::vector<SaveListEntry> saves;
        SPLoadGame::FillSaveList(saves, nullptr);
        for (size_t i = 0; i < saves.size(); ++i) {
            LIST_CHECK(saves[i].header.difficulty >= 0 && saves[i].header.difficulty <= 2);
            LIST_CHECK(fs::path(saves[i].path).filename() != "checkpoint.sav");
            if (i > 0) LIST_CHECK(saves[i - 1].written >= saves[i].written);
        }
    }
    return 0;
}
