// The games catalogue on an arbitrary "Games.ini": the game list, every
// record, the session classes and the status save, through the ini reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Cenrick/GameCatalogue.h"
#include "testsupport/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One folder for the whole run, removed at exit.
    static const testsupport::TempFolder folder{"corvane-catalogue-fuzz"};
    static const std::string root = [] {
        std::filesystem::create_directories(folder.path + "/Core");
        return folder.path + "/";
    }();
    {
        std::ofstream f(root + "Core/Games.ini", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::remove(root + "Core/Games.cfg");
    {
        GameCatalogue catalogue(root, {});
        auto games = catalogue.Games();
        for (const auto& [id, key] : games) {
            HRESULT hr;
            if (GameInfo* record = catalogue.Record(key, hr)) {
                record->status = 1;
                catalogue.SaveRecord(record, false);
            }
            std::string value;
            catalogue.ExtendedValue(key, "ExePath", value);
        }
        GUID guid{};
        for (LONG type = -1; type <= 5; ++type) catalogue.SessionGuid(type, guid);
        catalogue.ReadGameList(std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
