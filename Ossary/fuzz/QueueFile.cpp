// Fuzz target for the reader of ".q" save files: the input is read both as a
// queue's archive form in memory and as a save file through the id constructor.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Ossary/CMessageQueue.h"
#include "core/DebugOutput.h"

namespace {
char g_root[PATH_MAX]; // plain storage: still there when the exit handler runs

const char* QueueRoot()
{
    static const bool made = [] {
        const char* base = std::getenv("TMPDIR");
        std::snprintf(g_root, sizeof g_root, "%s/ossary-fuzz-XXXXXX", base && *base ? base : "/tmp");
        if (!mkdtemp(g_root)) std::abort();
        setenv("TMPDIR", g_root, 1);
        setenv("CORVANE_HOME", (std::string(g_root) + "/home").c_str(), 1); // an empty per-user store
        core::SetDebugOutputSink([](const char*, void*) {}, nullptr); // damaged files are the point
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(g_root, ignored);
        });
        return true;
    }();
    (void)made;
    return g_root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string root = QueueRoot();
    {
        CMessageQueue queue;
        CByteArray in;
        in.Vector().assign(data, data + size);
        try {
            queue.SerializeFromByteArray(in);
        } catch (const CException&) {
        }
        // Whatever was read can be written and copied.
        CByteArray out;
        queue.SerializeToByteArray(out);
        delete queue.CreateCopy();
        while (CMessage* m = queue.PeekNextMessage()) {
            delete m;
            queue.DropNextMessage();
        }
    }
    const std::string path = root + "/q/fuzz.q";
    {
        CMessageQueue first("fuzz"); // creates the folder and an empty file
        first.SetQueueId("");
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CMessageQueue fromFile("fuzz");
    fromFile.SortMessagesByTime();
    fromFile.IsNextMessageFromAndType("bob", 31);
    fromFile.IsNextMessageFromAndType("bob", 8);
    fromFile.SetQueueId(""); // leave the file as it was
    return 0;
}
