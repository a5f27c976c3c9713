// Fuzz target for the reader of ".q" save files: the input is read both as a
// queue's archive form in memory and as a save file through the id constructor.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Ossary/CMessageQueue.h"
#include "core/DebugOutput.h"

namespace {
const std::string& QueueRoot()
{
    static const std::string root = [] {
        char pattern[] = "/tmp/ossary-fuzz-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        setenv("TMPDIR", made.c_str(), 1);
        core::SetDebugOutputSink([](const char*, void*) {}, nullptr); // damaged files are the point
        return made;
    }();
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = QueueRoot();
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
