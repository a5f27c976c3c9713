// Relayed peer blocks as the friends service hands them over: any bytes,
// from a relaying sender named by the input's first byte. A block is rebuilt
// into its peer message class only when it holds its type, the class reads
// it whole and it names its sender; nothing may crash or read past the block.
#include "client/CTqNetFriends.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1000000) return 0;
    static const char* const senders[] = {"alice", "ALICE", "bob", ""};
    const char* sender = size ? senders[data[0] & 3] : "alice";
    if (size) ++data, --size;
    // A copy of exactly the given size, so that any read past it is caught.
    std::vector<uint8_t> block(data, data + size);
    PostPeerBlock(sender, block.empty() ? nullptr : block.data(), uint32_t(block.size()));
    return 0;
}
