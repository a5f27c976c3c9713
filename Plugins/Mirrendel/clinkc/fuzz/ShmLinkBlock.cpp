// The shared-memory block as any process of the user may have left it: the
// bytes become the start of the block (the rest zero), are loaded, posted to
// and read from, and whatever the load kept is written back and read again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "clinkc/SharedMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(clinkc::kBlockSize, 0);
    if (size) std::memcpy(block.data(), data, std::min(size, block.size()));
    std::vector<clinkc::tdSMMessage> records;
    const bool good = clinkc::ParseBlock(block.data(), block.size(), records);
    if (!good && !records.empty()) std::abort();
    if (records.size() > static_cast<size_t>(clinkc::kMaxRecords)) std::abort();
    for (const auto& r : records)
        if (r.sender.size() >= clinkc::kNameSize || r.recipient.size() >= clinkc::kNameSize ||
            r.text.size() >= clinkc::kTextSize)
            std::abort();
    std::vector<uint8_t> again(clinkc::kBlockSize, 0);
    clinkc::WriteBlock(records, again.data());
    std::vector<clinkc::tdSMMessage> back;
    if (!clinkc::ParseBlock(again.data(), again.size(), back) || back.size() != records.size()) std::abort();
    // The same through a live block of the fuzzer's own.
    static bool scoped = [] {
        setenv("CORVANE_LINK_SCOPE", ("fuzz" + std::to_string(getpid())).c_str(), 1);
        return true;
    }();
    (void)scoped;
    clinkc::SharedObject raw;
    if (!raw.Open(clinkc::ScopedName("TessaryShareMemBlock"), clinkc::kBlockSize)) return 0;
    std::memcpy(raw.Data(), block.data(), block.size());
    {
        clinkc::CSharedMemory party("fuzz", clinkc::OwnToken());
        if (party.IsOpen()) {
            party.Post(2, "GAME", "text");
            std::string text;
            party.Read(3, "GAME", text, clinkc::kTextSize, true);
            party.FindWindow("GAME");
            party.GetPeerName(text);
        }
    }
    raw.Close();
    clinkc::UnlinkScopeObjects();
    return 0;
}
