// A history file of any bytes: the filler reads it into lines and the
// deletion rewrites it, in a temporary folder, never reading past the end.
// A rewritten file is whole again: it reads back with as many records as
// its count says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FriendsPlugin/HistoryStore.h"
#include "testsupport/TempFolder.h"

namespace {
std::string Folder()
{
    static const testsupport::TempFolder folder{"cordeline-fuzz"};
    return folder.path + "/";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CHistoryStore store;
    store.SetPaths((Folder() + "fuzz%").c_str(), (Folder() + "fuzz.cfg").c_str());
    store.SetLockWait(0);
    const std::string path = Folder() + "fuzz%bob.his";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    HistoryLines lines;
    CHistoryFillerThread filler;
    filler.Setup({"bob"}, &lines, store, nullptr, nullptr, nullptr);
    filler.Run();
    if (lines.empty()) __builtin_trap();

    // Deleting the first record's id (or 1).
    int32_t id = 1;
    if (size >= 31) id = static_cast<int32_t>(data[27] | data[28] << 8 | data[29] << 16 | static_cast<uint32_t>(data[30]) << 24);
    store.DeleteEvents({id}, {"bob"});
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    history::Reader reader(after);
    if (reader.Header()) {
        int32_t count = 0;
        if (!reader.Count(count) && after != bytes) __builtin_trap();
        history::Record r;
        for (int32_t i = 0; i < count; ++i) {
            if (!reader.Next(r)) {
                // Only a file left as it was may be short.
                if (after != bytes) __builtin_trap();
                break;
            }
        }
    }
    return 0;
}
